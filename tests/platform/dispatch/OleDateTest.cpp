// Item dates from the store (FILETIME, UTC) as local automation dates: the listing's own way to
// local time must give what QDateTime's local time gives, in zones with daylight saving, with
// odd offsets, before 1970 and to the millisecond.
#include "platform/dispatch/OleDate.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

namespace {

using platform::dispatch::FileTimeToOleDate;
using platform::dispatch::OleDateToText;
using platform::dispatch::ToOleDate;

quint64 FileTimeOf(const QDateTime& utc)
{
    constexpr qint64 kUnixEpochTicks = 116444736000000000LL;
    return static_cast<quint64>(utc.toMSecsSinceEpoch() * 10000 + kUnixEpochTicks);
}

TEST(OleDate, FileTimesTakeTheLocalTimeQDateTimeGives)
{
    // Rules rather than names, so that no time zone files are needed.
    const char* const zones[] = {
        "UTC0",
        "CET-1CEST,M3.5.0,M10.5.0/3",            // Berlin
        "EST5EDT,M3.2.0,M11.1.0",                // New York
        "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",  // Lord Howe: half an hour of daylight saving
        "<+0545>-5:45",                          // Kathmandu
    };
    const QDateTime instants[] = {
        QDateTime(QDate(2021, 3, 1), QTime(8, 0), QTimeZone::utc()),
        QDateTime(QDate(2021, 3, 28), QTime(0, 59, 59, 999), QTimeZone::utc()),  // Berlin's gap
        QDateTime(QDate(2021, 3, 28), QTime(1, 0), QTimeZone::utc()),
        QDateTime(QDate(2021, 10, 31), QTime(0, 30), QTimeZone::utc()),  // Berlin's hour twice
        QDateTime(QDate(2021, 10, 31), QTime(1, 30), QTimeZone::utc()),
        QDateTime(QDate(2021, 11, 7), QTime(6, 30, 15, 250), QTimeZone::utc()),  // New York's
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(1950, 6, 15), QTime(12, 0, 0, 1), QTimeZone::utc()),
        QDateTime(QDate(1899, 12, 29), QTime(18, 0), QTimeZone::utc()),  // before the epoch
        QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), QTimeZone::utc()),
    };
    for (const char* zone : zones) {
        const testing_support::ScopedTimeZone local(zone);
        for (const QDateTime& instant : instants) {
            SCOPED_TRACE(std::string(zone) + " " + instant.toString(Qt::ISODateWithMs).toStdString());
            const double expected = ToOleDate(instant);
            const double got = FileTimeToOleDate(FileTimeOf(instant));
            EXPECT_NEAR(got, expected, 1e-9);  // well under a millisecond (1.2e-8 of a day)
            QString expectedText;
            QString gotText;
            EXPECT_EQ(OleDateToText(got, &gotText), OleDateToText(expected, &expectedText));
            EXPECT_EQ(gotText, expectedText);
        }
    }
}

TEST(OleDate, ATextShowsTheDayAndTimeAsWrittenInAnyZone)
{
    // 28 March 2021, 02:30: a time Berlin's clocks skip. An automation date is a day and a time
    // as written, so its text is that time, in whatever zone the program runs.
    const double skipped = 44283.0 + 2.5 / 24.0;
    QString utcText;
    QString berlinText;
    {
        const testing_support::ScopedTimeZone local("UTC0");
        ASSERT_TRUE(OleDateToText(skipped, &utcText));
    }
    {
        const testing_support::ScopedTimeZone local("CET-1CEST,M3.5.0,M10.5.0/3");
        ASSERT_TRUE(OleDateToText(skipped, &berlinText));
    }
    const QLocale locale;
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
    const QString written = locale.toString(QDate(2021, 3, 28), QLocale::ShortFormat) + QLatin1Char(' ')
                            + locale.toString(QTime(2, 30), timeFormat);
    EXPECT_EQ(utcText, written);
    EXPECT_EQ(berlinText, written);
}

}  // namespace
