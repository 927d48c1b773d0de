// The PST selection dialog: OK checks that a path is given and exists; Browse and Search fill
// the path.
#include "shell/Cdlgselectpst.h"

#include "common/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Cdlgselectpst, OkChecksThePath)
{
    QTemporaryDir folder;
    const QString existing = folder.path();
    // An empty message means OK is accepted. The path field is what GetPstPath returns after the
    // click, trimmed, or empty when nothing usable was typed.
    struct Case {
        const char* name;
        QString typed;
        QString message;  // empty: accepted
        QString path;
    };
    const Case cases[] = {
        {.name = "empty",
         .typed = QStringLiteral("   "),
         .message = QStringLiteral("Please provide a valid path of source PST file."),
         .path = {}},
        {.name = "missing",
         .typed = QStringLiteral("/no/such/file.pst"),
         .message = QStringLiteral("The path is not valid. Please enter valid path."),
         .path = QStringLiteral("/no/such/file.pst")},
        // NOTE: any existing entry passes, a folder too; opening it as a store decides.
        {.name = "existing folder, blanks trimmed",
         .typed = QStringLiteral(" ") + existing + QStringLiteral("\t"),
         .message = {},
         .path = existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collects the message boxes raised while it lives, read back through Shown(). A new one
        // for each row keeps one row's messages out of the next.
        testing_support::MessageScript messages;
        Cdlgselectpst dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select source PST file"));
        dialog.show();
        dialog.m_editPath->setText(c.typed);
        QTest::mouseClick(dialog.m_btnOK, Qt::LeftButton);
        EXPECT_EQ(dialog.GetPstPath(), c.path);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.Shown().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].text, c.message);
            // Both refusals use the information icon; the dialog stays open so the user can
            // correct the path.
            EXPECT_EQ(messages.Shown()[0].flags, unsigned{platform::MB_ICONINFORMATION});
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        }
    }
}

TEST(Cdlgselectpst, BrowseAndSearchFillThePath)
{
    Cdlgselectpst dialog;
    // The file-open dialog is replaced by a function so the test needs no real dialog. Whatever
    // the function returns becomes the path text.
    dialog.m_pickFile = [](QWidget*) { return QStringLiteral("/mail/archive.pst"); };
    dialog.OnBrowse();
    EXPECT_EQ(dialog.m_editPath->text(), QStringLiteral("/mail/archive.pst"));

    // A cancelled file-open dialog empties the path.
    dialog.m_pickFile = [](QWidget*) { return QString(); };
    dialog.OnBrowse();
    EXPECT_EQ(dialog.m_editPath->text(), QString());
    EXPECT_EQ(dialog.GetPstPath(), QString());

    dialog.m_searchPst = [](QWidget*) -> std::optional<QString> { return QStringLiteral("/found/it.pst"); };
    dialog.OnSearch();
    EXPECT_EQ(dialog.m_editPath->text(), QStringLiteral("/found/it.pst"));
    // The search function returns an optional: nullopt stands for a cancelled search and leaves
    // the field unchanged, unlike Browse.
    dialog.m_searchPst = [](QWidget*) -> std::optional<QString> { return std::nullopt; };
    dialog.OnSearch();
    EXPECT_EQ(dialog.GetPstPath(), QStringLiteral("/found/it.pst")) << "a cancelled search keeps it";
}

}  // namespace
