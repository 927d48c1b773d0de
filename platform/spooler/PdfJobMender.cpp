/*
 * Rewrites a print job's PDF with qpdf. MendJob parses the PDF and sets the Info title from
 * SafeTitle. It then reads the ToUnicode map of every Type0 and Type3 font and replaces each
 * single-character entry with the code point the document's text prefers. Optionally it gives
 * glyphs without an entry the characters above U+FFFF, in order of use. Finally it rewrites every
 * map as bfchar entries and serializes the result. Any std::exception makes it return the input
 * bytes unchanged.
 */
#include "platform/spooler/PdfJobMender.h"

// libqpdf's headers ask which pointer-holder API the includer uses: none, the standard one.
#define POINTERHOLDER_TRANSITION 4

#include <QGlyphRun>
#include <QList>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <set>

Q_LOGGING_CATEGORY(lcPdfJobMender, "pagevane.spooler.mender")

namespace platform {
namespace {

// The CJK Radicals Supplement and the unified ideographs that look the same (Unicode's
// equivalent unified ideographs). The Kangxi radicals have them as compatibility
// decompositions.
struct RadicalPair {
    char32_t radical;
    char32_t ideograph;
};
constexpr RadicalPair kSupplementRadicals[] = {
    {0x2E81, 0x5382},  {0x2E82, 0x4E5B},  {0x2E83, 0x4E5A},  {0x2E84, 0x4E59},  {0x2E85, 0x4EBB},
    {0x2E86, 0x5182},  {0x2E87, 0x20628}, {0x2E88, 0x5200},  {0x2E89, 0x5202},  {0x2E8A, 0x535C},
    {0x2E8B, 0x353E},  {0x2E8C, 0x5C0F},  {0x2E8D, 0x5C0F},  {0x2E8E, 0x5140},  {0x2E8F, 0x5C23},
    {0x2E90, 0x5C22},  {0x2E91, 0x21BC2}, {0x2E92, 0x5DF3},  {0x2E93, 0x5E7A},  {0x2E94, 0x5F51},
    {0x2E95, 0x2B739}, {0x2E96, 0x5FC4},  {0x2E97, 0x5FC3},  {0x2E98, 0x624C},  {0x2E99, 0x6535},
    {0x2E9B, 0x65E1},  {0x2E9C, 0x65E5},  {0x2E9D, 0x6708},  {0x2E9E, 0x6B7A},  {0x2E9F, 0x6BCD},
    {0x2EA0, 0x6C11},  {0x2EA1, 0x6C35},  {0x2EA2, 0x6C3A},  {0x2EA3, 0x706C},  {0x2EA4, 0x722B},
    {0x2EA5, 0x722B},  {0x2EA6, 0x4E2C},  {0x2EA7, 0x725B},  {0x2EA8, 0x72AD},  {0x2EA9, 0x738B},
    {0x2EAA, 0x24D14}, {0x2EAB, 0x76EE},  {0x2EAC, 0x793A},  {0x2EAD, 0x793B},  {0x2EAE, 0x25AD7},
    {0x2EAF, 0x7CF9},  {0x2EB0, 0x7E9F},  {0x2EB1, 0x7F53},  {0x2EB2, 0x7F52},  {0x2EB3, 0x34C1},
    {0x2EB4, 0x5197},  {0x2EB5, 0x2626B}, {0x2EB6, 0x7F8A},  {0x2EB7, 0x2634C}, {0x2EB8, 0x2634B},
    {0x2EB9, 0x8002},  {0x2EBA, 0x8080},  {0x2EBB, 0x807F},  {0x2EBC, 0x8089},  {0x2EBD, 0x26951},
    {0x2EBE, 0x8279},  {0x2EBF, 0x8279},  {0x2EC0, 0x8279},  {0x2EC1, 0x864E},  {0x2EC2, 0x8864},
    {0x2EC3, 0x8980},  {0x2EC4, 0x897F},  {0x2EC5, 0x89C1},  {0x2EC6, 0x89D2},  {0x2EC7, 0x278B2},
    {0x2EC8, 0x8BA0},  {0x2EC9, 0x8D1D},  {0x2ECA, 0x27FB7}, {0x2ECB, 0x8F66},  {0x2ECC, 0x8FB6},
    {0x2ECD, 0x8FB6},  {0x2ECE, 0x8FB6},  {0x2ECF, 0x9091},  {0x2ED0, 0x9485},  {0x2ED1, 0x9577},
    {0x2ED2, 0x9578},  {0x2ED3, 0x957F},  {0x2ED4, 0x95E8},  {0x2ED5, 0x28E0F}, {0x2ED6, 0x961D},
    {0x2ED7, 0x96E8},  {0x2ED8, 0x9752},  {0x2ED9, 0x97E6},  {0x2EDA, 0x9875},  {0x2EDB, 0x98CE},
    {0x2EDC, 0x98DE},  {0x2EDD, 0x98DF},  {0x2EDE, 0x2967F}, {0x2EDF, 0x98E0},  {0x2EE0, 0x9963},
    {0x2EE1, 0x29810}, {0x2EE2, 0x9A6C},  {0x2EE3, 0x9AA8},  {0x2EE4, 0x9B3C},  {0x2EE5, 0x9C7C},
    {0x2EE6, 0x9E1F},  {0x2EE7, 0x5364},  {0x2EE8, 0x9EA6},  {0x2EE9, 0x9EC4},  {0x2EEA, 0x9EFE},
    {0x2EEB, 0x6589},  {0x2EEC, 0x9F50},  {0x2EED, 0x6B6F},  {0x2EEE, 0x9F7F},  {0x2EEF, 0x7ADC},
    {0x2EF0, 0x9F99},  {0x2EF1, 0x9F9C},  {0x2EF2, 0x4E80},  {0x2EF3, 0x9F9F},
};

constexpr char32_t kKangxiFirst = 0x2F00;
constexpr char32_t kKangxiLast = 0x2FDF;
constexpr char32_t kLastBmp = 0xFFFF;
constexpr int kEntriesPerBlock = 100;

// A glyph of each font: the font dictionary's object and the glyph's code (CID).
using GlyphKey = std::pair<QPDFObjGen, unsigned>;

bool IsRadical(char32_t c)
{
    // A radical is any code point from the table's first radical to its last, or any code point in
    // the Kangxi Radicals block.
    return (c >= kSupplementRadicals[0].radical
            && c <= std::prev(std::end(kSupplementRadicals))->radical)
           || (c >= kKangxiFirst && c <= kKangxiLast);
}

// The single character that `c` stands for by compatibility, or 0.
char32_t Equivalent(char32_t c)
{
    // The supplement radicals are looked up in the table first. A Kangxi radical such as U+2F47
    // falls through to its compatibility decomposition instead, which gives U+65E5.
    for (const RadicalPair& pair : kSupplementRadicals) {
        if (pair.radical == c)
            return pair.ideograph;
    }
    // Compatibility forms, and the positional forms an engine gives a shaped Arabic letter.
    switch (QChar::decompositionTag(c)) {
    case QChar::Compat:
    case QChar::Initial:
    case QChar::Medial:
    case QChar::Final:
    case QChar::Isolated:
        break;
    default:
        return 0;
    }
    // Only a decomposition to exactly one code point counts; a compatibility form that decomposes
    // to two letters gives 0 and keeps its mapped value.
    const QList<uint> decomposed = QChar::decomposition(c).toUcs4();
    return decomposed.size() == 1 ? decomposed.first() : 0;
}

QSet<char32_t> CodePoints(const QString& text)
{
    QSet<char32_t> used;
    for (const uint c : text.toUcs4())
        used.insert(c);
    return used;
}

// Example: for mapped U+2F47 with equivalent U+65E5, the radical is kept only when the text uses
// U+2F47 and not U+65E5. Using both, neither, or only the ideograph gives U+65E5.
char32_t Preferred(char32_t mapped, const QSet<char32_t>& used)
{
    const char32_t equivalent = Equivalent(mapped);
    if (equivalent == 0)
        return mapped;
    const bool usesMapped = used.contains(mapped);
    const bool usesEquivalent = used.contains(equivalent);
    // A radical in mail is far rarer than the ideograph that shares its glyph.
    if (IsRadical(mapped))
        return usesMapped && !usesEquivalent ? mapped : equivalent;
    // For a non-radical form the default flips: U+00B5 becomes U+03BC only when the text uses
    // U+03BC and not U+00B5.
    return usesEquivalent && !usesMapped ? equivalent : mapped;
}

// Whether some installed font has a glyph for c: one that none has prints as the missing
// glyph, which is no glyph of its own to give text to.
bool Drawable(char32_t c)
{
    // Lays out the single character with Qt's font fallback. Glyph index 0 is a font's missing
    // glyph, so any nonzero index in any run means some font drew it. This needs a QGuiApplication
    // for the font database.
    QTextLayout layout(QString::fromUcs4(&c, 1));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::any_of(glyphs.cbegin(), glyphs.cend(), [](quint32 glyph) { return glyph != 0; }))
            return true;
    }
    return false;
}

// Code points above U+FFFF that a font can draw, in order of first use.
QList<char32_t> AstralInOrder(const QString& text)
{
    QList<char32_t> order;
    QSet<char32_t> seen;
    for (const uint c : text.toUcs4()) {
        // Each code point is tested once, even when it is undrawable, so a repeat neither costs
        // another layout nor shifts the order.
        if (c > kLastBmp && !seen.contains(c)) {
            seen.insert(c);
            if (Drawable(c))
                order.append(c);
        }
    }
    return order;
}

QString FromHexUtf16(const QString& hex)
{
    QString text;
    // Reads four hex digits per UTF-16 unit; a trailing group shorter than four is dropped.
    // Example: "004100" gives the single unit 0x0041.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16)));
    return text;
}

QByteArray Hex4(unsigned value)
{
    // Example: 0x3b1 becomes "03B1". Callers pass UTF-16 units only, so the result is always four
    // digits.
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

QByteArray HexUtf16(const QString& text)
{
    QByteArray hex;
    // A character above U+FFFF is written as its two surrogate units, since ToUnicode text is
    // UTF-16BE.
    for (const QChar unit : text)
        hex += Hex4(unit.unicode());
    return hex;
}

// A ToUnicode map as Qt writes it (bfrange and bfchar sections): code -> text.
std::map<unsigned, QString> ParseToUnicode(const QString& cmap)
{
    std::map<unsigned, QString> map;
    // The non-greedy match takes each begin/end section on its own. Its body is split into <hex>
    // tokens and the brackets of array ranges.
    static const QRegularExpression kSection(
        QStringLiteral("begin(bfrange|bfchar)(.*?)endbf(range|char)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kToken(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
    for (auto section = kSection.globalMatch(cmap); section.hasNext();) {
        const QRegularExpressionMatch match = section.next();
        const bool ranges = match.captured(1) == QLatin1String("bfrange");
        QStringList tokens;
        for (auto token = kToken.globalMatch(match.captured(2)); token.hasNext();)
            tokens << token.next().captured(0);
        for (qsizetype i = 0; i < tokens.size();) {
            const unsigned first = tokens[i].mid(1, tokens[i].size() - 2).toUInt(nullptr, 16);
            // bfchar lists pairs of <code> <text>; an unpaired code at the end gets no entry.
            if (!ranges) {
                if (i + 1 < tokens.size())
                    map[first] = FromHexUtf16(tokens[i + 1].mid(1, tokens[i + 1].size() - 2));
                i += 2;
                continue;
            }
            if (i + 2 >= tokens.size())
                break;
            const unsigned last =
                tokens[i + 1].mid(1, tokens[i + 1].size() - 2).toUInt(nullptr, 16);
            // Array form <first> <last> [<t1> <t2> ...]: consecutive codes from first take one
            // array entry each. The array's length, not last, decides how many codes are set.
            if (tokens[i + 2] == QLatin1String("[")) {
                i += 3;
                for (unsigned code = first; i < tokens.size() && tokens[i] != QLatin1String("]");
                     ++i, ++code)
                    map[code] = FromHexUtf16(tokens[i].mid(1, tokens[i].size() - 2));
                ++i;
                continue;
            }
            QString value = FromHexUtf16(tokens[i + 2].mid(1, tokens[i + 2].size() - 2));
            // Plain range: each code gets the start text with its last UTF-16 unit raised by one
            // per step. Example: <0041> <0043> <0061> maps 0x41, 0x42 and 0x43 to a, b and c. An
            // empty start text sets nothing.
            for (unsigned code = first; code <= last && !value.isEmpty(); ++code) {
                map[code] = value;
                value.back() = QChar(static_cast<char16_t>(value.back().unicode() + 1));
            }
            i += 3;
        }
    }
    return map;
}

// A ToUnicode map of `codeBytes`-byte codes, as single-character entries (bfchar): Ghostscript
// reads ranges (bfrange) of characters past U+00FF wrong.
std::string WriteToUnicode(const std::map<unsigned, QString>& map, int codeBytes)
{
    // Codes are zero-padded to codeBytes bytes; for example, 0x3 with two-byte codes is written
    // <0003>.
    const auto code = [codeBytes](unsigned value) {
        return QByteArray::number(value, 16).rightJustified(codeBytes * 2, '0').toUpper();
    };
    // A Type 2 CMap whose single code space covers every one-byte or every two-byte code,
    // depending on codeBytes.
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<"
        + code(0) + "> <" + code(codeBytes == 1 ? 0xFF : 0xFFFF) + ">\nendcodespacerange\n";
    QList<QByteArray> entries;
    for (const auto& [value, text] : map) {
        // Empty texts are left out, so a code mapped to nothing gets no entry at all.
        if (!text.isEmpty())
            entries << "<" + code(value) + "> <" + HexUtf16(text) + ">\n";
    }
    // Each bfchar section holds at most kEntriesPerBlock entries; for example, 250 entries become
    // sections of 100, 100 and 50.
    for (qsizetype at = 0; at < entries.size(); at += kEntriesPerBlock) {
        const QList<QByteArray> block = entries.mid(at, kEntriesPerBlock);
        cmap += QByteArray::number(block.size()) + " beginbfchar\n" + block.join() + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap.toStdString();
}

// Walks the pages' content streams and notes, in order of first use, the glyphs of each
// Type0 font that the font's map leaves without text.
class UnmappedGlyphs : public QPDFObjectHandle::ParserCallbacks {
public:
    // The maps, set and list are held by reference and must outlive the walker. Each page gets its
    // own walker, but all of them share seen and order.
    UnmappedGlyphs(QPDFObjectHandle fonts,
                   const std::map<QPDFObjGen, std::map<unsigned, QString>>& maps,
                   std::set<GlyphKey>& seen, QList<GlyphKey>& order)
        : m_fonts(std::move(fonts)),
          m_maps(maps),
          m_seen(seen),
          m_order(order)
    {
    }

    // Operands arrive before their operator, so they are collected until an operator comes. They
    // are cleared after every operator, whether or not it shows text.
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        // Tf takes the resource name before the size, so the name is the first operand. Tj and '
        // take their string last. TJ's array mixes strings with kerning numbers, which Show
        // ignores.
        if (op == "Tf" && !m_operands.empty() && m_operands.front().isName())
            SelectFont(m_operands.front().getName());
        else if ((op == "Tj" || op == "'") && !m_operands.empty())
            Show(m_operands.back());
        else if (op == "TJ" && !m_operands.empty() && m_operands.back().isArray()) {
            for (QPDFObjectHandle item : m_operands.back().getArrayAsVector())
                Show(item);
        }
        m_operands.clear();
    }

    void handleEOF() override {}

private:
    void SelectFont(const std::string& name)
    {
        // Cleared first, so strings shown after selecting an unknown font, or a font without a
        // two-byte map, are not charged to the previous font.
        m_font = nullptr;
        if (!m_fonts.isDictionary() || !m_fonts.hasKey(name))
            return;
        // Fonts are matched by the object and generation numbers of their dictionary, which are
        // the same keys ReadFontMaps used.
        const auto found = m_maps.find(m_fonts.getKey(name).getObjGen());
        if (found != m_maps.end()) {
            m_fontId = found->first;
            m_font = &found->second;
        }
    }

    void Show(QPDFObjectHandle string)
    {
        if (m_font == nullptr || !string.isString())
            return;
        const std::string bytes = string.getStringValue();
        // Strings are read as big-endian two-byte codes, and an odd last byte is ignored. Example:
        // bytes 0x01 0x2C give code 300.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned code = (static_cast<unsigned char>(bytes[i]) << 8)
                                  | static_cast<unsigned char>(bytes[i + 1]);
            const auto mapped = m_font->find(code);
            // Code 0 is skipped. A code whose entry has empty text counts as unmapped, just like
            // one with no entry.
            if (code == 0 || (mapped != m_font->end() && !mapped->second.isEmpty()))
                continue;
            // The set admits each font-and-code pair once, so the list keeps only its first use
            // across all pages.
            if (m_seen.insert({m_fontId, code}).second)
                m_order.append({m_fontId, code});
        }
    }

    QPDFObjectHandle m_fonts;
    const std::map<QPDFObjGen, std::map<unsigned, QString>>& m_maps;
    std::set<GlyphKey>& m_seen;
    QList<GlyphKey>& m_order;
    std::vector<QPDFObjectHandle> m_operands;
    // Points into m_maps. It stays null until a known two-byte font is selected, and Show ignores
    // strings while it is null.
    const std::map<unsigned, QString>* m_font = nullptr;
    QPDFObjGen m_fontId;
};

// Creates an indirect Info dictionary when the trailer has none. newUnicodeString leaves the
// encoding and writing of the title to qpdf rather than raw bytes.
void SetTitle(QPDF& pdf, const QString& title)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey(
        "/Title", QPDFObjectHandle::newUnicodeString(PdfJobMender::SafeTitle(title).toStdString()));
}

// The fonts' ToUnicode streams and their maps, by the font dictionary: Type0 fonts (two-byte
// codes) and Type3 fonts (one-byte codes, as an engine writes the glyphs of OpenType fonts).
struct FontMaps {
    std::map<QPDFObjGen, QPDFObjectHandle> streams;
    std::map<QPDFObjGen, std::map<unsigned, QString>> maps;
    std::map<QPDFObjGen, int> codeBytes;
};

FontMaps ReadFontMaps(QPDF& pdf)
{
    FontMaps fonts;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        // Only fonts with a ToUnicode stream and a Type0 or Type3 subtype are collected; all other
        // fonts keep their maps as they are.
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")
            || !object.getKey("/ToUnicode").isStream())
            continue;
        const bool type0 = object.getKey("/Subtype").isNameAndEquals("/Type0");
        if (!type0 && !object.getKey("/Subtype").isNameAndEquals("/Type3"))
            continue;
        QPDFObjectHandle stream = object.getKey("/ToUnicode");
        const std::shared_ptr<Buffer> data = stream.getStreamData();
        // Latin-1 turns each byte into one character, so the CMap text is parsed byte for byte.
        const QString cmap = QString::fromLatin1(reinterpret_cast<const char*>(data->getBuffer()),
                                                 static_cast<qsizetype>(data->getSize()));
        fonts.streams[object.getObjGen()] = stream;
        fonts.maps[object.getObjGen()] = ParseToUnicode(cmap);
        // Type0 codes are taken as two bytes and Type3 codes as one; WriteToUnicode sizes the code
        // space from this value.
        fonts.codeBytes[object.getObjGen()] = type0 ? 2 : 1;
    }
    return fonts;
}

// The glyphs of the Type0 fonts without text, in order of first use through the pages.
QList<GlyphKey> UnmappedInOrder(QPDF& pdf, const FontMaps& fonts)
{
    std::map<QPDFObjGen, std::map<unsigned, QString>> type0;
    // Only two-byte fonts are walked, since Show reads every string as two-byte codes.
    for (const auto& [font, map] : fonts.maps) {
        if (fonts.codeBytes.at(font) == 2)
            type0[font] = map;
    }
    std::set<GlyphKey> seen;
    QList<GlyphKey> order;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        // A page without a resource dictionary gets a null font dictionary, so every Tf on that
        // page selects nothing.
        UnmappedGlyphs callbacks(resources.isDictionary() ? resources.getKey("/Font")
                                                          : QPDFObjectHandle::newNull(),
                                 type0, seen, order);
        page.parseContents(&callbacks);
    }
    return order;
}

// Qt leaves glyphs of characters above U+FFFF without text; they are drawn in the order the
// text uses them, so the n-th such glyph is the n-th such character.
void GiveAstralGlyphsText(QPDF& pdf, FontMaps& fonts, const QString& text)
{
    const QList<GlyphKey> unmapped = UnmappedInOrder(pdf, fonts);
    const QList<char32_t> astral = AstralInOrder(text);
    // Matching is all or nothing. Three unmapped glyphs and three drawable astral characters pair
    // up by position. Three glyphs against two characters leave all three glyphs without text and
    // log the counts instead.
    if (!unmapped.isEmpty() && unmapped.size() == astral.size()) {
        for (qsizetype i = 0; i < unmapped.size(); ++i)
            fonts.maps[unmapped[i].first][unmapped[i].second] = QString::fromUcs4(&astral[i], 1);
    } else if (!unmapped.isEmpty()) {
        qCInfo(lcPdfJobMender) << unmapped.size() << "glyphs without text for" << astral.size()
                               << "characters above U+FFFF: left without text";
    }
}

}  // namespace

QString PdfJobMender::SafeTitle(const QString& title)
{
    QString safe;
    bool droppedLast = false;
    for (const uint c : title.toUcs4()) {
        // These four code points are dropped only right after a dropped character. An emoji,
        // joiner, emoji sequence therefore vanishes entirely, because each dropped joiner keeps
        // droppedLast set.
        const bool joiner = c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3;
        if (c > kLastBmp || (joiner && droppedLast) || (c >= 0xD800 && c <= 0xDFFF)) {
            droppedLast = true;
            continue;
        }
        droppedLast = false;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        safe += control ? QChar(u' ') : QChar(static_cast<char16_t>(c));
    }
    // simplified collapses the spaces left by control characters and trims the ends; for example,
    // "A\r\nB " becomes "A B".
    return safe.simplified();
}

char32_t PdfJobMender::PreferredCodePoint(char32_t mapped, const QString& usedText)
{
    return Preferred(mapped, CodePoints(usedText));
}

QByteArray PdfJobMender::Mend(const QByteArray& pdfBytes, const QString& title, const QString& text)
{
    return MendJob(pdfBytes, title, text, true);
}

// Engine PDFs give every glyph its text, so astral matching is off and usedText serves only as a
// set of code points.
QByteArray PdfJobMender::MendEngineJob(const QByteArray& pdfBytes, const QString& title,
                                       const QString& usedText)
{
    return MendJob(pdfBytes, title, usedText, false);
}

QByteArray PdfJobMender::MendJob(const QByteArray& pdfBytes, const QString& title,
                                 const QString& text, bool textForAstralGlyphs)
{
    try {
        QPDF pdf;
        // Warnings about damaged input are silenced; only an exception aborts the mending.
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("job", pdfBytes.constData(),
                              static_cast<std::size_t>(pdfBytes.size()));
        SetTitle(pdf, title);

        FontMaps fonts = ReadFontMaps(pdf);
        // Here the text matters only as a set of code points; its order is used only by the astral
        // matching below.
        const QSet<char32_t> used = CodePoints(text);
        for (auto& [font, map] : fonts.maps) {
            for (auto& [code, value] : map) {
                const QList<uint> codePoints = value.toUcs4();
                // Only entries that are one code point are reconsidered; an entry of several code
                // points, such as a ligature's, keeps its text.
                if (codePoints.size() != 1)
                    continue;
                const char32_t preferred = Preferred(codePoints.first(), used);
                value = QString::fromUcs4(&preferred, 1);
            }
        }
        // This runs after the preference pass, so the astral text it adds is written exactly as
        // given.
        if (textForAstralGlyphs)
            GiveAstralGlyphsText(pdf, fonts, text);
        // Every collected map is rewritten, mended or not, so any ranges in it become single
        // entries. A null filter and null decode parameters mark the new data as unfiltered.
        for (auto& [font, stream] : fonts.streams)
            stream.replaceStreamData(WriteToUnicode(fonts.maps[font], fonts.codeBytes[font]),
                                     QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);  // keep the streams as they were compressed
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()),
                          static_cast<qsizetype>(out->getSize()));
    } catch (const std::exception& failure) {
        // A failure anywhere, whether reading the input or writing the output, returns the input
        // unchanged, so the caller still gets the job to submit.
        qCWarning(lcPdfJobMender) << "job left as it is:" << failure.what();
        return pdfBytes;
    }
}

}  // namespace platform
