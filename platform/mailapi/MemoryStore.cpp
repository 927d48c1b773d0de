/*
 * Builds in-memory mail stores from a JSON description and keeps them in a process-wide registry
 * under a name. Register parses the description into a MemoryFolder tree in which every message
 * gets an entry id made from an MD5 of the name and a running counter, then stores it under
 * RegistryLock. Open hands out a fresh MemoryStore over the registered root, so all openings of
 * one name share the same folders and messages while each has its own closed flag. Every store
 * call checks that flag first and throws DispatchFailure once the store is closed.
 */
#include "platform/mailapi/MemoryStore.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/EntryId.h"
#include "platform/mailapi/MemoryMessage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <mutex>
#include <stdexcept>

namespace platform::mailapi {

namespace {

// What Register keeps for one name; Open copies the three fields into each store it returns, the
// root by shared pointer.
struct Registered {
    QString displayName;
    QByteArray storeKey;
    std::shared_ptr<MemoryFolder> root;
};

// Process-wide: a registered store stands in for a file on disk, which any session of the
// process may open by its name.
std::mutex& RegistryLock()
{
    // A function-local static is built on first use with thread-safe initialization, so the lock
    // exists before any caller can reach the map.
    static std::mutex lock;
    return lock;
}

std::map<QString, Registered>& Stores()
{
    // Only touched while RegistryLock is held (Register, Unregister and Open each take it).
    static std::map<QString, Registered> stores;
    return stores;
}

// Empty when the key is missing or holds no string, so {"subject": 5} reads as an empty subject.
QString Text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Joins each recipient's name, or its email when the name is empty or missing, with "; ":
// [{"name":"Ann"},{"email":"e"}] gives "Ann; e".
QString Recipients(const QJsonObject& o, const char* key)
{
    QStringList names;
    for (const QJsonValue& r : o.value(QLatin1String(key)).toArray()) {
        const QJsonObject rec = r.toObject();
        const QString name = Text(rec, "name");
        names << (name.isEmpty() ? Text(rec, "email") : name);
    }
    return names.join(QStringLiteral("; "));
}

// The recipients with their addresses, To, Cc and Bcc in that order.
QList<mailformat::MailRecipient> RecipientList(const QJsonObject& o)
{
    QList<mailformat::MailRecipient> list;
    // The order of this table sets the order of the list; unlike Recipients, each entry keeps both
    // name and address, even when one is empty.
    const std::pair<const char*, int> kTypes[] = {{"to", mailformat::MailRecipient::To},
                                                  {"cc", mailformat::MailRecipient::Cc},
                                                  {"bcc", mailformat::MailRecipient::Bcc}};
    for (const auto& [key, type] : kTypes) {
        for (const QJsonValue& r : o.value(QLatin1String(key)).toArray())
            list.append({.type = type,
                         .name = Text(r.toObject(), "name"),
                         .address = Text(r.toObject(), "email")});
    }
    return list;
}

// An invalid QDateTime stands for a missing time, and also for text that does not parse as ISO
// 8601.
QDateTime Time(const QJsonObject& o, const char* key)
{
    const QString text = Text(o, key);
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Declared ahead because ReadAttachment and ReadMessage call each other for attached items nested
// in attached items.
mailformat::MailContent ReadMessage(const QJsonObject& m);

mailformat::MailAttachment ReadAttachment(const QJsonObject& a)
{
    mailformat::MailAttachment att;
    att.fileName = Text(a, "filename");
    // An attachment with "message" is an attached item: mime_type, content_id, inline and data are
    // not read for it.
    if (a.contains(QLatin1String("message"))) {
        // An attached item, named after its subject as the file-backed store names one.
        att.isEmbeddedItem = true;
        att.embedded = std::make_shared<mailformat::MailContent>(
            ReadMessage(a.value(QLatin1String("message")).toObject()));
        // With no filename, subject "Report" gives "Report.mht".
        if (att.fileName.isEmpty())
            att.fileName = att.embedded->subject + QStringLiteral(".mht");
        return att;
    }
    att.mimeType = Text(a, "mime_type");
    att.contentId = Text(a, "content_id");
    att.isInline = a.value(QLatin1String("inline")).toBool();
    // data_base64 wins when both keys are present; data_text is stored as its UTF-8 bytes.
    if (a.contains(QLatin1String("data_base64")))
        att.data = QByteArray::fromBase64(Text(a, "data_base64").toLatin1());
    else
        att.data = Text(a, "data_text").toUtf8();
    return att;
}

mailformat::MailContent ReadMessage(const QJsonObject& m)
{
    mailformat::MailContent c;
    // The IPM.Note default applies only when the key is absent; a key whose value is not a string
    // gives an empty class.
    c.messageClass = m.contains(QLatin1String("message_class")) ? Text(m, "message_class")
                                                                : QStringLiteral("IPM.Note");
    c.subject = Text(m, "subject");
    c.senderAddress = Text(m, "sender_email");
    // An explicit "sender_name": "" stays empty; only an absent key falls back to the address.
    c.senderName = m.contains(QLatin1String("sender_name")) ? Text(m, "sender_name")
                                                            : c.senderAddress;
    c.to = Recipients(m, "to");
    c.cc = Recipients(m, "cc");
    c.bcc = Recipients(m, "bcc");
    c.recipients = RecipientList(m);
    c.sent = Time(m, "sent");
    // The times fall back in a chain: with only "sent" given, created and modified both equal
    // sent.
    c.created = m.contains(QLatin1String("created")) ? Time(m, "created") : c.sent;
    c.modified = m.contains(QLatin1String("modified")) ? Time(m, "modified") : c.created;
    c.plainBody = Text(m, "body");
    c.htmlText = Text(m, "html");
    c.rtfBody = Text(m, "rtf").toLatin1();
    for (const QJsonValue& a : m.value(QLatin1String("attachments")).toArray())
        c.attachments.append(ReadAttachment(a.toObject()));
    return c;
}

// Depth first, each folder's subfolders before its own messages, with `nextId` shared across the
// whole store: for folder A holding subfolder B, B's messages are numbered before A's.
void ReadFolders(const QJsonArray& folders, MemoryFolder& parent, const QByteArray& key,
                 quint32& nextId)
{
    for (const QJsonValue& value : folders) {
        const QJsonObject f = value.toObject();
        QString folderClass = Text(f, "container_class");
        // A missing or empty container class makes an ordinary mail folder.
        if (folderClass.isEmpty())
            folderClass = QStringLiteral("IPF.Note");
        auto folder = std::make_shared<MemoryFolder>(Text(f, "name"), folderClass);
        ReadFolders(f.value(QLatin1String("folders")).toArray(), *folder, key, nextId);
        for (const QJsonValue& m : f.value(QLatin1String("messages")).toArray())
            folder->m_messages.push_back(std::make_shared<MemoryMessage>(
                ReadMessage(m.toObject()), MakeEntryId(key, nextId++)));
        parent.m_folders.push_back(folder);
    }
}

// A folder's own messages first, then each child's in turn, so FindMessage's first match follows
// that order.
void CollectMessages(const MemoryFolder& folder, std::vector<std::shared_ptr<MemoryMessage>>& out)
{
    out.insert(out.end(), folder.m_messages.begin(), folder.m_messages.end());
    for (const auto& child : folder.m_folders)
        CollectMessages(*child, out);
}

}  // namespace

// Parsing and the whole tree are built before the lock is taken, so Open never sees a half-built
// store; replacing a name leaves stores already opened on their old root, which their shared
// pointers keep alive.
void MemoryStore::Register(const QString& name, const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        throw std::runtime_error("memory store description is not a JSON object: "
                                 + error.errorString().toStdString());
    const QJsonObject top = doc.object();
    Registered store;
    store.displayName = Text(top, "store_name");
    // The key depends only on the name, so registering the same description under the same name
    // again yields the same entry ids.
    store.storeKey = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    store.root = std::make_shared<MemoryFolder>(QStringLiteral("Top of Personal Folders"),
                                                QStringLiteral("IPF.Note"));
    // Ids count up by one per message in reading order, the top folder's own messages coming last.
    quint32 nextId = 0x200004;
    ReadFolders(top.value(QLatin1String("folders")).toArray(), *store.root, store.storeKey, nextId);
    // Items of the top folder itself.
    for (const QJsonValue& m : top.value(QLatin1String("messages")).toArray())
        store.root->m_messages.push_back(std::make_shared<MemoryMessage>(
            ReadMessage(m.toObject()), MakeEntryId(store.storeKey, nextId++)));
    std::lock_guard lock(RegistryLock());
    // Replaces any store already under `name`.
    Stores()[name] = std::move(store);
}

void MemoryStore::Unregister(const QString& name)
{
    std::lock_guard lock(RegistryLock());
    Stores().erase(name);
}

// Null for an unknown name; otherwise a new store object on each call, with its own closed flag,
// over the shared root.
std::shared_ptr<MemoryStore> MemoryStore::Open(const QString& name)
{
    std::lock_guard lock(RegistryLock());
    auto it = Stores().find(name);
    if (it == Stores().end())
        return nullptr;
    return std::make_shared<MemoryStore>(it->second.displayName, it->second.storeKey,
                                         it->second.root);
}

MemoryStore::MemoryStore(QString displayName, QByteArray storeKey,
                         std::shared_ptr<MemoryFolder> root)
    : m_displayName(std::move(displayName)),
      m_storeKey(std::move(storeKey)),
      m_root(std::move(root))
{
}

void MemoryStore::CheckOpen() const
{
    if (m_closed)
        throw dispatch::DispatchFailure(QStringLiteral("The store has been closed."));
}

QString MemoryStore::DisplayName()
{
    CheckOpen();
    return m_displayName;
}

std::shared_ptr<FolderSource> MemoryStore::RootFolder()
{
    CheckOpen();
    return m_root;
}

// Gathers every message of the tree and compares entry ids as strings, returning the first match;
// throws when none matches.
std::shared_ptr<MessageSource> MemoryStore::FindMessage(const QString& entryId)
{
    CheckOpen();
    std::vector<std::shared_ptr<MemoryMessage>> all;
    CollectMessages(*m_root, all);
    for (const auto& message : all) {
        if (message->EntryId() == entryId)
            return message;
    }
    throw dispatch::DispatchFailure(QStringLiteral("The item was not found in the store."));
}

// Throws when FindFolderBelow returns null for `entryId`.
std::shared_ptr<FolderSource> MemoryStore::FindFolder(const QString& entryId)
{
    CheckOpen();
    if (auto found = FindFolderBelow(m_root, entryId))
        return found;
    throw dispatch::DispatchFailure(QStringLiteral("The folder was not found in the store."));
}

}  // namespace platform::mailapi
