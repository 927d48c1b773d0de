#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QUrl;

namespace mailformat {

struct MailContent;

// The parts a mail body refers to (inline images, style sheets), by content id and by
// content location, and the data a "data:" URL carries in itself. Resolving only ever looks
// here: a reference to anything else, a remote http/https address or a local file included,
// resolves to nothing.
class MailResources {
public:
    // One part: its bytes and, where the mail says, its media type ("image/png").
    struct Part {
        QByteArray data;
        QString mimeType;
    };

    // Adds one part. An empty id or location is not indexed under that key.
    void Add(const QString& contentId, const QString& contentLocation, const QByteArray& data,
             const QString& mimeType = {});

    // Adds the attachments of an item that a body can refer to: those with a content id or
    // content location, and inline ones under their file name.
    void AddAttachments(const MailContent& content);

    // The bytes the URL names: "cid:<id>" by content id (in any case when no part has it in the
    // case written), "data:" by decoding the URL itself,
    // anything else by its exact content location. Empty when the URL names no part of the
    // mail.
    QByteArray Resolve(const QUrl& url) const;
    // The same with the part's media type (a "data:" URL's own, else the mail's).
    Part ResolvePart(const QUrl& url) const;

    // The data of a "data:" URL (base64 or percent-encoded). Empty for another URL, and for
    // one that carries more than kMaxDataUrlBytes.
    static QByteArray DataUrlBytes(const QUrl& url);

    static constexpr qsizetype kMaxDataUrlBytes = 8 * 1024 * 1024;

    bool IsEmpty() const { return m_byCid.isEmpty() && m_byLocation.isEmpty(); }
    qsizetype Count() const { return m_byCid.size() + m_byLocation.size(); }

private:
    Part PartByCidInAnyCase(const QString& id) const;

    QHash<QString, Part> m_byCid;
    QHash<QString, Part> m_byLocation;
};

}  // namespace mailformat
