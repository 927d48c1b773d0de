/*
 * Builds the const sources the print lays out. FromContent renders a parsed item to HTML, leaving
 * long words to the printer, and adds its attachments and subject. FromFile reads a regular file
 * up to kMaxFileBytes: a ".mht" file goes through MhtReader, any other file is taken as UTF-8
 * HTML. A file it cannot read yields an empty source, never a null pointer.
 */
#include "platform/webpage/MailPageSource.h"

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailPageHtml.h"
#include "platform/mailformat/MhtReader.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace platform::webpage {
namespace {

// The bytes of a regular file of at most `limit` bytes: a FIFO or a device would block or never
// end.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    QFile file(path);
    // Example: a 300 MiB file with the 256 MiB limit gives nullopt; so do an empty path, a
    // directory or FIFO, and a file that will not open.
    if (path.isEmpty() || !info.isFile() || info.size() > limit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading at most `limit` bytes holds the cap even if the file grew after its size was read.
    return file.read(limit);
}

}  // namespace

std::shared_ptr<const MailPageSource>
MailPageSource::FromContent(const mailformat::MailContent& content, const QLocale& locale)
{
    auto source = std::make_shared<MailPageSource>();
    source->html = mailformat::MailPageHtml::Page(
        content, locale, mailformat::MailPageHtml::LongWords::LeftToPrinter);
    source->resources.AddAttachments(content);
    source->title = content.subject;
    return source;
}

std::shared_ptr<const MailPageSource> MailPageSource::FromFile(const QString& path)
{
    auto source = std::make_shared<MailPageSource>();
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxFileBytes);
    // The caller gets an empty but non-null source, which lays out as a blank page.
    if (!bytes)
        return source;
    // The extension test ignores case: "Item.MHT" is read as MHT.
    if (!path.endsWith(QStringLiteral(".mht"), Qt::CaseInsensitive)) {
        source->html = QString::fromUtf8(*bytes);
        return source;
    }
    const mailformat::MhtReader reader(*bytes);
    source->html = mailformat::MailPageHtml::Page(reader.Html());
    source->resources = reader.Resources();
    source->title = reader.Header("Subject");
    return source;
}

}  // namespace platform::webpage
