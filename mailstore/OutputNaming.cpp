/*
 * Builds a run's output paths: the dated sub-folder, a file title made safe and capped at
 * kMaxTitleBytes of UTF-8, and the PDF and attachment-folder names. ChooseOutputNames steps
 * through NumberedOutputNames until the exists callback reports the PDF path as free. ItemTitle
 * strips the extension and then passes the title through SafeFileTitle.
 */
#include "mailstore/OutputNaming.h"

#include <QFileInfo>

#include <array>

QString GetDateFolderName(const QDateTime& when)
{
    // Fixed English names: the C library's month names follow the user's locale here.
    static const std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const QDate date = when.toLocalTime().date();
    // For example, 5 March 2024 in local time gives "March05_2024/": the day is padded to two
    // digits and the year to four.
    return QStringLiteral("%1%2_%3/")
        .arg(QLatin1String(kMonths[static_cast<size_t>(date.month() - 1)]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

namespace conversion {

namespace {

QString WithoutTrailingSlash(const QString& folder)
{
    // Only one trailing "/" is removed, so the join in NumberedOutputNames puts exactly one "/"
    // between a folder such as "out/" and the title.
    return folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder;
}

// Cuts `text` to at most `maxBytes` of UTF-8 without splitting a character.
QString CutToUtf8Bytes(const QString& text, int maxBytes)
{
    QString result;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is measured and kept as one piece, so a four-byte character is never
        // split in half. A lone surrogate is taken as a piece on its own.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size()
                          && text[i + 1].isLowSurrogate();
        const QString piece = text.mid(i, pair ? 2 : 1);
        const int size = static_cast<int>(piece.toUtf8().size());
        // The cut stops at the first piece that would not fit. For example, with 199 of 200 bytes
        // used, a two-byte character ends the result at 199 bytes.
        if (bytes + size > maxBytes)
            break;
        result += piece;
        bytes += size;
        i += piece.size();
    }
    return result;
}

}  // namespace

QString OutputFolderName(const QString& destination, const QDateTime& when)
{
    QString folder = destination;
    // Appending the slash only when it is missing keeps the root "/" from becoming "//".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + kOutputFolderWord + GetDateFolderName(when);
}

QString SafeFileTitle(const QString& title)
{
    // The characters that FAT, NTFS and SMB drives refuse, besides the separators: archives are
    // often copied there.
    static const QString kRefused = QStringLiteral(":\\/*?\"<>|");
    QString safe;
    safe.reserve(title.size());
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        const bool bad = kRefused.contains(c) || u < 0x20 || u == 0x7F;
        safe += bad ? QChar(u'_') : c;
    }
    // onlyDots starts as false for an empty title, so the fill is skipped and the empty title
    // becomes kNoSubject at the end.
    bool onlyDots = !safe.isEmpty();
    for (const QChar c : safe)
        onlyDots = onlyDots && c == QLatin1Char('.');
    if (onlyDots)
        safe.fill(QLatin1Char('_'));
    // A name that starts with a dot is hidden: file managers and ls do not show it.
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    // The cut comes after the replacements, so each "_" counts as a single byte.
    safe = CutToUtf8Bytes(safe, kMaxTitleBytes);
    return safe.isEmpty() ? kNoSubject : safe;
}

QString ItemTitle(const QString& fileTitle)
{
    QString title = fileTitle;
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // When dot is greater than 0, a leading dot such as ".hidden" keeps the title whole.
    // "Report.v2.txt" becomes "Report.v2".
    if (dot > 0)
        title = title.left(dot);
    if (title.isEmpty())
        title = kNoSubject;
    return SafeFileTitle(title);
}

OutputNames NumberedOutputNames(const QString& folder, const QString& title, int n)
{
    const QString base = WithoutTrailingSlash(folder) + QLatin1Char('/') + title;
    if (n == 0)
        return {base + QStringLiteral(".pdf"), base};
    return {QStringLiteral("%1(%2).pdf").arg(base).arg(n),
            QStringLiteral("%1(%2)").arg(base).arg(n)};
}

OutputNames ChooseOutputNames(const QString& folder, const QString& title,
                              const std::function<bool(const QString&)>& exists, int* number)
{
    // Without a number pointer, the search starts at the name that has no "(n)".
    int n = number != nullptr ? *number : 0;
    OutputNames names = NumberedOutputNames(folder, title, n);
    // Only the PDF path is tested with exists; the attachment folder simply takes the same number.
    while (exists(names.pdfPath))
        names = NumberedOutputNames(folder, title, ++n);
    if (number != nullptr)
        *number = n;
    return names;
}

}  // namespace conversion
