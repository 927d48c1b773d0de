#pragma once
// An empty holder ("Redemption.RDOFolder", "Redemption.IRDOAttachment"): callers replace it at
// once with an object a call returns; every call on it fails.
#include "platform/mailapi/MailObject.h"

namespace platform::mailapi {

class HolderObject : public MailObject {
public:
    HolderObject(std::shared_ptr<const MailLibraryOptions> library, QString kind)
        : MailObject(std::move(library)),
          m_kind(std::move(kind))
    {
    }

protected:
    QString Kind() const override { return m_kind; }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    QString m_kind;
};

}  // namespace platform::mailapi
