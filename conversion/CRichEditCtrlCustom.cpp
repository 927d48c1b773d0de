/*
 * Holds one formatted document that RTF or plain text replaces wholesale, with a clamped selection
 * range that text can be written over. RTF is read in 4096-byte chunks until a read gives nothing.
 * The chunks are parsed into a fresh document, which also resets the selection.
 */
#include "conversion/CRichEditCtrlCustom.h"

#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/RtfReader.h"

#include <QIODevice>
#include <QTextCursor>

#include <algorithm>

namespace {
constexpr qint64 kStreamChunk = 4096;
}

CRichEditCtrlCustom::CRichEditCtrlCustom()
{
    NewDocument();
}

CRichEditCtrlCustom::~CRichEditCtrlCustom() = default;

void CRichEditCtrlCustom::NewDocument()
{
    m_document = std::make_unique<mailformat::MailTextDocument>();
    m_selStart = 0;
    m_selEnd = 0;
}

int CRichEditCtrlCustom::StreamInCallback(QIODevice* cookie, char* buffer, qint64 cb, qint64* pcb)
{
    // A null device counts as the end. A failed read (-1) is stored as 0, which ends the caller's
    // loop.
    const qint64 read = cookie != nullptr ? cookie->read(buffer, cb) : 0;
    if (pcb != nullptr)
        *pcb = std::max<qint64>(read, 0);
    return 0;
}

int CRichEditCtrlCustom::StreamInRtf(QIODevice* cookie)
{
    QByteArray rtf;
    char chunk[kStreamChunk];
    for (qint64 count = 0;;) {
        StreamInCallback(cookie, chunk, kStreamChunk, &count);
        if (count == 0)
            break;
        rtf.append(chunk, count);
    }
    // The old content and selection are dropped only after all input is read.
    NewDocument();
    mailformat::RtfReader::ReadInto(rtf, *m_document);
    return GetTextLength();
}

void CRichEditCtrlCustom::SetWindowText(const QString& text)
{
    NewDocument();
    m_document->setPlainText(text);
}

QString CRichEditCtrlCustom::GetWindowText() const
{
    return m_document->toPlainText();
}

int CRichEditCtrlCustom::GetTextLength() const
{
    // The document always ends with one paragraph separator that is not part of the text.
    return m_document->characterCount() - 1;
}

void CRichEditCtrlCustom::SetSel(int start, int end)
{
    const int length = GetTextLength();
    m_selStart = std::clamp(start, 0, length);
    // A negative end selects to the end of the text. An end before start gives an empty selection:
    // SetSel(5, 3) gives 5..5, and SetSel(2, -1) on 10 characters gives 2..10.
    m_selEnd = end < 0 ? length : std::clamp(end, m_selStart, length);
}

void CRichEditCtrlCustom::ReplaceSel(const QString& text)
{
    QTextCursor cursor(m_document.get());
    cursor.setPosition(m_selStart);
    cursor.setPosition(m_selEnd, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // The selection collapses to just after the inserted text, so a further ReplaceSel appends
    // there.
    m_selStart = m_selEnd = cursor.position();
}

QTextDocument& CRichEditCtrlCustom::Document()
{
    return *m_document;
}
