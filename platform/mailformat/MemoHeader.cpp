/*
 * Builds the label and value rows printed above an item's body, choosing the row set from the
 * item's message class, and renders them as a two-column HTML table. Rows dispatches on KindOf to
 * one builder per kind, then every kind gets an Attachments row. Mailbox, TimeText and OffsetText
 * format people and times for all the builders.
 */
#include "platform/mailformat/MemoHeader.h"

#include <QStringList>

#include <cstdlib>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailHtml.h"

namespace mailformat {
namespace {

// The class itself or a form derived from it ("IPM.Contact.Custom"); case ignored.
bool IsClass(const QString& messageClass, const QString& base)
{
    // Requiring a dot after the base lets "IPM.Contact.Custom" match "IPM.Contact" while
    // "IPM.Contactx" does not.
    return messageClass.compare(base, Qt::CaseInsensitive) == 0
           || messageClass.startsWith(base + QLatin1Char('.'), Qt::CaseInsensitive);
}

QString Attachments(const MailContent& content)
{
    return MailHtml::AttachmentNames(content).join(QLatin1String("; "));
}

// The recipients of one type, else the store's display text for them.
QString RecipientsOf(const MailContent& content, int type, const QString& displayText,
                     bool skipOrganizer = false)
{
    QStringList names;
    bool listed = false;
    for (const MailRecipient& r : content.recipients) {
        if (r.type != type)
            continue;
        // The display text is the fallback only when no recipient of this type is listed; if all
        // listed ones are skipped organizers, the result is empty.
        listed = true;
        if (!(skipOrganizer && r.isOrganizer))
            names << MemoHeader::Mailbox(r.name, r.address);
    }
    return listed ? names.join(QLatin1String("; ")) : displayText;
}

void Add(QList<MemoHeader::Row>& rows, const QString& label, const QString& value)
{
    // Values that are empty or whitespace only add no row.
    if (!value.trimmed().isEmpty())
        rows.append({label, value});
}

QList<MemoHeader::Row> MailRows(const MailContent& content, const QLocale& locale)
{
    // From, Sent and To are appended unconditionally, so a mail shows them even when empty; Cc and
    // Bcc appear only when not blank.
    QList<MemoHeader::Row> rows{
        {QStringLiteral("From:"), MemoHeader::Mailbox(content.senderName, content.senderAddress)},
        {QStringLiteral("Sent:"), MemoHeader::TimeText(content.sent, locale)},
        {QStringLiteral("To:"), RecipientsOf(content, MailRecipient::To, content.to)}};
    Add(rows, QStringLiteral("Cc:"), RecipientsOf(content, MailRecipient::Cc, content.cc));
    Add(rows, QStringLiteral("Bcc:"), RecipientsOf(content, MailRecipient::Bcc, content.bcc));
    rows.append({QStringLiteral("Subject:"), content.subject});
    return rows;
}

QList<MemoHeader::Row> AppointmentRows(const MailContent& content, const QLocale& locale)
{
    const MailAppointment& a = content.appointment;
    QList<MemoHeader::Row> rows;
    // A meeting request or response is a message: who sent it, and when, comes first.
    if (IsClass(content.messageClass, QStringLiteral("IPM.Schedule.Meeting"))) {
        rows.append({QStringLiteral("From:"),
                     MemoHeader::Mailbox(content.senderName, content.senderAddress)});
        rows.append({QStringLiteral("Sent:"), MemoHeader::TimeText(content.sent, locale)});
    }
    rows.append({QStringLiteral("Subject:"), content.subject});
    Add(rows, QStringLiteral("Location:"), a.location);
    Add(rows, QStringLiteral("Start:"), MemoHeader::TimeText(a.start, locale));
    Add(rows, QStringLiteral("End:"), MemoHeader::TimeText(a.end, locale));
    Add(rows, QStringLiteral("Recurrence:"), a.recurrence);
    // When the appointment names no organizer, the sender is shown as organizer.
    Add(rows, QStringLiteral("Organizer:"),
        a.organizerName.isEmpty() && a.organizerAddress.isEmpty()
            ? MemoHeader::Mailbox(content.senderName, content.senderAddress)
            : MemoHeader::Mailbox(a.organizerName, a.organizerAddress));
    // Attendee rows reuse recipient types: To for required, Cc for optional and Bcc for resources,
    // with the organizer left out of each.
    Add(rows, QStringLiteral("Required Attendees:"),
        RecipientsOf(content, MailRecipient::To, content.to, true));
    Add(rows, QStringLiteral("Optional Attendees:"),
        RecipientsOf(content, MailRecipient::Cc, content.cc, true));
    Add(rows, QStringLiteral("Resources:"),
        RecipientsOf(content, MailRecipient::Bcc, content.bcc, true));
    return rows;
}

QString ContactEmail(const MailRecipient& email)
{
    // The stored display form is often "Name (address)": the address is in it already.
    if (!email.address.isEmpty() && email.name.contains(email.address, Qt::CaseInsensitive))
        return email.address;
    return MemoHeader::Mailbox(email.name, email.address);
}

QList<MemoHeader::Row> ContactRows(const MailContent& content)
{
    const MailContact& c = content.contact;
    QList<MemoHeader::Row> rows;
    // The subject stands in when the contact has no full name.
    Add(rows, QStringLiteral("Full Name:"), c.fullName.isEmpty() ? content.subject : c.fullName);
    Add(rows, QStringLiteral("Company:"), c.company);
    Add(rows, QStringLiteral("Job Title:"), c.jobTitle);
    // The first address is labelled "E-mail:", the next ones "E-mail 2:", "E-mail 3:" and so on.
    for (qsizetype i = 0; i < c.emails.size(); ++i)
        Add(rows, i == 0 ? QStringLiteral("E-mail:") : QStringLiteral("E-mail %1:").arg(i + 1),
            ContactEmail(c.emails[i]));
    for (const MailLabelledText& phone : c.phones)
        Add(rows, phone.label + QLatin1Char(':'), phone.text);
    for (const MailLabelledText& address : c.postalAddresses)
        Add(rows, address.label + QLatin1Char(':'), address.text);
    return rows;
}

QList<MemoHeader::Row> DistributionListRows(const MailContent& content)
{
    QStringList members;
    for (const MailRecipient& member : content.members)
        members << MemoHeader::Mailbox(member.name, member.address);
    QList<MemoHeader::Row> rows;
    Add(rows, QStringLiteral("Name:"),
        content.listName.isEmpty() ? content.subject : content.listName);
    // Members are joined by newlines, which Cell turns into line breaks in the HTML.
    Add(rows, QStringLiteral("Members:"), members.join(QLatin1Char('\n')));
    return rows;
}

// Maps status codes 0 to 4 to text; any other value gives an empty string, so the Status row is
// dropped.
QString TaskStatus(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Not Started");
    case 1:
        return QStringLiteral("In Progress");
    case 2:
        return QStringLiteral("Completed");
    case 3:
        return QStringLiteral("Waiting on someone else");
    case 4:
        return QStringLiteral("Deferred");
    default:
        return {};
    }
}

QList<MemoHeader::Row> TaskRows(const MailContent& content, const QLocale& locale)
{
    const MailTask& t = content.task;
    QList<MemoHeader::Row> rows{{QStringLiteral("Subject:"), content.subject}};
    Add(rows, QStringLiteral("Start Date:"), locale.toString(t.start, QLocale::LongFormat));
    Add(rows, QStringLiteral("Due Date:"), locale.toString(t.due, QLocale::LongFormat));
    Add(rows, QStringLiteral("Status:"), TaskStatus(t.status));
    // A fraction is expected: 0.5 gives "50%", 0.333 gives "33%"; a negative value shows no row.
    if (t.percentComplete >= 0)
        Add(rows, QStringLiteral("% Complete:"),
            QStringLiteral("%1%").arg(qRound(t.percentComplete * 100)));
    return rows;
}

QString Cell(const QString& text)
{
    // Escapes first, then turns newlines into <br/>, so the inserted tags are not escaped
    // themselves and multi-line values keep their breaks.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
}

}  // namespace

MemoHeader::Kind MemoHeader::KindOf(const QString& messageClass)
{
    if (IsClass(messageClass, QStringLiteral("IPM.Appointment"))
        || IsClass(messageClass, QStringLiteral("IPM.Schedule.Meeting"))
        || IsOccurrence(messageClass))
        return Kind::Appointment;
    if (IsClass(messageClass, QStringLiteral("IPM.Contact")))
        return Kind::Contact;
    if (IsClass(messageClass, QStringLiteral("IPM.DistList")))
        return Kind::DistributionList;
    if (IsClass(messageClass, QStringLiteral("IPM.Task")))
        return Kind::Task;
    if (IsClass(messageClass, QStringLiteral("IPM.StickyNote")))
        return Kind::Note;
    return Kind::Mail;
}

bool MemoHeader::IsOccurrence(const QString& messageClass)
{
    // Only the exact class matches, ignoring case; unlike IsClass, derived forms do not.
    static const QLatin1String kOccurrence("IPM.OLE.CLASS.{00061055-0000-0000-C000-000000000046}");
    return messageClass.compare(kOccurrence, Qt::CaseInsensitive) == 0;
}

QList<MemoHeader::Row> MemoHeader::Rows(const MailContent& content, const QLocale& locale)
{
    QList<Row> rows;
    switch (KindOf(content.messageClass)) {
    case Kind::Mail:
        rows = MailRows(content, locale);
        break;
    case Kind::Appointment:
        rows = AppointmentRows(content, locale);
        break;
    case Kind::Contact:
        rows = ContactRows(content);
        break;
    case Kind::DistributionList:
        rows = DistributionListRows(content);
        break;
    case Kind::Task:
        rows = TaskRows(content, locale);
        break;
    case Kind::Note:
        // A note gets only its modified time, and no row when that time is invalid.
        Add(rows, QStringLiteral("Modified:"), TimeText(content.modified, locale));
        break;
    }
    // Appended after every kind, and only when the item has attachment names.
    Add(rows, QStringLiteral("Attachments:"), Attachments(content));
    return rows;
}

QString MemoHeader::Html(const MailContent& content, const QLocale& locale)
{
    const QList<Row> rows = Rows(content, locale);
    // A mail always has rows; other kinds can end up with none, for example a note with an invalid
    // time and no attachments.
    if (rows.isEmpty())
        return {};
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\" border=\"0\">\n");
    for (const Row& row : rows)
        html += QStringLiteral("<tr><td style=\"padding-right:12px; vertical-align:top\"><b>")
                + Cell(row.label) + QStringLiteral("</b></td><td>") + Cell(row.value)
                + QStringLiteral("</td></tr>\n");
    return html + QStringLiteral("</table>\n<hr/>\n");
}

QString MemoHeader::Mailbox(const QString& name, const QString& address)
{
    const QString n = name.trimmed();
    const QString a = address.trimmed();
    if (a.isEmpty())
        return n;
    if (n.isEmpty() || n.compare(a, Qt::CaseInsensitive) == 0)
        return a;
    return n + QStringLiteral(" <") + a + QLatin1Char('>');
}

QString MemoHeader::TimeText(const QDateTime& time, const QLocale& locale, const QTimeZone& zone)
{
    if (!time.isValid())
        return {};
    // A default QTimeZone() is invalid, so without a zone the time is shown in local time.
    const QDateTime shown = zone.isValid() ? time.toTimeZone(zone) : time.toLocalTime();
    // The C locale's short time has seconds; a header shows hours and minutes everywhere.
    const QString clock = locale.language() == QLocale::C
                              ? shown.time().toString(QStringLiteral("HH:mm"))
                              : locale.toString(shown.time(), QLocale::ShortFormat);
    // The offset is that of the shown time at that moment, so daylight saving is reflected per
    // time.
    return locale.toString(shown.date(), QLocale::LongFormat) + QLatin1Char(' ') + clock
           + QLatin1Char(' ') + OffsetText(shown.offsetFromUtc());
}

QString MemoHeader::OffsetText(int offsetSeconds)
{
    // Integer division drops leftover seconds: -12600 gives 210 minutes, which is "(UTC-03:30)";
    // 7200 gives "(UTC+02:00)".
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("(UTC%1%2:%3)")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace mailformat
