#pragma once
// The in-memory store: folders and items built from a small JSON description (the same form
// the PST fixture writer reads: {"store_name", "messages": [...] of the top folder, "folders":
// [{"name", "container_class", "messages": [...], "folders": [...]}]}; a message has subject,
// sender_name, sender_email, to/cc/bcc lists of {"name", "email"}, created/modified/sent (ISO
// 8601), message_class, body, html, rtf and attachments of {"filename", "data_text" |
// "data_base64", "mime_type", "content_id", "inline"} or, for an attached item, {"filename",
// "message": {...a message}}). Used for the cases that no real file produces, together with the
// call hook of a mail library (MailLibraryOptions). Registered by name and opened by the path
// "memory:<name>".
#include "platform/mailapi/MemoryFolder.h"

#include <QJsonObject>

namespace platform::mailapi {

class MemoryStore : public StoreSource {
public:
    // Registers (or replaces) the description under `name`. Throws std::runtime_error on a
    // description that is not a JSON object. Thread-safe.
    static void Register(const QString& name, const QByteArray& json);
    static void Unregister(const QString& name);
    // Opens the registered store `name`; none when there is no such store. Every opening of one
    // name shares the folders (a folder added through one is seen by all).
    static std::shared_ptr<MemoryStore> Open(const QString& name);

    MemoryStore(QString displayName, QByteArray storeKey, std::shared_ptr<MemoryFolder> root);

    QString DisplayName() override;
    std::shared_ptr<FolderSource> RootFolder() override;
    std::shared_ptr<MessageSource> FindMessage(const QString& entryId) override;
    std::shared_ptr<FolderSource> FindFolder(const QString& entryId) override;
    void Close() override { m_closed = true; }
    bool IsClosed() const override { return m_closed; }

private:
    void CheckOpen() const;

    QString m_displayName;
    QByteArray m_storeKey;
    std::shared_ptr<MemoryFolder> m_root;
    bool m_closed = false;
};

}  // namespace platform::mailapi
