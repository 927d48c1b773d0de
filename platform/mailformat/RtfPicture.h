#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;

namespace mailformat {

// One picture of an RTF body (a \pict group), gathered word by word as the reader meets it: its
// kind (\pngblip, \jpegblip, a metafile, ...), its size (\picwgoal, \picscalex, ...) and
// its data (hex digits, or the raw bytes of \bin). Word and Outlook write a picture twice, a PNG
// or JPEG in \*\shppict and a metafile in \nonshppict for older readers: the reader takes the
// first and skips the second. Only PNG and JPEG pictures can be shown; the others are left out.
class RtfPicture {
public:
    // A control word of the picture's group.
    void TakeWord(const QByteArray& word, int param, bool hasParam);
    // A character of the group's text: hex digits are the data, anything else is ignored.
    void TakeText(char ch);
    // The raw bytes of a \bin word.
    void TakeBinary(const QByteArray& bytes);

    // Inserts the picture at the cursor as an image of its document, at the size the RTF asks
    // for in CSS pixels. The image's name is a "data:" URL of the picture's bytes, so that the
    // document's HTML carries the picture; the document also holds it as a resource under that
    // name. False, and nothing inserted, when the picture is of a kind that cannot be shown or
    // its data is not a picture.
    bool InsertAt(QTextCursor& cursor) const;

private:
    QByteArray Bytes() const;
    double DisplayWidth(int naturalWidth) const;
    double DisplayHeight(int naturalHeight) const;

    QString m_mimeType;  // empty for the kinds that cannot be shown
    QByteArray m_hex;
    QByteArray m_binary;
    // \picwgoal, \pichgoal: the size asked for, in twips; without them, the picture's own size
    // in pixels (\picw and \pich are not pixels for every writer).
    int m_goalWidth = 0;
    int m_goalHeight = 0;
    int m_scaleX = 100;  // \picscalex, \picscaley: percent
    int m_scaleY = 100;
};

}  // namespace mailformat
