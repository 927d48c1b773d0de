#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace mailformat {

struct MailContent;

// The fields printed above an item's body, chosen by the kind of item: a mail shows its sender,
// time and recipients; an appointment its place, times and attendees; a contact its names,
// addresses and numbers; a distribution list its members; a task its dates and progress; a note
// only its text. The memo print and the MHT file show the same fields.
class MemoHeader {
public:
    enum class Kind { Mail, Appointment, Contact, DistributionList, Task, Note };

    struct Row {
        QString label;  // "From:", "Start:", ...
        QString value;  // may hold line breaks (a postal address, the members of a list)
    };

    // The kind of an item of this message class; anything unknown is laid out as a mail.
    static Kind KindOf(const QString& messageClass);

    // A changed occurrence of a recurring appointment, which the series keeps as an attached
    // item of this class.
    static bool IsOccurrence(const QString& messageClass);

    // The rows of the item in the order printed. Empty values are left out, except the mail's
    // From, Sent, To and Subject, which are always there.
    static QList<Row> Rows(const MailContent& content, const QLocale& locale = QLocale());

    // The rows as an HTML table followed by a rule; empty without rows.
    static QString Html(const MailContent& content, const QLocale& locale = QLocale());

    // A person as "Name <address>"; the address alone when there is no name or the name is the
    // address; the name alone when there is no address.
    static QString Mailbox(const QString& name, const QString& address);

    // A time in `zone` (the local time zone when none is given) with its offset from UTC at that
    // moment: the locale's long date and short time, then "(UTC+02:00)". Empty when invalid.
    static QString TimeText(const QDateTime& time, const QLocale& locale = QLocale(),
                            const QTimeZone& zone = QTimeZone());

    // "(UTC+02:00)", "(UTC-03:30)", "(UTC+00:00)" for an offset in seconds.
    static QString OffsetText(int offsetSeconds);
};

}  // namespace mailformat
