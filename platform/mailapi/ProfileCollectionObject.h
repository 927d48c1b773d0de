#pragma once
// The profile manager's profiles ("ProfMan.Profiles") over the ProfileStore: count (1),
// profile by position from 1 (2), add profile (3: name, false, false, window), remove profile
// by position (4).
#include "platform/mailapi/MailObject.h"

namespace platform::mailapi {

class ProfileCollectionObject : public MailObject {
public:
    using MailObject::MailObject;

protected:
    QString Kind() const override { return QStringLiteral("Profiles"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;
};

}  // namespace platform::mailapi
