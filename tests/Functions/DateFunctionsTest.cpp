/*
 * Runs the date functions through SQL under a chosen default zone, connection format or set of
 * bind values, and checks the calendar's week numbers against ICU's. A test that depends on a zone
 * makes a scope object before its first query, and its destructor puts the former zone back when
 * the test ends. The expected values are the exact texts that a query answers, with NULL as a
 * word.
 */
#include <unicode/ucal.h>

#include "ZShared/DateTime/Calendar.h"
#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/IcuSupport.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using DateFunctions = SqlTest;

/// Makes the zone ICU's default for as long as it lives.
class StDefaultTimeZone {
public:
    // The former zone is read before the new one is set, and both calls share one status. ICU
    // functions do nothing when handed a failed status, so if the name can't be read the default
    // stays as it was.
    explicit StDefaultTimeZone(const char16_t* inZone) {
        UErrorCode status = U_ZERO_ERROR;
        ucal_getDefaultTimeZone(mOriginal.data(), mOriginal.size(), &status);
        ucal_setDefaultTimeZone(inZone, &status);
    }
    // The default zone belongs to the whole process, so it must be restored however the test ends,
    // or later tests would run in this one's zone.
    ~StDefaultTimeZone() {
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(mOriginal.data(), &status);
    }
    // A copy's destructor would restore the former zone while the first object is still in use.
    StDefaultTimeZone(const StDefaultTimeZone&) = delete;
    StDefaultTimeZone& operator=(const StDefaultTimeZone&) = delete;

private:
    // Filled with zeros, since the restoring call takes no length and reads up to the terminating
    // zero.
    std::array<char16_t, 128> mOriginal{};
};

TEST(Calendar, WeeksAgreeWithIcuUnderEveryRule) {
    UErrorCode status = U_ZERO_ERROR;
    const IcuHandle<UCalendar, ucal_close> calendar(ucal_open(u"GMT", -1, "en", UCAL_GREGORIAN, &status));
    for (int firstDay = 0; firstDay < kDaysPerWeek; ++firstDay) {
        for (int minDays = 1; minDays <= kDaysPerWeek; ++minDays) {
            // ICU numbers the weekdays from 1 for Sunday, the calendar here from 0, hence the
            // added 1.
            ucal_setAttribute(calendar.get(), UCAL_FIRST_DAY_OF_WEEK, firstDay + 1);
            ucal_setAttribute(calendar.get(), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, minDays);
            // Twenty-eight years hold every kind of year.
            for (int day = GetDaysCount({2000, 1, 1}); day < GetDaysCount({2028, 1, 1}); ++day) {
                const DateParts date = GetDateFromDaysCount(day);
                // ICU counts months from 0, so January goes in as 0.
                ucal_setDate(calendar.get(), date.year, date.month - 1, date.day, &status);
                // An assertion that ends the test at the first difference, as the loops make about
                // half a million comparisons.
                ASSERT_EQ(GetWeekOfYear(date, {firstDay, minDays}),
                          ucal_get(calendar.get(), UCAL_WEEK_OF_YEAR, &status))
                    << day << " under " << firstDay << ", " << minDays;
            }
        }
    }
}

// Berlin is one hour ahead of UTC in winter and two in summer. The skipped 02:30 is read with the
// winter offset and gives 01:30 UTC; the repeated 02:30 is taken as its second occurrence, 01:30
// UTC too. Adding 24 hours across the skipped hour ends at 13:00, while adding one day keeps
// 12:00.
TEST_F(DateFunctions, FollowTheDefaultTimeZone) {
    const StDefaultTimeZone zone(u"Europe/Berlin");

    // In 2021 the clocks there skipped 02:00 to 03:00 on 28 March, and repeated that hour on 31 October.
    const std::pair<const char*, const char*> cases[] = {
        {"TO_UTC('2021-01-01 00:30:00.250')", "2020-12-31 23:30:00.250"},
        {"FROM_UTC('2021-07-15 12:00:00')", "2021-07-15 14:00:00"},
        {"TO_UTC('2021-03-28 02:30:00')", "2021-03-28 01:30:00"},
        {"TO_UTC('2021-10-31 02:30:00')", "2021-10-31 01:30:00"},
        {"DATEADD('2021-03-27 12:00:00', 'hour', 24)", "2021-03-28 13:00:00"},
        {"DATEADD('2021-03-27 12:00:00', 'day', 1)", "2021-03-28 12:00:00"},
        {"FROM_UNIX_TIMESTAMP(0)", "1970-01-01 00:00:00"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(Query(String("SELECT ") + expression), Rows{{expected}}) << expression;
    }

    // A sequence counts calendar seconds, which no zone shifts; each function reads its argument once.
    Execute("CREATE SEQUENCE s");
    EXPECT_EQ(Query("SELECT SETDATETIMEVAL('s', '2021-07-15 12:00:00'), NEXTDATETIMEVAL('s'), "
                    "SETTIMEVAL('s', '12:00:00'), NEXTTIMEVAL('s')"),
              (Rows{{"2021-07-15 12:00:00", "2021-07-15 12:00:00", "12:00:00", "12:00:00"}}));
    // Each NEXTDATETIMEVAL after the first moves on by one second, so the third column sees
    // 2021-01-01 00:00:00 and the fourth 00:00:01, which is 1609459201. A function that read its
    // argument twice would shift these.
    EXPECT_EQ(Query("SELECT SETDATETIMEVAL('s', '2020-12-31 23:59:59'), NEXTDATETIMEVAL('s'), "
                    "TO_UTC(NEXTDATETIMEVAL('s')), UNIX_TIMESTAMP(NEXTDATETIMEVAL('s'))"),
              (Rows{{"2020-12-31 23:59:59", "2020-12-31 23:59:59", "2020-12-31 23:00:00", "1609459201"}}));
}

// Behind UTC the last hours of the year 9999 are instants of the year 10000, which elapsed time may cross.
TEST_F(DateFunctions, CountElapsedTimeUpToTheEndOfTheCalendar) {
    // New York is five hours behind UTC in December, so 20:00 on the last day is 01:00 UTC of the
    // year 10000. TO_UTC must answer NULL there, while DATEADD may pass through such instants as
    // long as the local result stays in 9999.
    const StDefaultTimeZone zone(u"America/New_York");
    const std::pair<const char*, const char*> cases[] = {
        {"DATEADD('9999-12-31 23:59:59', 'hour', -32)", "9999-12-30 15:59:59"},
        {"DATEADD('9999-12-31 20:00:00.250', 'second', 1)", "9999-12-31 20:00:01.250"},
        {"DATEADD('9999-12-31 23:30:00', 'minute', 29)", "9999-12-31 23:59:00"},
        {"DATEADD('9999-12-31 23:30:00', 'minute', 30)", "NULL"},
        {"TO_UTC('9999-12-31 20:00:00')", "NULL"},
        {"FROM_UTC('9999-12-31 23:00:00')", "9999-12-31 18:00:00"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(Query(String("SELECT ") + expression), Rows{{expected}}) << expression;
    }
}

TEST_F(DateFunctions, FollowTheSettingsOfTheConnection) {
    DTFormat format;
    format.dateFormat = EDateFormat::kDMY;
    format.dateSeparator = u'.';
    format.weekStartsOnMonday = true;
    TestClientHandler client;
    client.mSettings = &format;
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler, &client);

    // 23 May 2021 is a Sunday, so with weeks from Monday its week begins on the 17th. 3 January
    // lies in the week from 28 December that holds 1 January, hence week 1. WEEKDAY still counts
    // from Sunday as 1.
    EXPECT_EQ(Query("SELECT DATETRUNC('23.05.2021', 'weekday'), WEEK('03.01.2021'), WEEKDAY('03.01.2021')"),
              (Rows{{"17.05.2021 00:00:00", "1", "1"}}));
}

TEST_F(DateFunctions, ReadBindValuesAnewAtEachExecution) {
    const auto truncate = [&](const char16_t* inDate, const char16_t* inPart) {
        return Query("SELECT DATETRUNC2(?, ?)",
                     Binds({CreateValueString(inDate), CreateValueString(inPart)}));
    };
    // Both calls send the same statement text, so a date or a part kept from the first execution
    // would show in the second answer.
    EXPECT_EQ(truncate(u"2021-05-17", u"month"), Rows{{"2021-05-01 00:00:00"}});
    EXPECT_EQ(truncate(u"1999-12-31", u"year"), Rows{{"1999-01-01 00:00:00"}});
}

}  // namespace
}  // namespace ork::test
