#pragma once
// Windows code pages, the encodings of a mail store's 8-bit text. An item records the code page
// of its 8-bit text (PR_MESSAGE_CODEPAGE, else PR_INTERNET_CPID); folder names and items that
// record none are in the default code page: the registry value "ACP" (a number, as text or as a
// 32-bit value) of HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Nls\CodePage, where the
// system the stores come from keeps its own, else the code page of the user's locale.
#include <QByteArray>
#include <QString>

namespace platform::mailapi {

// The charset name of a code page as QStringDecoder knows it; empty when it is unknown.
QByteArray CharsetOfCodepage(quint32 codepage);

// True for a code page that 8-bit text can be decoded with here.
bool IsString8Codepage(quint32 codepage);

// 8-bit text in a code page; a null QString when the code page is unknown or not an 8-bit one
// (UTF-16). A code page for mail transport (ISO-2022-JP, ...) stands for its 8-bit relative.
QString DecodeString8(const QByteArray& bytes, quint32 codepage);
// The text as 8-bit bytes of a code page; characters it lacks become "?".
QByteArray EncodeString8(const QString& text, quint32 codepage);

// The ANSI code page of a locale ("ja_JP.UTF-8" gives 932, "ru_RU" 1251, others 1252).
quint32 CodepageOfLocale(const QString& localeName);

// The default code page: the registry value, else the locale's (LC_ALL, LC_CTYPE, LANG). Read
// again by ReloadDefaultCodepage, which every store opening calls; thread-safe.
quint32 DefaultCodepage();
quint32 ReloadDefaultCodepage();
// Keeps `codepage` as the registry value (0: removes it, so that the locale decides). A registry
// status (platform::ERROR_SUCCESS, ...).
long SetDefaultCodepage(quint32 codepage);

}  // namespace platform::mailapi
