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
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/RegisterMailLibrary.h"
#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/MhtReader.h"

#include <QDir>
#include <QFile>

namespace fuzz {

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
        : m_workFolder(std::move(workFolder)), m_limits(limits)
    {
    }

    // Makes the empty mail profile the walk logs on to, under the current system root
    // (PAGEVANE_SYSTEM_ROOT), and registers the mail library. False when it cannot be written.
    static bool PrepareProfile()
    {
        platform::mailapi::RegisterMailLibrary();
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
        const auto oldSink =
            platform::mailapi::SetPrintJobSink([](const QString&, const QByteArray&) {});
        Guarded([&] { OpenAndWalk(path); });
        platform::mailapi::SetPrintJobSink(oldSink);
        return m_count;
    }

private:
    static QString ProfileName() { return QStringLiteral("Store Walk"); }

    static constexpr DISPID kSessionLogon = 4;
    static constexpr DISPID kSessionStores = 6;
    static constexpr DISPID kSessionLogoff = 18;
    static constexpr DISPID kStoresAddPst = 5;
    static constexpr DISPID kStoreClose = 6;
    static constexpr DISPID kStoreLookup = 7;
    static constexpr DISPID kStoreName = 10;
    static constexpr DISPID kStoreRoot = 104;
    static constexpr DISPID kFolderName = 0;
    static constexpr DISPID kFolderItems = 17;
    static constexpr DISPID kFolderFolders = 18;
    static constexpr DISPID kFoldersCount = 1;
    static constexpr DISPID kFoldersFirst = 5;
    static constexpr DISPID kFoldersNext = 7;
    static constexpr DISPID kItemsCount = 1;
    static constexpr DISPID kItemsItem = 9;
    static constexpr DISPID kItemSaveAs = 72;
    static constexpr DISPID kItemAttachments = 73;
    static constexpr DISPID kItemPrint = 85;
    static constexpr DISPID kItemEntryId = 201;
    static constexpr DISPID kAttachmentsCount = 80;
    static constexpr DISPID kAttachmentsFirst = 0x6002000B;
    static constexpr DISPID kAttachmentsNext = 0x6002000D;
    static constexpr DISPID kAttachmentSave = 11;
    static constexpr DISPID kAttachmentName = 104;
    static constexpr int kMhtType = 1027;
    static constexpr int kLookupFlags = 16;
    // Text (0 subject, 9 bcc, 11 body, 14 cc, 30 class, 52 sender, 64 to, 69 RTF body) and date
    // (18 created, 29 modified, 57 sent) properties of an item.
    static constexpr DISPID kTextFields[] = {0, 9, 11, 14, 30, 52, 64, 69};
    static constexpr DISPID kDateFields[] = {18, 29, 57};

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
        if (!session.CreateDispatch(QStringLiteral("Redemption.RDOSession"), &error))
            throw error;
        session.InvokeHelper(kSessionLogon, DISPATCH_METHOD, VT_EMPTY, nullptr,
                             {Variant::FromText(ProfileName()), Variant::FromText(QString()),
                              Variant::FromInt(0), Variant::FromInt(1), Variant::FromInt(0),
                              Variant::FromInt(1)});
        COleDispatchDriver stores;
        session.GetProperty(kSessionStores, VT_DISPATCH, &stores);
        COleDispatchDriver store;
        stores.InvokeHelper(kStoresAddPst, DISPATCH_METHOD, VT_DISPATCH, &store,
                            {Variant::FromText(path), Variant::FromInt(1),
                             Variant::FromText(QString())});
        Guarded([&] { WalkStore(store); });
        store.InvokeHelper(kStoreClose, DISPATCH_METHOD, VT_EMPTY, nullptr);
        session.InvokeHelper(kSessionLogoff, DISPATCH_METHOD, VT_EMPTY, nullptr);
    }

    void WalkStore(COleDispatchDriver& store)
    {
        QString name;
        store.GetProperty(kStoreName, VT_BSTR, &name);
        COleDispatchDriver root;
        store.GetProperty(kStoreRoot, VT_DISPATCH, &root);
        WalkFolder(store, root, 0);
    }

    void WalkFolder(COleDispatchDriver& store, COleDispatchDriver& folder, int depth)
    {
        if (folder.IsEmpty() || depth > m_limits.depth || m_count.folders >= m_limits.folders)
            return;
        ++m_count.folders;
        Guarded([&] {
            QString name;
            folder.GetProperty(kFolderName, VT_BSTR, &name);
        });
        Guarded([&] { ListItems(store, folder); });
        Guarded([&] {
            COleDispatchDriver children;
            folder.GetProperty(kFolderFolders, VT_DISPATCH, &children);
            int count = 0;
            children.GetProperty(kFoldersCount, VT_I4, &count);
            COleDispatchDriver child;
            children.InvokeHelper(kFoldersFirst, DISPATCH_METHOD, VT_DISPATCH, &child);
            while (!child.IsEmpty() && m_count.folders < m_limits.folders) {
                WalkFolder(store, child, depth + 1);
                children.InvokeHelper(kFoldersNext, DISPATCH_METHOD, VT_DISPATCH, &child);
            }
        });
    }

    void ListItems(COleDispatchDriver& store, COleDispatchDriver& folder)
    {
        COleDispatchDriver items;
        folder.GetProperty(kFolderItems, VT_DISPATCH, &items);
        int count = 0;
        items.GetProperty(kItemsCount, VT_I4, &count);
        for (int position = 1; position <= count && position <= m_limits.itemsPerFolder;
             ++position) {
            Guarded([&] {
                COleDispatchDriver item;
                items.InvokeHelper(kItemsItem, DISPATCH_METHOD, VT_DISPATCH, &item,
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
                item.InvokeHelper(kItemPrint, DISPATCH_METHOD, VT_EMPTY, nullptr);
            });
    }

    void LookUpAgain(COleDispatchDriver& store, COleDispatchDriver& item)
    {
        QString entryId;
        item.GetProperty(kItemEntryId, VT_BSTR, &entryId);
        COleDispatchDriver again;
        store.InvokeHelper(kStoreLookup, DISPATCH_METHOD, VT_DISPATCH, &again,
                           {Variant::FromText(entryId), Variant::FromInt(kLookupFlags)});
        QString subject;
        again.GetProperty(kTextFields[0], VT_BSTR, &subject);
    }

    void SaveAndPreview(COleDispatchDriver& item)
    {
        const QString path = m_workFolder + QStringLiteral("/item.mht");
        item.InvokeHelper(kItemSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr,
                          {Variant::FromText(path), Variant::FromInt(kMhtType)});
        const auto reader = mailformat::MhtReader::FromFile(path);
        mailformat::MailTextDocument document;
        reader.ApplyTo(document);
        QFile::remove(path);
    }

    void SaveAttachments(COleDispatchDriver& item)
    {
        COleDispatchDriver attachments;
        item.GetProperty(kItemAttachments, VT_DISPATCH, &attachments);
        int count = 0;
        attachments.GetProperty(kAttachmentsCount, VT_I4, &count);
        COleDispatchDriver attachment;
        attachments.InvokeHelper(kAttachmentsFirst, DISPATCH_METHOD, VT_DISPATCH, &attachment);
        for (int n = 0; !attachment.IsEmpty() && n < m_limits.attachmentsPerItem; ++n) {
            ++m_count.attachments;
            Guarded([&] {
                QString name;
                attachment.GetProperty(kAttachmentName, VT_BSTR, &name);
                // The handler makes the name safe before saving; the walk uses a fixed one.
                const QString path = m_workFolder + QStringLiteral("/attachment");
                attachment.InvokeHelper(kAttachmentSave, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                        {Variant::FromText(path)});
                QFile::remove(path);
            });
            attachments.InvokeHelper(kAttachmentsNext, DISPATCH_METHOD, VT_DISPATCH, &attachment);
        }
    }

    QString m_workFolder;
    WalkLimits m_limits;
    WalkCount m_count;
};

}  // namespace fuzz
