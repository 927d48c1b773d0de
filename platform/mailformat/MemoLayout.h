#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace mailformat {

struct MailContent;
class MailTextDocument;

// The printed form of a mail item: the header block, then the body.
class MemoLayout {
public:
    // A date and time in the locale's formats: short date, then the time with seconds
    // ("3/12/2026 2:05:06 PM" in en_US), in local time. Empty for an invalid time.
    static QString FormatTime(const QDateTime& time, const QLocale& locale = QLocale());

    // The plain-text header block put in front of a body printed as rich text:
    // "From: \t<sender>\nSent: \t<sent>\nTo: \t\t<to>\nCc: \t\t<cc>\nSubject: \t<subject>\n\n".
    // Empty values stay empty; the labels are always written; no carriage returns.
    static QString HeaderText(const QString& senderName, const QString& sentText,
                              const QString& to, const QString& cc, const QString& subject);
    static QString HeaderText(const MailContent& content, const QLocale& locale = QLocale());

    // Replaces the document's content with the memo: the header fields (as in the preview)
    // and the body (HTML, else RTF through RtfReader, else plain text). The item's inline
    // images become the document's resources.
    static void BuildMemo(const MailContent& content, MailTextDocument& document,
                          const QLocale& locale = QLocale());
};

}  // namespace mailformat
