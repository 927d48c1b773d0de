// Code pages of 8-bit store text: the decoding of the code pages stores carry, and the default
// code page of a locale.
#include "platform/mailapi/Codepage.h"

#include <gtest/gtest.h>

using platform::mailapi::CodepageOfLocale;
using platform::mailapi::DecodeString8;

TEST(Codepage, DecodesTheCodepagesStoresCarry)
{
    // A nullptr text means DecodeString8 must give a null QString, not just an empty one, for that
    // code page.
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 codepage;
        const char* text;  // nullptr: not a code page 8-bit text can be decoded with
    };
    // Code page 50220 decodes like 932, as the case name says. UTF-16 (1200), no code page (0) and
    // an unknown number all give null, because none of them can decode 8-bit text.
    const Case cases[] = {
        {.name = "Shift-JIS", .bytes = "\x98\x41\x97\x8d\x90\xe6", .codepage = 932, .text = "連絡先"},
        // Microsoft's additions to Shift-JIS (NEC row 13, IBM extensions).
        {.name = "CP932 extensions", .bytes = "\x87\x40\xfa\x40", .codepage = 932, .text = "①ⅰ"},
        {.name = "ISO-2022-JP item: stored as CP932", .bytes = "\x82\xa0", .codepage = 50220, .text = "あ"},
        {.name = "windows-1251", .bytes = "\xcf\xf0\xe8\xe2\xe5\xf2", .codepage = 1251, .text = "Привет"},
        {.name = "windows-1252", .bytes = "caf\xe9 \x80", .codepage = 1252, .text = "café €"},
        {.name = "GBK", .bytes = "\xd6\xd0\xce\xc4", .codepage = 936, .text = "中文"},
        {.name = "Big5", .bytes = "\xa4\xa4\xa4\xe5", .codepage = 950, .text = "中文"},
        {.name = "Korean", .bytes = "\xc7\xd1\xb1\xdb", .codepage = 949, .text = "한글"},
        {.name = "UTF-8", .bytes = "\xe2\x9c\x93", .codepage = 65001, .text = "✓"},
        {.name = "ISO-8859-2", .bytes = "\xb1", .codepage = 28592, .text = "ą"},
        {.name = "UTF-16 is not 8-bit", .bytes = "a", .codepage = 1200, .text = nullptr},
        {.name = "none recorded", .bytes = "a", .codepage = 0, .text = nullptr},
        {.name = "unknown", .bytes = "a", .codepage = 77777, .text = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // isNull tells "this code page cannot decode 8-bit text" apart from a decode that
        // succeeded.
        const QString text = DecodeString8(c.bytes, c.codepage);
        if (c.text == nullptr)
            EXPECT_TRUE(text.isNull());
        else
            EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST(Codepage, LocaleGivesItsAnsiCodepage)
{
    struct Case {
        const char* locale;
        quint32 codepage;
    };
    // Any encoding suffix in the locale name is ignored: ja_JP.UTF-8 gives 932, not 65001. zh_TW
    // and zh_HK both give 950, C and POSIX give 1252, and so do the Western locales listed.
    const Case cases[] = {
        {"ja_JP.UTF-8", 932},  {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251}, {"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950},
        {"zh_HK", 950},        {"ko_KR.EUC-KR", 949}, {"pl_PL", 1250}, {"el_GR", 1253},      {"tr_TR", 1254},
        {"he_IL", 1255},       {"ar_EG", 1256},       {"lt_LT", 1257}, {"vi_VN", 1258},      {"th_TH", 874},
        {"de_DE.UTF-8", 1252}, {"en_US", 1252},       {"C", 1252},     {"POSIX", 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(CodepageOfLocale(QString::fromLatin1(c.locale)), c.codepage);
    }
}
