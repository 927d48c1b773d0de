/*
 * Turns RTF into HTML, for RTF that wraps HTML (\fromhtml), or into QTextDocument content.
 * Tokenizer splits the bytes into tokens. Parser keeps a stack of GroupState that is copied at "{"
 * and popped at "}", and routes each token by its destination: font table, color table, picture,
 * skipped group or text. Text bytes collect in m_bytes and are decoded with the current font's
 * code page into m_run. From there they go to m_html in Html mode, or are inserted at the cursor
 * in Document mode. In Document mode, tables and block formats are set up just before each
 * insertion.
 */
#include "platform/mailformat/RtfReader.h"

#include "platform/mailformat/RtfPicture.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <vector>

namespace mailformat {
namespace {

// ---- tokens ---------------------------------------------------------------------------

struct Token {
    // End also means the input is used up. Symbol is a control symbol such as "\~". Hex is a
    // "\'hh" byte, held in ch.
    enum Kind { End, Open, Close, Word, Symbol, Hex, Text } kind = End;
    QByteArray word;
    QByteArray data;  // the raw bytes of \bin
    int param = 0;
    bool hasParam = false;
    char ch = 0;
};

class Tokenizer {
public:
    explicit Tokenizer(const QByteArray& bytes) : m_bytes(bytes) {}

    // Every byte other than a brace or a backslash is a Text token, CR and LF included; the parser
    // drops those two.
    Token Next()
    {
        Token token;
        if (m_pos >= m_bytes.size())
            return token;
        const char c = m_bytes[m_pos++];
        if (c == '{') {
            token.kind = Token::Open;
        } else if (c == '}') {
            token.kind = Token::Close;
        } else if (c == '\\') {
            ReadControl(token);
        } else {
            token.kind = Token::Text;
            token.ch = c;
        }
        return token;
    }

private:
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c)
    {
        if (IsDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A trailing backslash gives End, so the input just stops. "\'" takes up to two hex digits:
    // "\'4" followed by a non-hex character gives 4, and "\'" alone gives byte 0. Letters past the
    // 32nd are left for the following tokens.
    void ReadControl(Token& token)
    {
        if (m_pos >= m_bytes.size()) {
            token.kind = Token::End;
            return;
        }
        const char c = m_bytes[m_pos];
        if (c == '\'') {
            ++m_pos;
            int value = 0;
            for (int i = 0; i < 2 && m_pos < m_bytes.size(); ++i) {
                const int digit = HexValue(m_bytes[m_pos]);
                if (digit < 0)
                    break;
                value = value * 16 + digit;
                ++m_pos;
            }
            token.kind = Token::Hex;
            token.ch = static_cast<char>(value);
            return;
        }
        if (!IsLetter(c)) {
            ++m_pos;
            token.kind = Token::Symbol;
            token.ch = c;
            return;
        }
        token.kind = Token::Word;
        while (m_pos < m_bytes.size() && IsLetter(m_bytes[m_pos]) && token.word.size() < 32)
            token.word.append(m_bytes[m_pos++]);
        ReadParameter(token);
        // One space after a control word only ends the word, so it is consumed.
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == ' ')
            ++m_pos;
        // \binN takes the next N bytes as they are, or fewer if the input ends first, so braces or
        // backslashes inside them never become tokens.
        if (token.word == "bin" && token.hasParam && token.param > 0) {
            const qsizetype length = std::min<qsizetype>(m_bytes.size() - m_pos, token.param);
            token.data = m_bytes.mid(m_pos, length);
            m_pos += length;
        }
    }

    // "-" counts only when a digit follows it. Digits past the tenth are consumed but ignored, and
    // the value is capped at 0x7FFFFFFF. For example, "\fs99999999999" keeps 9999999999, which is
    // capped to 2147483647.
    void ReadParameter(Token& token)
    {
        bool negative = false;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '-' && m_pos + 1 < m_bytes.size()
            && IsDigit(m_bytes[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        qint64 value = 0;
        int digits = 0;
        while (m_pos < m_bytes.size() && IsDigit(m_bytes[m_pos])) {
            if (digits++ < 10)
                value = value * 10 + (m_bytes[m_pos] - '0');
            ++m_pos;
        }
        if (digits == 0)
            return;
        value = std::min<qint64>(value, 0x7FFFFFFF);
        token.hasParam = true;
        token.param = static_cast<int>(negative ? -value : value);
    }

    // A reference: the bytes must outlive the tokenizer. Each RtfReader entry keeps its argument
    // alive while its Parser runs.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

// ---- code pages ------------------------------------------------------------------------

int CodePageOfCharset(int charset, int fallback)
{
    // Charsets 0 and 1, and any charset not listed, use the document's code page that is passed in
    // as the fallback.
    switch (charset) {
    case 0:
    case 1:
        return fallback;
    case 2:
        return 1252;  // symbol fonts: no better guess
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return fallback;
    }
}

// Gives names that QStringDecoder knows. Any other page becomes "windows-N", so 1251 gives
// "windows-1251".
QByteArray CodePageName(int codePage)
{
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// A name Qt does not know falls back to windows-1252, and then to Latin-1 if even that decoder is
// missing.
QString DecodeBytes(const QByteArray& bytes, int codePage)
{
    QStringDecoder decoder(CodePageName(codePage).constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

constexpr double kTwipsPerPixel = 15.0;  // 1440 per inch at 96 pixels per inch

// ---- parser state ----------------------------------------------------------------------

enum class Destination { Normal, Skip, FontTable, ColorTable, HtmlTag, Picture };

struct GroupState {
    Destination destination = Destination::Normal;
    bool htmlRtf = false;
    int unicodeSkip = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;
    int halfPoints = 0;
    int color = 0;
    int highlight = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0;  // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool inTable = false;
};

struct FontEntry {
    QString name;
    int charset = 0;
};

// "pict" is listed, but OpenDestination handles it first in Document mode, so pictures are skipped
// only when reading HTML.
bool IsSkippedDestination(const QByteArray& word)
{
    static const QList<QByteArray> kSkipped = {"stylesheet",
                                               "info",
                                               "pict",
                                               "objdata",
                                               "fldinst",
                                               "header",
                                               "footer",
                                               "headerl",
                                               "headerr",
                                               "headerf",
                                               "footerl",
                                               "footerr",
                                               "footerf",
                                               "footnote",
                                               "listtable",
                                               "listoverridetable",
                                               "revtbl",
                                               "rsidtbl",
                                               "xmlnstbl",
                                               "themedata",
                                               "colorschememapping",
                                               "latentstyles",
                                               "datastore",
                                               "generator",
                                               "pntxta",
                                               "pntxtb",
                                               "filetbl",
                                               "pgdsctbl",
                                               "template",
                                               "bkmkstart",
                                               "bkmkend",
                                               "annotation",
                                               "atnid",
                                               "atnauthor",
                                               "nonshppict",
                                               "shpinst",
                                               "mhtmltag",
                                               "userprops",
                                               "docvar",
                                               "fchars",
                                               "lchars",
                                               "xe",
                                               "tc",
                                               "private",
                                               "panose",
                                               "falt",
                                               "wgrffmtfilter",
                                               "pgptbl",
                                               "listtext",
                                               "protusertbl",
                                               "defchp",
                                               "defpap"};
    return kSkipped.contains(word);
}

class Parser {
public:
    enum class Mode { Html, Document };

    // The tokenizer keeps a reference to rtf.
    Parser(const QByteArray& rtf, Mode mode) : m_tokens(rtf), m_mode(mode) {}

    QString ReadHtml()
    {
        Run();
        return m_html;
    }

    // The cursor must be set before Run, because the Document-mode paths dereference it.
    void ReadInto(QTextCursor& cursor)
    {
        m_cursor = &cursor;
        Run();
    }

private:
    GroupState& State() { return m_stack.back(); }

    void Run()
    {
        m_stack.emplace_back();
        bool groupStart = false;
        bool starred = false;
        for (Token token = m_tokens.Next(); token.kind != Token::End; token = m_tokens.Next()) {
            if (token.kind == Token::Open) {
                FlushText();
                m_stack.push_back(State());
                m_skip = 0;
                groupStart = true;
                starred = false;
                continue;
            }
            if (token.kind == Token::Close) {
                CloseGroup();
                m_skip = 0;
                groupStart = false;
                starred = false;
                continue;
            }
            if (State().destination == Destination::Skip)
                continue;
            if (m_skip > 0) {
                --m_skip;  // the fallback text after \uN
                continue;
            }
            // "\*" counts only directly after "{", as in "{\*\foo ...}"; a starred destination
            // that is not known is skipped.
            if (token.kind == Token::Symbol && token.ch == '*' && groupStart) {
                starred = true;
                continue;
            }
            // The first word of a group may name a destination. When it does not, as in "{\b
            // bold}", it is handled as an ordinary word.
            if (token.kind == Token::Word && groupStart) {
                groupStart = false;
                if (OpenDestination(token.word, starred))
                    continue;
            }
            groupStart = false;
            starred = false;
            Handle(token);
        }
        FlushText();
    }

    // The first control word of a group may name a destination. True when consumed.
    bool OpenDestination(const QByteArray& word, bool starred)
    {
        if (word == "fonttbl") {
            FlushText();
            State().destination = Destination::FontTable;
            return true;
        }
        if (word == "colortbl") {
            FlushText();
            State().destination = Destination::ColorTable;
            m_colorComponents = {-1, -1, -1};
            return true;
        }
        if (word == "htmltag") {
            // Only the bytes are flushed, so the tag's text joins the current run. htmlRtf is
            // cleared so the tag's content comes out even inside an \htmlrtf region.
            FlushBytes();
            State().destination = Destination::HtmlTag;
            State().htmlRtf = false;
            return true;
        }
        if (word == "pict" && m_mode == Mode::Document) {
            FlushText();
            State().destination = Destination::Picture;
            // Each picture starts from a fresh RtfPicture.
            m_picture = RtfPicture();
            return true;
        }
        if (IsSkippedDestination(word) || (starred && !IsReadWhenStarred(word))) {
            State().destination = Destination::Skip;
            return true;
        }
        return false;
    }

    // The starred groups whose content is read: a field's result, and in a document the pictures
    // Word writes for readers that know them (their metafile copies in \nonshppict are skipped).
    bool IsReadWhenStarred(const QByteArray& word) const
    {
        return word == "fldrslt" || (word == "shppict" && m_mode == Mode::Document);
    }

    void CloseGroup()
    {
        // A font-table group that ends without ";" still commits its pending name. The picture
        // test runs before the pop, while the picture's state is still on top.
        FlushText();
        if (State().destination == Destination::FontTable && !m_fontName.isEmpty())
            CommitFont();
        if (ClosesPicture())
            InsertPicture();
        if (m_stack.size() > 1)
            m_stack.pop_back();  // an unbalanced "}" keeps the outermost state
    }

    // ---- tokens in the current destination ----

    void Handle(const Token& token)
    {
        switch (State().destination) {
        case Destination::FontTable:
            HandleFontTable(token);
            return;
        case Destination::ColorTable:
            HandleColorTable(token);
            return;
        case Destination::Picture:
            HandlePicture(token);
            return;
        default:
            break;
        }
        switch (token.kind) {
        case Token::Text:
            // CR and LF in RTF text only lay out the file; they are not content.
            if (token.ch != '\r' && token.ch != '\n')
                AddByte(token.ch);
            break;
        case Token::Hex:
            AddByte(token.ch);
            break;
        case Token::Symbol:
            HandleSymbol(token.ch);
            break;
        case Token::Word:
            HandleWord(token);
            break;
        default:
            break;
        }
    }

    // For "{\f0\fcharset0 Arial;}", the index is 0, the charset 0, and the name "Arial" is
    // committed at ";". A new \f with a pending name commits the previous font first. "\'hh" bytes
    // become part of the name.
    void HandleFontTable(const Token& token)
    {
        if (token.kind == Token::Word) {
            if (token.word == "f" && token.hasParam) {
                if (!m_fontName.isEmpty())
                    CommitFont();
                m_fontIndex = token.param;
            } else if (token.word == "fcharset" && token.hasParam) {
                m_fontCharset = token.param;
            }
        } else if (token.kind == Token::Text || token.kind == Token::Hex) {
            if (token.ch == ';' && token.kind == Token::Text)
                CommitFont();
            else if (token.ch != '\r' && token.ch != '\n')
                m_fontName.append(token.ch);
        }
    }

    // \bin bytes go to the picture whole. Hex-escape tokens are not passed on, only plain text.
    void HandlePicture(const Token& token)
    {
        if (token.kind == Token::Word && token.word == "bin")
            m_picture.TakeBinary(token.data);
        else if (token.kind == Token::Word)
            m_picture.TakeWord(token.word, token.param, token.hasParam);
        else if (token.kind == Token::Text)
            m_picture.TakeText(token.ch);
    }

    // True when the group now closing is a picture's own (not a group inside it).
    bool ClosesPicture() const
    {
        // Groups inside \pict inherit its destination, so only the group whose parent is not a
        // picture inserts the image.
        const std::size_t depth = m_stack.size();
        return depth > 1 && m_stack[depth - 1].destination == Destination::Picture
               && m_stack[depth - 2].destination != Destination::Picture;
    }

    void InsertPicture()
    {
        // Prepares first, so that the image lands in a pending table cell and under the pending
        // block format.
        PrepareInsert();
        m_picture.InsertAt(*m_cursor);
    }

    void CommitFont()
    {
        FontEntry entry;
        // The name is decoded with its own charset's code page. The charset then resets to 0 but
        // the index stays. A repeated index replaces the earlier entry.
        entry.name =
            DecodeBytes(m_fontName, CodePageOfCharset(m_fontCharset, m_codePage)).trimmed();
        entry.charset = m_fontCharset;
        m_fonts.insert(m_fontIndex, entry);
        m_fontName.clear();
        m_fontCharset = 0;
    }

    // "{\colortbl;\red255\green0\blue0;}" gives an invalid (automatic) color at index 0 and red at
    // index 1. A component that is missing counts as 0, so "\red255;" gives (255, 0, 0). Values
    // are clamped to 0 through 255.
    void HandleColorTable(const Token& token)
    {
        if (token.kind == Token::Word && token.hasParam) {
            const int value = std::clamp(token.param, 0, 255);
            if (token.word == "red")
                m_colorComponents[0] = value;
            else if (token.word == "green")
                m_colorComponents[1] = value;
            else if (token.word == "blue")
                m_colorComponents[2] = value;
        } else if (token.kind == Token::Text && token.ch == ';') {
            const bool automatic = m_colorComponents[0] < 0 && m_colorComponents[1] < 0
                                   && m_colorComponents[2] < 0;
            m_colors.append(automatic ? QColor()
                                      : QColor(std::max(0, m_colorComponents[0]),
                                               std::max(0, m_colorComponents[1]),
                                               std::max(0, m_colorComponents[2])));
            m_colorComponents = {-1, -1, -1};
        }
    }

    void HandleSymbol(char symbol)
    {
        // Escaped braces and backslashes go through AddByte, so they are decoded with the code
        // page. "\~" becomes U+00A0, "\_" becomes U+2011, and a backslash before CR or LF ends a
        // paragraph.
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            AddByte(symbol);
            break;
        case '~':
            AddText(QString(QChar(0x00A0)));
            break;
        case '_':
            AddText(QString(QChar(0x2011)));
            break;
        case '\r':
        case '\n':
            Paragraph();
            break;
        case '\t':
            AddText(QStringLiteral("\t"));
            break;
        default:
            break;  // "\-" optional hyphen, "\:" index separators, ...
        }
    }

    void HandleWord(const Token& token)
    {
        const QByteArray& w = token.word;
        // A word without a number, or with a non-zero one, turns a format on: "\b" sets bold and
        // "\b0" clears it.
        const bool on = !token.hasParam || token.param != 0;
        GroupState& s = State();
        if (w == "u" && token.hasParam) {
            const int unit = token.param < 0 ? token.param + 65536 : token.param;
            AddText(QString(QChar(static_cast<char16_t>(unit & 0xFFFF))));
            m_skip = s.unicodeSkip;
        } else if (w == "uc" && token.hasParam) {
            s.unicodeSkip = std::max(0, token.param);
        } else if (w == "par" || w == "sect" || w == "page") {
            Paragraph();
        } else if (w == "line") {
            // In a document, a line separator keeps the line inside the same block.
            if (m_mode == Mode::Html)
                AddText(QStringLiteral("\r\n"));
            else
                AddText(QString(QChar(QChar::LineSeparator)));
        } else if (w == "tab") {
            AddText(QStringLiteral("\t"));
        } else if (w == "htmlrtf") {
            FlushBytes();
            s.htmlRtf = on;
        } else if (w == "ansicpg" && token.hasParam) {
            // The bytes gathered so far are decoded with the old code page before it changes.
            FlushBytes();
            m_codePage = token.param;
        } else if (w == "mac") {
            m_codePage = 10000;
        } else if (w == "pc") {
            m_codePage = 437;
        } else if (w == "pca") {
            m_codePage = 850;
        } else if (w == "deff" && token.hasParam) {
            m_defaultFont = token.param;
        } else if (!HandleSpecialCharacter(w) && !HandleCharacterFormat(token, on)) {
            HandleParagraphFormat(token);
        }
    }

    bool HandleSpecialCharacter(const QByteArray& w)
    {
        static const QHash<QByteArray, char16_t> kCharacters = {
            {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005}};
        const auto it = kCharacters.constFind(w);
        if (it == kCharacters.constEnd())
            return false;
        AddText(QString(QChar(it.value())));
        return true;
    }

    bool HandleCharacterFormat(const Token& token, bool on)
    {
        static const QList<QByteArray> kWords = {
            "plain",  "b",       "i", "ul", "uld", "uldb",      "ulw", "uldash", "ulnone",
            "strike", "striked", "f", "fs", "cf",  "highlight", "cb",  "chcbpat"};
        const QByteArray& w = token.word;
        if (!kWords.contains(w))
            return false;
        FlushText();  // the text so far keeps the format it was written in
        GroupState& s = State();
        // \plain resets only character formatting; paragraph settings stay.
        if (w == "plain") {
            s.bold = s.italic = s.underline = s.strike = false;
            s.font = -1;
            s.halfPoints = 0;
            s.color = s.highlight = 0;
        } else if (w == "b") {
            s.bold = on;
        } else if (w == "i") {
            s.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash") {
            s.underline = on;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w == "strike" || w == "striked") {
            s.strike = on;
        } else if (w == "f" && token.hasParam) {
            s.font = token.param;
        } else if (w == "fs" && token.hasParam) {
            // In half-points, so the largest size is 3276 / 2 = 1638 points.
            s.halfPoints = std::clamp(token.param, 0, 3276);
        } else if (w == "cf" && token.hasParam) {
            s.color = token.param;
        } else if ((w == "highlight" || w == "cb" || w == "chcbpat") && token.hasParam) {
            s.highlight = token.param;
        }
        return true;
    }

    // A word without a number counts as 0. Every recognized word marks the block dirty, so the
    // next insertion applies BlockFormat; unknown words return before that. \trowd clears the
    // row's geometry, and each \cellx adds one cell's right edge.
    void HandleParagraphFormat(const Token& token)
    {
        const QByteArray& w = token.word;
        GroupState& s = State();
        const int value = token.hasParam ? token.param : 0;
        if (w == "pard") {
            s.alignment = Qt::AlignLeft;
            s.leftIndent = s.rightIndent = s.firstIndent = s.spaceBefore = s.spaceAfter = 0;
            s.inTable = false;
        } else if (w == "ql") {
            s.alignment = Qt::AlignLeft;
        } else if (w == "qc") {
            s.alignment = Qt::AlignHCenter;
        } else if (w == "qr") {
            s.alignment = Qt::AlignRight;
        } else if (w == "qj") {
            s.alignment = Qt::AlignJustify;
        } else if (w == "li") {
            s.leftIndent = value;
        } else if (w == "ri") {
            s.rightIndent = value;
        } else if (w == "fi") {
            s.firstIndent = value;
        } else if (w == "sb") {
            s.spaceBefore = value;
        } else if (w == "sa") {
            s.spaceAfter = value;
        } else if (w == "intbl") {
            s.inTable = true;
        } else if (w == "trowd") {
            m_rowLeft = 0;
            m_cellRights.clear();
        } else if (w == "trleft") {
            m_rowLeft = value;
        } else if (w == "cellx") {
            m_cellRights.append(value);
        } else if (w == "cell" || w == "nestcell") {
            Cell();
        } else if (w == "row" || w == "nestrow") {
            Row();
        } else {
            return;
        }
        m_blockDirty = true;
    }

    // ---- output ----

    bool Suppressed()
    {
        // Only in Html mode: text in an \htmlrtf region is the RTF rendering of the HTML and is
        // dropped, except inside \htmltag groups.
        if (m_mode != Mode::Html)
            return false;
        return State().destination != Destination::HtmlTag && State().htmlRtf;
    }

    int CurrentCodePage()
    {
        // Uses the group's font, else \deff. A font index not in the table uses the document's
        // code page.
        int font = State().font >= 0 ? State().font : m_defaultFont;
        const auto it = m_fonts.constFind(font);
        return it == m_fonts.constEnd() ? m_codePage : CodePageOfCharset(it->charset, m_codePage);
    }

    // A change of code page decodes the collected bytes first. Bytes under one font are decoded
    // together, so "\'82\'a0" forms one two-byte character in a double-byte code page.
    void AddByte(char byte)
    {
        if (Suppressed())
            return;
        const int codePage = CurrentCodePage();
        if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
            FlushBytes();
        m_bytesCodePage = codePage;
        m_bytes.append(byte);
    }

    void FlushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_run += DecodeBytes(m_bytes, m_bytesCodePage);
        m_bytes.clear();
    }

    void AddText(const QString& text)
    {
        if (Suppressed())
            return;
        FlushBytes();
        // In a document, a pending block format or table row sends the run out first, so the new
        // text lands after PrepareInsert.
        if (m_mode == Mode::Document && (m_blockDirty || TableNeeded()))
            FlushText();
        m_run += text;
    }

    void FlushText()
    {
        FlushBytes();
        if (m_mode == Mode::Html) {
            m_html += m_run;
            m_run.clear();
            return;
        }
        if (!m_run.isEmpty()) {
            PrepareInsert();
            // The run takes the current character format, which is why format words flush the run
            // before they change the state.
            m_cursor->insertText(m_run, CharFormat());
            m_run.clear();
        }
    }

    void Paragraph()
    {
        if (m_mode == Mode::Html) {
            AddText(QStringLiteral("\r\n"));
            return;
        }
        FlushText();
        // A paragraph that is not \intbl after an ended row leaves the table. The new block takes
        // the current block and character formats, which is why the block is no longer dirty
        // afterwards.
        if (m_table && m_rowEnded && !State().inTable)
            LeaveTable();
        else
            PrepareInsert();
        m_cursor->insertBlock(BlockFormat(), CharFormat());
        m_blockDirty = false;
    }

    // Before text goes in: enter, extend or leave a table and apply paragraph settings.
    void PrepareInsert()
    {
        // The order matters: leave an ended table first, then start a row for \intbl text, then
        // widen the table for text past the last column, then apply the block format. For example,
        // text after the second \cell of a two-\cellx row has column 2, which appends one column.
        if (m_mode != Mode::Document)
            return;
        if (m_table && m_rowEnded && !State().inTable)
            LeaveTable();
        if (TableNeeded())
            EnsureTableRow();
        if (m_table && !m_rowEnded && m_column >= m_table->columns()) {
            m_table->appendColumns(m_column - m_table->columns() + 1);
            *m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
        }
        if (m_blockDirty) {
            m_cursor->setBlockFormat(BlockFormat());
            m_blockDirty = false;
        }
    }

    bool TableNeeded() const
    {
        // True for \intbl text when there is no table yet or the last row has ended.
        if (m_mode != Mode::Document || m_stack.empty() || !m_stack.back().inTable)
            return false;
        return !m_table || m_rowEnded;
    }

    void EnsureTableRow()
    {
        // The column count is the number of \cellx words, at least 1. The first row inserts the
        // table at the cursor; later rows are appended. More cells than columns widens the table
        // and recomputes its widths from this row. The cursor ends in the row's first cell.
        const int columns = std::max(1, static_cast<int>(m_cellRights.size()));
        if (!m_table) {
            QTextTableFormat format;
            format.setBorder(1);
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setColumnWidthConstraints(ColumnWidths());
            m_table = m_cursor->insertTable(1, columns, format);
            m_row = 0;
        } else {
            m_table->appendRows(1);
            ++m_row;
            if (columns > m_table->columns()) {
                m_table->appendColumns(columns - m_table->columns());
                QTextTableFormat format = m_table->format();
                format.setColumnWidthConstraints(ColumnWidths());
                m_table->setFormat(format);
            }
        }
        m_column = 0;
        m_rowEnded = false;
        *m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
    }

    // The widths of the row's cells from their right edges (\cellx), in pixels. A cell whose edge
    // is not right of the one before it gets no width.
    QList<QTextLength> ColumnWidths() const
    {
        // With \trleft0, \cellx1440 and \cellx2880 give 96 and 96 pixels. An edge of 1000 after
        // 1440 gets no fixed width, and the left edge stays at 1440.
        QList<QTextLength> widths;
        int left = m_rowLeft;
        for (const int right : m_cellRights) {
            widths.append(right > left ? QTextLength(QTextLength::FixedLength,
                                                     (right - left) / kTwipsPerPixel)
                                       : QTextLength());
            left = std::max(left, right);
        }
        return widths;
    }

    // Tables are built only in a document; in Html mode \cell does nothing.
    void Cell()
    {
        if (m_mode != Mode::Document)
            return;
        FlushText();
        if (!m_table || m_rowEnded)
            EnsureTableRow();
        // Text after the row's last cell widens the table when it comes (PrepareInsert).
        ++m_column;
        if (m_column < m_table->columns())
            *m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    }

    void Row()
    {
        if (m_mode != Mode::Document)
            return;
        FlushText();
        if (!m_table)
            return;
        // The next \intbl text starts a new row; a paragraph outside the table leaves it.
        m_rowEnded = true;
    }

    void LeaveTable()
    {
        // Moves the cursor just past the table's end, so that later text follows the table.
        m_cursor->setPosition(m_table->lastPosition() + 1);
        m_table = nullptr;
        m_rowEnded = false;
    }

    // Attributes that are not set stay unset, so the document's defaults apply. A color index of
    // 0, one out of range, or one that is automatic sets no color. \fs24 gives 12 points.
    QTextCharFormat CharFormat()
    {
        const GroupState& s = State();
        QTextCharFormat format;
        if (s.bold)
            format.setFontWeight(QFont::Bold);
        if (s.italic)
            format.setFontItalic(true);
        if (s.underline)
            format.setFontUnderline(true);
        if (s.strike)
            format.setFontStrikeOut(true);
        const auto font = m_fonts.constFind(s.font >= 0 ? s.font : m_defaultFont);
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            format.setFontFamilies({font->name});
        if (s.halfPoints > 0)
            format.setFontPointSize(s.halfPoints / 2.0);
        if (s.color > 0 && s.color < m_colors.size() && m_colors[s.color].isValid())
            format.setForeground(m_colors[s.color]);
        if (s.highlight > 0 && s.highlight < m_colors.size() && m_colors[s.highlight].isValid())
            format.setBackground(m_colors[s.highlight]);
        return format;
    }

    QTextBlockFormat BlockFormat()
    {
        const GroupState& s = State();
        QTextBlockFormat format;
        format.setAlignment(s.alignment);
        // Twips become pixels: \li720 gives 48 pixels, and \fi-360 gives a text indent of -24
        // pixels.
        format.setLeftMargin(s.leftIndent / kTwipsPerPixel);
        format.setRightMargin(s.rightIndent / kTwipsPerPixel);
        format.setTextIndent(s.firstIndent / kTwipsPerPixel);
        format.setTopMargin(s.spaceBefore / kTwipsPerPixel);
        format.setBottomMargin(s.spaceAfter / kTwipsPerPixel);
        return format;
    }

    Tokenizer m_tokens;
    Mode m_mode;
    std::vector<GroupState> m_stack;
    int m_skip = 0;
    // 1252 until \ansicpg, \mac, \pc or \pca sets another page.
    int m_codePage = 1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    int m_fontIndex = 0;
    int m_fontCharset = 0;
    QByteArray m_fontName;
    QList<QColor> m_colors;
    std::array<int, 3> m_colorComponents = {-1, -1, -1};
    RtfPicture m_picture;

    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    QString m_run;
    QString m_html;

    QTextCursor* m_cursor = nullptr;
    // Starts dirty, so the first insertion applies the block format.
    bool m_blockDirty = true;
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    int m_rowLeft = 0;        // \trleft: twips
    QList<int> m_cellRights;  // \cellx of the row's cells: twips
    bool m_rowEnded = false;
};

}  // namespace

bool RtfReader::IsEncapsulatedHtml(const QByteArray& rtf)
{
    // The marker sits in the document header, before the first text.
    static const QRegularExpression kMarker(QStringLiteral("(?<!\\\\)\\\\fromhtml"));
    // Reads only the first 4096 bytes. The look-behind rejects a backslash that is itself escaped,
    // so "\\fromhtml" in text does not count.
    return QString::fromLatin1(rtf.left(4096)).contains(kMarker);
}

QString RtfReader::ExtractHtml(const QByteArray& rtf)
{
    if (!IsEncapsulatedHtml(rtf))
        return {};
    return Parser(rtf, Parser::Mode::Html).ReadHtml();
}

void RtfReader::ReadInto(const QByteArray& rtf, QTextCursor& cursor)
{
    if (IsEncapsulatedHtml(rtf)) {
        // Encapsulated HTML is inserted as HTML; the RTF parser does not run on it.
        cursor.insertHtml(ExtractHtml(rtf));
        return;
    }
    Parser(rtf, Parser::Mode::Document).ReadInto(cursor);
}

void RtfReader::ReadInto(const QByteArray& rtf, QTextDocument& document)
{
    // The document is cleared even when the RTF gives no content.
    document.clear();
    if (IsEncapsulatedHtml(rtf)) {
        document.setHtml(ExtractHtml(rtf));
        return;
    }
    QTextCursor cursor(&document);
    Parser(rtf, Parser::Mode::Document).ReadInto(cursor);
}

QString RtfReader::ToHtml(const QByteArray& rtf)
{
    // Encapsulated HTML is returned as extracted. Otherwise the HTML is Qt's rendering of the
    // document, with pictures as "data:" URLs.
    if (IsEncapsulatedHtml(rtf))
        return ExtractHtml(rtf);
    QTextDocument document;
    ReadInto(rtf, document);
    return document.toHtml();
}

QString RtfReader::ToPlainText(const QByteArray& rtf)
{
    // Both kinds go through a document, so encapsulated HTML is rendered before its text is taken.
    QTextDocument document;
    ReadInto(rtf, document);
    return document.toPlainText();
}

}  // namespace mailformat
