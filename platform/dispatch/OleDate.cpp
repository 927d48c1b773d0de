#include "platform/dispatch/OleDate.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace platform::dispatch {

namespace {

constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);

}  // namespace

DATE ToOleDate(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay())
                            / static_cast<double>(kMsPerDay);
    // Before the epoch the fraction still counts forward from the day's start, but the whole
    // number is negative: -1.25 is 29 December 1899, 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromOleDate(DATE date)
{
    if (!std::isfinite(date))
        return {};
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    qint64 ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    qint64 day = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += date >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

DATE FileTimeToOleDate(quint64 fileTime)
{
    // 100 ns ticks between 1601-01-01 and 1970-01-01.
    constexpr quint64 kUnixEpochTicks = 116444736000000000ULL;
    const qint64 ms = static_cast<qint64>(fileTime / 10000)
                      - static_cast<qint64>(kUnixEpochTicks / 10000);
    return ToOleDate(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
}

bool OleDateToText(DATE date, QString* text)
{
    if (!std::isfinite(date))
        return false;
    const QDateTime time = FromOleDate(date);
    if (!time.isValid() || time.date().year() < 100 || time.date().year() > 9999)
        return false;
    const QLocale locale;
    const bool hasDay = std::trunc(date) != 0;
    const bool hasTime = time.time().msecsSinceStartOfDay() != 0;
    // Day 0 shows as its time alone, midnight included; a date at midnight as the date alone.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    QStringList parts;
    if (hasDay)
        parts << locale.toString(time.date(), QLocale::ShortFormat);
    if (hasTime || !hasDay)
        parts << locale.toString(time.time(), timeFormat.trimmed());
    if (text != nullptr)
        *text = parts.join(QLatin1Char(' '));
    return true;
}

}  // namespace platform::dispatch
