#pragma once
// A property bag ("ProfMan.PropertyBag"): add property (3: property tag, value).
#include "platform/mailapi/MailObject.h"

#include <map>

namespace platform::mailapi {

class PropertyBagObject : public MailObject {
public:
    using MailObject::MailObject;

    Variant Property(int tag) const;

protected:
    QString Kind() const override { return QStringLiteral("PropertyBag"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    std::map<int, Variant> m_properties;
};

}  // namespace platform::mailapi
