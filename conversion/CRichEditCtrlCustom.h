#pragma once
// The rich-text holder of the fallback print: an RTF or plain-text body is loaded into it, the
// item's header block put in front, and the whole printed (see RichEditPrint.h). It is not a
// widget: nothing of it is ever shown, so the conversion worker may use it directly. Every load
// replaces the whole content with a new document made on the calling thread.
//
// Positions are character positions in the document's text, as QTextCursor counts them.
// One thread at a time.
#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class QTextDocument;

namespace mailformat {
class MailTextDocument;
}

class CRichEditCtrlCustom {
public:
    CRichEditCtrlCustom();
    ~CRichEditCtrlCustom();
    CRichEditCtrlCustom(const CRichEditCtrlCustom&) = delete;
    CRichEditCtrlCustom& operator=(const CRichEditCtrlCustom&) = delete;

    // Replaces the content with the RTF read from `cookie` through StreamInCallback; returns the
    // number of characters now held.
    int StreamInRtf(QIODevice* cookie);
    // Replaces the content with plain text.
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    int GetTextLength() const;

    // The selection, then plain text put in its place (formatted like the text at its start).
    void SetSel(int start, int end);
    void ReplaceSel(const QString& text);

    // The document held (never null).
    QTextDocument& Document();

    // Reads up to `cb` bytes of the open file `cookie` into `buffer` and stores the count read
    // through `pcb` (0 at the end). Returns 0.
    static int StreamInCallback(QIODevice* cookie, char* buffer, qint64 cb, qint64* pcb);

private:
    void NewDocument();

    std::unique_ptr<mailformat::MailTextDocument> m_document;
    int m_selStart = 0;
    int m_selEnd = 0;
};
