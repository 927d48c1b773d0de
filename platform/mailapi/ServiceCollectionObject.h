#pragma once
// A profile's message services: add service (3: service name, display name, false, window).
#include "platform/mailapi/MailObject.h"

namespace platform::mailapi {

class ServiceCollectionObject : public MailObject {
public:
    ServiceCollectionObject(std::shared_ptr<const MailLibraryOptions> library, QString profile)
        : MailObject(std::move(library)),
          m_profile(std::move(profile))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Services"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    QString m_profile;
};

}  // namespace platform::mailapi
