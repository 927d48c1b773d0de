#pragma once
// The password of a protected store file. The store records a checksum of its password; the
// mail library asks for the password when the file is opened, as the mail client's own prompt
// would, and goes on asking after a wrong one until the user cancels.
//
// The prompt is handed to what opens the store (MailLibraryOptions::passwordPrompt): the shell's
// shows a small dialog on the GUI thread, tests hand in a script. Without one nobody can answer,
// and the prompt counts as cancelled. The password is compared and dropped: it is never stored or
// logged.
#include <QString>

#include <functional>
#include <optional>

namespace platform::mailapi {

struct PasswordRequest {
    QString path;     // the store file
    int attempt = 1;  // 2 and more: the password given before was wrong
};

// The password typed, or none when the user cancelled.
using PasswordHandler = std::function<std::optional<QString>(const PasswordRequest&)>;

// The checksum a store records: the CRC-32 of the password's 8-bit bytes (in the default code
// page) with the file's own CRC rule (reflected polynomial, initial value 0, no final inversion).
quint32 PasswordChecksum(const QString& password);

// Asks `prompt` for the password of `path` until one matches `checksum` (true) or the user
// cancels (false; also when there is no prompt). Called on the thread that opens the store.
bool ConfirmStorePassword(const QString& path, quint32 checksum, const PasswordHandler& prompt);

}  // namespace platform::mailapi
