// The fields above an item's body: which rows each kind of item shows, how people and times
// read, and the same fields in the headers of the MHT file.
#include "platform/mailformat/MemoHeader.h"

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MhtReader.h"
#include "platform/mailformat/MhtWriter.h"

#include <gtest/gtest.h>

using mailformat::MailContent;
using mailformat::MailRecipient;
using mailformat::MemoHeader;

namespace {

// Parses an ISO text; the cases pass a trailing Z, which gives a UTC time.
QDateTime Utc(const char* iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
}

// "Label value" per row, as a reader goes through the header.
QStringList RowTexts(const MailContent& content)
{
    // British English formats, in which the expected texts below are written; each row becomes
    // label, a blank, value, so an empty value leaves the label with a trailing blank, as in
    // "Sent: ".
    QStringList texts;
    for (const MemoHeader::Row& row : MemoHeader::Rows(content, QLocale(QLocale::English, QLocale::UnitedKingdom)))
        texts << row.label + QLatin1Char(' ') + row.value;
    return texts;
}

}  // namespace

TEST(MemoHeader, TimeCarriesTheOffsetOfItsMoment)
{
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Each case holds a moment in UTC, an IANA zone id, a locale and the expected text; the offset
    // shown is that of the zone at this moment.
    struct Case {
        const char* name;
        QDateTime time;
        QByteArray zone;
        QLocale locale;
        QString text;
    };
    // 07:59 UTC on 1 June is 09:59 in Berlin at +02:00, and the same time in January is 08:59 at
    // +01:00; at +05:30, 20:00 UTC reaches 01:30 on the next day, so the weekday and date change
    // with it.
    const Case kCases[] = {
        {.name = "summer time",
         .time = Utc("2025-06-01T07:59:00Z"),
         .zone = "Europe/Berlin",
         .locale = british,
         .text = QStringLiteral("Sunday, 1 June 2025 09:59 (UTC+02:00)")},
        {.name = "winter time of the same zone",
         .time = Utc("2025-01-15T07:59:00Z"),
         .zone = "Europe/Berlin",
         .locale = british,
         .text = QStringLiteral("Wednesday, 15 January 2025 08:59 (UTC+01:00)")},
        {.name = "half-hour offset west",
         .time = Utc("2025-01-15T12:00:00Z"),
         .zone = "America/St_Johns",
         .locale = british,
         .text = QStringLiteral("Wednesday, 15 January 2025 08:30 (UTC-03:30)")},
        {.name = "half-hour offset east, day after",
         .time = Utc("2025-01-15T20:00:00Z"),
         .zone = "Asia/Kolkata",
         .locale = british,
         .text = QStringLiteral("Thursday, 16 January 2025 01:30 (UTC+05:30)")},
        {.name = "UTC",
         .time = Utc("2025-01-15T12:00:00Z"),
         .zone = "UTC",
         .locale = british,
         .text = QStringLiteral("Wednesday, 15 January 2025 12:00 (UTC+00:00)")},
        {.name = "German formats",
         .time = Utc("2025-06-01T07:59:00Z"),
         .zone = "Europe/Berlin",
         .locale = QLocale(QLocale::German, QLocale::Germany),
         .text = QStringLiteral("Sonntag, 1. Juni 2025 09:59 (UTC+02:00)")},
        // NOTE: the C locale (no LANG, as under CI) would give seconds in its short time.
        {.name = "C locale",
         .time = Utc("2025-06-01T07:59:00Z"),
         .zone = "Europe/Berlin",
         .locale = QLocale::c(),
         .text = QStringLiteral("Sunday, 1 June 2025 09:59 (UTC+02:00)")},
        {.name = "no time", .time = QDateTime(), .zone = "Europe/Berlin", .locale = british, .text = QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The zone is built from the id bytes and passed with the locale; an invalid time gives an
        // empty text, as the last case shows.
        EXPECT_EQ(MemoHeader::TimeText(c.time, c.locale, QTimeZone(c.zone)), c.text);
    }
}

TEST(MemoHeader, PeopleAsNameAndAddress)
{
    struct Case {
        const char* name;
        QString person, address, text;
    };
    // Name and address become Name <address>. A name equal to the address apart from case is
    // dropped, leaving the address as given; blanks around either are trimmed; and no quotes are
    // added around a comma, unlike in the MHT headers tested below.
    const Case kCases[] = {
        {"name and address", QStringLiteral("Ann Example"), QStringLiteral("ann@example.com"),
         QStringLiteral("Ann Example <ann@example.com>")},
        {"address only", QString(), QStringLiteral("ann@example.com"), QStringLiteral("ann@example.com")},
        {"name that is the address", QStringLiteral("ANN@example.com"), QStringLiteral("ann@example.com"),
         QStringLiteral("ann@example.com")},
        {"name only", QStringLiteral("Ann Example"), QString(), QStringLiteral("Ann Example")},
        {"comma in the name", QStringLiteral("Hollister, Joshua A."), QStringLiteral("jah@example.gov"),
         QStringLiteral("Hollister, Joshua A. <jah@example.gov>")},
        {"blanks around", QStringLiteral(" Ann "), QStringLiteral(" ann@example.com "),
         QStringLiteral("Ann <ann@example.com>")},
        {"nothing", QString(), QString(), QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoHeader::Mailbox(c.person, c.address), c.text);
    }
}

TEST(MemoHeader, RowsOfEachKind)
{
    // Bob has a name, Carol only an address and Dan is blind-copied; the organizer is a To
    // recipient marked isOrganizer.
    const MailRecipient bob{
        .type = MailRecipient::To, .name = QStringLiteral("Bob"), .address = QStringLiteral("bob@example.com")};
    const MailRecipient carol{
        .type = MailRecipient::Cc, .name = QString(), .address = QStringLiteral("carol@example.com")};
    const MailRecipient dan{
        .type = MailRecipient::Bcc, .name = QStringLiteral("Dan"), .address = QStringLiteral("dan@example.com")};
    const MailRecipient organizer{.type = MailRecipient::To,
                                  .name = QStringLiteral("Ann"),
                                  .address = QStringLiteral("ann@example.com"),
                                  .isOrganizer = true};
    struct Case {
        const char* name;
        MailContent content;
        QStringList rows;
    };
    std::vector<Case> cases;
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.Note");
        c.senderName = QStringLiteral("Ann");
        c.senderAddress = QStringLiteral("ann@example.com");
        c.to = QStringLiteral("Bob");  // NOTE: the list of recipients wins over the display texts
        c.recipients = {bob, carol, dan};
        c.subject = QStringLiteral("Hi");
        // A mail gives From, Sent, To, Cc, Bcc and Subject in this order; Sent is empty as no time
        // is set, and Carol, without a name, shows as her address alone.
        cases.push_back({"mail with every kind of recipient",
                         c,
                         {QStringLiteral("From: Ann <ann@example.com>"), QStringLiteral("Sent: "),
                          QStringLiteral("To: Bob <bob@example.com>"), QStringLiteral("Cc: carol@example.com"),
                          QStringLiteral("Bcc: Dan <dan@example.com>"), QStringLiteral("Subject: Hi")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("REPORT.IPM.Note.NDR");
        c.senderName = QStringLiteral("Postmaster");
        c.bcc = QStringLiteral("Dan; Eve");
        c.subject = QStringLiteral("Undeliverable");
        // A class the header does not know is shown as a mail from its display texts: To and Sent
        // stay as empty rows, there is no Cc row as Cc is empty, and Bcc shows its text as given.
        cases.push_back({"unknown class, display texts only",
                         c,
                         {QStringLiteral("From: Postmaster"), QStringLiteral("Sent: "), QStringLiteral("To: "),
                          QStringLiteral("Bcc: Dan; Eve"), QStringLiteral("Subject: Undeliverable")}});
    }
    {
        MailContent c;
        // The class only begins with IPM.Appointment and still gets appointment rows, which have
        // no From or Sent.
        c.messageClass = QStringLiteral("IPM.Appointment.Custom");
        c.subject = QStringLiteral("Review");
        c.recipients = {organizer, bob, carol};
        c.appointment.organizerName = QStringLiteral("Ann");
        c.appointment.organizerAddress = QStringLiteral("ann@example.com");
        mailformat::MailAttachment agenda;
        agenda.fileName = QStringLiteral("agenda.pdf");
        c.attachments.append(agenda);
        // The organizer, though a To recipient, is left out of the attendees; other To recipients
        // become required and Cc recipients optional attendees, and the attachment's file name
        // gets its own row.
        cases.push_back(
            {"appointment: the organizer is not an attendee",
             c,
             {QStringLiteral("Subject: Review"), QStringLiteral("Organizer: Ann <ann@example.com>"),
              QStringLiteral("Required Attendees: Bob <bob@example.com>"),
              QStringLiteral("Optional Attendees: carol@example.com"), QStringLiteral("Attachments: agenda.pdf")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.Schedule.Meeting.Request");
        c.senderName = QStringLiteral("Ann");
        c.subject = QStringLiteral("Review");
        c.appointment.location = QStringLiteral("Room 1");
        // A meeting request keeps the rows of a message and adds Location and Organizer; with no
        // organizer set in the appointment, Organizer shows Ann, the sender's name, without an
        // address.
        cases.push_back({"meeting request: a message with a place",
                         c,
                         {QStringLiteral("From: Ann"), QStringLiteral("Sent: "), QStringLiteral("Subject: Review"),
                          QStringLiteral("Location: Room 1"), QStringLiteral("Organizer: Ann")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.Contact");
        c.subject = QStringLiteral("Bob");
        // The display name of the e-mail entry carries the address in brackets, yet the row shows
        // the address alone.
        c.contact.emails = {{.type = MailRecipient::To,
                             .name = QStringLiteral("Bob (bob@example.com)"),
                             .address = QStringLiteral("bob@example.com")}};
        // The postal address's own label becomes the row label, and its line break is kept in the
        // value.
        c.contact.postalAddresses = {{QStringLiteral("Home Address"), QStringLiteral("1 Main St\nSpringfield")}};
        cases.push_back({"contact: the name falls back to the subject",
                         c,
                         {QStringLiteral("Full Name: Bob"), QStringLiteral("E-mail: bob@example.com"),
                          QStringLiteral("Home Address: 1 Main St\nSpringfield")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.DistList");
        c.subject = QStringLiteral("Team");
        c.members = {bob, carol};
        // Members are joined with a line break, each written as in PeopleAsNameAndAddress.
        cases.push_back(
            {"distribution list: one member a line",
             c,
             {QStringLiteral("Name: Team"), QStringLiteral("Members: Bob <bob@example.com>\ncarol@example.com")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.Task");
        c.subject = QStringLiteral("Taxes");
        // With only a due date there is no start row; the due date is a long date with its
        // weekday, status 2 reads as Completed, and percentComplete 1.0 as 100%, a fraction scaled
        // by 100.
        c.task.due = QDate(2025, 6, 30);
        c.task.status = 2;
        c.task.percentComplete = 1.0;
        cases.push_back({"task without a start",
                         c,
                         {QStringLiteral("Subject: Taxes"), QStringLiteral("Due Date: Monday, 30 June 2025"),
                          QStringLiteral("Status: Completed"), QStringLiteral("% Complete: 100%")}});
    }
    {
        MailContent c;
        c.messageClass = QStringLiteral("IPM.StickyNote");
        c.subject = QStringLiteral("Door code");
        c.plainBody = QStringLiteral("Door code 4711");
        // Subject and body alone give a note no rows.
        cases.push_back({"note without a date: no rows", c, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowTexts(c.content), c.rows);
    }
}

TEST(MhtWriter, HeadersNameEveryRecipientWithTheAddress)
{
    MailContent c;
    c.messageClass = QStringLiteral("IPM.Note");
    c.senderName = QStringLiteral("Ann Example");
    c.senderAddress = QStringLiteral("ann@example.com");
    c.recipients = {{.type = MailRecipient::To,
                     .name = QStringLiteral("Bob \"B\" Example"),
                     .address = QStringLiteral("bob@example.com")},
                    {.type = MailRecipient::To,
                     .name = QStringLiteral("Tomáš Hlavsa"),
                     .address = QStringLiteral("tomas@example.cz")},
                    {.type = MailRecipient::Bcc, .name = QString(), .address = QStringLiteral("dan@example.com")}};
    c.subject = QStringLiteral("Hi");
    // Only a creation time is set; the Date header starts with it, 1 June 2025 being a Sunday.
    c.created = QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());  // never sent
    const QByteArray mht = mailformat::WriteMht(c);
    // In the written bytes a name with quotes is quoted, its inner quotes escaped with
    // backslashes, and the header is folded with CRLF and a blank before the second recipient,
    // whose non-ASCII name is written as a UTF-8 base64 encoded word.
    EXPECT_TRUE(mht.contains("To: \"Bob \\\"B\\\" Example\" <bob@example.com>,\r\n =?UTF-8?B?"))
        << mht.left(600).toStdString();
    // A recipient without a name is written as the address in angle brackets; with no Cc recipient
    // there is no Cc header.
    EXPECT_TRUE(mht.contains("Bcc: <dan@example.com>\r\n"));
    EXPECT_FALSE(mht.contains("Cc:"));
    const mailformat::MhtReader reader(mht);
    // The reader unfolds the header, joins the recipients with a comma and a blank, and decodes
    // the encoded word back to the name, while the quoted name keeps its backslashes.
    EXPECT_EQ(reader.Header("To"),
              QStringLiteral("\"Bob \\\"B\\\" Example\" <bob@example.com>, Tomáš Hlavsa <tomas@example.cz>"));
    // From quotes the sender's name even though it holds only letters and a blank.
    EXPECT_EQ(reader.Header("From"), QStringLiteral("\"Ann Example\" <ann@example.com>"));
    EXPECT_TRUE(reader.Header("Date").startsWith(QLatin1String("Sun, 01 Jun 2025")))
        << reader.Header("Date").toStdString();
    // The header table in the HTML body also lists the blind-copied recipient, as the bare
    // address.
    EXPECT_TRUE(reader.Html().contains(QStringLiteral("Bcc:</b></td><td>dan@example.com")));
}
