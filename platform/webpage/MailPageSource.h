#pragma once
// What one page of the engine shows: its HTML and the parts it may load. Made once, then only
// read (by the GUI thread, which serves it), so it is shared as a const value.
#include "platform/mailformat/MailResources.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace mailformat {
struct MailContent;
}

namespace platform::webpage {

struct MailPageSource {
    QString html;
    mailformat::MailResources resources;
    QString title;  // the item's subject; the printed PDF's title

    // An item as the printer lays it out (mailformat::MailPageHtml, words longer than their line
    // left to the printer: MailPageLane), with its inline parts.
    static std::shared_ptr<const MailPageSource> FromContent(const mailformat::MailContent& content,
                                                             const QLocale& locale = QLocale());

    // A file: an item's MHT file (".mht": its HTML, its header made the program's own, and its
    // parts), or a plain page such as blank.html. A path that names no regular file, a file that
    // cannot be read or one larger than kMaxFileBytes gives an empty page.
    static std::shared_ptr<const MailPageSource> FromFile(const QString& path);

    static constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;
};

}  // namespace platform::webpage
