#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace mailformat {

struct MailContent;

// The header block of an item printed through the rich-edit route, in front of its body.
class MemoLayout {
public:
    // A date and time in the locale's formats: short date, then the time with seconds
    // ("3/12/2026 2:05:06 PM" in en_US), in local time. Empty for an invalid time.
    static QString FormatTime(const QDateTime& time, const QLocale& locale = QLocale());

    // The plain-text header block put in front of a body printed as rich text:
    // "From: \t<sender>\nSent: \t<sent>\nTo: \t\t<to>\nCc: \t\t<cc>\nSubject: \t<subject>\n\n".
    // Empty values stay empty; the labels are always written; no carriage returns.
    static QString HeaderText(const QString& senderName, const QString& sentText, const QString& to,
                              const QString& cc, const QString& subject);
    static QString HeaderText(const MailContent& content, const QLocale& locale = QLocale());
};

}  // namespace mailformat
