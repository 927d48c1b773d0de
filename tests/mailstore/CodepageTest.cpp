// 8-bit text of real stores written by mkpst: an 8-bit (ANSI) store holding Shift-JIS and
// windows-1251 items, and a Unicode store with an 8-bit item. Each item's text is decoded with
// the code page it records; folder names and items without one with the default code page (the
// registry value "ACP", else the locale's). What the user sees is checked: the folder tree, the
// item list, the output file name, the preview and the attachment names.
#include "MailstoreTestSupport.h"
#include "common/TestSupport.h"
#include "mailstore/ListColumns.h"

#include "platform/mailapi/Codepage.h"
#include "platform/mailformat/MhtReader.h"
#include "platform/registry/Registry.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace mailstore_test;

namespace {

// Japanese folder names in the store's code page; one item per way of recording a code page.
const char* const kAnsiStore = R"json({"format": "ansi", "codepage": 932, "store_name": "個人用",
 "folders": [{"name": "連絡先", "container_class": "IPF.Note", "messages": [
   {"subject": "会議の件", "sender_name": "山田太郎", "codepage": 932,
    "to": [{"name": "佐藤花子", "email": "sato@example.jp"}], "body": "明日の会議について",
    "attachments": [{"filename": "資料①.txt", "data_text": "x"}]},
   {"subject": "Привет из Москвы", "sender_name": "Иван Петров", "codepage": 1251,
    "to": [{"name": "Анна Смирнова", "email": "anna@example.ru"}], "body": "Текст письма",
    "attachments": [{"filename": "отчёт.txt", "data_text": "y"}]},
   {"subject": "Только интернет", "sender_name": "Ольга", "codepage": 1251,
    "record_codepage": "internet"},
   {"subject": "既定のコードページ", "sender_name": "鈴木", "record_codepage": "none"}]}]})json";

// A Unicode store whose second item holds its text as 8-bit windows-1251, and whose third its
// HTML body.
const char* const kUnicodeStore = R"json({"folders": [{"name": "Inbox", "messages": [
   {"subject": "Ünïcödé", "sender_name": "Zoë"},
   {"subject": "Отчёт за май", "sender_name": "Пётр", "codepage": 1251, "string8": true,
    "to": [{"name": "Мария", "email": "m@example.ru"}], "body": "Добрый день"},
   {"subject": "Счёт", "sender_name": "Борис", "codepage": 1251, "html": "<p>Счёт оплачен</p>"}]}]})json";

// Sets an environment variable for the scope of a test.
struct Row {
    QString subject;
    QString sender;
    QString to;
    QString attachment;  // first attachment's name, if any
    QString body;        // a part of the previewed body, if any
};

Row RowOf(const QString& subject, const QString& sender, const QString& to = {}, const QString& attachment = {},
          const QString& body = {})
{
    return Row{subject, sender, to, attachment, body};
}

struct Fixture : HandlerFixture {
    QTemporaryDir dir;
    static void SetDefaultCodepage(quint32 codepage)
    {
        ASSERT_EQ(platform::mailapi::SetDefaultCodepage(codepage), platform::ERROR_SUCCESS);
    }
    // Writes the store described by `json` and opens it.
    void Open(const char* json)
    {
        const QString pst = testing_support::WritePstFromJson(dir.path(), json);
        ASSERT_FALSE(pst.isEmpty());
        ASSERT_TRUE(OpenStore(handler, pst));
    }
    // The tree's label of the store's one folder of its own (beside "Deleted Items").
    QString FolderLabel()
    {
        FakeTree tree;
        const HTREEITEM top = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
        EXPECT_EQ(handler.FillFolderTree(&tree, top), 1);
        const QStringList lines = tree.Lines(top).filter(
            QRegularExpression(QStringLiteral("^(?!Deleted Items\\|)[^\\\\|]+\\|")));
        EXPECT_EQ(lines.size(), 1) << tree.Lines(top).join(u'\n').toStdString();
        return lines.value(0).section(QLatin1Char('|'), 0, 0);
    }
    QString FirstAttachmentName(const QString& entryId)
    {
        COleDispatchDriver store = handler.Store();
        COleDispatchDriver item;
        COleDispatchDriver attachments;
        COleDispatchDriver attachment;
        store.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &item, {Variant::FromText(entryId), Variant::FromInt(16)});
        item.GetProperty(73, VT_DISPATCH, &attachments);
        attachments.InvokeHelper(0x6002000B, DISPATCH_METHOD, VT_DISPATCH, &attachment);
        QString name;
        attachment.GetProperty(104, VT_BSTR, &name);
        return name;
    }
    QString PreviewText(const QString& entryId)
    {
        const QString mht = handler.SaveItemPreview(entryId);
        EXPECT_FALSE(mht.isEmpty());
        const auto reader = mailformat::MhtReader::FromFile(mht);
        return QTextDocumentFragment::fromHtml(reader.Html()).toPlainText();
    }
    // Lists `folder` and checks every row against `expected`, as the list, the output file
    // name, the attachment and the preview show them.
    void ExpectRows(const QString& folder, const std::vector<Row>& expected)
    {
        COleDispatchDriver driver = Folder(folder);
        FakeList list;
        ASSERT_EQ(handler.FillItemList(driver, &list, folder + QLatin1Char('\\')), 1);
        ASSERT_EQ(list.rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Row& e = expected[i];
            const int row = static_cast<int>(i);
            SCOPED_TRACE(e.subject.toStdString());
            EXPECT_EQ(list.GetItemText(row, ColSubject), e.subject);
            EXPECT_EQ(list.GetItemText(row, ColSender), e.sender);
            EXPECT_EQ(list.GetItemText(row, ColTo), e.to);
            const QString entryId = list.GetItemText(row, ColEntryID);
            EXPECT_EQ(handler.GetItemFileTitle(entryId), e.subject);
            if (!e.attachment.isEmpty()) {
                EXPECT_EQ(FirstAttachmentName(entryId), e.attachment);
            }
            if (!e.body.isEmpty()) {
                const QString preview = PreviewText(entryId);
                EXPECT_TRUE(preview.contains(e.body)) << preview.toStdString();
            }
        }
    }
};

}  // namespace

TEST(Codepage, EightBitStoreDecodesEachItemWithItsOwnCodepage)
{
    Fixture f;
    f.SetDefaultCodepage(932);
    f.Open(kAnsiStore);
    ASSERT_TRUE(f.messages.Texts().isEmpty()) << f.messages.Texts().join(u'\n').toStdString();
    EXPECT_EQ(f.FolderLabel(), QStringLiteral("連絡先"));
    f.ExpectRows(QStringLiteral("連絡先"),
                 {RowOf(QStringLiteral("会議の件"), QStringLiteral("山田太郎"), QStringLiteral("佐藤花子"),
                        QStringLiteral("資料①.txt"), QStringLiteral("明日の会議について")),
                  RowOf(QStringLiteral("Привет из Москвы"), QStringLiteral("Иван Петров"),
                        QStringLiteral("Анна Смирнова"), QStringLiteral("отчёт.txt"), QStringLiteral("Текст письма")),
                  RowOf(QStringLiteral("Только интернет"), QStringLiteral("Ольга")),
                  RowOf(QStringLiteral("既定のコードページ"), QStringLiteral("鈴木"))});
}

TEST(Codepage, UnicodeStoreDecodesAnEightBitItem)
{
    Fixture f;
    f.SetDefaultCodepage(1252);
    f.Open(kUnicodeStore);
    f.ExpectRows(QStringLiteral("Inbox"),
                 {RowOf(QStringLiteral("Ünïcödé"), QStringLiteral("Zoë")),
                  RowOf(QStringLiteral("Отчёт за май"), QStringLiteral("Пётр"), QStringLiteral("Мария"), {},
                        QStringLiteral("Добрый день")),
                  RowOf(QStringLiteral("Счёт"), QStringLiteral("Борис"), {}, {}, QStringLiteral("Счёт оплачен"))});
}

// The default code page decides folder names and items that record none: the registry value
// when it is set, else the user's locale.
TEST(Codepage, DefaultComesFromTheSettingElseTheLocale)
{
    struct Case {
        const char* name;
        quint32 acp;          // the registry value; 0: not set
        const char* locale;   // LC_ALL
        const char* folder;   // how the Shift-JIS folder name reads
        const char* subject;  // how the item without a code page reads
    };
    const Case cases[] = {
        {.name = "setting 932", .acp = 932, .locale = "C", .folder = "連絡先", .subject = "既定のコードページ"},
        {.name = "Japanese locale",
         .acp = 0,
         .locale = "ja_JP.UTF-8",
         .folder = "連絡先",
         .subject = "既定のコードページ"},
        {.name = "setting beats the locale",
         .acp = 1252,
         .locale = "ja_JP.UTF-8",
         .folder = "\u02dcA\u2014\u008d\u0090\u00e6",
         .subject = nullptr},
        {.name = "Russian locale",
         .acp = 0,
         .locale = "ru_RU.UTF-8",
         .folder = "\u0098A\u2014\u040c\u0452\u0436",
         .subject = nullptr},
        {.name = "unknown setting: the locale's",
         .acp = 77777,
         .locale = "ja_JP.UTF-8",
         .folder = "連絡先",
         .subject = "既定のコードページ"},
    };
    // One store for every case: each opens it afresh, with its own setting and locale.
    QTemporaryDir dir;
    const QString pst = testing_support::WritePstFromJson(dir.path(), kAnsiStore);
    ASSERT_FALSE(pst.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::ScopedEnvironmentVariable locale("LC_ALL", QString::fromLatin1(c.locale));
        Fixture f;
        if (c.acp != 0)
            f.SetDefaultCodepage(c.acp);
        ASSERT_TRUE(OpenStore(f.handler, pst));
        EXPECT_EQ(f.FolderLabel(), QString::fromUtf8(c.folder));
        if (c.subject == nullptr)
            continue;
        COleDispatchDriver folder = f.Folder(QString::fromUtf8(c.folder));
        FakeList list;
        ASSERT_EQ(f.handler.FillItemList(folder, &list, QString::fromUtf8(c.folder) + u'\\'), 1);
        ASSERT_EQ(list.rows.size(), 4u);
        EXPECT_EQ(list.GetItemText(3, ColSubject), QString::fromUtf8(c.subject));
        // The items that record their code page read the same whatever the default.
        EXPECT_EQ(list.GetItemText(1, ColSubject), QStringLiteral("Привет из Москвы"));
    }
}
