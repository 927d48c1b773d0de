// The two wizard pages: their controls, the Yes/No and permission rules, the Next checks and
// messages, the layout numbers and the separator line.
#include "conversion/CDlgPassword.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewsecuritysettings.h"
#include "conversion/GSLinkDlg.h"
#include "conversion/WizardLayout.h"
#include "shell/CButtonCheckTransparent.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/Cbuttontransparent.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::MessageScript;

// Finds a child by type and object name. A missing child is recorded as a nonfatal failure and
// nullptr is returned.
template <class T>
T* Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Buttons are identified by numeric object names: "203" is Browse, "201" Back and "202" Next, as
// their text and tooltips show.
TEST(PageSettingsPage, StartsWithItsControlsAndA4)
{
    RunState state;
    Cviewpagesettings page(state);
    EXPECT_EQ(Child<QGroupBox>(page, "m_grpDestination")->title(), QStringLiteral(" Destination path "));
    EXPECT_EQ(Child<QGroupBox>(page, "m_grpPageSettings")->title(), QStringLiteral(" Page settings "));
    EXPECT_EQ(Child<QLabel>(page, "m_stcDestination")->text(),
              QStringLiteral("Select destination path by click browse. "));
    EXPECT_EQ(Child<QLabel>(page, "m_stcPageSize")->text(), QStringLiteral("Page size "));
    EXPECT_EQ(Child<QPushButton>(page, "203")->text(), QStringLiteral("Browse "));
    EXPECT_EQ(Child<QPushButton>(page, "201")->toolTip(), QStringLiteral("Back"));
    EXPECT_EQ(Child<QPushButton>(page, "202")->toolTip(), QStringLiteral("Next"));
    auto* box = Child<QComboBox>(page, "m_cmbPageSize");
    // The count is asserted before the items are read. Index 0 is A4, so GetPageSizeIndex starts
    // at 0.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("A4"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("Letter"));
    EXPECT_EQ(page.GetPageSizeIndex(), 0);
    EXPECT_TRUE(page.GetDestinationPath().isEmpty());
}

TEST(PageSettingsPage, NextChecksTheDestination)
{
    // The empty plain file gives a path that exists but is not a folder.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        QString typed;
        bool accepted;
        QString stored;
    };
    // Each case gives the typed text, whether Next emits ShowSecuritySettingsRequested, and what
    // GetDestinationPath holds afterwards. Surrounding blanks are trimmed before storing, a
    // refused non-blank path is still stored, and a whitespace-only entry stores an empty string.
    const std::vector<Case> cases = {
        {.name = "existing folder", .typed = dir.path(), .accepted = true, .stored = dir.path()},
        {.name = "blanks around it",
         .typed = QStringLiteral("  ") + dir.path() + QStringLiteral(" \t"),
         .accepted = true,
         .stored = dir.path()},
        {.name = "missing folder",
         .typed = dir.filePath(QStringLiteral("nope")),
         .accepted = false,
         .stored = dir.filePath(QStringLiteral("nope"))},
        {.name = "empty", .typed = QStringLiteral("   "), .accepted = false, .stored = QString()},
        {.name = "single backslash", .typed = QStringLiteral("\\"), .accepted = false, .stored = QStringLiteral("\\")},
        // NOTE: a plain file is refused too; every item would fail under it.
        {.name = "plain file", .typed = file, .accepted = false, .stored = file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh message script, state and page for each case keeps shown boxes and spy counts
        // from carrying over; the page gets the script's handler for its message boxes.
        MessageScript messages;
        RunState state;
        Cviewpagesettings page(state, nullptr, messages.Handler());
        QSignalSpy next(&page, &Cviewpagesettings::ShowSecuritySettingsRequested);
        Child<QLineEdit>(page, "m_editPath")->setText(c.typed);
        Child<QPushButton>(page, "202")->click();
        EXPECT_EQ(next.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(page.GetDestinationPath(), c.stored);
        if (c.accepted) {
            EXPECT_TRUE(messages.Texts().isEmpty());
        } else {
            // A refusal shows exactly one box. Masking the flags with kIconMask compares only the
            // icon bits, which must be the information icon.
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].text,
                      QStringLiteral("Please provide a valid path to save the converted PDF.."));
            EXPECT_EQ(messages.Shown()[0].flags & platform::kIconMask, platform::MB_ICONINFORMATION);
        }
    }
}

// Each page tells its refusal through the boxes it was given: two pages in one process, each
// with its own, do not see each other's, and nothing is installed process-wide for them.
TEST(PageSettingsPage, EachPageShowsItsBoxesThroughItsOwnHandler)
{
    // Next is clicked twice on the first page and once on the second, each time with a
    // whitespace-only path that is refused. The counts 2 and 1 show that each box reached only its
    // own page's handler.
    MessageScript first(MessageScript::Reach::HandedOnly);
    MessageScript second(MessageScript::Reach::HandedOnly);
    RunState state;
    Cviewpagesettings firstPage(state, nullptr, first.Handler());
    Cviewpagesettings secondPage(state, nullptr, second.Handler());
    for (Cviewpagesettings* page : {&firstPage, &firstPage, &secondPage}) {
        Child<QLineEdit>(*page, "m_editPath")->setText(QStringLiteral("   "));
        Child<QPushButton>(*page, "202")->click();
    }
    EXPECT_EQ(first.Shown().size(), 2u);
    EXPECT_EQ(second.Shown().size(), 1u);
}

// Replacing m_chooseFolder avoids a real folder dialog. An empty return leaves the edit untouched,
// while a folder replaces its text.
TEST(PageSettingsPage, BrowseFillsTheEditOnlyWhenAFolderWasChosen)
{
    RunState state;
    Cviewpagesettings page(state);
    auto* edit = Child<QLineEdit>(page, "m_editPath");
    edit->setText(QStringLiteral("/kept"));
    page.m_chooseFolder = [](QWidget*) { return QString(); };
    Child<QPushButton>(page, "203")->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/kept"));
    page.m_chooseFolder = [](QWidget*) { return QStringLiteral("/chosen"); };
    Child<QPushButton>(page, "203")->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/chosen"));
}

// Back must emit BackToBrowsingRequested and switch the shared RunState phase from Wizard to
// Browsing, while the chosen index 1 (Letter) stays selected.
TEST(PageSettingsPage, BackReturnsToBrowsingAndKeepsThePageSize)
{
    RunState state;
    state.m_nPhase = Wizard;
    Cviewpagesettings page(state);
    QSignalSpy back(&page, &Cviewpagesettings::BackToBrowsingRequested);
    Child<QComboBox>(page, "m_cmbPageSize")->setCurrentIndex(1);
    Child<QPushButton>(page, "201")->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(state.m_nPhase.load(), Browsing);
    EXPECT_EQ(page.GetPageSizeIndex(), 1);
}

// A snapshot of the security page's enabled and checked states, compared field by field in the
// tests below.
struct SecurityState {
    bool yes, openEnabled, boxesEnabled, allChecked, permissionEnabled;
};

// "210" to "213" are the four permission boxes. Starting from true and AND-ing, boxesEnabled and
// allChecked stay true only when all four boxes are enabled or checked.
SecurityState Read(Cviewsecuritysettings& page)
{
    bool boxesEnabled = true;
    bool allChecked = true;
    for (const char* id : {"210", "211", "212", "213"}) {
        auto* box = Child<QCheckBox>(page, id);
        boxesEnabled = boxesEnabled && box->isEnabled();
        allChecked = allChecked && box->isChecked();
    }
    return {.yes = page.m_radYes->isChecked(),
            .openEnabled = page.m_editOpenPassword->isEnabled(),
            .boxesEnabled = boxesEnabled,
            .allChecked = allChecked,
            .permissionEnabled = page.m_editPermissionPassword->isEnabled()};
}

// The page starts under No with both password edits and all four boxes disabled, every box
// checked, and both edits masking their input.
TEST(SecuritySettingsPage, StartsUnderNoWithEverythingAllowed)
{
    Cviewsecuritysettings page;
    EXPECT_EQ(Child<QGroupBox>(page, "m_grpSecurity")->title(), QStringLiteral(" Security settings "));
    EXPECT_EQ(Child<QGroupBox>(page, "m_grpPermissions")->title(), QStringLiteral(" Permission settings "));
    EXPECT_EQ(Child<QRadioButton>(page, "205")->text(), QStringLiteral("Yes"));
    EXPECT_EQ(Child<QRadioButton>(page, "206")->text(), QStringLiteral("No"));
    EXPECT_TRUE(page.m_radNo->isChecked());
    const SecurityState s = Read(page);
    EXPECT_FALSE(s.yes);
    EXPECT_FALSE(s.openEnabled);
    EXPECT_FALSE(s.boxesEnabled);
    EXPECT_TRUE(s.allChecked);
    EXPECT_FALSE(s.permissionEnabled);
    EXPECT_EQ(page.m_editOpenPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.m_editPermissionPassword->echoMode(), QLineEdit::Password);
}

TEST(SecuritySettingsPage, ClicksMoveBetweenYesAndNo)
{
    // UncheckPrint is a single click, so it unchecks Print only because Print starts out checked;
    // UncheckAll clicks each of the four boxes once.
    enum Step { Yes, No, UncheckPrint, UncheckAll };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        SecurityState expected;
    };
    const std::vector<Case> cases = {
        {.name = "yes",
         .steps = {Yes},
         .expected =
             {.yes = true, .openEnabled = true, .boxesEnabled = true, .allChecked = true, .permissionEnabled = false}},
        {.name = "yes re-checks boxes unchecked before no",
         .steps = {Yes, UncheckPrint, No, Yes},
         .expected =
             {.yes = true, .openEnabled = true, .boxesEnabled = true, .allChecked = true, .permissionEnabled = false}},
        {.name = "unchecking a box enables the permission password",
         .steps = {Yes, UncheckPrint},
         .expected =
             {.yes = true, .openEnabled = true, .boxesEnabled = true, .allChecked = false, .permissionEnabled = true}},
        {.name = "unchecking all four",
         .steps = {Yes, UncheckAll},
         .expected =
             {.yes = true, .openEnabled = true, .boxesEnabled = true, .allChecked = false, .permissionEnabled = true}},
        // NOTE: No keeps the boxes' states and the permission edit as they were.
        {.name = "no after an unchecked box",
         .steps = {Yes, UncheckPrint, No},
         .expected = {.yes = false,
                      .openEnabled = false,
                      .boxesEnabled = false,
                      .allChecked = false,
                      .permissionEnabled = true}},
    };
    // Each case replays its steps on a new page, so every sequence starts from the initial No
    // state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cviewsecuritysettings page;
        page.show();
        for (Step step : c.steps) {
            switch (step) {
            case Yes:
                page.m_radYes->click();
                break;
            case No:
                page.m_radNo->click();
                break;
            case UncheckPrint:
                page.m_chkPrint->click();
                break;
            case UncheckAll:
                for (QCheckBox* box : {page.m_chkPrint, page.m_chkCopy, page.m_chkModify, page.m_chkAnnotate})
                    box->click();
                break;
            }
        }
        const SecurityState s = Read(page);
        EXPECT_EQ(s.yes, c.expected.yes);
        // The radios must stay exclusive: No is checked exactly when Yes is not.
        EXPECT_EQ(page.m_radNo->isChecked(), !c.expected.yes);
        EXPECT_EQ(s.openEnabled, c.expected.openEnabled);
        EXPECT_EQ(s.boxesEnabled, c.expected.boxesEnabled);
        EXPECT_EQ(s.allChecked, c.expected.allChecked);
        EXPECT_EQ(s.permissionEnabled, c.expected.permissionEnabled);
    }
}

TEST(SecuritySettingsPage, NextAsksForWhatIsMissing)
{
    // proceeds means ShowConversionViewRequested is emitted; permissionMessage means the "enter
    // password in Permission Settings" text appears.
    struct Case {
        const char* name = "";
        bool yes = false;
        QString openPassword = {};
        bool uncheckPrint = false;
        QString permissionPassword = {};
        int promptAnswer = 0;  // 0: the prompt must not appear
        bool proceeds = false;
        bool permissionMessage = false;
    };
    // Under Yes with an empty open password the prompt is asked: IDYES_STAY keeps the page, while
    // IDNO_GO_ON goes on with no open password. A typed open password skips the prompt.
    const std::vector<Case> cases = {
        {.name = "no encryption, all allowed",
         .yes = false,
         .uncheckPrint = false,
         .promptAnswer = 0,
         .proceeds = true,
         .permissionMessage = false},
        {.name = "empty open password, prompt answered yes",
         .yes = true,
         .uncheckPrint = false,
         .promptAnswer = CDlgPassword::IDYES_STAY,
         .proceeds = false,
         .permissionMessage = false},
        {.name = "empty open password, prompt answered no",
         .yes = true,
         .uncheckPrint = false,
         .promptAnswer = CDlgPassword::IDNO_GO_ON,
         .proceeds = true,
         .permissionMessage = false},
        {.name = "open password typed",
         .yes = true,
         .openPassword = QStringLiteral("o"),
         .uncheckPrint = false,
         .promptAnswer = 0,
         .proceeds = true,
         .permissionMessage = false},
        {.name = "denied permission without password",
         .yes = true,
         .openPassword = QStringLiteral("o"),
         .uncheckPrint = true,
         .promptAnswer = 0,
         .proceeds = false,
         .permissionMessage = true},
        {.name = "denied permission with password",
         .yes = true,
         .openPassword = QStringLiteral("o"),
         .uncheckPrint = true,
         .permissionPassword = QStringLiteral("p"),
         .promptAnswer = 0,
         .proceeds = true,
         .permissionMessage = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        Cviewsecuritysettings page;
        int prompts = 0;
        // The lambda replaces the real prompt dialog, counting calls and giving the case's answer.
        page.m_askOpenPassword = [&](QWidget*) {
            ++prompts;
            return c.promptAnswer;
        };
        QSignalSpy next(&page, &Cviewsecuritysettings::ShowConversionViewRequested);
        // Yes is clicked first because it enables the open-password edit and the boxes; Print is
        // then unchecked, which enables the permission edit.
        if (c.yes)
            page.m_radYes->click();
        page.m_editOpenPassword->setText(c.openPassword);
        if (c.uncheckPrint)
            page.m_chkPrint->click();
        page.m_editPermissionPassword->setText(c.permissionPassword);
        page.m_btnNext->click();
        // The prompt must appear exactly once when the case supplies an answer, and never
        // otherwise.
        EXPECT_EQ(prompts, c.promptAnswer == 0 ? 0 : 1);
        EXPECT_EQ(next.count(), c.proceeds ? 1 : 0);
        EXPECT_EQ(messages.Texts().contains(QStringLiteral("Please enter password in Permission Settings.")),
                  c.permissionMessage);
        if (c.proceeds) {
            // After Next goes on, the open password read back is the typed one under Yes and empty
            // under No.
            EXPECT_EQ(page.GetOpenPassword(), c.yes ? c.openPassword : QString());
            EXPECT_EQ(page.GetPermissionPassword(), c.permissionPassword);
        }
    }
}

// #14: a password is any text, taken exactly as typed; only what a PDF cannot hold is refused,
// here, once: more than 127 bytes of UTF-8, or a line break (which would cut the argument file).
TEST(SecuritySettingsPage, PasswordsAreRefusedOnlyWhenAPdfCannotHoldThem)
{
    const QString tooLong = QStringLiteral(
        "The password is too long. A PDF password can have at most 127 bytes of UTF-8 text: 127 "
        "Latin letters, fewer in other scripts (a Chinese character takes 3 bytes).");
    const QString lineBreak = QStringLiteral("A password cannot contain line breaks or NUL characters.");
    // 42 Chinese characters of 3 bytes and one ASCII letter: 127 bytes; one more letter: 128.
    const QString longest = QString(42, QChar(0x5bc6)) + QLatin1Char('a');
    struct Case {
        const char* name;
        QString open;
        QString permission;  // with "Copy" denied when not empty
        QString message;     // "" when Next goes on
    };
    // Blanks and non-ASCII characters must pass unchanged. 127 bytes passes and 128 bytes is
    // refused for either password, as is a line break.
    const Case cases[] = {
        {.name = "euro, Chinese, blanks kept",
         .open = QStringLiteral(" \u20ac\u5bc6\u7801 "),
         .permission = QStringLiteral("Gr\u00fc\u00dfe "),
         .message = {}},
        {.name = "exactly 127 bytes", .open = longest, .permission = longest, .message = {}},
        {.name = "open password of 128 bytes",
         .open = longest + QLatin1Char('b'),
         .permission = {},
         .message = tooLong},
        {.name = "permission password of 128 bytes",
         .open = QStringLiteral("o"),
         .permission = longest + QLatin1Char('b'),
         .message = tooLong},
        {.name = "line break", .open = QStringLiteral("a\nb"), .permission = {}, .message = lineBreak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScript messages;
        Cviewsecuritysettings page;
        QSignalSpy next(&page, &Cviewsecuritysettings::ShowConversionViewRequested);
        page.m_radYes->click();
        page.m_editOpenPassword->setText(c.open);
        // This confirms the edit kept the text exactly, line break and blanks included, so the
        // refusal comes from Next and not from the edit.
        ASSERT_EQ(page.m_editOpenPassword->text(), c.open);
        // Unchecking Copy enables the permission edit; without a permission password Copy stays
        // allowed.
        if (!c.permission.isEmpty()) {
            page.m_chkCopy->click();
            page.m_editPermissionPassword->setText(c.permission);
        }
        page.m_btnNext->click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(next.count(), 1);
            EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(page.GetOpenPassword(), c.open);
            EXPECT_EQ(page.GetPermissionPassword(), c.permission);
        } else {
            EXPECT_EQ(next.count(), 0);
            // A refusal shows exactly the one expected message, and Next does not go on.
            EXPECT_EQ(messages.Texts(), QStringList{c.message});
        }
    }
}

TEST(SecuritySettingsPage, UnderNoALeftUncheckedBoxStillAsksForThePermissionPassword)
{
    // Copy is unchecked under Yes, then No is chosen. Copy stays unchecked, so Next under No still
    // asks for a permission password and stops.
    MessageScript messages;
    Cviewsecuritysettings page;
    QSignalSpy next(&page, &Cviewsecuritysettings::ShowConversionViewRequested);
    page.m_radYes->click();
    page.m_chkCopy->click();
    page.m_radNo->click();
    page.m_btnNext->click();
    EXPECT_EQ(next.count(), 0);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Please enter password in Permission Settings.")});
}

TEST(SecuritySettingsPage, PasswordsKeepTheirLastReadValue)
{
    Cviewsecuritysettings page;
    // IDNO_GO_ON lets Next go on with an empty prompt answer, so the typed "first" is read and
    // stored.
    page.m_askOpenPassword = [](QWidget*) { return int{CDlgPassword::IDNO_GO_ON}; };
    page.m_radYes->click();
    page.m_editOpenPassword->setText(QStringLiteral("first"));
    page.m_btnNext->click();
    EXPECT_EQ(page.GetOpenPassword(), QStringLiteral("first"));
    // Under No the open password is not read again.
    page.m_editOpenPassword->setText(QStringLiteral("second"));
    page.m_radNo->click();
    page.m_btnNext->click();
    EXPECT_EQ(page.GetOpenPassword(), QStringLiteral("first"));
}

TEST(SecuritySettingsPage, BackShowsTheFirstPage)
{
    Cviewsecuritysettings page;
    // Back on the security page must emit ShowPageSettingsRequested exactly once.
    QSignalSpy back(&page, &Cviewsecuritysettings::ShowPageSettingsRequested);
    page.m_btnBack->click();
    EXPECT_EQ(back.count(), 1);
}

TEST(PasswordPrompt, YesStaysAndNoGoesOn)
{
    struct Case {
        const char* name;
        const char* button;  // nullptr: closed with Esc
        int expected;
    };
    // Buttons "1" and "2" are found by object name; a null button means the dialog is closed with
    // reject, as Esc would do.
    const std::vector<Case> cases = {
        {.name = "yes", .button = "1", .expected = QDialog::Accepted},
        {.name = "no", .button = "2", .expected = QDialog::Rejected},
        {.name = "closed", .button = nullptr, .expected = QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgPassword dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Password"));
        EXPECT_NE(dialog.findChild<QLabel*>(), nullptr);
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QStringLiteral("Do you want to set any Open Password for PDF?"));
        // The zero-delay timer fires only once exec's event loop runs. It then clicks the button
        // or rejects, and exec returns.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.button)
                dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            else
                dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), c.expected);
    }
}

TEST(GhostscriptPrompt, ShowsItsTextsAndALink)
{
    GSLinkDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pagevane"));
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Ghostscript needs to be installed to convert PST file(s) to PDF. Download the Ghostscript "
                       "from the following url :")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Start the conversion again after installing Ghostscript.")));
    // "1018" is the link label: it must open external links itself and carry an https href.
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("1018"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_TRUE(link->text().contains(QStringLiteral("href=\"https://")));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    // OK is clicked from the event loop once exec runs, and must end the dialog as Accepted.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(WizardLayout, NothingMovesBelow502Pixels)
{
    // At 501 pixels wide each layout returns nothing; at 502 each returns one (the height is 600
    // both times).
    EXPECT_FALSE(conversion::LayoutPageSettings(501, 600).has_value());
    EXPECT_FALSE(conversion::LayoutSecuritySettings(501, 600).has_value());
    EXPECT_FALSE(conversion::LayoutConversionView(501, 600).has_value());
    EXPECT_TRUE(conversion::LayoutPageSettings(502, 600).has_value());
    EXPECT_TRUE(conversion::LayoutSecuritySettings(502, 600).has_value());
    EXPECT_TRUE(conversion::LayoutConversionView(502, 600).has_value());
}

TEST(WizardLayout, PlacesControlsByQuarterOfTheClientArea)
{
    struct Case {
        const char* name;
        int width, height;
        QRect destinationGroup, pageSizeBox, back, next;
    };
    const std::vector<Case> cases = {
        // a = 250, b = 150; a + 370 = 620 < 952: the buttons sit at W - 250; H - 60 = 540.
        {.name = "wide",
         .width = 1000,
         .height = 600,
         .destinationGroup = QRect(220, 120, 400, 120),
         .pageSizeBox = QRect(360, 290, 150, 25),
         .back = QRect(750, 540, 100, 28),
         .next = QRect(852, 540, 100, 28)},
        // a = 135, b = 75; a + 370 = 505 is not below 492: the buttons sit at a + 170, Y at 315.
        {.name = "narrow and low",
         .width = 540,
         .height = 300,
         .destinationGroup = QRect(105, 45, 400, 120),
         .pageSizeBox = QRect(245, 215, 150, 25),
         .back = QRect(305, 315, 100, 28),
         .next = QRect(407, 315, 100, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = conversion::LayoutPageSettings(c.width, c.height);
        ASSERT_TRUE(l.has_value());
        // Both cases fit destinationGroup = (a - 30, b - 30) and pageSizeBox = (a + 110, b + 140):
        // 250 - 30 = 220 and 150 + 140 = 290; 135 - 30 = 105 and 75 + 140 = 215.
        EXPECT_EQ(l->destinationGroup, c.destinationGroup);
        EXPECT_EQ(l->pageSizeBox, c.pageSizeBox);
        EXPECT_EQ(l->back, c.back);
        EXPECT_EQ(l->next, c.next);
        // The security page must put Back and Next exactly where the page-settings layout puts
        // them, Next always 102 to the right of Back.
        const auto s = conversion::LayoutSecuritySettings(c.width, c.height);
        EXPECT_EQ(s->back, c.back);
        EXPECT_EQ(s->next, c.next);
    }
    // At 1000 x 600 (a = 250, b = 150) the permission password edit sits at (a + 130, b + 150) and
    // the annotate box at (a + 230, b + 110).
    const auto s = conversion::LayoutSecuritySettings(1000, 600);
    EXPECT_EQ(s->permissionPasswordEdit, QRect(380, 300, 150, 25));
    EXPECT_EQ(s->annotate, QRect(480, 260, 80, 25));
}

TEST(WizardLayout, PagesFollowTheirSizeFrom502Pixels)
{
    RunState state;
    Cviewpagesettings page(state);
    page.resize(1000, 600);
    page.show();
    // At 1000 x 600 the live page places Next where LayoutPageSettings computes it. Shrinking to
    // 501 wide gets no layout, so the button stays where it was.
    EXPECT_EQ(page.m_btnNext->geometry(), QRect(852, 540, 100, 28));
    const QRect before = page.m_btnNext->geometry();
    page.resize(501, 700);
    EXPECT_EQ(page.m_btnNext->geometry(), before);
}

TEST(WizardLayout, SeparatorLineSitsSeventyAboveTheBottom)
{
    // 600 gives 600 - 70 = 530, but 390 (390 - 70 = 320) and 300 both give 321, so these low
    // heights are held at 321.
    EXPECT_EQ(conversion::SeparatorLineY(300), 321);
    EXPECT_EQ(conversion::SeparatorLineY(390), 321);
    EXPECT_EQ(conversion::SeparatorLineY(600), 530);
}

}  // namespace
