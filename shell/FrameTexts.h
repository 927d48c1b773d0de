#pragma once
// The main window's fixed texts, command numbers and picture names, in one place.
#include <QString>

namespace shell {

// Command numbers of the main window; the actions carry them as objectName.
namespace cmd {
constexpr int Open = 32771;
constexpr int OpenPstFile = 32786;  // same handler as Open; no menu, key or button
constexpr int MyMailbox = 32772;
constexpr int Refresh = 32773;
constexpr int ConvertItems = 32774;
constexpr int HelpFile = 32775;
constexpr int About = 32776;
constexpr int ConvertFolders = 32810;
constexpr int Exit = 57665;
constexpr int ViewToolbar = 59392;
constexpr int ViewStatusBar = 59393;
}  // namespace cmd

// Menu entries. The keys are written into the texts, padded with blanks, so the actions carry
// no shortcut of their own (the menu would show it a second time); shortcuts are bound apart.
inline const QString kMenuOpen = QStringLiteral("Open               (Ctrl+O) ");
inline const QString kMenuMyMailbox = QStringLiteral("My Mailbox     (Ctrl+M)");
inline const QString kMenuExit = QStringLiteral("E&xit");
inline const QString kMenuToolbar = QStringLiteral("Toolbar");
inline const QString kMenuStatusBar = QStringLiteral("&Status Bar");
inline const QString kMenuRefresh = QStringLiteral(
    "Refresh                                  (Ctrl+R)");
inline const QString kMenuConvertFolders = QStringLiteral("Convert Selected Folders     (Ctrl+F)");
inline const QString kMenuConvertItems = QStringLiteral("Convert Selected Items         (Ctrl+I)");
inline const QString kMenuHelp = QStringLiteral("Help     (Ctrl+H)");
inline const QString kMenuAbout = QStringLiteral("&About Mailfolio...");

// Status-bar prompt and tooltip of each command.
struct CommandPrompt {
    QString status;
    QString tooltip;
};
inline const CommandPrompt kPromptOpen{QStringLiteral("Open PST file"), QStringLiteral("Open")};
inline const CommandPrompt kPromptMyMailbox{QStringLiteral("Open user Mailbox"),
                                            QStringLiteral("My Mailbox")};
inline const CommandPrompt kPromptRefresh{QStringLiteral("Refresh the folders"),
                                          QStringLiteral("Refresh")};
inline const CommandPrompt kPromptConvertItems{QStringLiteral("It Converts mails  to PDF"),
                                               QStringLiteral("Convert selected items")};
inline const CommandPrompt kPromptHelp{QStringLiteral("Help"), QStringLiteral("Help")};
inline const CommandPrompt kPromptAbout{QStringLiteral("About"), QStringLiteral("About")};
inline const CommandPrompt kPromptConvertFolders{QStringLiteral("It Converts Folder Mails  to pdf"),
                                                 QStringLiteral("Convert selected folders")};

// Status bar: the first pane's run texts and the three indicators.
inline const QString kStatusWait = QStringLiteral("Please Wait ...");
inline const QString kStatusStopped = QStringLiteral("Stopped!");
inline const QString kStatusDone = QStringLiteral("Done.");
// A run with failed items: nothing converted, or some items; each followed by ": " and the
// reason when one is known, else by ".".
inline const QString kStatusFailed = QStringLiteral("Failed");
inline const QString kStatusSomeFailed = QStringLiteral("Done. Some items failed");
inline const QString kIndicatorCaps = QStringLiteral("CAP");
inline const QString kIndicatorNum = QStringLiteral("NUM");
inline const QString kIndicatorScroll = QStringLiteral("SCRL");

// Messages.
inline const QString kMsgBusy = QStringLiteral("Please wait Application is busy!");
inline const QString kMsgConfirmClose = QStringLiteral(
    "Are you sure you want to close the application?");
inline const QString kMsgNoMailSelected = QStringLiteral(
    "Please select atleast one mail to convert.");
inline const QString kMsgNoFolderChecked = QStringLiteral(
    "Please select atleast one Folder to convert.");
inline const QString kMsgLoadImageFailed = QStringLiteral("Load Image Failed");
inline const QString kMsgHelpNotOpened = QStringLiteral(
    "The help page could not be opened: no web browser could show it.\n\n%1");

inline const QString kAppTitle = QStringLiteral("Pagevane");
// The tree's root label after a mailbox logon; Refresh then logs on again.
inline const QString kMailboxRootName = QStringLiteral("MailBox");
// The help page beside the program.
inline const QString kHelpFileName = QStringLiteral("Pagevane.html");

// The maker's addresses, shown in the About box and behind the toolbar logo. Placeholders in
// the reserved ".example" domain until the project has its own.
inline const QString kMakerWebPage = QStringLiteral("https://www.pagevane.example/");
inline const QString kSupportMail = QStringLiteral("support@pagevane.example");
inline const QString kSalesMail = QStringLiteral("sales@pagevane.example");

// Settings: the look of the window, read from the application's key, never written.
inline const QString kAppRegistryKey = QStringLiteral("Software\\Pagevane");
inline const QString kApplicationLookValue = QStringLiteral("ApplicationLook");

// Pictures of our own, compiled in as resources.
inline const QString kToolbarImages[6] = {
    QStringLiteral(":/toolbar/open.png"),          QStringLiteral(":/toolbar/mailbox.png"),
    QStringLiteral(":/toolbar/refresh.png"),       QStringLiteral(":/toolbar/convert-folders.png"),
    QStringLiteral(":/toolbar/convert-items.png"), QStringLiteral(":/toolbar/help.png")};
inline const QString kToolbarStripImage = QStringLiteral(":/toolbar/strip.png");        // 88 x 62
inline const QString kToolbarLogoImage = QStringLiteral(":/toolbar/logo.png");          // 95 x 59
inline const QString kAboutBackgroundImage = QStringLiteral(":/about/background.png");  // 377 x 321
inline const QString kAppIconImage = QStringLiteral(":/icons/pagevane.png");

}  // namespace shell
