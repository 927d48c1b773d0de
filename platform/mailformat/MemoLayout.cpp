#include "platform/mailformat/MemoLayout.h"

#include <QTextCursor>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailHtml.h"
#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/RtfReader.h"

namespace mailformat {
namespace {

// The locale's long time format without its time-zone part.
QString TimeFormatWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString DateFormatWithFullYear(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

}  // namespace

QString MemoLayout::FormatTime(const QDateTime& time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), DateFormatWithFullYear(locale)) + QLatin1Char(' ')
           + locale.toString(local.time(), TimeFormatWithSeconds(locale));
}

QString MemoLayout::HeaderText(const QString& senderName, const QString& sentText,
                               const QString& to, const QString& cc, const QString& subject)
{
    return QStringLiteral("From: \t") + senderName + QStringLiteral("\nSent: \t") + sentText
           + QStringLiteral("\nTo: \t\t") + to + QStringLiteral("\nCc: \t\t") + cc
           + QStringLiteral("\nSubject: \t") + subject + QStringLiteral("\n\n");
}

QString MemoLayout::HeaderText(const MailContent& content, const QLocale& locale)
{
    return HeaderText(content.senderName, FormatTime(content.sent, locale), content.to,
                      content.cc, content.subject);
}

void MemoLayout::BuildMemo(const MailContent& content, MailTextDocument& document,
                           const QLocale& locale)
{
    MailResources resources;
    resources.AddAttachments(content);
    document.SetResources(resources);
    document.clear();
    const QString header = MailHtml::HeaderHtml(content, locale);
    if (content.hasHtml() || RtfReader::IsEncapsulatedHtml(content.rtfBody)
        || (!content.hasRtf() && !content.hasPlain())) {
        document.setHtml(MailHtml::InsertAtBodyStart(MailHtml::BodyHtml(content), header));
        return;
    }
    QTextCursor cursor(&document);
    cursor.insertHtml(header);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    if (content.hasRtf())
        RtfReader::ReadInto(content.rtfBody, cursor);
    else
        cursor.insertText(QString(content.plainBody).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

}  // namespace mailformat
