#pragma once
// Fakes of the tree and list controls, a run state, and helpers to open stores for the
// mail-store handler's tests.
#include "mailstore/CZorlaOutlookHandler.h"
#include "mailstore/FolderTreeOwner.h"
#include "mailstore/ListImageControl.h"
#include "mailstore/PreviewTarget.h"
#include "mailstore/StoreRunState.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/system/Guarded.h"
#include "common/CallScript.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace mailstore_test {

class FakeTree : public TreeControl {
public:
    struct Node {
        QString text;
        int image = -1;
        int state = 0;
        QString data;
        HTREEITEM parent = TVI_NONE;
        std::vector<HTREEITEM> children;
    };
    HTREEITEM InsertItem(const QString& text, int image, int, HTREEITEM parent) override
    {
        const HTREEITEM id = ++m_next;
        m_nodes[id] = Node{text, image, 0, {}, parent, {}};
        if (parent == TVI_NONE)
            m_top.push_back(id);
        else
            m_nodes[parent].children.push_back(id);
        if (onInsert)
            onInsert(id);
        return id;
    }
    bool DeleteAllItems() override
    {
        m_nodes.clear();
        m_top.clear();
        return true;
    }
    void SetCheckState(HTREEITEM item, int state) override { m_nodes[item].state = state; }
    int GetCheckState(HTREEITEM item) const override { return Get(item).state; }
    HTREEITEM GetRootItem() const override { return m_top.empty() ? TVI_NONE : m_top.front(); }
    HTREEITEM GetChildItem(HTREEITEM item) const override
    {
        const auto& c = Get(item).children;
        return c.empty() ? TVI_NONE : c.front();
    }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const override
    {
        const auto& siblings = Get(item).parent == TVI_NONE ? m_top : Get(Get(item).parent).children;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
            if (siblings[i] == item)
                return siblings[i + 1];
        }
        return TVI_NONE;
    }
    HTREEITEM GetParentItem(HTREEITEM item) const override { return Get(item).parent; }
    QString GetItemText(HTREEITEM item) const override { return Get(item).text; }
    void SetItemKey(HTREEITEM item, const QString& key) override { m_nodes[item].data = key; }
    QString GetItemKey(HTREEITEM item) const override { return Get(item).data; }

    const Node& Get(HTREEITEM item) const
    {
        static const Node none;
        auto it = m_nodes.find(item);
        return it == m_nodes.end() ? none : it->second;
    }
    std::size_t Count() const { return m_nodes.size(); }
    // Every item below `item` as "path|image|state", in pre-order.
    QStringList Lines(HTREEITEM item, const QString& prefix = {}) const
    {
        QStringList lines;
        for (HTREEITEM child : Get(item).children) {
            const Node& node = Get(child);
            const QString path = prefix.isEmpty() ? node.text : prefix + QLatin1Char('\\') + node.text;
            lines << QStringLiteral("%1|%2|%3").arg(path).arg(node.image).arg(node.state);
            lines << Lines(child, path);
        }
        return lines;
    }
    std::function<void(HTREEITEM)> onInsert;

private:
    std::map<HTREEITEM, Node> m_nodes;
    std::vector<HTREEITEM> m_top;
    HTREEITEM m_next = 0;
};

class FakeList : public ListControl, public mailstore::ListImageControl {
public:
    struct Row {
        std::map<int, QString> text;
        QString data;
        int image = -1;
        std::map<int, int> cellImages;
    };
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    int InsertItem(int index, const QString& text, int image) override
    {
        Row row;
        row.text[0] = text;
        row.image = image;
        const auto at = std::min(static_cast<std::size_t>(std::max(index, 0)), rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
        if (onInsert)
            onInsert(static_cast<int>(at));
        return static_cast<int>(at);
    }
    bool SetItemText(int row, int column, const QString& text) override
    {
        rows.at(static_cast<std::size_t>(row)).text[column] = text;
        if (onText)
            onText(row, column, text);
        return true;
    }
    QString GetItemText(int row, int column) const override
    {
        const auto& t = rows.at(static_cast<std::size_t>(row)).text;
        auto it = t.find(column);
        return it == t.end() ? QString() : it->second;
    }
    bool DeleteAllItems() override
    {
        rows.clear();
        return true;
    }
    bool SetRowKey(int row, const QString& key) override
    {
        rows.at(static_cast<std::size_t>(row)).data = key;
        return true;
    }
    QString GetRowKey(int row) const override { return rows.at(static_cast<std::size_t>(row)).data; }
    void SetItemImage(int row, int column, int image) override
    {
        rows.at(static_cast<std::size_t>(row)).cellImages[column] = image;
    }
    std::vector<Row> rows;
    std::function<void(int)> onInsert;
    std::function<void(int row, int column, const QString& text)> onText;
};

class FakeOwner : public mailstore::FolderTreeOwner {
public:
    TreeControl* Tree() override { return &tree; }
    HTREEITEM CurrentItem() override { return current; }
    FakeTree tree;
    HTREEITEM current = TVI_NONE;
};

class FakePreview : public mailstore::PreviewTarget {
public:
    void Navigate(const QString& path) override { paths << path; }
    QStringList paths;
};

// The run state the handler is made on in these tests, in place of the program's (shell's
// RunState, which the main window is): its members are named like RunState's and answer the
// handler the same way. Any thread.
class TestRunState : public mailstore::StoreRunState {
public:
    std::atomic<int> m_bStopLoad{0};
    std::atomic<int> m_bReuseProfile{0};
    std::atomic<int> m_nScope{Items};
    // The conversion's stop request while a test sets one.
    std::atomic<std::atomic<int>*> m_pConversionStop{nullptr};
    platform::Guarded<QString> m_strCurrentFolder;
    platform::Guarded<QStringList> m_Converted;
    platform::Guarded<QStringList> m_Failed;
    platform::Guarded<std::multimap<QString, QString>> m_FailedItems;
    platform::Guarded<QString> m_strFirstFailure;

    bool ConversionStopRequested() const override
    {
        const std::atomic<int>* stop = m_pConversionStop.load();
        return stop != nullptr && stop->load() != 0;
    }
    int Scope() const override { return m_nScope.load(); }
    bool LoadStopRequested() const override { return m_bStopLoad.load() == 1; }
    void ClearLoadStop() override { m_bStopLoad = 0; }
    bool ReuseProfile() const override { return m_bReuseProfile.load() == 1; }
    QString CurrentFolder() const override { return m_strCurrentFolder.Get(); }
    void ClearRunResults() override
    {
        m_Converted.Set({});
        m_Failed.Set({});
    }
    void AddConverted(const QString& entryId) override
    {
        m_Converted.With([&](QStringList& list) { list << entryId; });
    }
    void AddFailed(const QString& entryId, const QString& folderPath, const QString& subject,
                   const QString& reason) override
    {
        m_Failed.With([&](QStringList& list) { list << entryId; });
        m_FailedItems.With([&](auto& items) { items.emplace(folderPath, subject); });
        KeepFirstFailure(reason);
    }
    void KeepFirstFailure(const QString& reason) override
    {
        m_strFirstFailure.With([&](QString& first) {
            if (first.isEmpty())
                first = reason;
        });
    }
};

// Opens `path` through the handler's PST opening; the message script must be in place.
inline bool OpenStore(CZorlaOutlookHandler& handler, const QString& path)
{
    return handler.OpenPstFile(path) == 1;
}

// Has `handler` read `version` as the mail client's version (empty: the default one), through the
// readiness check that reads it before every conversion.
inline void ReadClientVersion(CZorlaOutlookHandler& handler, const QString& version)
{
    const QByteArray before = qgetenv("PAGEVANE_MAIL_CLIENT_VERSION");
    qputenv("PAGEVANE_MAIL_CLIENT_VERSION", version.toUtf8());
    EXPECT_EQ(handler.CheckOutlookReady(), 1);
    qputenv("PAGEVANE_MAIL_CLIENT_VERSION", before);
}

// A handler on a temporary system root, with its messages scripted, a run state, a fake tree
// owner and a fake preview pane.
struct HandlerFixture {
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestRunState state;
    FakeOwner owner;
    FakePreview preview;
    testing_support::CallScript calls;  // the calls into the handler's mail library
    CZorlaOutlookHandler handler;
    // `askPassword`: the handler's password prompt (none: a protected store counts as cancelled).
    explicit HandlerFixture(platform::mailapi::PasswordHandler askPassword = {})
        : handler(&state, {.showMessage = messages.Handler(), .library = LibraryOptions(calls, std::move(askPassword))})
    {
        handler.SetOwnerTree(&owner);
        handler.SetPreview(&preview);
    }
    ~HandlerFixture() { calls.Set({}); }  // the handler closes its session unscripted
    static platform::mailapi::MailLibraryOptions LibraryOptions(const testing_support::CallScript& calls,
                                                                platform::mailapi::PasswordHandler askPassword)
    {
        platform::mailapi::MailLibraryOptions options = calls.Options();
        options.passwordPrompt = std::move(askPassword);
        return options;
    }
    // The folder at a FolderPath, reached by the folder walk.
    COleDispatchDriver Folder(const QString& path)
    {
        COleDispatchDriver folder;
        handler.SelectFolderByPath(path + QLatin1Char('\\'), folder);
        return folder;
    }
};

// An in-memory store for the listing rules: an empty folder, meeting requests among notes, five
// items (the first with an attachment), and subjects that are no good as file titles.
const char* const kListStore = R"json({"folders": [
  {"name": "Empty"},
  {"name": "Meeting first", "messages": [
     {"subject": "m", "message_class": "IPM.Schedule.Meeting.Request"},
     {"subject": "a"}, {"subject": "b", "message_class": "ipm.schedule.x"}]},
  {"name": "Five", "messages": [{"subject": "1", "attachments": [{"filename": "x.txt", "data_text": "x"}]},
     {"subject": "2"}, {"subject": "3"}, {"subject": "4"}, {"subject": "5"}]},
  {"name": "Titles", "messages": [{"subject": ":\\/*?\"<>|"}, {"subject": ""}, {"subject": " "},
     {"subject": "Re: a/b"}]}
]})json";

// A handler with the store above open as "memory:list".
struct ListStoreFixture : HandlerFixture {
    ListStoreFixture()
    {
        platform::mailapi::MemoryStore::Register(QStringLiteral("list"), QByteArray(kListStore));
        opened = OpenStore(handler, QStringLiteral("memory:list"));
    }
    ~ListStoreFixture() { platform::mailapi::MemoryStore::Unregister(QStringLiteral("list")); }
    bool opened = false;
};

}  // namespace mailstore_test
