// The whole conversion road on the real main window: a PST opened in the folder tree, a folder
// checked (or its items selected), Convert, both wizard pages filled (destination, "Letter",
// encryption with both passwords, "Print" only), the run through the real printer engine, port
// monitor, companion and Ghostscript, the results dialog, and then every PDF and attachment
// folder on disk, checked with qpdf and poppler.
//
// The store and folder of the two main runs come from PAGEVANE_E2E_PST and PAGEVANE_E2E_FOLDER
// (a FolderPath, "\" between folders and "\\" for a "\" in a folder's name; "\" alone for the
// store's top folder, whose check box checks the whole store) when set, else support.pst and
// "Sent Messages"; PAGEVANE_E2E_PST_PASSWORD answers the password prompt of a protected store.
// With PAGEVANE_E2E_OUT set, the output goes there and is kept. With PAGEVANE_E2E_SCREENSHOTS
// set to a folder, the item run saves conversion-progress.png and results-dialog.png into it.
#include "conversion/CBCGPListCtrlEx.h"
#include "app/ProgramViews.h"
#include "conversion/CDlgSaveLocation.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "mailstore/AttachmentNaming.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/StorePassword.h"
#include "platform/registry/Registry.h"
#include "platform/setup/SetupStep.h"
#include "platform/system/SystemPaths.h"
#include "shell/CButtonCheckTransparent.h"
#include "shell/CListviewmails.h"
#include "shell/CMainFrame.h"
#include "shell/CTreeviewfolders.h"
#include "shell/Chtmlpreview.h"
#include "shell/FrameTexts.h"
#include "shell/ItemListModel.h"
#include "mailstore/PathHelpers.h"
#include "shell/Cbuttontransparent.h"

#include "common/PreviewPage.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using platform::mailapi::ItemField;

namespace {

constexpr int kRunTimeoutMs = 600000;
// Typed in the wizard as a user would; neither fits ISO 8859-1 (#14).
const QString kOpenPassword = QStringLiteral("\u00f6ffne \u20ac\u5bc6\u7801");
const QString kPermissionPassword = QStringLiteral("Gr\u00fc\u00dfe-\u0410\u043b\u0435\u043a\u0441\u0435\u0439");

using testing_support::Collapsed;
using testing_support::PdfInfoField;
using testing_support::RunTool;
using testing_support::RunToolResult;
using testing_support::ToolResult;

// The run's stores, the program's and the test's own readings alike, are opened with
// PAGEVANE_E2E_PST_PASSWORD; without it a password prompt is cancelled.
platform::mailapi::PasswordHandler E2ePasswordPrompt()
{
    return [](const platform::mailapi::PasswordRequest&) -> std::optional<QString> {
        const QString password = qEnvironmentVariable("PAGEVANE_E2E_PST_PASSWORD");
        if (password.isEmpty())
            return std::nullopt;
        return password;
    };
}

// One item as the store file holds it, read straight from the file.
struct StoreItem {
    QString entryId;
    QString subject;
    int attachments = 0;
    // The bytes of each attachment whose saved form is the same every time (an embedded item's
    // MHT is not compared byte for byte).
    std::vector<QByteArray> fixedContents;
};

StoreItem ReadItem(platform::mailapi::MessageSource& message)
{
    StoreItem item;
    item.entryId = message.Field(ItemField::EntryId).ToText();
    item.subject = message.Field(ItemField::Subject).ToText();
    item.attachments = message.AttachmentCount();
    QTemporaryDir scratch;
    for (int i = 0; i < item.attachments; ++i) {
        auto attachment = message.Attachment(i);
        const QString first = scratch.filePath(QStringLiteral("first"));
        const QString second = scratch.filePath(QStringLiteral("second"));
        attachment->SaveTo(first);
        attachment->SaveTo(second);
        QFile a(first);
        QFile b(second);
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = a.readAll();
            if (bytes == b.readAll())
                item.fixedContents.push_back(bytes);
        }
        QFile::remove(first);
        QFile::remove(second);
    }
    return item;
}

// The names of the folders of a folder path as the tests and PAGEVANE_E2E_FOLDER give it, from
// the top folder down: "\" separates two names, "\\" is a "\" within a name; no names for the
// top folder ("\").
QStringList FolderNames(const QString& folderPath)
{
    QStringList names;
    QString name;
    for (qsizetype i = 0; i < folderPath.size(); ++i) {
        if (folderPath[i] != QLatin1Char('\\')) {
            name += folderPath[i];
        } else if (i + 1 < folderPath.size() && folderPath[i + 1] == QLatin1Char('\\')) {
            name += QLatin1Char('\\');
            ++i;
        } else if (!name.isEmpty()) {
            names << std::exchange(name, QString());
        }
    }
    if (!name.isEmpty())
        names << name;
    return names;
}

// The folder path of the folder `name` below the one at `folderPath`, in the form above.
QString ChildFolderPath(const QString& folderPath, QString name)
{
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return FolderNames(folderPath).isEmpty() ? name : folderPath + QLatin1Char('\\') + name;
}

// The folder's FolderPath, as the program shows it: its names joined by "\".
QString ShownFolderPath(const QString& folderPath)
{
    return FolderNames(folderPath).join(QLatin1Char('\\'));
}

std::shared_ptr<platform::mailapi::FolderSource> FindStoreFolder(platform::mailapi::StoreSource& store,
                                                                 const QString& folderPath)
{
    auto folder = store.RootFolder();
    for (const QString& name : FolderNames(folderPath)) {
        std::shared_ptr<platform::mailapi::FolderSource> next;
        for (int i = 0; i < folder->FolderCount() && !next; ++i) {
            auto child = folder->Folder(i);
            if (child->Name() == name)
                next = child;
        }
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}

// One folder of a checked branch as the run's folder list shows it at the end.
struct FolderRow {
    QString path;      // FolderPath
    QString progress;  // the "Progress (%)" cell
    QString status;    // "Done.", or "Failed." when an item of the folder cannot be read
};

// What a folder conversion of the branch at `folderPath` covers: checking a folder checks its
// whole branch, so each folder of it is a row (depth first), and every item but a meeting
// request is converted; an item that cannot be read is a failure of its folder.
struct Branch {
    std::vector<FolderRow> rows;
    std::vector<StoreItem> items;
    // Per item that cannot be read: its folder's row text with "\" appended, and what the
    // results dialog says in place of its subject.
    std::vector<std::pair<QString, QString>> unreadable;
};

// `rowPath` is the folder's row text, `childPrefix` what its sub-folders' paths start with.
void CollectBranch(platform::mailapi::FolderSource& folder, const QString& rowPath, const QString& childPrefix,
                   Branch& branch)
{
    const int n = folder.MessageCount();
    int lastHandled = 0;
    bool failed = false;
    for (int k = 1; k <= n; ++k) {
        std::shared_ptr<platform::mailapi::MessageSource> message;
        try {
            message = folder.Message(k - 1);
        } catch (const std::exception&) {
            failed = true;
            lastHandled = k;
            branch.unreadable.emplace_back(rowPath + QLatin1Char('\\'),
                                           QStringLiteral("(item %1 could not be read)").arg(k));
            continue;
        }
        if (message->Field(ItemField::MessageClass).ToText().contains(QLatin1String("IPM.Schedule")))
            continue;
        lastHandled = k;
        branch.items.push_back(ReadItem(*message));
    }
    // The progress after the last item printed or failed: 100 * k / n, then " %"; "100%" when empty.
    const QString progress = n == 0             ? QStringLiteral("100%")
                             : lastHandled == 0 ? QString()
                                                : QStringLiteral("%1 %").arg(100 * lastHandled / n);
    branch.rows.push_back({rowPath, progress, failed ? QStringLiteral("Failed.") : QStringLiteral("Done.")});
    for (int i = 0; i < folder.FolderCount(); ++i) {
        auto child = folder.Folder(i);
        const QString path = childPrefix + child->Name();
        CollectBranch(*child, path, path + QLatin1Char('\\'), branch);
    }
}

// The top folder ("\") is the root item, labelled with the store's path.
bool IsTopFolder(const QString& folderPath)
{
    return FolderNames(folderPath).isEmpty();
}

Branch ReadBranch(const QString& pst, const QString& folderPath)
{
    auto store = platform::mailapi::PffStore::Open(pst, E2ePasswordPrompt());
    auto folder = FindStoreFolder(*store, folderPath);
    Branch branch;
    if (!folder) {
        ADD_FAILURE() << "no folder " << folderPath.toStdString() << " in " << pst.toStdString();
        return branch;
    }
    const QString shown = ShownFolderPath(folderPath);
    if (IsTopFolder(folderPath))
        CollectBranch(*folder, pst, QString(), branch);
    else
        CollectBranch(*folder, shown, shown + QLatin1Char('\\'), branch);
    return branch;
}

// The folder whose items an item-scope run selects: `folderPath` when it holds items, else the
// first folder below it (depth first) that does, so that a store whose top folder is empty
// still has items to select. `folderPath` itself when no folder of the branch holds any.
QString FolderWithItems(const QString& pst, const QString& folderPath)
{
    auto store = platform::mailapi::PffStore::Open(pst, E2ePasswordPrompt());
    const std::function<QString(platform::mailapi::FolderSource&, const QString&)> find =
        [&](platform::mailapi::FolderSource& folder, const QString& path) -> QString {
        if (folder.MessageCount() > 0)
            return path;
        for (int i = 0; i < folder.FolderCount(); ++i) {
            auto child = folder.Folder(i);
            const QString found = find(*child, ChildFolderPath(path, child->Name()));
            if (!found.isEmpty())
                return found;
        }
        return {};
    };
    auto folder = FindStoreFolder(*store, folderPath);
    const QString found = folder ? find(*folder, folderPath) : QString();
    return found.isEmpty() ? folderPath : found;
}

std::vector<StoreItem> ItemsById(const QString& pst, const QStringList& entryIds)
{
    auto store = platform::mailapi::PffStore::Open(pst, E2ePasswordPrompt());
    std::vector<StoreItem> items;
    for (const QString& entryId : entryIds)
        items.push_back(ReadItem(*store->FindMessage(entryId)));
    return items;
}

// Types `text` as key presses that carry its characters (QTest::keyClicks knows ASCII keys only).
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QStringList Entries(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a PDF of the run shows, read with the open password.
struct PdfFacts {
    QString path;
    QString text;  // collapsed
};

// Checks what every PDF of the run must be and returns its text.
PdfFacts CheckPdf(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    PdfFacts facts{path, {}};
    EXPECT_TRUE(ReadAll(path).trimmed().endsWith("%%EOF"));
    // Locked without the open password, sound with it.
    EXPECT_NE(RunToolResult(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
    const ToolResult check = RunToolResult(
        QStringLiteral("qpdf"), {QStringLiteral("--password=") + kOpenPassword, QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << (check.out + check.err).toStdString();
    // "Print" only: printing allowed, copying, modifying and annotating not.
    const QString encryption = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--password=") + kOpenPassword,
                                                                QStringLiteral("--show-encryption"), path});
    for (const char* line :
         {"print low resolution: allowed", "print high resolution: allowed", "extract for any purpose: not allowed",
          "modify annotations: not allowed", "modify other: not allowed"})
        EXPECT_TRUE(encryption.contains(QLatin1String(line))) << line << "\n" << encryption.toStdString();
    // AES-256, the standard security handler of revision 6 (#14).
    EXPECT_TRUE(encryption.contains(QLatin1String("R = 6\n"))
                && encryption.contains(QLatin1String("file encryption method: AESv3")))
        << encryption.toStdString();
    const QString pageSize = PdfInfoField(path, QStringLiteral("Page size"), {QStringLiteral("-upw"), kOpenPassword});
    EXPECT_TRUE(pageSize.endsWith(QStringLiteral("(letter)"))) << pageSize.toStdString();
    facts.text = Collapsed(
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), kOpenPassword, QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), path, QStringLiteral("-")}));
    return facts;
}

// The words of `text` without the direction marks that a PDF's text may carry.
QStringList WordsOf(QString text)
{
    static const QRegularExpression kDirectionMarks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return text.replace(kDirectionMarks, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The text without its blanks: a subject that wraps over several lines in the PDF has a blank
// at each line break there (#23: a long Japanese subject, without blanks of its own, was never
// found in its PDF). Nor with the joiners that only choose how signs are drawn (an emoji
// family is one picture, whose text the PDF gives without them).
QString WithoutBlanks(QString text)
{
    static const QRegularExpression kBlanks(QStringLiteral("[\\s\\x{200C}\\x{200D}\\x{FE0E}\\x{FE0F}]+"));
    return text.remove(kBlanks);
}

// A PDF shows an item when its text holds the subject (wrapped or not), or, for a subject that
// mixes writing directions (which pdftotext gives in display order), every word of it.
bool ShowsSubject(const StoreItem& item, const PdfFacts& pdf)
{
    const QString subject = Collapsed(item.subject);
    if (subject.isEmpty())
        return QFileInfo(pdf.path).fileName().startsWith(QLatin1String("No Subject"));
    if (WithoutBlanks(pdf.text).contains(WithoutBlanks(subject)))
        return true;
    const QStringList words = WordsOf(pdf.text);
    const QStringList wanted = WordsOf(subject);
    return std::all_of(wanted.begin(), wanted.end(), [&](const QString& word) { return words.contains(word); });
}

// The attachment folder of a PDF: named like it without ".pdf", made as a folder with blanks
// and dots at its end is made.
QString AttachmentFolderOf(const QString& pdf)
{
    return mailstore::FolderAsCreated(pdf.chopped(4));
}

// The attachment folder beside a PDF holds the item's attachments (none: no folder), so that
// items with the same subject pair with their own PDFs.
bool HoldsAttachments(const StoreItem& item, const QString& pdf)
{
    const QString folder = AttachmentFolderOf(pdf);
    if (item.attachments == 0)
        return !QFileInfo::exists(folder);
    const QStringList files = Entries(folder, QDir::Files);
    if (files.size() != item.attachments)
        return false;
    std::multiset<QByteArray> saved;
    for (const QString& name : files)
        saved.insert(ReadAll(folder + QLatin1Char('/') + name));
    for (const QByteArray& content : item.fixedContents) {
        const auto found = saved.find(content);
        if (found == saved.end())
            return false;
        saved.erase(found);
    }
    return true;
}

bool Fits(const StoreItem& item, const PdfFacts& pdf)
{
    return ShowsSubject(item, pdf) && HoldsAttachments(item, pdf.path);
}

// Pairs every item with a PDF of its own that shows its subject (a matching of items to PDFs);
// the PDF index of each item, or nothing when no such pairing exists.
std::optional<std::vector<int>> PairItemsWithPdfs(const std::vector<StoreItem>& items,
                                                  const std::vector<PdfFacts>& pdfs)
{
    std::vector<int> owner(pdfs.size(), -1);
    const std::function<bool(size_t, std::vector<bool>&)> place = [&](size_t i, std::vector<bool>& seen) {
        for (size_t j = 0; j < pdfs.size(); ++j) {
            if (seen[j] || !Fits(items[i], pdfs[j]))
                continue;
            seen[j] = true;
            if (owner[j] < 0 || place(static_cast<size_t>(owner[j]), seen)) {
                owner[j] = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        std::vector<bool> seen(pdfs.size(), false);
        if (!place(i, seen)) {
            ADD_FAILURE() << "no PDF of its own shows the subject \"" << items[i].subject.toStdString()
                          << "\" beside the item's attachments";
            return std::nullopt;
        }
    }
    std::vector<int> pdfOf(items.size(), -1);
    for (size_t j = 0; j < owner.size(); ++j)
        if (owner[j] >= 0)
            pdfOf[static_cast<size_t>(owner[j])] = static_cast<int>(j);
    return pdfOf;
}

class ConversionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bIs64BitOS = platform::NativeIs64Bit();
        const platform::SetupStep::Result setup = platform::SetupStep::Run();
        ASSERT_TRUE(setup.ok) << setup.errors.join(QLatin1Char('\n')).toStdString();
        QFile cfg(GetConfigFilePath());  // start-up makes the settings file, empty
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.close();

        m_destination = qEnvironmentVariable("PAGEVANE_E2E_OUT");
        if (m_destination.isEmpty())
            m_destination = m_out.path();
        ASSERT_TRUE(QDir().mkpath(m_destination));

        m_frame = std::make_unique<CMainFrame>(
            std::make_unique<app::ProgramViews>(), nullptr,
            shell::MainFrameOptions{.askPassword = E2ePasswordPrompt(), .showMessage = m_messages.Handler()});
        m_frame->SetProcessEnd([](int) {});
        m_frame->resize(1400, 900);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_view = m_frame->findChild<Cviewpdfconversion*>();
        ASSERT_NE(m_view, nullptr);
    }

    void TearDown() override
    {
        if (m_view != nullptr && m_view->m_dlgResult->isVisible())
            m_view->m_dlgResult->accept();
        m_frame.reset();
    }

    static QString MainPst()
    {
        const QString pst = qEnvironmentVariable("PAGEVANE_E2E_PST");
        return pst.isEmpty() ? testing_support::TestDataPath(QStringLiteral("pst/support.pst")) : pst;
    }
    static QString MainFolder()
    {
        const QString folder = qEnvironmentVariable("PAGEVANE_E2E_FOLDER");
        return folder.isEmpty() ? QStringLiteral("Sent Messages") : folder;
    }

    // A store written from a JSON description by the PST writer.
    QString GeneratedPst(const QString& json)
    {
        const QString pst = m_scratch.filePath(QFileInfo(json).completeBaseName() + QStringLiteral(".pst"));
        EXPECT_TRUE(testing_support::WriteTestPst(json, pst));
        return pst;
    }

    CTreeviewfolders* Tree() const { return m_frame->m_pFolderTree; }

    void OpenStore(const QString& pst)
    {
        m_frame->m_strPstPath = pst;
        Tree()->LoadStore(pst, 0);
        ASSERT_EQ(m_frame->m_bStoreLoaded.load(), 1);
        ASSERT_NE(Tree()->m_pTree->GetRootItem(), TVI_NONE) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    }

    // The first folder below `item` labelled `name`.
    HTREEITEM FindChild(HTREEITEM item, const QString& name) const
    {
        for (HTREEITEM child = Tree()->m_pTree->GetChildItem(item); child != TVI_NONE;
             child = Tree()->m_pTree->GetNextSiblingItem(child)) {
            if (Tree()->m_pTree->GetItemText(child) == name)
                return child;
        }
        return TVI_NONE;
    }

    // The folder's tree item, shown on screen.
    HTREEITEM ShowFolder(const QString& folderPath)
    {
        HTREEITEM item = Tree()->m_pTree->GetRootItem();
        for (const QString& name : FolderNames(folderPath)) {
            if (item != TVI_NONE)
                item = FindChild(item, name);
        }
        if (item == TVI_NONE) {
            ADD_FAILURE() << "no folder " << folderPath.toStdString() << " in the tree";
            return TVI_NONE;
        }
        Tree()->scrollTo(Tree()->IndexFromItem(item));
        return item;
    }

    void ClickCheckBox(HTREEITEM item)
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->CheckBoxRect(item).center());
    }

    void ClickLabel(HTREEITEM item)
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->LabelRect(item).center());
    }

    // Both wizard pages as the user fills them: destination, "Letter", encryption with both
    // passwords, "Print" only. Ends with the security page's Next, which starts the run.
    void FillWizard()
    {
        auto* page = qobject_cast<Cviewpagesettings*>(m_frame->m_pPageSettingsView);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        page->m_editPath->setText(m_destination);
        page->m_cmbPageSize->setCurrentIndex(1);
        ASSERT_EQ(page->m_cmbPageSize->currentText(), QStringLiteral("Letter"));
        QTest::mouseClick(page->m_btnNext, Qt::LeftButton);

        auto* security = qobject_cast<Cviewsecuritysettings*>(m_frame->m_pSecuritySettingsView);
        ASSERT_NE(security, nullptr);
        ASSERT_TRUE(security->isVisible()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        security->m_radYes->click();
        ASSERT_TRUE(security->m_editOpenPassword->isEnabled());
        TypeText(security->m_editOpenPassword, kOpenPassword);
        for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{security->m_chkCopy, security->m_chkModify,
                                                                            security->m_chkAnnotate})
            box->click();
        ASSERT_TRUE(security->m_chkPrint->isChecked());
        ASSERT_TRUE(security->m_editPermissionPassword->isEnabled());
        TypeText(security->m_editPermissionPassword, kPermissionPassword);
        QTest::mouseClick(security->m_btnNext, Qt::LeftButton);
    }

    // Waits for the results dialog of the run that the wizard started.
    void WaitForResults(QSignalSpy& results)
    {
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_view->isVisible()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(results.count() > 0 || results.wait(kRunTimeoutMs)) << "the run never ended";
        ASSERT_TRUE(m_view->m_dlgResult->isVisible());
    }

    void CloseResults()
    {
        QSignalSpy finished(m_view, &Cviewpdfconversion::RunFinished);
        QTest::mouseClick(m_view->m_dlgResult->m_btnOK, Qt::LeftButton);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(m_frame->m_busy.IsIdle());
        EXPECT_TRUE(m_view->m_btnBack->isVisible());
    }

    QString StatusPane()
    {
        m_frame->OnUpdateStatusPane();
        return m_frame->StatusText();
    }

    QString OutputFolder() const
    {
        QString folder = m_view->m_strOutputFolder;
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        return folder;
    }

    // The PDFs and folders the run left in its output folder (those of earlier runs into a kept
    // output folder are not counted).
    QStringList NewPdfs() const
    {
        QStringList pdfs;
        for (const QString& name : Entries(OutputFolder(), QDir::Files))
            if (name.endsWith(QLatin1String(".pdf")) && !m_before.contains(name))
                pdfs << OutputFolder() + QLatin1Char('/') + name;
        return pdfs;
    }

    void RememberOutput()
    {
        m_before.clear();
        const QDir destination(m_destination);
        for (const QString& sub : Entries(m_destination, QDir::Dirs))
            for (const QString& name : Entries(destination.filePath(sub), QDir::Files | QDir::Dirs))
                m_before.insert(name);
    }

    // Every item has a PDF of its own that shows its subject, every PDF is encrypted as the
    // wizard asked, and every item's attachments are in the folder beside its PDF.
    // Returns, per item, the path of its PDF.
    std::vector<QString> CheckOutput(const std::vector<StoreItem>& items)
    {
        // The run has removed its job files: the argument file holds the passwords (#14).
        EXPECT_EQ(Entries(platform::WorkingFolder(), QDir::Files), QStringList{QStringLiteral("cfg")});
        const QString folder = OutputFolder();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).fileName().contains(
            QRegularExpression(QStringLiteral("^Pagevane [A-Z][a-z]+\\d{2}_\\d{4}$"))))
            << folder.toStdString();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(m_destination).absoluteFilePath());

        // Every PDF counted as a success is sound and pairs with exactly one item of the store.
        const QStringList pdfPaths = NewPdfs();
        EXPECT_EQ(pdfPaths.size(), static_cast<qsizetype>(items.size()))
            << pdfPaths.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(m_frame->m_Converted.Get().size(), pdfPaths.size());
        std::vector<PdfFacts> pdfs;
        for (const QString& path : pdfPaths)
            pdfs.push_back(CheckPdf(path));
        const auto pdfOf = PairItemsWithPdfs(items, pdfs);
        if (!pdfOf)
            return {};

        std::set<QString> expectedEntries;
        std::vector<QString> result;
        for (size_t i = 0; i < items.size(); ++i) {
            const StoreItem& item = items[i];
            const QString pdf = pdfs[static_cast<size_t>((*pdfOf)[i])].path;
            result.push_back(pdf);
            expectedEntries.insert(QFileInfo(pdf).fileName());
            SCOPED_TRACE(pdf.toStdString());
            const QString attachmentFolder = AttachmentFolderOf(pdf);
            if (item.attachments == 0) {
                EXPECT_FALSE(QFileInfo::exists(attachmentFolder));
                continue;
            }
            expectedEntries.insert(QFileInfo(attachmentFolder).fileName());
            EXPECT_TRUE(QFileInfo(attachmentFolder).isDir());
            const QStringList files = Entries(attachmentFolder, QDir::AllEntries);
            EXPECT_EQ(files.size(), item.attachments) << files.join(QLatin1Char('|')).toStdString();
            std::multiset<QByteArray> saved;
            for (const QString& name : files) {
                EXPECT_TRUE(QFileInfo(attachmentFolder + QLatin1Char('/') + name).isFile()) << name.toStdString();
                saved.insert(ReadAll(attachmentFolder + QLatin1Char('/') + name));
            }
            for (const QByteArray& content : item.fixedContents) {
                const auto found = saved.find(content);
                EXPECT_NE(found, saved.end())
                    << "an attachment's bytes are missing: " << content.left(40).toStdString();
                if (found != saved.end())
                    saved.erase(found);
            }
        }
        // Nothing else in the output folder, and nothing beside it in a fresh destination.
        for (const QString& name : Entries(folder, QDir::AllEntries))
            if (!m_before.contains(name)) {
                EXPECT_TRUE(expectedEntries.count(name) == 1) << "unexpected entry " << name.toStdString();
            }
        if (qEnvironmentVariableIsEmpty("PAGEVANE_E2E_OUT")) {
            EXPECT_EQ(Entries(m_destination, QDir::AllEntries), QStringList{QFileInfo(folder).fileName()});
        }
        return result;
    }

    // A folder-scope run of `folderPath` in `pst`, checked on disk, with the messages shown
    // meanwhile. Per item, its PDF.
    std::vector<QString> ConvertFolder(const QString& pst, const QString& folderPath, const QStringList& messages = {})
    {
        const Branch branch = ReadBranch(pst, folderPath);
        const std::vector<StoreItem>& items = branch.items;
        OpenStore(pst);
        if (HasFatalFailure())
            return {};
        const HTREEITEM folder = ShowFolder(folderPath);
        if (folder == TVI_NONE)
            return {};
        ClickCheckBox(folder);
        EXPECT_EQ(Tree()->m_pTree->GetCheckState(folder), 3);
        RememberOutput();

        QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
        m_frame->CommandAction(shell::cmd::ConvertFolders)->trigger();
        FillWizard();
        WaitForResults(results);
        if (HasFatalFailure())
            return {};
        EXPECT_TRUE(m_view->m_listFolders->isVisible());
        EXPECT_EQ(m_view->m_listFolders->GetItemCount(), static_cast<int>(branch.rows.size()));
        for (int row = 0; row < static_cast<int>(branch.rows.size()); ++row) {
            SCOPED_TRACE(row);
            const FolderRow& expected = branch.rows[static_cast<size_t>(row)];
            EXPECT_EQ(m_view->m_listFolders->GetItemText(row, FolderName), expected.path);
            EXPECT_EQ(m_view->m_listFolders->GetItemText(row, FolderStatus), expected.status);
            EXPECT_EQ(m_view->m_listFolders->GetItemText(row, FolderProgress), expected.progress);
        }
        const int count = static_cast<int>(items.size());
        EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(),
                  QStringLiteral("Total success : %1 %2")
                      .arg(count)
                      .arg(count > 1 ? QStringLiteral("files") : QStringLiteral("file")));
        // Each item that cannot be read is counted as failed and listed with its folder.
        const int failed = static_cast<int>(branch.unreadable.size());
        EXPECT_EQ(m_view->m_dlgResult->m_stFail->text(),
                  QStringLiteral("Total Fail : %1 %2")
                      .arg(failed)
                      .arg(failed > 1 ? QStringLiteral("files") : QStringLiteral("file")));
        std::vector<std::pair<QString, QString>> listed;
        for (int row = 0; row < m_view->m_dlgResult->m_listFailed->rowCount(); ++row) {
            const auto cell = [&](int column) {
                const QTableWidgetItem* item = m_view->m_dlgResult->m_listFailed->item(row, column);
                return item != nullptr ? item->text() : QString();
            };
            listed.emplace_back(cell(0), cell(1));
        }
        std::vector<std::pair<QString, QString>> unreadable = branch.unreadable;
        std::sort(listed.begin(), listed.end());
        std::sort(unreadable.begin(), unreadable.end());
        EXPECT_EQ(listed, unreadable);
        EXPECT_EQ(StatusPane(), unreadable.empty()
                                    ? QStringLiteral("Done.")
                                    : QStringLiteral("Done. Some items failed: The item cannot be read."));
        const std::vector<QString> pdfs = CheckOutput(items);
        CloseResults();
        EXPECT_EQ(m_messages.Texts(), messages);
        return pdfs;
    }

    // Lists the folder's items, selects every row and starts Convert Selected Items; returns
    // the EntryIDs selected.
    QStringList StartItemRun(const QString& pst, const QString& folderPath)
    {
        OpenStore(pst);
        if (HasFatalFailure())
            return {};
        const HTREEITEM folder = ShowFolder(folderPath);
        if (folder == TVI_NONE)
            return {};
        ClickLabel(folder);
        CListviewmails* list = m_frame->ItemListPane();
        list->selectAll();
        QStringList entryIds;
        for (int row = 0; row < list->GetListCtrl()->GetItemCount(); ++row)
            entryIds << list->GetListCtrl()->GetItemText(row, ColEntryID);
        EXPECT_FALSE(entryIds.isEmpty());
        RememberOutput();
        m_frame->CommandAction(shell::cmd::ConvertItems)->trigger();
        FillWizard();
        return entryIds;
    }

    // Converts the items of the attachment store's Inbox into `destination`, where the run's
    // saves fail, and waits for the results. With PAGEVANE_E2E_SCREENSHOTS set, the window (its
    // status bar) and the results dialog are saved as `shot`.png and `shot`-results.png.
    QStringList FailingItemRun(const QString& destination, const QString& shot)
    {
        const QString pst = GeneratedPst(QStringLiteral("attachments-store.json"));
        m_destination = destination;
        QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
        const QStringList entryIds = StartItemRun(pst, QStringLiteral("Inbox"));
        WaitForResults(results);
        const QString shots = qEnvironmentVariable("PAGEVANE_E2E_SCREENSHOTS");
        if (!shots.isEmpty() && !HasFatalFailure()) {
            StatusPane();
            EXPECT_TRUE(m_frame->grab().save(shots + QLatin1Char('/') + shot + QStringLiteral(".png"), "PNG"));
            EXPECT_TRUE(m_view->m_dlgResult->grab().save(
                shots + QLatin1Char('/') + shot + QStringLiteral("-results.png"), "PNG"));
        }
        return entryIds;
    }

    // Every file below `folder`, relative to it.
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        return files;
    }

    // Per row of the run's item list, its status.
    QStringList MailStatuses() const
    {
        QStringList statuses;
        for (int row = 0; row < m_view->m_listMails->GetItemCount(); ++row)
            statuses << m_view->m_listMails->GetItemText(row, MailStatus);
        return statuses;
    }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    QTemporaryDir m_out;
    QTemporaryDir m_scratch;
    QString m_destination;
    std::set<QString> m_before;
    std::unique_ptr<CMainFrame> m_frame;
    Cviewpdfconversion* m_view = nullptr;
};

}  // namespace

TEST_F(ConversionEndToEnd, ConvertSelectedFolders)
{
    const std::vector<QString> pdfs = ConvertFolder(MainPst(), MainFolder());
    if (qEnvironmentVariableIsEmpty("PAGEVANE_E2E_PST") && qEnvironmentVariableIsEmpty("PAGEVANE_E2E_FOLDER")) {
        // NOTE: "Sent Messages" holds 11 mail items (pffexport lists Message00001 to
        // Message00011), none of them a meeting request, so 11 PDFs.
        EXPECT_EQ(pdfs.size(), 11u);
    }
}

// The folder paths of PAGEVANE_E2E_FOLDER.
TEST(E2eFolderPath, NamesOfTheFolders)
{
    struct Case {
        const char* name;
        QString path;
        QStringList names;
    };
    const Case cases[] = {
        {.name = "top folder", .path = QStringLiteral("\\"), .names = {}},
        {.name = "one folder", .path = QStringLiteral("Inbox"), .names = {QStringLiteral("Inbox")}},
        {.name = "a sub-folder",
         .path = QStringLiteral("Inbox\\Projects"),
         .names = {QStringLiteral("Inbox"), QStringLiteral("Projects")}},
        {.name = "a \\ in a name",
         .path = QStringLiteral("Reports\\\\2024"),
         .names = {QStringLiteral("Reports\\2024")}},
        {.name = "a \\ in a sub-folder's name",
         .path = QStringLiteral("Inbox\\a\\\\b"),
         .names = {QStringLiteral("Inbox"), QStringLiteral("a\\b")}},
        {.name = "a name that is a \\", .path = QStringLiteral("\\\\"), .names = {QStringLiteral("\\")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderNames(c.path), c.names);
    }
    EXPECT_EQ(ChildFolderPath(QStringLiteral("\\"), QStringLiteral("a\\b")), QStringLiteral("a\\\\b"));
    EXPECT_EQ(ChildFolderPath(QStringLiteral("Inbox"), QStringLiteral("a\\b")), QStringLiteral("Inbox\\a\\\\b"));
}

// #23: the runs on a store of the user's own failed on sound output. This one is given as a user
// gives it: protected by a password, the folder named "Reports\2024" (beside "Reports" >
// "2024"), one subject of 360 Japanese characters, which wraps over several lines of its PDF.
TEST_F(ConversionEndToEnd, AStoreOfTheUsersOwn)
{
    const QString pst = GeneratedPst(QStringLiteral("user-store.json"));
    ASSERT_FALSE(HasFailure());
    const testing_support::ScopedEnvironmentVariable store("PAGEVANE_E2E_PST", pst);
    const testing_support::ScopedEnvironmentVariable password("PAGEVANE_E2E_PST_PASSWORD",
                                                              QStringLiteral("e2e secret"));
    const testing_support::ScopedEnvironmentVariable folder("PAGEVANE_E2E_FOLDER", QStringLiteral("Reports\\\\2024"));
    const std::vector<QString> pdfs = ConvertFolder(MainPst(), MainFolder());
    ASSERT_EQ(pdfs.size(), 2u);
    const Branch branch = ReadBranch(MainPst(), MainFolder());
    ASSERT_EQ(branch.rows.size(), 1u);
    EXPECT_EQ(branch.rows[0].path, QStringLiteral("Reports\\2024"));
    int longSubjects = 0;
    for (size_t i = 0; i < branch.items.size(); ++i) {
        const QString subject = branch.items[i].subject;
        if (subject.size() != 360)
            continue;
        ++longSubjects;
        // The subject is in its PDF only with the line breaks there taken out.
        const QString text = Collapsed(
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), kOpenPassword, QStringLiteral("-enc"),
                                                  QStringLiteral("UTF-8"), pdfs[i], QStringLiteral("-")}));
        EXPECT_FALSE(text.contains(subject));
        EXPECT_TRUE(WithoutBlanks(text).contains(subject));
    }
    EXPECT_EQ(longSubjects, 1);
}

TEST_F(ConversionEndToEnd, ConvertSelectedItems)
{
    QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
    const QString shots = qEnvironmentVariable("PAGEVANE_E2E_SCREENSHOTS");
    bool progressShot = false;
    QObject::connect(m_view, &Cviewpdfconversion::RowStatusShown, m_view, [&](int row, const QString& status) {
        // The progress page mid-run: the first item done, the next one converting.
        if (shots.isEmpty() || progressShot || row != 1 || status != QStringLiteral("Converting..."))
            return;
        progressShot = true;
        EXPECT_TRUE(m_frame->grab().save(shots + QStringLiteral("/conversion-progress.png"), "PNG"));
    });
    const QStringList entryIds = StartItemRun(MainPst(), FolderWithItems(MainPst(), MainFolder()));
    ASSERT_FALSE(HasFatalFailure());
    WaitForResults(results);
    if (!shots.isEmpty()) {
        EXPECT_TRUE(m_view->m_dlgResult->grab().save(shots + QStringLiteral("/results-dialog.png"), "PNG"));
    }

    EXPECT_TRUE(m_view->m_listMails->isVisible());
    EXPECT_EQ(MailStatuses(), QStringList(entryIds.size(), QStringLiteral("Done.")));
    const int count = static_cast<int>(entryIds.size());
    EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(),
              QStringLiteral("Total success : %1 %2")
                  .arg(count)
                  .arg(count > 1 ? QStringLiteral("files") : QStringLiteral("file")));
    EXPECT_EQ(StatusPane(), QStringLiteral("Done."));
    const std::vector<QString> pdfs = CheckOutput(ItemsById(MainPst(), entryIds));
    // Each row names the PDF made of it.
    for (int row = 0; row < m_view->m_listMails->GetItemCount(); ++row) {
        EXPECT_TRUE(QFileInfo(m_view->m_listMails->GetItemText(row, MailDestinationPath)).isFile()) << row;
    }
    CloseResults();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// Selected items are laid out side by side, as a folder's items are: with two layouts, the
// items after a long one are laid out while it still is. Item scope used to lay out one item at
// a time, and converted at about half the speed of folder scope.
TEST_F(ConversionEndToEnd, SelectedItemsAreLaidOutSideBySideAsAFoldersItemsAre)
{
    platform::Registry::CreateKey(platform::RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey);
    ASSERT_EQ(platform::Registry::SetDword(platform::RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey,
                                           platform::mailapi::kItemLayoutsValue, 2),
              0);
    QString longBody;
    for (int i = 1; i <= 3000; ++i)
        longBody += QStringLiteral("<p>Paragraph %1 of a long report</p>").arg(i);
    QStringList messages{
        QStringLiteral(R"({"subject": "Long report", "sender_name": "Ann Example", "html": "%1"})").arg(longBody)};
    for (int i = 1; i <= 5; ++i)
        messages
            << QStringLiteral(R"({"subject": "Short note %1", "sender_name": "Ann Example", "body": "note"})").arg(i);
    const QString pst = testing_support::WritePstFromJson(
        m_scratch.path(),
        (QStringLiteral(R"({"store_name": "Side by side", "folders": [{"name": "Inbox", "messages": [)")
         + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}"))
            .toUtf8());
    ASSERT_FALSE(pst.isEmpty());
    for (const int scope : {Items, Folders}) {
        SCOPED_TRACE(scope == Items ? "item scope" : "folder scope");
        platform::mailapi::TakeMostItemLayoutsAtOnce();
        QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
        if (scope == Items) {
            ASSERT_EQ(StartItemRun(pst, QStringLiteral("Inbox")).size(), messages.size());
        } else {
            OpenStore(pst);
            RememberOutput();
            ClickCheckBox(ShowFolder(QStringLiteral("Inbox")));
            m_frame->CommandAction(shell::cmd::ConvertFolders)->trigger();
            FillWizard();
        }
        WaitForResults(results);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(), QStringLiteral("Total success : 6 files"));
        EXPECT_EQ(NewPdfs().size(), messages.size());
        EXPECT_EQ(platform::mailapi::TakeMostItemLayoutsAtOnce(), 2);
        CloseResults();
        QTest::mouseClick(m_view->m_btnBack, Qt::LeftButton);
    }
}

TEST_F(ConversionEndToEnd, AttachmentsDuplicateAndLongNames)
{
    const QString pst = GeneratedPst(QStringLiteral("attachments-store.json"));
    ASSERT_FALSE(HasFailure());
    const std::vector<QString> pdfs = ConvertFolder(pst, QStringLiteral("Inbox"));
    ASSERT_EQ(pdfs.size(), 5u);
    const QString out = OutputFolder() + QLatin1Char('/');
    std::map<QString, std::set<QString>> folders;
    for (const QString& name : Entries(OutputFolder(), QDir::Dirs))
        for (const QString& file : Entries(out + name, QDir::AllEntries))
            folders[name].insert(file);

    const QString longDocx = QStringLiteral("Quarterly budget review for the north-east region sales ");
    ASSERT_EQ(longDocx.size(), 56);
    struct Case {
        const char* name;
        QString pdf;
        std::set<QString> files;
    };
    const Case cases[] = {
        {.name = "same subject twice, the first", .pdf = QStringLiteral("Report.pdf"), .files = {}},
        {.name = "same subject twice, the second", .pdf = QStringLiteral("Report(1).pdf"), .files = {}},
        {.name = "colon and slash in the subject",
         .pdf = QStringLiteral("Budget_ Q1_Q2 figures.pdf"),
         .files = {longDocx + QStringLiteral(".docx"), QString(56, QLatin1Char('N'))}},
        {.name = "no subject", .pdf = QStringLiteral("No Subject.pdf"), .files = {}},
        {.name = "no attachments", .pdf = QStringLiteral("Plain note without files.pdf"), .files = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(QFileInfo(out + c.pdf).isFile());
        if (!c.files.empty()) {
            EXPECT_EQ(folders[c.pdf.chopped(4)], c.files);
        }
    }
    // The two "Report" items: duplicate names within an item get "(n)", whichever item came first.
    const std::set<std::set<QString>> reports{folders[QStringLiteral("Report")], folders[QStringLiteral("Report(1)")]};
    const std::set<std::set<QString>> expected{
        {QStringLiteral("a.txt"), QStringLiteral("a(1).txt"), QStringLiteral("b.doc")},
        {QStringLiteral("README"), QStringLiteral("README(1)")}};
    EXPECT_EQ(reports, expected);
    // The attachment named "../../escape.txt" stays in its item's folder.
    EXPECT_EQ(folders[QStringLiteral("No Subject")].size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(m_destination + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(OutputFolder() + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(folders.count(QStringLiteral("Plain note without files")));
}

TEST_F(ConversionEndToEnd, AttachmentsWithOddNamesOfTheFolderConversionStore)
{
    // The folder-conversion store: one item with duplicate, long, path-like and dot names, one
    // without attachments, and a meeting request that is not converted.
    const QString pst = GeneratedPst(QStringLiteral("folder-conversion.json"));
    ASSERT_FALSE(HasFailure());
    const std::vector<QString> pdfs = ConvertFolder(pst, QStringLiteral("Projects"));
    EXPECT_EQ(pdfs.size(), 3u);  // two of Projects, one of Projects\Old
}

TEST_F(ConversionEndToEnd, AttachedMailItemsOfAnAppointment)
{
    // dist-list.pst: a calendar item whose two attachments are mail items; they are saved as
    // MHT files beside the item's PDF.
    const std::vector<QString> pdfs = ConvertFolder(testing_support::TestDataPath(QStringLiteral("pst/dist-list.pst")),
                                                    QStringLiteral("Calendar"));
    ASSERT_EQ(pdfs.size(), 1u);
    const QDir attachments(pdfs.front().chopped(4));
    const QStringList files = attachments.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char('|')).toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(file.endsWith(QStringLiteral(".mht"))) << file.toStdString();
}

TEST_F(ConversionEndToEnd, StopMidRun)
{
    QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
    QSignalSpy statuses(m_view, &Cviewpdfconversion::RowStatusShown);
    bool stopped = false;
    int stopRow = 1;
    QObject::connect(m_view, &Cviewpdfconversion::RowStatusShown, m_view, [&](int row, const QString& status) {
        // Stop as the second item starts (the only one, in a folder of one); the script answers
        // Yes to the question.
        stopRow = std::min(1, m_view->m_listMails->GetItemCount() - 1);
        if (stopped || row != stopRow || status != QStringLiteral("Converting..."))
            return;
        stopped = true;
        EXPECT_TRUE(m_view->m_btnStop->isVisible());
        QTest::mouseClick(m_view->m_btnStop, Qt::LeftButton);
        EXPECT_TRUE(m_view->m_btnWait->isVisible());
    });
    const QStringList entryIds = StartItemRun(MainPst(), FolderWithItems(MainPst(), MainFolder()));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(entryIds.isEmpty());
    WaitForResults(results);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Are you sure you want to stop conversion?")});

    // Done rows, then the one stopped row, then the rows never started.
    const QStringList rows = MailStatuses();
    const qsizetype done = rows.count(QStringLiteral("Done."));
    ASSERT_GE(done, stopRow);
    ASSERT_LT(done, rows.size());
    QStringList expected(done, QStringLiteral("Done."));
    expected << QStringLiteral("Stopped.");
    while (expected.size() < rows.size())
        expected << QStringLiteral("Pending.");
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(StatusPane(), QStringLiteral("Stopped!"));
    EXPECT_TRUE(m_view->m_btnBack->isVisible());
    EXPECT_FALSE(m_view->m_btnStop->isVisible());

    // Only whole PDFs of the done rows; the printer's output file is gone.
    const QStringList pdfs = NewPdfs();
    EXPECT_EQ(pdfs.size(), done);
    for (const QString& pdf : pdfs)
        CheckPdf(pdf);
    EXPECT_FALSE(QFileInfo::exists(QDir(platform::WorkingFolder()).filePath(QStringLiteral("temp"))));
    CloseResults();
}

// #15: a destination where nothing can be made (a read-only file system as root, a read-only
// folder otherwise). Every row fails, the status pane says so and why, the results dialog counts
// no success, and nothing is left there.
TEST_F(ConversionEndToEnd, AReadOnlyDestinationFailsEveryRowAndSaysWhy)
{
    const QString locked = m_scratch.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    testing_support::ReadOnlyFolder readOnly(locked);
    if (readOnly.Error() == 0)
        GTEST_SKIP() << "no read-only folder can be made here (root without the right to mount)";

    const QStringList entryIds = FailingItemRun(locked, QStringLiteral("read-only-destination"));
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(MailStatuses(), QStringList(entryIds.size(), QStringLiteral("Failed.")));
    EXPECT_EQ(StatusPane(), QStringLiteral("Failed: ") + ErrorText(readOnly.Error()));
    EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(), QStringLiteral("Total success : 0 file"));
    EXPECT_EQ(m_view->m_dlgResult->m_stFail->text(), QStringLiteral("Total Fail : %1 files").arg(entryIds.size()));
    EXPECT_EQ(Entries(locked, QDir::AllEntries), QStringList{});
    CloseResults();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// #15: a destination on a disk that is full. Items with attachments and items without fail
// alike, with the system's reason in the status pane, and no empty file that looks saved is left.
TEST_F(ConversionEndToEnd, AFullDestinationFailsEveryItemAndLeavesNothing)
{
    const QString disk = m_scratch.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    testing_support::SmallFileSystem small(disk);
    if (!small.Mounted())
        GTEST_SKIP() << "a full disk needs root with the right to mount";
    const QString destination = disk + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(small.Fill());

    const QStringList entryIds = FailingItemRun(destination, QStringLiteral("full-destination"));
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(MailStatuses(), QStringList(entryIds.size(), QStringLiteral("Failed.")));
    EXPECT_EQ(StatusPane(), QStringLiteral("Failed: ") + ErrorText(ENOSPC));
    EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(), QStringLiteral("Total success : 0 file"));
    EXPECT_EQ(FilesBelow(destination), QStringList{});
    CloseResults();
    // The one message of the run: an item without attachments whose PDF cannot be copied, not
    // even as "Unknown".
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("Unknown")));
}

// #23: a copy cut short (an interrupted copy or download) was refused whole. Its items convert
// as those of the whole store, and the one message names the part that is missing.
TEST_F(ConversionEndToEnd, AStoreCutShortIsConverted)
{
    const QString pst = m_scratch.filePath(QStringLiteral("cut.pst"));
    QFile whole(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(pst);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(bytes.left(bytes.size() - 512)), bytes.size() - 512);
    cut.close();
    const std::vector<QString> pdfs = ConvertFolder(
        pst, QStringLiteral("Sent Messages"),
        {QStringLiteral("The file \"%1\" is shorter than its header says: it ends after %2 of its %3 bytes. Folders "
                        "and items stored in the missing part cannot be read; everything else can be browsed and "
                        "converted.")
             .arg(pst, QString::number(bytes.size() - 512), QString::number(bytes.size()))});
    EXPECT_EQ(pdfs.size(), 11u);
}

TEST_F(ConversionEndToEnd, ItemsOfTheTopFolder)
{
    // #15: the root listed nothing, and checking it converted nothing while saying "Done.".
    const QString pst = GeneratedPst(QStringLiteral("top-folder-store.json"));
    ASSERT_FALSE(HasFailure());
    const std::vector<QString> pdfs = ConvertFolder(pst, QStringLiteral("\\"));
    EXPECT_EQ(pdfs.size(), 3u);
}

TEST_F(ConversionEndToEnd, FoldersNamedAlikeAreEachConvertedOnce)
{
    // #15: "a\b" beside "a" > "b", two folders named "Same" and "($Sent)" beside "Sent": one of
    // each pair was converted twice and the other never, and the results said all was well.
    const QString pst = GeneratedPst(QStringLiteral("look-alike-folders.json"));
    ASSERT_FALSE(HasFailure());
    const std::vector<QString> pdfs = ConvertFolder(pst, QStringLiteral("\\"));
    EXPECT_EQ(pdfs.size(), 7u);
}

// #17: after a folder run, OK, Back, a click on another folder and one on the converted folder
// showed an empty list, or the other folder's items under an old preview, until Refresh. Each
// click shows that folder's items and its first item in the preview.
TEST_F(ConversionEndToEnd, FoldersClickedAfterARunShowTheirOwnItems)
{
    if (!qEnvironmentVariableIsEmpty("PAGEVANE_E2E_PST"))
        GTEST_SKIP() << "counts of support.pst";
    const std::vector<QString> pdfs = ConvertFolder(MainPst(), QStringLiteral("Sent Messages"));
    ASSERT_EQ(pdfs.size(), 11u);
    QTest::mouseClick(m_view->m_btnBack, Qt::LeftButton);
    ASSERT_TRUE(Tree()->isVisible());
    CListviewmails* list = m_frame->ItemListPane();
    const struct {
        const char* folder;
        int items;
    } clicks[] = {{"Drafts", 6}, {"Sent Messages", 11}, {"Drafts", 6}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.folder);
        ClickLabel(ShowFolder(QString::fromUtf8(click.folder)));
        ASSERT_EQ(list->GetListCtrl()->GetItemCount(), click.items);
        const std::optional<QString> first = Tree()->SaveItemPreview(list->GetListCtrl()->GetItemText(0, ColEntryID));
        ASSERT_TRUE(first.has_value());
        Chtmlpreview firstItem;
        firstItem.Navigate2(*first);
        EXPECT_EQ(testing_support::PreviewText(*m_frame->GetPreviewView()), testing_support::PreviewText(firstItem));
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ConversionEndToEnd, DamagedStoreCountsWhatCannotBeRead)
{
    // A damaged list of Inbox's folders and items, and one item whose properties are gone: every
    // other item is converted, the one is failed and listed with its folder (#15: the damaged
    // lists lost whole folders, and the run said "Done." with no failure).
    const QString pst = m_scratch.filePath(QStringLiteral("damaged.pst"));
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("damaged-store.json"), pst,
                                              {QStringLiteral("--damage"), QStringLiteral("hierarchy:Inbox"),
                                               QStringLiteral("--damage"), QStringLiteral("contents:Inbox"),
                                               QStringLiteral("--damage"), QStringLiteral("message:Inbox second")}));
    const std::vector<QString> pdfs = ConvertFolder(pst, QStringLiteral("\\"));
    EXPECT_EQ(pdfs.size(), 7u);
    const Branch branch = ReadBranch(pst, QStringLiteral("\\"));
    EXPECT_EQ(branch.unreadable, (std::vector<std::pair<QString, QString>>{
                                     {QStringLiteral("Inbox\\"), QStringLiteral("(item 2 could not be read)")}}));
}

namespace {

// A Ghostscript that cannot convert: the registered library is no Ghostscript, or its start-up
// file is broken.
struct BrokenGhostscript {
    const char* name;
    // Makes the broken part in `scratch`; gives the GS_DLL and GS_LIB values to register.
    std::function<std::pair<QString, QString>(const QString& scratch)> make;
    const char* reason;  // what the companion says, as the status pane shows it
};

std::ostream& operator<<(std::ostream& out, const BrokenGhostscript& broken)
{
    return out << broken.name;
}

const QString kGsDll = QStringLiteral("/usr/lib/x86_64-linux-gnu/libgs.so.10");

// The library of /bin/ls that is not Ghostscript.
QString LibraryOfLs()
{
    const ToolResult ldd = RunToolResult(QStringLiteral("ldd"), {QStringLiteral("/bin/ls")});
    const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("=> (/\\S+libselinux\\S*)")).match(ldd.out);
    return found.hasMatch() ? found.captured(1) : QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6");
}

const BrokenGhostscript kBrokenGhostscripts[] = {
    {.name = "TextFile",
     .make =
         [](const QString& scratch) {
             const QString path = scratch + QStringLiteral("/libgs.so.10");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0);
             return std::pair{path, QString()};
         },
     .reason = "cannot load"},
    {.name = "LibraryOfLs",
     .make =
         [](const QString&) {
             return std::pair{LibraryOfLs(), QString()};
         },
     .reason = "is not a Ghostscript library"},
    {.name = "BrokenStartupFile",
     .make =
         [](const QString& scratch) {
             const QString init = scratch + QStringLiteral("/init");
             EXPECT_TRUE(QDir().mkpath(init));
             QFile file(init + QStringLiteral("/gs_init.ps"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("{ this is ] no PostScript\n") > 0);
             return std::pair{kGsDll, init};
         },
     .reason = "Ghostscript failed"},
};

class ConversionWithBrokenGhostscript : public ConversionEndToEnd,
                                        public ::testing::WithParamInterface<BrokenGhostscript> {};

}  // namespace

// #17: a Ghostscript that cannot convert left the row "Converting..." until the user pressed
// Stop, and the companion's reason went to standard error only. Each item fails as soon as its
// job does, the run goes on to the next, the results dialog lists them and the status pane gives
// the companion's reason; in item scope and in folder scope.
TEST_P(ConversionWithBrokenGhostscript, FailsEveryItemAtOnceAndSaysWhy)
{
    const auto [gsDll, gsLib] = GetParam().make(m_scratch.path());
    ASSERT_FALSE(HasFailure());
    for (const QString& version :
         platform::Registry::SubKeys(platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE\\GPL Ghostscript"))) {
        const QString key = QStringLiteral("SOFTWARE\\GPL Ghostscript\\") + version;
        ASSERT_EQ(platform::Registry::SetString(platform::RegHive::LocalMachine, key, QStringLiteral("GS_DLL"), gsDll),
                  0);
        ASSERT_EQ(platform::Registry::SetString(platform::RegHive::LocalMachine, key, QStringLiteral("GS_LIB"), gsLib),
                  0);
    }
    const QString pst = GeneratedPst(QStringLiteral("attachments-store.json"));
    constexpr int kItems = 5;
    for (const int scope : {Items, Folders}) {
        SCOPED_TRACE(scope == Items ? "item scope" : "folder scope");
        QSignalSpy results(m_view, &Cviewpdfconversion::ResultsShown);
        if (scope == Items) {
            ASSERT_EQ(StartItemRun(pst, QStringLiteral("Inbox")).size(), kItems);
        } else {
            OpenStore(pst);
            ClickCheckBox(ShowFolder(QStringLiteral("Inbox")));
            m_frame->CommandAction(shell::cmd::ConvertFolders)->trigger();
            FillWizard();
        }
        ASSERT_FALSE(HasFatalFailure());
        // Far below the port's time-out of 300 s; a hang ends here, not at the run's time-out.
        ASSERT_TRUE(results.wait(60000)) << "the run never ended";

        const QStringList statuses = scope == Items ? MailStatuses()
                                                    : QStringList{m_view->m_listFolders->GetItemText(0, FolderStatus)};
        EXPECT_EQ(statuses, QStringList(statuses.size(), QStringLiteral("Failed.")));
        EXPECT_EQ(m_view->m_dlgResult->m_stSuccess->text(), QStringLiteral("Total success : 0 file"));
        EXPECT_EQ(m_view->m_dlgResult->m_stFail->text(), QStringLiteral("Total Fail : %1 files").arg(kItems));
        EXPECT_EQ(m_view->m_dlgResult->m_listFailed->rowCount(), kItems);
        const QString status = StatusPane();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Failed: zirir: "))
                    || status.startsWith(QStringLiteral("Failed: GPL Ghostscript")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QLatin1String(GetParam().reason))) << status.toStdString();
        EXPECT_EQ(NewPdfs(), QStringList{});
        CloseResults();
        QTest::mouseClick(m_view->m_btnBack, Qt::LeftButton);
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Companion, ConversionWithBrokenGhostscript, ::testing::ValuesIn(kBrokenGhostscripts),
                         [](const ::testing::TestParamInfo<BrokenGhostscript>& param) { return param.param.name; });
