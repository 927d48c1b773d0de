#include "platform/dispatch/OleDate.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace platform::dispatch {

namespace {

constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);

// The day and time of day `date` stands for, as written, in no time zone; false when it is not
// a number.
bool OleDateParts(DATE date, QDate* day, QTime* time)
{
    if (!std::isfinite(date))
        return false;
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    qint64 ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    qint64 days = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += date >= 0 ? 1 : -1;
    }
    *day = kEpoch.addDays(days);
    *time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return true;
}

DATE OleDateOf(QDate day, qint64 msOfDay)
{
    const double days = static_cast<double>(kEpoch.daysTo(day));
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    // Before the epoch the fraction still counts forward from the day's start, but the whole
    // number is negative: -1.25 is 29 December 1899, 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace

DATE ToOleDate(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return OleDateOf(local.date(), local.time().msecsSinceStartOfDay());
}

QDateTime FromOleDate(DATE date)
{
    QDate day;
    QTime time;
    if (!OleDateParts(date, &day, &time))
        return {};
    return QDateTime(day, time);
}

qint64 FileTimeToMsSinceEpoch(quint64 fileTime)
{
    // 100 ns ticks between 1601-01-01 and 1970-01-01.
    constexpr quint64 kUnixEpochTicks = 116444736000000000ULL;
    return static_cast<qint64>(fileTime / 10000) - static_cast<qint64>(kUnixEpochTicks / 10000);
}

DATE FileTimeToOleDate(quint64 fileTime)
{
    const qint64 ms = FileTimeToMsSinceEpoch(fileTime);
    // The C library's local time, of which QDateTime's is made. QDateTime also has the C library
    // look at the time zone files again for each value: a folder's listing reads two dates for
    // each of its items (#24).
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    const auto cSeconds = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&cSeconds, &local) == nullptr)
        return ToOleDate(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    const QDate day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60, in the "right/" zones only) counts as the second before it.
    const qint64 secondOfDay = local.tm_hour * 3600 + local.tm_min * 60
                               + std::min(local.tm_sec, 59);
    return OleDateOf(day, secondOfDay * 1000 + (ms - seconds * 1000));
}

bool OleDateToText(DATE date, QString* text)
{
    // The day and time as written: a QDateTime in local time would look at the time zone files.
    QDate day;
    QTime time;
    if (!OleDateParts(date, &day, &time) || !day.isValid() || day.year() < 100 || day.year() > 9999)
        return false;
    const QLocale locale;
    const bool hasDay = std::trunc(date) != 0;
    const bool hasTime = time.msecsSinceStartOfDay() != 0;
    // Day 0 shows as its time alone, midnight included; a date at midnight as the date alone.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    QStringList parts;
    if (hasDay)
        parts << locale.toString(day, QLocale::ShortFormat);
    if (hasTime || !hasDay)
        parts << locale.toString(time, timeFormat.trimmed());
    if (text != nullptr)
        *text = parts.join(QLatin1Char(' '));
    return true;
}

}  // namespace platform::dispatch
