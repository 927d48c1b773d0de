/*
 * Collects one \pict group through TakeWord, TakeText and TakeBinary while the reader is inside
 * it; InsertAt then checks, sizes and places the image. Raw \bin bytes win over hex text. The
 * display size is the goal size in twips divided by 15, else the image's own pixel size. That size
 * is multiplied by the scale percent and clamped to 1 to 20000 pixels.
 */
#include "platform/mailformat/RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

namespace mailformat {
namespace {

constexpr double kTwipsPerPixel = 15.0;   // 1440 per inch at 96 pixels per inch
constexpr double kLargestSide = 20000.0;  // pixels: a size beyond it is a fault of the RTF

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

double Bounded(double pixels)
{
    return std::clamp(pixels, 1.0, kLargestSide);
}

}  // namespace

// A later kind word overrides an earlier one, and a metafile or bitmap word clears the type, so
// that picture is refused. A goal word without a number resets to the natural size. A scale of 0
// or less is ignored and the scale stays at 100; larger scales are capped at 1000 percent.
void RtfPicture::TakeWord(const QByteArray& word, int param, bool hasParam)
{
    const int value = hasParam ? param : 0;
    if (word == "pngblip")
        m_mimeType = QStringLiteral("image/png");
    else if (word == "jpegblip")
        m_mimeType = QStringLiteral("image/jpeg");
    else if (word == "emfblip" || word == "wmetafile" || word == "macpict" || word == "pmmetafile"
             || word == "dibitmap" || word == "wbitmap")
        m_mimeType.clear();
    else if (word == "picwgoal")
        m_goalWidth = value;
    else if (word == "pichgoal")
        m_goalHeight = value;
    else if (word == "picscalex" && value > 0)
        m_scaleX = std::min(value, 1000);
    else if (word == "picscaley" && value > 0)
        m_scaleY = std::min(value, 1000);
}

void RtfPicture::TakeText(char ch)
{
    if (IsHexDigit(ch))
        m_hex.append(ch);
}

void RtfPicture::TakeBinary(const QByteArray& bytes)
{
    // Several \bin words are joined in order.
    m_binary.append(bytes);
}

QByteArray RtfPicture::Bytes() const
{
    // Hex digits are decoded only when no \bin bytes came.
    if (!m_binary.isEmpty())
        return m_binary;
    return QByteArray::fromHex(m_hex);
}

double RtfPicture::DisplayWidth(int naturalWidth) const
{
    // For example, \picwgoal1440 is 1440 / 15 = 96 pixels, and with \picscalex50 the width becomes
    // 48.
    const double width = m_goalWidth > 0 ? m_goalWidth / kTwipsPerPixel : naturalWidth;
    return Bounded(width * m_scaleX / 100.0);
}

double RtfPicture::DisplayHeight(int naturalHeight) const
{
    const double height = m_goalHeight > 0 ? m_goalHeight / kTwipsPerPixel : naturalHeight;
    return Bounded(height * m_scaleY / 100.0);
}

bool RtfPicture::InsertAt(QTextCursor& cursor) const
{
    if (m_mimeType.isEmpty())
        return false;
    QByteArray bytes = Bytes();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();  // reads the header only
    // Refused when the bytes are not an image Qt can read, or when the image has no area.
    if (!natural.isValid() || natural.isEmpty())
        return false;
    // The name carries all the bytes in base64. It is also the resource key, so the document
    // resolves the image without any fetch.
    const QString name = QStringLiteral("data:%1;base64,").arg(m_mimeType)
                         + QString::fromLatin1(bytes.toBase64());
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(DisplayWidth(natural.width()));
    format.setHeight(DisplayHeight(natural.height()));
    cursor.insertImage(format);
    return true;
}

}  // namespace mailformat
