#pragma once
// Settings of the stand-in mail client.
#include "platform/dispatch/DispatchTypes.h"
#include "platform/mailapi/StorePassword.h"

#include <QString>

#include <memory>

namespace platform::mailapi {

class StoreSource;

// The code of a logon whose mailbox store cannot be opened, as the mail client's logon reports a
// message service that fails to start (MAPI_E_FAILONEPROVIDER).
constexpr SCODE kMailboxStoreFailed = static_cast<SCODE>(0x8004011Du);
// The code a failure carries when the user cancelled the password prompt of a store file, as
// the mail client reports a cancelled prompt (MAPI_E_USER_CANCEL). Callers tell a cancel by this
// code, never by the description.
constexpr SCODE kPasswordCancelled = static_cast<SCODE>(0x80040113u);

// The mail client's version text: PAGEVANE_MAIL_CLIENT_VERSION when set, else the registry
// value "Version" of HKEY_CURRENT_USER\Software\Pagevane\MailClient, else "16.0.0.0".
QString MailClientVersion();

// Opens a store file for the session: "memory:<name>" is a registered in-memory store, any
// other path a PST/OST file read through libpff, whose password (if it has one) `prompt` asks for.
// Throws DispatchFailure with a description.
std::shared_ptr<StoreSource> OpenStoreFile(const QString& path, const PasswordHandler& prompt);

}  // namespace platform::mailapi
