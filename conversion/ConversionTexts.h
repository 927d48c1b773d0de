#pragma once
// The fixed texts, control ids and colours of the conversion wizard, the conversion view and the
// results dialog, in one place.
#include "mailstore/OutputNaming.h"

#include <QColor>
#include <QString>

namespace conversion {

// Control ids; widgets carry them as their objectName so tests and tools find them.
enum ControlId : int {
    IDC_BACK = 201,
    IDC_NEXT = 202,
    IDC_BROWSE = 203,
    IDC_YES = 205,
    IDC_NO = 206,
    IDC_MAIL_LIST = 207,
    IDC_OPEN = 208,
    IDC_STOP = 209,
    IDC_PRINT = 210,
    IDC_COPY = 211,
    IDC_MODIFY = 212,
    IDC_ANNOTATE = 213,
    IDC_WAIT = 214,
    IDC_FOLDER_LIST = 310,
    IDC_FAILED_LIST = 214,
    IDC_OUTPUT_LINK = 1008,
    IDC_SUCCESS_TEXT = 1013,
    IDC_OK_BUTTON = 1017,
    IDC_GS_LINK = 1018,
    IDC_FAIL_TEXT = 1040,
};

inline QString IdName(int id)
{
    return QString::number(id);
}

// Row statuses (RowStatus).
inline const QString kStatusPending = QStringLiteral("Pending.");
inline const QString kStatusConverting = QStringLiteral("Converting...");
inline const QString kStatusDone = QStringLiteral("Done.");
inline const QString kStatusFailed = QStringLiteral("Failed.");
inline const QString kStatusStopped = QStringLiteral("Stopped.");

// Messages.
inline const QString kMsgInvalidDestination = QStringLiteral(
    "Please provide a valid path to save the converted PDF..");
inline const QString kMsgPermissionPassword = QStringLiteral(
    "Please enter password in Permission Settings.");
inline const QString kMsgPasswordTooLong = QStringLiteral(
    "The password is too long. A PDF password can have at most 127 bytes of UTF-8 text: 127 "
    "Latin letters, fewer in other scripts (a Chinese character takes 3 bytes).");
inline const QString kMsgNoFiles = QStringLiteral("No file(s) selected for conversion.");
inline const QString kMsgInvalidOutput = QStringLiteral("Provide a valid output directory path.");
inline const QString kMsgConfirmStop = QStringLiteral("Are you sure you want to stop conversion?");
inline const QString kMsgFileNotFound = QStringLiteral("File not Found.");
inline const QString kMsgFileStopped = QStringLiteral("File Conversion Stopped.");
inline const QString kMsgNotYetConverted = QStringLiteral("File still not converted. Try later.");
inline const QString kMsgUnknown = QStringLiteral("Unknown");

// The download page named by the Ghostscript prompt.
inline const QString kGhostscriptDownloadUrl = QStringLiteral(
    "https://ghostscript.com/releases/gsdnld.html");

// Output naming (kOutputFolderWord and kNoSubject: mailstore/OutputNaming.h).
inline const QString kUnknownTitle = QStringLiteral("Unknown");

// Results kept per item in the run's containers.
inline const QString kConvertedMark = QStringLiteral("success.");
inline const QString kFailedMark = QStringLiteral("Failed.");

// Page sizes in the page-size box.
enum PaperSize : int { PaperA4 = 0, PaperLetter = 1 };

}  // namespace conversion
