/*
 * Finds the mail client's version in an environment variable, then in the registry, then falls
 * back to a fixed default. Opens store files by sending a "memory:" path to the in-memory store
 * and any other path to libpff.
 */
#include "platform/mailapi/MailClient.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/PffStore.h"
#include "platform/registry/Registry.h"

namespace platform::mailapi {

QString MailClientVersion()
{
    const QByteArray env = qgetenv("PAGEVANE_MAIL_CLIENT_VERSION");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    QString version;
    // An empty registry value counts as absent and falls through to the default.
    if (platform::Registry::QueryString(platform::RegHive::CurrentUser,
                                        QStringLiteral("Software\\Pagevane\\MailClient"),
                                        QStringLiteral("Version"), &version)
            == platform::ERROR_SUCCESS
        && !version.isEmpty())
        return version;
    return QStringLiteral("16.0.0.0");
}

std::shared_ptr<StoreSource> OpenStoreFile(const QString& path, const PasswordHandler& prompt)
{
    const QString memoryPrefix = QStringLiteral("memory:");
    // Case-sensitive: "memory:inbox" looks up the registered store "inbox", while "Memory:inbox"
    // goes to PffStore as a file path.
    if (path.startsWith(memoryPrefix)) {
        auto store = MemoryStore::Open(path.mid(memoryPrefix.size()));
        if (store == nullptr)
            throw dispatch::DispatchFailure(
                QStringLiteral("The store \"%1\" does not exist.").arg(path));
        return store;
    }
    return PffStore::Open(path, prompt);
}

}  // namespace platform::mailapi
