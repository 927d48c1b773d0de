/*
 * Formats the plain-text header block for items printed through the rich-edit route. FormatTime
 * renders the sent time in local time with a four-digit year and seconds, and HeaderText lays out
 * fixed, tab-separated labels.
 */
#include "platform/mailformat/MemoLayout.h"

#include "platform/mailformat/MailContent.h"

namespace mailformat {
namespace {

// The locale's long time format without its time-zone part.
QString TimeFormatWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time-zone field of the format; trimming then removes the space
    // it leaves.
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
    // The sent time goes through FormatTime, so an invalid time leaves the Sent value empty while
    // the label stays.
    return HeaderText(content.senderName, FormatTime(content.sent, locale), content.to, content.cc,
                      content.subject);
}

}  // namespace mailformat
