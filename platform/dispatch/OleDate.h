#pragma once
// Automation dates (days since 30 December 1899 in local time, the time of day as the fraction)
// and their text in the user's locale (short date, long time without the time zone).
#include "platform/dispatch/DispatchTypes.h"

#include <QDateTime>

namespace platform::dispatch {

DATE ToOleDate(const QDateTime& time);
QDateTime FromOleDate(DATE date);
// A Windows FILETIME (100 ns ticks since 1601, UTC) as milliseconds since 1970 (UTC).
qint64 FileTimeToMsSinceEpoch(quint64 fileTime);
// A Windows FILETIME as a local automation date.
DATE FileTimeToOleDate(quint64 fileTime);
// The text of a date in the user's locale: the date part is left out when the day is 0
// (30 December 1899), the time part when the time is midnight. False, with `text` unchanged,
// for a value outside the years 100 to 9999 or not a number.
bool OleDateToText(DATE date, QString* text);

}  // namespace platform::dispatch
