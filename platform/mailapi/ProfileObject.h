#pragma once
// One mail profile of the profile manager: profile name (1), service collection (5).
#include "platform/mailapi/MailObject.h"

namespace platform::mailapi {

class ProfileObject : public MailObject {
public:
    ProfileObject(std::shared_ptr<const MailLibraryOptions> library, QString name)
        : MailObject(std::move(library)),
          m_name(std::move(name))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Profile"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    QString m_name;
};

}  // namespace platform::mailapi
