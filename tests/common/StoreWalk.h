#pragma once
// Opens a PST file through the mail library and visits everything the mail-store handler reads:
// the store's name and root folder, every child folder (first/next), each folder's items and
// their properties, a lookup of each item by its EntryID, the item saved as MHT and read back as
// the preview does, its attachments listed and saved, and the first items printed (memo layout
// and painting; the print jobs are dropped). Limits keep one walk short on a damaged file.
//
// Shared by the fuzz target and the test that replays the inputs the fuzzer found, so that both
// run exactly the same calls. Header-only for that reason.
#include "platform/dispatch/CException.h"
#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/MhtReader.h"

#include <QDir>
#include <QFile>

namespace fuzz {

namespace dispid = platform::mailapi::dispid;

struct WalkLimits {
    int depth = 8;
    int folders = 64;
    int itemsPerFolder = 16;
    int attachmentsPerItem = 8;
    int prints = 2;
};

// What one walk saw.
struct WalkCount {
    int folders = 0;
    int items = 0;
    int attachments = 0;
    int prints = 0;
    int failures = 0;  // library failures (CException) met on the way
};

class StoreWalk {
public:
    // Files are written into `workFolder`, which must exist.
    explicit StoreWalk(QString workFolder, WalkLimits limits = {})
        : m_workFolder(std::move(workFolder)),
          m_limits(limits)
    {
    }

    // Makes the empty mail profile the walk logs on to, under the current system root
    // (PAGEVANE_SYSTEM_ROOT). False when it cannot be written.
    static bool PrepareProfile()
    {
        if (platform::mailapi::ProfileStore::Find(ProfileName()))
            return true;
        return platform::mailapi::ProfileStore::Add({.name = ProfileName(), .stores = {}, .services = {}});
    }

    // Opens the store file at `path` as the handler opens a PST (a session logged on to an
    // empty profile, then the file added as a store) and walks it. A failure of the library
    // ends the branch it happens in, as it does in the handler; any other exception escapes
    // (that is a finding).
    WalkCount Run(const QString& path)
    {
        m_count = {};
        Guarded([&] { OpenAndWalk(path); });
        return m_count;
    }

private:
    static QString ProfileName() { return QStringLiteral("Store Walk"); }

    // Text (subject, BCC, plain body, CC, class, sender, To, RTF body) and date (created,
    // modified, sent) properties of an item.
    static constexpr DISPID kTextFields[] = {dispid::kItemSubject, dispid::kItemBcc,    dispid::kItemPlainBody,
                                             dispid::kItemCc,      dispid::kItemClass,  dispid::kItemSender,
                                             dispid::kItemTo,      dispid::kItemRtfBody};
    static constexpr DISPID kDateFields[] = {dispid::kItemCreated, dispid::kItemModified, dispid::kItemSent};

    template <class F>
    void Guarded(F&& call)
    {
        try {
            call();
        } catch (const CException&) {
            ++m_count.failures;
        }
    }

    void OpenAndWalk(const QString& path)
    {
        COleDispatchDriver session;
        COleException error;
        if (!session.CreateDispatch(m_library.Factory(), QStringLiteral("Redemption.RDOSession"), &error))
            throw error;
        session.InvokeHelper(dispid::kSessionLogon, DISPATCH_METHOD, VT_EMPTY, nullptr,
                             {Variant::FromText(ProfileName()), Variant::FromText(QString()), Variant::FromInt(0),
                              Variant::FromInt(1), Variant::FromInt(0), Variant::FromInt(1)});
        COleDispatchDriver stores;
        session.GetProperty(dispid::kSessionStores, VT_DISPATCH, &stores);
        COleDispatchDriver store;
        stores.InvokeHelper(dispid::kStoresAddPst, DISPATCH_METHOD, VT_DISPATCH, &store,
                            {Variant::FromText(path), Variant::FromInt(1), Variant::FromText(QString())});
        Guarded([&] { WalkStore(store); });
        store.InvokeHelper(dispid::kStoreClose, DISPATCH_METHOD, VT_EMPTY, nullptr);
        session.InvokeHelper(dispid::kSessionLogoff, DISPATCH_METHOD, VT_EMPTY, nullptr);
    }

    void WalkStore(COleDispatchDriver& store)
    {
        QString name;
        store.GetProperty(dispid::kStoreName, VT_BSTR, &name);
        COleDispatchDriver root;
        store.GetProperty(dispid::kStoreRoot, VT_DISPATCH, &root);
        WalkFolder(store, root, 0);
    }

    void WalkFolder(COleDispatchDriver& store, COleDispatchDriver& folder, int depth)
    {
        if (folder.IsEmpty() || depth > m_limits.depth || m_count.folders >= m_limits.folders)
            return;
        ++m_count.folders;
        Guarded([&] {
            QString name;
            folder.GetProperty(dispid::kFolderName, VT_BSTR, &name);
        });
        Guarded([&] { ListItems(store, folder); });
        Guarded([&] {
            COleDispatchDriver children;
            folder.GetProperty(dispid::kFolderFolders, VT_DISPATCH, &children);
            int count = 0;
            children.GetProperty(dispid::kFoldersCount, VT_I4, &count);
            COleDispatchDriver child;
            children.InvokeHelper(dispid::kFoldersFirst, DISPATCH_METHOD, VT_DISPATCH, &child);
            while (!child.IsEmpty() && m_count.folders < m_limits.folders) {
                WalkFolder(store, child, depth + 1);
                children.InvokeHelper(dispid::kFoldersNext, DISPATCH_METHOD, VT_DISPATCH, &child);
            }
        });
    }

    void ListItems(COleDispatchDriver& store, COleDispatchDriver& folder)
    {
        COleDispatchDriver items;
        folder.GetProperty(dispid::kFolderItems, VT_DISPATCH, &items);
        int count = 0;
        items.GetProperty(dispid::kItemsCount, VT_I4, &count);
        for (int position = 1; position <= count && position <= m_limits.itemsPerFolder; ++position) {
            Guarded([&] {
                COleDispatchDriver item;
                items.InvokeHelper(dispid::kItemsItem, DISPATCH_METHOD, VT_DISPATCH, &item,
                                   {Variant::FromInt(position)});
                ReadItem(store, item);
            });
        }
    }

    void ReadItem(COleDispatchDriver& store, COleDispatchDriver& item)
    {
        ++m_count.items;
        for (const DISPID field : kTextFields)
            Guarded([&] {
                QString text;
                item.GetProperty(field, VT_BSTR, &text);
            });
        for (const DISPID field : kDateFields)
            Guarded([&] {
                DATE date = 0;
                item.GetProperty(field, VT_DATE, &date);
            });
        Guarded([&] { LookUpAgain(store, item); });
        Guarded([&] { SaveAndPreview(item); });
        Guarded([&] { SaveAttachments(item); });
        if (m_count.prints < m_limits.prints)
            Guarded([&] {
                ++m_count.prints;
                item.InvokeHelper(dispid::kItemPrint, DISPATCH_METHOD, VT_EMPTY, nullptr);
            });
    }

    void LookUpAgain(COleDispatchDriver& store, COleDispatchDriver& item)
    {
        QString entryId;
        item.GetProperty(dispid::kItemEntryId, VT_BSTR, &entryId);
        COleDispatchDriver again;
        store.InvokeHelper(dispid::kStoreLookup, DISPATCH_METHOD, VT_DISPATCH, &again,
                           {Variant::FromText(entryId), Variant::FromInt(dispid::kLookupFlags)});
        QString subject;
        again.GetProperty(kTextFields[0], VT_BSTR, &subject);
    }

    void SaveAndPreview(COleDispatchDriver& item)
    {
        const QString path = m_workFolder + QStringLiteral("/item.mht");
        item.InvokeHelper(dispid::kItemSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr,
                          {Variant::FromText(path), Variant::FromInt(dispid::kSaveAsMht)});
        const auto reader = mailformat::MhtReader::FromFile(path);
        mailformat::MailTextDocument document;
        reader.ApplyTo(document);
        QFile::remove(path);
    }

    void SaveAttachments(COleDispatchDriver& item)
    {
        COleDispatchDriver attachments;
        item.GetProperty(dispid::kItemAttachments, VT_DISPATCH, &attachments);
        int count = 0;
        attachments.GetProperty(dispid::kAttachmentsCount, VT_I4, &count);
        COleDispatchDriver attachment;
        attachments.InvokeHelper(dispid::kAttachmentsFirst, DISPATCH_METHOD, VT_DISPATCH, &attachment);
        for (int n = 0; !attachment.IsEmpty() && n < m_limits.attachmentsPerItem; ++n) {
            ++m_count.attachments;
            Guarded([&] {
                QString name;
                attachment.GetProperty(dispid::kAttachmentFileName, VT_BSTR, &name);
                // The handler makes the name safe before saving; the walk uses a fixed one.
                const QString path = m_workFolder + QStringLiteral("/attachment");
                attachment.InvokeHelper(dispid::kAttachmentSave, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                        {Variant::FromText(path)});
                QFile::remove(path);
            });
            attachments.InvokeHelper(dispid::kAttachmentsNext, DISPATCH_METHOD, VT_DISPATCH, &attachment);
        }
    }

    QString m_workFolder;
    WalkLimits m_limits;
    WalkCount m_count;
    // The walk's own mail library: its print jobs are dropped.
    platform::mailapi::MailLibrary m_library{
        {.callHook = {}, .printJobSink = [](const QString&, const QByteArray&) {}}};
};

}  // namespace fuzz
