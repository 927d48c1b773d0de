#pragma once
// How a run names its output: the dated sub-folder, the file title of an item, and the PDF and
// attachment-folder names with "(n)" on collisions. Pure functions; any thread. Paths use "/".
#include <QDateTime>
#include <QString>

#include <functional>

// The date part of the output sub-folder for `when` in local time: the English month name
// (whatever the locale), the two-digit day, "_", the four-digit year and a final "/", as in
// "March05_2024/".
QString GetDateFolderName(const QDateTime& when);

namespace conversion {

// The word in front of the date of the output sub-folder, and the title of an item without one.
inline const QString kOutputFolderWord = QStringLiteral("Pagevane ");
inline const QString kNoSubject = QStringLiteral("No Subject");

// The run's output sub-folder: the destination, "/Pagevane " and the date text, with exactly one
// "/" between the destination and "Pagevane " (also for the root folder "/"). Ends with "/".
QString OutputFolderName(const QString& destination, const QDateTime& when);

// The file title of an item from the mail side's title (subject with the characters a file name
// cannot hold replaced): cut at its last dot unless that dot is the first character, "No Subject"
// when nothing is left, then made safe as a single file name (SafeFileTitle).
QString ItemTitle(const QString& fileTitle);

// Makes `title` one harmless, visible and portable file name inside its folder: "/", "\", the
// characters ':' '*' '?' '"' '<' '>' '|' that other file systems refuse, NUL and other control
// characters become "_"; a title of dots only ("." or "..") has its dots replaced by "_", and a
// leading dot (a hidden file) becomes "_"; a title longer than kMaxTitleBytes in UTF-8 is cut
// (at a character boundary), so that "(n).pdf" still fits in a file name. An empty result
// becomes "No Subject".
QString SafeFileTitle(const QString& title);
constexpr int kMaxTitleBytes = 200;

struct OutputNames {
    QString pdfPath;
    QString attachmentFolder;
};

// The PDF path "<folder>/<title>.pdf" and the attachment folder "<folder>/<title>"; while a file
// or folder of the PDF path exists, both take "(n)" with n = 1, 2, ... `folder` may end with "/".
// With `number`, the names are looked at from that number on (0: the names without one), and
// `number` is set to the number chosen (OutputNameChooser).
OutputNames ChooseOutputNames(const QString& folder, const QString& title,
                              const std::function<bool(const QString&)>& exists,
                              int* number = nullptr);
// The names with "(n)" (none for 0).
OutputNames NumberedOutputNames(const QString& folder, const QString& title, int n);

}  // namespace conversion
