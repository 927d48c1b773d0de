#pragma once
// What the mail-library objects read from an open store, whatever holds it (a PST/OST file
// through libpff, or an in-memory store). Every call is made under MailApiLock. Failures are
// platform::dispatch::DispatchFailure with a description.
#include "platform/dispatch/Variant.h"
#include "platform/mailformat/MailContent.h"

#include <QString>

#include <memory>

namespace platform::mailapi {

// The item properties the callers read.
enum class ItemField {
    Subject,
    Bcc,
    PlainBody,
    Cc,
    Created,
    Modified,
    MessageClass,
    SenderName,
    Sent,
    To,
    RtfBody,
    EntryId
};

class MessageSource;

class AttachmentSource {
public:
    virtual ~AttachmentSource() = default;
    virtual QString FileName() = 0;
    // Writes the attachment's content to `path` (an embedded item as MHT).
    virtual void SaveTo(const QString& path) = 0;
    // The item the attachment holds (an attached mail), with its own attachments; none for a
    // file, or for an attached item that cannot be read. It has no EntryID of its own.
    virtual std::shared_ptr<MessageSource> AttachedItem() = 0;
};

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // A text (ItemField::Created, Modified, Sent: a date) or an empty value when absent.
    virtual Variant Field(ItemField field) = 0;
    virtual int AttachmentCount() = 0;
    virtual std::shared_ptr<AttachmentSource> Attachment(int index) = 0;
    // Everything needed to show or save the item.
    virtual mailformat::MailContent Content() = 0;
};

class FolderSource {
public:
    virtual ~FolderSource() = default;
    virtual QString Name() = 0;
    virtual int FolderCount() = 0;
    virtual std::shared_ptr<FolderSource> Folder(int index) = 0;
    // Adds an empty sub-folder. A store file is never written: a file-backed store keeps
    // added folders in memory for as long as it is open.
    virtual std::shared_ptr<FolderSource> AddFolder(const QString& name,
                                                    const QString& folderClass) = 0;
    virtual int MessageCount() = 0;
    virtual std::shared_ptr<MessageSource> Message(int index) = 0;
    // The folder's EntryID: opaque text, unique in its store and the same for as long as the
    // store is open. Folders are found again by it, never by their names, which need not be
    // unique.
    virtual QString EntryId() = 0;
};

class StoreSource {
public:
    virtual ~StoreSource() = default;
    virtual QString DisplayName() = 0;
    virtual std::shared_ptr<FolderSource> RootFolder() = 0;
    // The item with that EntryID; throws when there is none.
    virtual std::shared_ptr<MessageSource> FindMessage(const QString& entryId) = 0;
    // The folder with that EntryID (the root folder included); throws when there is none.
    virtual std::shared_ptr<FolderSource> FindFolder(const QString& entryId) = 0;
    // After Close every object of the store fails its calls.
    virtual void Close() = 0;
    virtual bool IsClosed() const = 0;
};

// The folder with that EntryID among `folder` and everything below it, or none.
std::shared_ptr<FolderSource> FindFolderBelow(const std::shared_ptr<FolderSource>& folder,
                                              const QString& entryId);

}  // namespace platform::mailapi
