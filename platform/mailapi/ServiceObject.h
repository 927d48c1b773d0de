#pragma once
// A message service of a profile: configure (7: 0, window, property bag) takes the PST path
// (PR_PST_PATH) from the bag into the service.
#include "platform/mailapi/MailObject.h"

namespace platform::mailapi {

class ServiceObject : public MailObject {
public:
    ServiceObject(std::shared_ptr<const MailLibraryOptions> library, QString profile, int index)
        : MailObject(std::move(library)),
          m_profile(std::move(profile)),
          m_index(index)
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Service"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    QString m_profile;
    int m_index = 0;
};

}  // namespace platform::mailapi
