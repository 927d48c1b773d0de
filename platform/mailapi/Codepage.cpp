/*
 * Maps code page numbers to charset names that Qt's text codecs accept, converts 8-bit text with
 * them, and picks the default code page. The default is cached in an atomic: DefaultCodepage fills
 * it on first use and ReloadDefaultCodepage refreshes it. SetDefaultCodepage only writes the
 * registry, so a new value takes effect at the next reload.
 */
#include "platform/mailapi/Codepage.h"

#include "platform/registry/Registry.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace platform::mailapi {

namespace {

constexpr quint32 kWesternEuropean = 1252;

const QString kCodepageKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage");
const QString kAnsiCodepage = QStringLiteral("ACP");

// Process-wide: a cache of the machine's ANSI code page, read once from the registry stand-in.
std::atomic<quint32> g_defaultCodepage{0};

struct NamedCodepage {
    quint32 codepage;
    const char* charset;
};

// Names for the code pages whose charset is not "windows-<number>".
constexpr NamedCodepage kNamed[] = {
    {932, "windows-31j"},   {936, "GBK"},           {949, "windows-949"},   {950, "windows-950"},
    {65001, "UTF-8"},       {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {20127, "US-ASCII"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},      {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},      {51936, "GB2312"},      {51949, "EUC-KR"},      {52936, "HZ-GB-2312"},
    {54936, "GB18030"},     {10000, "macintosh"},   {437, "IBM437"},        {850, "IBM850"},
    {852, "IBM852"},        {866, "IBM866"},
};

// The 8-bit code page that stored text uses when an item names a code page of mail transport.
quint32 StoredCodepage(quint32 codepage)
{
    // The ISO-2022-JP numbers map to 932, ISO-2022-KR to 949 and HZ-GB-2312 to 936; all other
    // numbers pass through unchanged.
    switch (codepage) {
    case 50220:
    case 50221:
    case 50222:
        return 932;
    case 50225:
        return 949;
    case 52936:
        return 936;
    default:
        return codepage;
    }
}

bool IsUtf16(quint32 codepage)
{
    return codepage == 1200 || codepage == 1201;
}

quint32 RegistryCodepage()
{
    RegValue value;
    // A missing key or value, or any other query failure, gives 0, which IsString8Codepage
    // rejects, so the locale decides.
    if (Registry::QueryValue(RegHive::LocalMachine, kCodepageKey, kAnsiCodepage, &value)
        != ERROR_SUCCESS)
        return 0;
    // A 32-bit value is used as stored; text is trimmed and parsed as decimal, and text that does
    // not parse gives 0.
    if (value.type == RegValue::Type::Dword)
        return value.number;
    bool ok = false;
    const uint number = value.text.trimmed().toUInt(&ok);
    return ok ? number : 0;
}

QString LocaleName()
{
    // The first variable that is set and non-empty wins; when none is, Qt's system locale name is
    // used.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QLocale::system().name();
}

}  // namespace

QByteArray CharsetOfCodepage(quint32 codepage)
{
    for (const NamedCodepage& named : kNamed) {
        if (named.codepage == codepage)
            return named.charset;
    }
    // After the table, names are built from ranges: 28594 gives ISO-8859-4 and 1251 gives
    // windows-1251; anything else yields an empty name.
    if (codepage >= 28591 && codepage <= 28599)
        return "ISO-8859-" + QByteArray::number(codepage - 28590);
    if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
        return "windows-" + QByteArray::number(codepage);
    return {};
}

bool IsString8Codepage(quint32 codepage)
{
    // Decoding no bytes tests only the code page: DecodeString8 returns null just when no decoder
    // can be made, because it turns a null decode of valid input into an empty string.
    return !DecodeString8(QByteArray(), codepage).isNull();
}

QString DecodeString8(const QByteArray& bytes, quint32 codepage)
{
    // So 50220 decodes as 932, through windows-31j.
    codepage = StoredCodepage(codepage);
    if (codepage == 0 || IsUtf16(codepage))
        return {};
    const QByteArray charset = CharsetOfCodepage(codepage);
    if (charset.isEmpty())
        return {};
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return {};
    QString text = decoder.decode(bytes);
    return text.isNull() ? QStringLiteral("") : text;
}

QByteArray EncodeString8(const QString& text, quint32 codepage)
{
    codepage = StoredCodepage(codepage);
    // Encoding never refuses: UTF-16, 0 and unknown code pages fall back to windows-1252, and
    // toLatin1 is used if even that encoder cannot be made.
    const QByteArray charset = IsUtf16(codepage) ? QByteArray() : CharsetOfCodepage(codepage);
    QStringEncoder encoder(charset.isEmpty() ? "windows-1252" : charset.constData());
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

quint32 CodepageOfLocale(const QString& localeName)
{
    const QLocale locale(localeName);
    // Only the language decides, plus the script or territory for Chinese and Serbian; for example
    // zh_TW gives 950, zh_CN 936 and sr_Latn_RS 1250.
    switch (locale.language()) {
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese: {
        const auto territory = locale.territory();
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript
                                 || territory == QLocale::Taiwan || territory == QLocale::HongKong
                                 || territory == QLocale::Macao;
        return traditional ? 950 : 936;
    }
    case QLocale::Thai:
        return 874;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return 1254;
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
        return 1250;
    case QLocale::Serbian:
        return locale.script() == QLocale::LatinScript ? 1250 : 1251;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
    case QLocale::Tajik:
        return 1251;
    // Unlisted languages, including a name QLocale cannot parse, give 1252.
    default:
        return kWesternEuropean;
    }
}

quint32 DefaultCodepage()
{
    const quint32 codepage = g_defaultCodepage.load();
    // 0 means the value has not been read yet. A read never stores 0, because the locale's code
    // page is never 0, so the registry is consulted only once until the next reload.
    return codepage != 0 ? codepage : ReloadDefaultCodepage();
}

quint32 ReloadDefaultCodepage()
{
    quint32 codepage = RegistryCodepage();
    // A registry value that cannot decode 8-bit text, such as 1200 or an absent value, is ignored
    // in favour of the locale's code page.
    if (!IsString8Codepage(codepage))
        codepage = CodepageOfLocale(LocaleName());
    g_defaultCodepage.store(codepage);
    return codepage;
}

long SetDefaultCodepage(quint32 codepage)
{
    // The number is written as decimal text after making sure the key exists; it is not validated
    // here, and an unusable one is skipped at reload.
    if (codepage != 0) {
        const long status = Registry::CreateKey(RegHive::LocalMachine, kCodepageKey);
        return status != ERROR_SUCCESS
                   ? status
                   : Registry::SetString(RegHive::LocalMachine, kCodepageKey, kAnsiCodepage,
                                         QString::number(codepage));
    }
    const long status = Registry::DeleteValue(RegHive::LocalMachine, kCodepageKey, kAnsiCodepage);
    // Removing a value that is already absent counts as success.
    return status == ERROR_FILE_NOT_FOUND ? long{ERROR_SUCCESS} : status;
}

}  // namespace platform::mailapi
