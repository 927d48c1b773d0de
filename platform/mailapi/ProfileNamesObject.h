#pragma once
// The names of the mail profiles: count (0x60020000), name by position from 1 (0x60020002).
#include "platform/mailapi/MailObject.h"

#include <QStringList>

namespace platform::mailapi {

class ProfileNamesObject : public MailObject {
public:
    ProfileNamesObject(std::shared_ptr<const MailLibraryOptions> library, QStringList names)
        : MailObject(std::move(library)),
          m_names(std::move(names))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("ProfileNames"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    QStringList m_names;
};

}  // namespace platform::mailapi
