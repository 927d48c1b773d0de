#pragma once
// The mail session ("Redemption.RDOSession"): profile name (1), logged on (2), log on (4),
// store collection (6), log off (18), profile-name collection (0x60020018), mail client version
// (0x6002001D), parent window (write, 0x6002002B).
//
// Log on takes six values: profile name, password, show-dialog flag, new-session flag, parent
// window and no-mailbox flag. The profile must exist in the ProfileStore under exactly that
// name; without the no-mailbox flag its store files are opened and the first is the default
// store. The password, dialog, new-session and window values are accepted and not used. A store
// file that cannot be opened fails the logon with kMailboxStoreFailed and a description that
// names the profile and the file (#23); a cancelled password prompt fails it as the prompt did.
#include "platform/mailapi/MailObject.h"
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

using StoreList = std::vector<std::shared_ptr<StoreSource>>;

class SessionObject : public MailObject {
public:
    using MailObject::MailObject;

protected:
    QString Kind() const override { return QStringLiteral("Session"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    void Logon(const std::vector<Variant>& args);

    bool m_loggedOn = false;
    QString m_profile;
    std::shared_ptr<StoreList> m_stores;
};

}  // namespace platform::mailapi
