/*
 * These tests pin down how dates and times are packed into integers, counted in days and
 * milliseconds, written as text and read back. Texts depend on a DTFormat, which gives the order
 * of the date's parts and the separators. The parsers that return encoded values check ranges and
 * raise errors; ParseDateText and ParseTimeText return bare parts, or nothing, without such
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "ZShared/DateTime/DateTimeParts.h"
#include "ZShared/DateTime/DateTimeText.h"
#include "tests/Support/ExpectError.h"

namespace ork {
namespace {

DTFormat MakeFormat(EDateFormat inOrder, char16_t inDateSeparator, char16_t inTimeSeparator = u':') {
    DTFormat format;
    format.dateFormat = inOrder;
    format.dateSeparator = inDateSeparator;
    format.timeSeparator = inTimeSeparator;
    return format;
}

TEST(DateTime, PacksAsStored) {
    // A date is year * 512 + month * 32 + day: 2024 * 512 + 3 * 32 + 15 = 1036399.
    EXPECT_EQ(EncodeDate({2024, 3, 15}), 1036399);
    // The date is the upper half. In the lower one the hour starts at bit 27, the minute at 21 and
    // the second at 15, above the milliseconds.
    EXPECT_EQ(EncodeDateTime({9999, 12, 31}, {23, 59, 59, 0}), 0x4E1F9F'BF7D8000);
    EXPECT_EQ(DecodeDate(EncodeDate({-44, 3, 15})), (DateParts{-44, 3, 15}));
}

TEST(DateTime, CountsDays) {
    // Day 0 is the first of January of year 0, a leap year, so year 1 starts at 366.
    EXPECT_EQ(GetDaysCount({1, 1, 1}), 366);
    EXPECT_EQ(GetDaysCount({2000, 2, 29}), 730544);
    // Month 13 runs over into the next January, so this is 1970-01-01.
    EXPECT_EQ(GetDaysCount({1969, 13, 1}), 719528);
    EXPECT_EQ(GetJDate({1970, 1, 1}, {12, 0, 0, 0}), 2440588);
    // Counts before 1970 must round down to the day before, not towards zero.
    EXPECT_EQ(FromEpochMilliseconds(-1), EncodeDateTime({1969, 12, 31}, {23, 59, 59, 999}));
    EXPECT_EQ(ToEpochMilliseconds(FromEpochMilliseconds(1'710'510'300'123)), 1'710'510'300'123);
    // 150,000 days are more than the 146,097 of a full 400-year cycle, so the range holds a whole
    // cycle on either side of day 0, negative years included.
    for (std::int32_t days = -150'000; days < 150'000; ++days) {
        const DateParts date = GetDateFromDaysCount(days);
        ASSERT_TRUE(CheckDateValueLimits(date));
        ASSERT_EQ(GetDaysCount(date), days);
    }
}

TEST(DateTimeText, ReadsBackUnderEveryFormat) {
    // Two of these are ambiguous on purpose: one has the same separator in dates and times, and
    // one parts its dates with the space that also stands between date and time.
    const DTFormat formats[] = {
        DTFormat(), MakeFormat(EDateFormat::kMDY, u'/'), MakeFormat(EDateFormat::kDMY, u'-'),
        MakeFormat(EDateFormat::kDMY, u'.', u'.'), MakeFormat(EDateFormat::kYMD, u' ')};
    // The zero value, a year that needs leading zeros, and the longest text, with a sign and
    // milliseconds.
    const DateTimeEncoded instants[] = {0, EncodeDateTime({44, 3, 15}, {0, 0, 0, 5}),
                                        EncodeDateTime({-9999, 1, 2}, {23, 59, 59, 999})};
    for (const DTFormat& format : formats) {
        EXPECT_EQ(String2DateFormat(String(DateFormat2String(format.dateFormat))), format.dateFormat);
        for (const DateTimeEncoded instant : instants) {
            String date;
            String time;
            String both;
            AppendDate(DateOf(instant), format, date);
            AppendTime(TimeOf(instant), format, time);
            AppendDateTime(instant, format, both);
            EXPECT_EQ(ParseDate(date, format), DateOf(instant)) << date;
            EXPECT_EQ(ParseTime(time, format), TimeOf(instant)) << time;
            EXPECT_EQ(ParseDateTime(both, format), instant) << both;
            EXPECT_LE(both.length(), kMaxDateTimeTextLength);
        }
    }
}

// The writers put a text straight into a caller's room: the widest parts that the bits can hold, as a damaged
// value has them, must fit it.
TEST(DateTimeText, TheWidestPartsFitTheWritersRoom) {
    const DTFormat ymd;
    const DTFormat mdy = MakeFormat(EDateFormat::kMDY, u'/');
    const auto write = [](auto inWriter, auto inValue, const DTFormat& inFormat) {
        // The eight units past the room are a fence: they must still hold # after the writer has
        // run.
        std::array<char16_t, kDateTimeTextRoom + 8> units;
        units.fill(u'#');
        char16_t* const end = inWriter(inValue, inFormat, units.data());
        EXPECT_LE(end - units.data(), kDateTimeTextRoom);
        EXPECT_TRUE(std::all_of(units.begin() + kDateTimeTextRoom, units.end(),
                                [](char16_t inUnit) { return inUnit == u'#'; }));
        return String(std::u16string_view(units.data(), end));
    };
    // The lowest integer has only its sign bit set: shifted down by 9 it gives the year -4194304,
    // and month and day are 0. The highest fills each field: 4194303, 15 and 31.
    EXPECT_EQ(write(WriteDate, INT32_MIN, ymd), "-4194304-00-00");
    EXPECT_EQ(write(WriteDate, INT32_MAX, ymd), "4194303-15-31");
    // The sign leads the whole text, also where the year comes last.
    EXPECT_EQ(write(WriteDate, INT32_MIN, mdy), "-00/00/4194304");
    EXPECT_EQ(write(WriteTime, UINT32_MAX, ymd), "31:63:63.32767");
    EXPECT_EQ(write(WriteDateTime, EncodeDateTime(INT32_MIN, UINT32_MAX), ymd),
              "-4194304-00-00 31:63:63.32767");
    EXPECT_EQ(write(WriteDateTime, EncodeDateTime({2024, 3, 15}, {8, 5, 0, 0}), mdy), "03/15/2024 08:05:00");
}

TEST(DateTimeText, ReadsTheUsualVariations) {
    // A missing part is read as zeros. The years 95 and 20 become 1995 and 2020. After a point the
    // digits are a fraction, so .5 is 500 milliseconds, and those past the third are dropped;
    // after a colon they are a count, so :05 is 5.
    const std::pair<const char16_t*, const char*> kCases[] = {
        {u"2024-3-5", "2024-03-05 00:00:00"},
        {u"9:05", "0000-00-00 09:05:00"},
        {u" 2024/03/15T13:45:01.5 ", "2024-03-15 13:45:01.500"},
        {u"95-01-02 10:20:30:05", "1995-01-02 10:20:30.005"},
        {u"20-01-02 10:20:30.123456", "2020-01-02 10:20:30.123"},
    };
    for (const auto& [text, expected] : kCases) {
        String written;
        AppendDateTime(ParseDateTime(text, DTFormat()), DTFormat(), written);
        EXPECT_EQ(written, expected);
    }
    // Four digits in front are taken as the year, whatever order and separator the format names.
    EXPECT_EQ(ParseDate(u"2024-03-15", MakeFormat(EDateFormat::kMDY, u'/')), EncodeDate({2024, 3, 15}));
}

// Dates of four, two and two digits are read by a shorter road, which must give what the reader gives.
TEST(DateTimeText, PlainDatesReadAsTheReaderReadsThem) {
    // The last format has the digit 0 as its time separator, which can be mistaken for part of a
    // number.
    const DTFormat formats[] = {
        DTFormat(), MakeFormat(EDateFormat::kMDY, u'/'), MakeFormat(EDateFormat::kDMY, u'.', u'.'),
        MakeFormat(EDateFormat::kYMD, u' '), MakeFormat(EDateFormat::kDMY, u'-', u'0')};
    // 19 digits, then 7 other units; the indices below rely on this split.
    const std::u16string_view units = u"0123456789012345678-/. :xT";
    std::mt19937 random(11);
    for (int round = 0; round < 40'000; ++round) {
        const DTFormat& format = formats[random() % std::size(formats)];
        std::u16string text;
        for (int place = 0; place < 10; ++place) {
            const bool isSeparator = place == 4 || place == 7;
            // Mostly the shape itself, sometimes with a unit out of place.
            const bool isOdd = random() % 16 == 0;
            // The two flags work as an exclusive or: a separator's place gets a digit when odd,
            // and a digit's place gets one of the other units.
            text += isSeparator != isOdd ? units[19 + random() % 7] : units[random() % 19];
        }
        if (random() % 2 == 0) {
            // Days and months that the calendar has, and some that it lacks.
            text[5] = u'0' + random() % 2;
            text[8] = u'0' + random() % 4;
        }
        // Both functions must agree on each text: the same date, or nothing here where ParseDate
        // throws.
        const std::optional<DateTimeEncoded> read = TryParseDateTime(text, format);
        try {
            const DateEncoded parsed = ParseDate(text, format);
            ASSERT_TRUE(read) << std::string(text.begin(), text.end());
            ASSERT_EQ(parsed, DateOf(*read)) << std::string(text.begin(), text.end());
        } catch (const xException&) {
            ASSERT_FALSE(read) << std::string(text.begin(), text.end());
        }
    }
    // The zero date passes although no calendar has month 0 or day 0.
    EXPECT_EQ(ParseDate(u"0000-00-00", DTFormat()), 0);
    EXPECT_EQ(ParseDate(u"2024.02.29", MakeFormat(EDateFormat::kMDY, u'/')), EncodeDate({2024, 2, 29}));
}

TEST(DateTimeText, RefusesWhatIsNoDateOrTime) {
    const DTFormat format;
    EXPECT_ERROR(ERR_DATE_VALUE_NOT_MATCH_FORMAT, ParseDate(u"2024-03", format));
    EXPECT_ERROR(ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, ParseDate(u"2023-02-29", format));
    // The year is too large for 32 bits and must be refused rather than wrap round to some other
    // year.
    EXPECT_ERROR(ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, ParseDate(u"99999999999-01-01", format));
    EXPECT_ERROR(ERR_TIME_VALUE_NOT_MATCH_FORMAT, ParseTime(u"noon", format));
    EXPECT_ERROR(ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, ParseTime(u"24:00:00", format));
    // Text left over after a complete date and time is an error too.
    EXPECT_ERROR(ERR_DATETIME_VALUE_NOT_MATCH_FORMAT, ParseDateTime(u"2024-03-15 10:00 x", format));
}

TEST(DateTimeParts, AreReadWithoutRangeChecks) {
    const DTFormat format;
    // The order of the format holds even where it makes no date: 12 is the day and 31 the month.
    EXPECT_EQ(ParseDateText(u"12/31/2020", MakeFormat(EDateFormat::kDMY, u'/')), (DateParts{2020, 31, 12}));
    EXPECT_EQ(ParseDateText(u"-0044-03-15", format), (DateParts{-44, 3, 15}));
    EXPECT_EQ(ParseDateText(u"5-1-2 10:20", format), (DateParts{2005, 1, 2}));
    // A text with only a time gives a date of zeros, whereas one that is neither gives no value at
    // all.
    EXPECT_EQ(ParseDateText(u"10:20:30", format), DateParts{});
    EXPECT_FALSE(ParseDateText(u"abc", format));
    // Here the digits after the point are a plain count, so .5 is 5 milliseconds, where
    // ParseDateTime reads 500.
    EXPECT_EQ(ParseTimeText(u"2020-01-02 10:20:30.5", format), (TimeParts{10, 20, 30, 5}));
    EXPECT_EQ(ParseTimeText(u"2020-01-02", format), TimeParts{});
    EXPECT_FALSE(ParseTimeText(u"abc", format));
}

TEST(DateTimeParts, AreWrittenWithMilliseconds) {
    // The milliseconds follow a colon and are padded to two digits only, so 5 becomes 05 and 123
    // stays as it is.
    EXPECT_EQ(FormatTimeText({9, 5, 0, 5}, DTFormat()), "09:05:00:05");
    EXPECT_EQ(FormatDateText({2021, 3, 5}, MakeFormat(EDateFormat::kMDY, u'/')), "03/05/2021");
    // The year 21 is written as 0021; no century is added as in reading.
    EXPECT_EQ(FormatDateTimeText({21, 3, 5}, {9, 5, 0, 123}, DTFormat()), "0021-03-05 09:05:00:123");
}

}  // namespace
}  // namespace ork
