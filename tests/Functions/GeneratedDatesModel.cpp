/*
 * Writes random SQL statements together with the rows they must answer, which are computed here by
 * plain calendar arithmetic. The writer holds a model of the table v in mRows: Table() fills it,
 * NextChange() alters it, and the queries work out their answers from the records as they stand.
 * The statements must therefore run in the order in which they are written, or the table and the
 * model drift apart. A value is drawn as a moment first and then spelled in one of several ways,
 * and the answer comes from the moment, never from reading the text back. A moment that is absent
 * stands for NULL throughout.
 */
#include "tests/Functions/GeneratedDatesModel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

namespace ork::test::dates {
namespace {

using civil::AddDays;
using civil::AddMonths;
using civil::FloorDiv;
using civil::FloorMod;
using civil::FromSeconds;
using civil::kSecondsPerDay;
using civil::Seconds;

/// The day number of 1970-01-01, counted from 0000-12-31 as TO_DAYS does.
constexpr std::int64_t kEpochDayNumber = 719528;
/// Before the year 1 the years count down through 0, as a text with a sign writes them.
constexpr int kMinYear = -9999;
constexpr int kMaxYear = 9999;

// The index in this array is the part's number in the switches of Part, Arithmetic, Difference,
// Rounding and NextChange, where 3 is the day and 8 the month. A change of the order must be
// carried through to each of them.
constexpr std::array<const char*, 10> kParts = {"second",    "minute", "hour",    "day",   "weekday",
                                                "dayofyear", "week",   "quarter", "month", "year"};
// Indexed by DayOfWeek, so Sunday must stay first. The numbers that SQL answers are one higher
// than the index.
constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

/// Texts that are no valid date or time, though most look like one.
constexpr std::array<const char*, 14> kInvalidTexts = {
    "2021-02-29", "1900-02-29", "2100-02-29", "2021-13-01", "2021-00-10",       "2021-04-31",  "2021-01-32",
    "24:00:00",   "10:60:00",   "10:00:60",   "soon",       "2021-01-01 25:00", "10000-01-01", ""};

/// 0 is Sunday.
int DayOfWeek(std::int64_t inDays) {
    // Day 0, 1970-01-01, was a Thursday, which is 4 counted from Sunday. FloorMod keeps the result
    // in 0 to 6 before 1970 too: day -5 gives FloorMod(-1, 7) = 6, a Saturday.
    return static_cast<int>(FloorMod(inDays + 4, 7));
}

// Counts from 1, so 31 December is 365, or 366 in a leap year.
int DayOfYear(const Moment& inAt) {
    return static_cast<int>(inAt.Days() - DaysFromCivil(inAt.year, 1, 1)) + 1;
}

/// The first day of week 1 of the year: the week that begins on inFirstDay and holds inMinDays days or more
/// of the year.
std::int64_t StartOfFirstWeek(std::int64_t inYear, int inFirstDay, int inMinDays) {
    const std::int64_t newYear = DaysFromCivil(inYear, 1, 1);
    // How many days of the week that holds 1 January belong to the old year. 2021 began on a
    // Friday (5); with weeks from Monday (1) this is 4, which leaves 3 days in the new year. With
    // inMinDays 1 the first week then starts on 28 December 2020, with inMinDays 4 on 4 January
    // 2021.
    const int intoWeek = (DayOfWeek(newYear) - inFirstDay + 7) % 7;
    return newYear - intoWeek + (7 - intoWeek >= inMinDays ? 0 : 7);
}

// A date near the turn of a year may belong to a week of the year after or of the year before, so
// up to three years' first weeks are looked at. 2021-01-01 with weeks from Monday and at least 4
// days lies before 4 January; counted from 30 December 2019 it is 368 days on, and 368 / 7 + 1
// gives week 53.
int WeekOfYear(const Moment& inAt, int inFirstDay, int inMinDays) {
    const std::int64_t day = inAt.Days();
    // Tested before the date's own year, whose count would otherwise run on to week 53 or so. The
    // next year's first week starts at most six days before 1 January, so a date that reaches it
    // can only be in week 1.
    if (day >= StartOfFirstWeek(inAt.year + 1, inFirstDay, inMinDays)) {
        return 1;
    }
    std::int64_t start = StartOfFirstWeek(inAt.year, inFirstDay, inMinDays);
    if (day < start) {
        start = StartOfFirstWeek(inAt.year - 1, inFirstDay, inMinDays);
    }
    return static_cast<int>((day - start) / 7) + 1;
}

// The result of a sum may lie outside the calendar. It then becomes none, which the callers write
// as NULL.
std::optional<Moment> Checked(const Moment& inAt) {
    return inAt.year >= kMinYear && inAt.year <= kMaxYear ? std::optional(inAt) : std::nullopt;
}

Moment Midnight(const Moment& inAt) {
    return {inAt.year, inAt.month, inAt.day};
}

/// Away from zero: a begun unit counts.
std::int64_t Begun(std::int64_t inCount, std::int64_t inUnit) {
    // Integer division drops the fraction towards zero, so a remainder means one unit more in the
    // direction of the sign: 61 seconds are 2 begun minutes, -61 are -2, and 60 are 1.
    const std::int64_t whole = inCount / inUnit;
    return inCount % inUnit == 0 ? whole : whole + (inCount > 0 ? 1 : -1);
}

std::string Number(std::int64_t inNumber) {
    return std::to_string(inNumber);
}

/// The sign, then at least inWidth digits.
std::string Padded(std::int64_t inNumber, int inWidth) {
    // The digits come from the absolute value, so that the zeros stand between the sign and the
    // number: -44 in a width of 4 is "-0044".
    std::string text = std::to_string(inNumber < 0 ? -inNumber : inNumber);
    // A number longer than the width is kept whole. Without the max the negative count would turn
    // into a huge unsigned length.
    text = std::string(static_cast<std::size_t>(std::max(0, inWidth - static_cast<int>(text.size()))), '0') +
           text;
    return inNumber < 0 ? "-" + text : text;
}

// inWrite runs only for a moment that is there, so the writers passed in need no test of their
// own.
std::string OrNull(const std::optional<Moment>& inAt,
                   const std::function<std::string(const Moment&)>& inWrite) {
    return inAt ? inWrite(*inAt) : "NULL";
}

/// The value as the date functions read it: a date at midnight, a time on 1900-01-01.
std::optional<Moment> Completed(const Value& inValue) {
    // Gives values of different kinds one shape in which moments can be compared directly: the
    // date 2021-05-17 equals the date-time 2021-05-17 00:00:00. NULL stays none.
    if (!inValue.at) {
        return std::nullopt;
    }
    Moment at = *inValue.at;
    if (inValue.kind == EKind::kDate) {
        // A value of the kind date may still carry a time of day, as when GETDATE is modelled on a
        // date-time, so it is cleared here and not taken to be zero.
        at.hour = at.minute = at.second = at.millisecond = 0;
    } else if (inValue.kind == EKind::kTime) {
        // Whatever date the moment carried gives way to the one that the date functions assume for
        // a bare time.
        at.year = 1900;
        at.month = at.day = 1;
    }
    return at;
}

}  // namespace

// Needs a value that is not NULL, since the moment is read without a test. The fields are packed
// from the largest unit down: 2021-05-17 is 2021 * 512 + 5 * 32 + 17 = 1034929.
std::int64_t Encoded(const Value& inValue) {
    const Moment& at = *inValue.at;
    const std::int64_t date = (static_cast<std::int64_t>(at.year) << 9) | (at.month << 5) | at.day;
    // The hour alone is widened before its shift: 23 << 27 is 3087007744, more than a signed
    // 32-bit int holds, while the minute and the second stay well below that bound.
    const std::int64_t time =
        (static_cast<std::int64_t>(at.hour) << 27) | (at.minute << 21) | (at.second << 15) | at.millisecond;
    switch (inValue.kind) {
        case EKind::kDate: return date;
        case EKind::kTime: return time;
        case EKind::kDateTime:
            // The date fills the upper 32 bits and the time the lower. The largest time,
            // 23:59:59.999, packs to 3212674023, still under 2 to the 32nd, so it never reaches
            // into the date.
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(date) << 32 | time);
    }
    return 0;
}

namespace {

const char* TypeName(EKind inKind) {
    switch (inKind) {
        case EKind::kDate: return "DATE";
        case EKind::kTime: return "TIME";
        case EKind::kDateTime: return "DATETIME";
    }
    return "";
}

// The names must match the columns that Table() creates.
const char* ColumnOf(EKind inKind) {
    switch (inKind) {
        case EKind::kDate: return "d";
        case EKind::kTime: return "t";
        case EKind::kDateTime: return "dt";
    }
    return "";
}

}  // namespace

std::string WriteDate(const Moment& inAt, const Format& inFormat) {
    // The sign of the year leads the text in every order.
    if (inAt.year < 0) {
        // The text of the positive year is written by one further call and the sign put before it,
        // so the year -44 written month first gives "-03/15/0044" with a slash as the separator.
        Moment positive = inAt;
        positive.year = -inAt.year;
        return "-" + WriteDate(positive, inFormat);
    }
    const std::string year = Padded(inAt.year, 4);
    const std::string month = Padded(inAt.month, 2);
    const std::string day = Padded(inAt.day, 2);
    const std::string separator(1, inFormat.separator);
    // 0 puts the month first, 1 the day, and any other order the year. TextOf relies on 2 meaning
    // the year first.
    switch (inFormat.order) {
        case 0: return month + separator + day + separator + year;
        case 1: return day + separator + month + separator + year;
        default: return year + separator + month + separator + day;
    }
}

std::string WriteTime(const Moment& inAt) {
    std::string text = Padded(inAt.hour, 2) + ":" + Padded(inAt.minute, 2) + ":" + Padded(inAt.second, 2);
    // A fraction of zero is left out, and any other has three digits: 7 milliseconds are ".007".
    return inAt.millisecond == 0 ? text : text + "." + Padded(inAt.millisecond, 3);
}

std::string WriteDateTime(const Moment& inAt, const Format& inFormat) {
    return WriteDate(inAt, inFormat) + " " + WriteTime(inAt);
}

// The form in which an answer is expected. The kind decides how much of the moment shows, so a
// full date-time given with the kind date prints its date alone.
std::string Write(const Value& inValue, const Format& inFormat) {
    if (!inValue.at) {
        return "NULL";
    }
    switch (inValue.kind) {
        case EKind::kDate: return WriteDate(*inValue.at, inFormat);
        case EKind::kTime: return WriteTime(*inValue.at);
        case EKind::kDateTime: return WriteDateTime(*inValue.at, inFormat);
    }
    return "";
}

Writer::Writer(std::uint32_t inSeed, const Format& inFormat) : mRandom(inSeed), mFormat(inFormat) {}

// Both ends are included. Between(-3, 3) has a span of 7, so a draw of 10 leaves 3 and gives 0.
// Two draws are joined to 64 bits because some ranges here are far wider than 32.
std::int64_t Writer::Between(std::int64_t inFirst, std::int64_t inLast) {
    const auto span = static_cast<std::uint64_t>(inLast - inFirst) + 1;
    const std::uint64_t draw = (static_cast<std::uint64_t>(mRandom()) << 32) | mRandom();
    // The test of the span for 0 keeps the remainder from dividing by zero.
    return inFirst + static_cast<std::int64_t>(span == 0 ? draw : draw % span);
}

// Favours the dates where calendar code tends to differ. Half of the years come from the list,
// which holds both ends of the calendar, the years around 0, and centuries with and without a leap
// day. Each branch draws a day that its month has.
Moment Writer::DrawDate() {
    constexpr std::array<int, 28> kYears = {-9999, -401, -100, -4,   -1,   0,    1,    2,    4,    99,
                                            100,   400,  1582, 1600, 1899, 1900, 1969, 1970, 1999, 2000,
                                            2020,  2021, 2024, 2100, 2400, 9000, 9998, 9999};
    Moment at;
    switch (Below(4)) {
        case 0:
        case 1: at.year = kYears[static_cast<std::size_t>(Below(kYears.size()))]; break;
        case 2: at.year = static_cast<std::int32_t>(Between(1, 9999)); break;
        default: at.year = static_cast<std::int32_t>(Between(OneIn(4) ? kMinYear : 1, kMaxYear));
    }
    switch (Below(5)) {
        case 0:  // the turn of a year, where the weeks of two years meet
            if (OneIn(2)) {
                at.month = 12;
                at.day = 24 + Below(8);
            } else {
                at.month = 1;
                at.day = 1 + Below(8);
            }
            break;
        case 1:  // the end of a month, or the leap day
            at.month = 1 + Below(12);
            // The month must be set first, since its length decides the day: the last one or the
            // one before it.
            at.day = DaysInMonth(at.year, at.month) - Below(2);
            break;
        case 2:
            at.month = 2;
            at.day = IsLeap(at.year) ? 29 : 28;
            break;
        default: at.month = 1 + Below(12); at.day = 1 + Below(DaysInMonth(at.year, at.month));
    }
    return at;
}

// One draw in six leaves midnight, and two more take the last millisecond or the last second of
// the day, where a small addition carries into the next date. Of the other times about half have
// no fraction.
Moment Writer::DrawTime() {
    Moment at;
    switch (Below(6)) {
        case 0: break;
        case 1:
            at.hour = 23;
            at.minute = 59;
            at.second = 59;
            at.millisecond = 999;
            break;
        case 2:
            at.hour = 23;
            at.minute = 59;
            at.second = 59;
            break;
        default:
            at.hour = Below(24);
            at.minute = Below(60);
            at.second = Below(60);
            at.millisecond = OneIn(2) ? 0 : Below(1000);
    }
    return at;
}

// A NULL comes up one time in ten, and only where it is allowed. Callers that go on to read the
// moment without a test pass false.
Value Writer::DrawValue(EKind inKind, bool inMayBeNull) {
    Value value{inKind, std::nullopt};
    if (inMayBeNull && OneIn(10)) {
        return value;
    }
    // A time keeps the default date of Moment, which has no meaning. Completed() puts 1900-01-01
    // in its place before values are compared.
    Moment at = inKind == EKind::kTime ? Moment{} : DrawDate();
    if (inKind != EKind::kDate) {
        const Moment time = DrawTime();
        at.hour = time.hour;
        at.minute = time.minute;
        at.second = time.second;
        at.millisecond = time.millisecond;
    }
    value.at = at;
    return value;
}

// Spells the value in one of the ways that must read back as the same moment; inValue must not be
// NULL. Two calls for one value may give different texts, so a comparison of equal values also
// tests the reading.
std::string Writer::TextOf(const Value& inValue) {
    const Moment& at = *inValue.at;
    std::string date;
    if (OneIn(2) || mFormat.order == 2) {
        // Four digits at the start are the year under every format.
        const char separator = "-/."[Below(3)];
        // The zeros of the month and the day may be dropped only from the year 1000 on: 2021-5-7
        // can come up, 0099-5-7 can't.
        const bool isPadded = OneIn(3) || at.year < 1000;
        date = Padded(at.year, 4) + separator + Padded(at.month, isPadded ? 2 : 1) + separator +
               Padded(at.day, isPadded ? 2 : 1);
    } else {
        date = WriteDate(at, mFormat);
        // A year of two digits lies in 1921 to 2020 under the default century settings.
        if (at.year >= 1921 && at.year <= 2020 && OneIn(3)) {
            const std::string year = Padded(at.year, 4);
            // The day and the month have two digits each and stand beside a separator, so four
            // digits in a row are found only at the year. 17.05.1999 becomes 17.05.99.
            const std::size_t where = date.find(year);
            date.replace(where, 4, year.substr(2));
        }
    }
    std::string time = (OneIn(3) ? Number(at.hour) : Padded(at.hour, 2)) + ":" + Padded(at.minute, 2);
    // The seconds may be left out only when they and the milliseconds are zero, or the text would
    // lose part of the value. 09:05:00 can thus be written as 9:05.
    if (at.second != 0 || at.millisecond != 0 || OneIn(2)) {
        time += ":" + Padded(at.second, 2);
        if (at.millisecond != 0 || OneIn(4)) {
            std::string fraction = Padded(at.millisecond, 3);
            // Zeros at the end of a fraction carry no value, so 250 milliseconds may be .250 or
            // .25. The last digit stays, so that a fraction of zero ends as .0 and not as a bare
            // point.
            while (fraction.size() > 1 && fraction.back() == '0' && OneIn(2)) {
                fraction.pop_back();
            }
            time += "." + fraction;
        }
    }
    switch (inValue.kind) {
        case EKind::kDate: return date;
        case EKind::kTime: return time;
        case EKind::kDateTime:
            // Only at midnight may a date-time be written as its date alone, as that is the time a
            // bare date is read with.
            if (at.hour == 0 && at.minute == 0 && at.second == 0 && at.millisecond == 0 && OneIn(3)) {
                return date;
            }
            return date + (OneIn(4) ? "T" : " ") + time;
    }
    return "";
}

// Draws an operand as a piece of SQL along with what it stands for: its moment, already completed,
// the binds for its question marks, and the FROM clause if it names a column. The kind is set only
// for the typed columns and casts, which Moved() needs; a text or a bind value leaves it unset.
Writer::Arg Writer::DrawArg(bool inMayComeFromTable) {
    Arg arg;
    // The test for an empty model comes first, because there would be no record to pick. Keys are
    // never given out twice, so the condition on k meets exactly one record and the query answers
    // one row.
    if (inMayComeFromTable && !mRows.empty() && OneIn(3)) {
        const Row& row = mRows[static_cast<std::size_t>(Below(static_cast<int>(mRows.size())))];
        arg.from = " FROM v WHERE k = " + Number(row.k);
        switch (Below(4)) {
            case 0: arg.sql = "d", arg.at = Completed(row.d), arg.kind = EKind::kDate; break;
            case 1: arg.sql = "t", arg.at = Completed(row.t), arg.kind = EKind::kTime; break;
            case 2: arg.sql = "dt", arg.at = Completed(row.dt), arg.kind = EKind::kDateTime; break;
            default:
                // The text column holds the text of the date-time column, or a text that is none.
                arg.sql = "s";
                // None when the text is NULL or no valid date, and the functions must then answer
                // NULL.
                arg.at = row.sAt;
        }
        return arg;
    }
    if (OneIn(12)) {
        // The moment stays none, so the expected answer of a function over this operand is NULL
        // and not an error.
        arg.sql = Quoted(kInvalidTexts[static_cast<std::size_t>(Below(kInvalidTexts.size()))]);
        return arg;
    }
    // Here and in the other draws of a kind, the cast relies on the values of EKind being 0, 1 and
    // 2.
    const auto kind = static_cast<EKind>(Below(3));
    const Value value = DrawValue(kind, false);
    arg.at = Completed(value);
    const std::string text = TextOf(value);
    switch (Below(4)) {
        case 0:
            arg.sql = "?";
            // The value goes in either as a text that the server has to read, or as its kind with
            // the encoded word.
            arg.binds.push_back(OneIn(2) ? TextBind(text) : Bind{text, kind, Encoded(value)});
            break;
        case 1:
            arg.sql = "CAST(" + Quoted(text) + " AS " + TypeName(kind) + ")";
            arg.kind = kind;
            break;
        default: arg.sql = Quoted(text);
    }
    return arg;
}

// Wraps one operand in six in a function call, so that the outer function receives a computed
// value. The wrapping names the inner SQL once, so its binds and its FROM clause stay valid as
// they are.
Writer::Arg Writer::DrawNestedArg(bool inMayComeFromTable) {
    Arg arg = DrawArg(inMayComeFromTable);
    if (!OneIn(6)) {
        return arg;
    }
    switch (Below(3)) {
        case 0:
            arg.sql = "GETDATE(" + arg.sql + ")";
            arg.kind = EKind::kDate;
            // 2021-05-17 12:30 becomes 2021-05-17 at midnight here, and 1900-01-01 12:30 under
            // GETTIME below.
            arg.at = arg.at ? Completed({EKind::kDate, arg.at}) : std::nullopt;
            break;
        case 1:
            arg.sql = "GETTIME(" + arg.sql + ")";
            arg.kind = EKind::kTime;
            arg.at = arg.at ? Completed({EKind::kTime, arg.at}) : std::nullopt;
            break;
        // Adding no seconds leaves the moment alone but turns a text, a date or a time into a
        // date-time, which changes the unit of the sums in Moved().
        default: arg.sql = "DATEADD(" + arg.sql + ", 'second', 0)"; arg.kind = EKind::kDateTime;
    }
    return arg;
}

// The operators + and - between a number and a date, time or date-time. The unit depends on the
// type, so an operand without a known kind is drawn again, up to 20 times, and after that a
// comparison is written instead.
Check Writer::Moved() {
    Arg arg;
    for (int attempt = 0; attempt < 20 && !arg.kind; ++attempt) {
        arg = DrawNestedArg();
    }
    if (!arg.kind) {
        return Counts();
    }
    // A date counts days, a time and a date-time milliseconds.
    const bool isDate = *arg.kind == EKind::kDate;
    // The ranges widen from a few units to about 22,000 years, more than the whole calendar spans,
    // so both ordinary sums and sums that leave it come up.
    std::int64_t n = 0;
    switch (Below(4)) {
        case 0: n = Between(-40, 40); break;
        case 1: n = isDate ? Between(-4000, 4000) : Between(-2000, 2000); break;
        case 2:
            n = isDate ? Between(-4000000, 4000000) : Between(-kSecondsPerDay * 1000, kSecondsPerDay * 1000);
            break;
        default: n = isDate ? Between(-8000000, 8000000) : Between(-700000000000000LL, 700000000000000LL);
    }
    // The parentheses keep the sign of a negative number apart from the operator before it.
    const std::string number = n < 0 ? "(" + Number(n) + ")" : Number(n);
    // The answer starts as NULL and is replaced only where the sum is a valid value, which covers
    // the missing operand and the time that leaves its day.
    Check check{"SELECT ", arg.binds, {"NULL"}, {}};
    switch (Below(3)) {
        case 0: check.sql += arg.sql + " + " + number; break;
        case 1: check.sql += number + " + " + arg.sql; break;
        // The sign turns only after the number has been written, so the text shows the number as
        // drawn while the code below can add in each case.
        default: check.sql += arg.sql + " - " + number; n = -n;
    }
    check.sql += arg.from;
    if (!arg.at) {
        return check;
    }
    const Moment& a = *arg.at;
    switch (*arg.kind) {
        case EKind::kDate: {
            const std::optional<Moment> moved = Checked(AddDays(a, n));
            check.rows = {OrNull(moved, [&](const Moment& m) { return WriteDate(m, mFormat); })};
            break;
        }
        case EKind::kTime: {
            // A time does not wrap around midnight: 23:59:59.999 plus 1 is no time of that day and
            // gives NULL.
            const std::int64_t ofDay = a.SecondOfDay() * 1000 + a.millisecond + n;
            if (ofDay >= 0 && ofDay < kSecondsPerDay * 1000) {
                check.rows = {WriteTime(FromSeconds(ofDay / 1000, static_cast<int>(ofDay % 1000)))};
            }
            break;
        }
        case EKind::kDateTime: {
            // The floor keeps the milliseconds in 0 to 999 before 1970. A total of -1 is second -1
            // with 999 milliseconds, 1969-12-31 23:59:59.999, where plain division would give
            // second 0 and -1 millisecond.
            const std::int64_t total = Seconds(a) * 1000 + a.millisecond + n;
            const std::optional<Moment> moved =
                Checked(FromSeconds(FloorDiv(total, 1000), static_cast<int>(FloorMod(total, 1000))));
            check.rows = {OrNull(moved, [&](const Moment& m) { return WriteDateTime(m, mFormat); })};
        }
    }
    return check;
}

// Returns the CREATE and the INSERT statements as one text, and records each row in mRows in the
// same turn of the loop, from the same values.
std::string Writer::Table() {
    std::string sql =
        "CREATE TABLE v (k LLONG, d DATE, t TIME, dt DATETIME, s STRING(40), INDEX (d), INDEX (t), "
        "INDEX (dt), INDEX day_and_time (d, t));";
    for (int count = 0; count < kRowCount; ++count) {
        Row row{mNextKey++, DrawValue(EKind::kDate), DrawValue(EKind::kTime), DrawValue(EKind::kDateTime), {},
                {}};
        // Several records share each value, so that groups and equal keys have more than one.
        if (count > 4 && OneIn(4)) {
            // Each column picks a record of its own among those of the earlier turns, so equal
            // values in one column don't make whole records equal.
            row.d = mRows[static_cast<std::size_t>(Below(count))].d;
            row.t = mRows[static_cast<std::size_t>(Below(count))].t;
            row.dt = mRows[static_cast<std::size_t>(Below(count))].dt;
        }
        // The text column gets an invalid text one time in five; otherwise mostly the text of dt,
        // and NULL when dt is NULL. sAt is set only along with a valid text, so it tells what a
        // function over s has to read.
        if (OneIn(5)) {
            row.s = kInvalidTexts[static_cast<std::size_t>(Below(kInvalidTexts.size() - 1))];
        } else if (row.dt.at && !OneIn(5)) {
            row.s = OneIn(2) ? Write(row.dt, mFormat) : TextOf(row.dt);
            row.sAt = row.dt.at;
        }
        const auto text = [&](const Value& inValue) { return inValue.at ? Quoted(TextOf(inValue)) : "NULL"; };
        sql += "INSERT INTO v VALUES (" + Number(row.k) + ", " + text(row.d) + ", " + text(row.t) + ", " +
               text(row.dt) + ", " + (row.s ? Quoted(*row.s) : "NULL") + ");";
        mRows.push_back(row);
    }
    return sql;
}

// The operand is drawn before the choice, though Moved(), Counts() and Cast() draw values of their
// own and leave it aside.
Check Writer::NextCall() {
    const Arg arg = DrawNestedArg();
    switch (Below(11)) {
        case 10: return Moved();
        case 0:
        case 1:
        case 2: return Part(arg);
        case 3:
        case 4: return Arithmetic(arg);
        case 5:
        // The query has room for one FROM clause, so the second operand may be a column only when
        // the first is none.
        case 6: return Difference(arg, DrawNestedArg(arg.from.empty()));
        case 7:
        case 8: return Rounding(arg);
        default: return OneIn(2) ? Counts() : Cast();
    }
}

// Functions that read one part of a date or time. Each case adds its call to the SQL and sets the
// row; the FROM clause follows at the shared end, so a case has to leave by break and not by
// return.
Check Writer::Part(const Arg& inArg) {
    Check check{"SELECT ", inArg.binds, {}, {}};
    const std::optional<Moment>& at = inArg.at;
    // Adds the call and works out its answer in one step. inPart is called only when there is a
    // moment, and a missing one gives NULL for whichever function it is.
    const auto number = [&](const std::string& inCall,
                            const std::function<std::int64_t(const Moment&)>& inPart) {
        check.sql += inCall;
        check.rows = {at ? Number(inPart(*at)) : "NULL"};
    };
    const std::string& x = inArg.sql;
    switch (Below(16)) {
        case 0: number("YEAR(" + x + ")", [](const Moment& a) { return a.year; }); break;
        case 1: number("MONTH(" + x + ")", [](const Moment& a) { return a.month; }); break;
        case 2:
            number((OneIn(2) ? "DAY(" : "DAYOFMONTH(") + x + ")", [](const Moment& a) { return a.day; });
            break;
        // Months 1 to 3 give 1, since (3 + 2) / 3 is 1, and April gives (4 + 2) / 3 = 2.
        case 3: number("QUARTER(" + x + ")", [](const Moment& a) { return (a.month + 2) / 3; }); break;
        case 4: number("DAYOFYEAR(" + x + ")", [](const Moment& a) { return DayOfYear(a); }); break;
        case 5:
            number((OneIn(2) ? "WEEKDAY(" : "DAYOFWEEK(") + x + ")",
                   [](const Moment& a) { return DayOfWeek(a.Days()) + 1; });
            break;
        case 6: number("HOUR(" + x + ")", [](const Moment& a) { return a.hour; }); break;
        case 7: number("MINUTE(" + x + ")", [](const Moment& a) { return a.minute; }); break;
        case 8: number("SECOND(" + x + ")", [](const Moment& a) { return a.second; }); break;
        case 9: {
            const bool isDay = OneIn(2);
            check.sql += (isDay ? "DAYNAME(" : "MONTHNAME(") + x + ")";
            check.rows = {at ? (isDay ? kDayNames[static_cast<std::size_t>(DayOfWeek(at->Days()))]
                                      : kMonthNames[static_cast<std::size_t>(at->month - 1)])
                             : "NULL"};
            break;
        }
        case 10: {
            // Without a rule the week begins on the first day of the settings, and week 1 holds 1 January.
            const int firstDay = OneIn(3) ? FirstDay() : Below(7);
            const int minDays = OneIn(3) ? 1 : 1 + Below(7);
            std::string call = "WEEK(" + x;
            // An argument may be left out only when it has its default value, and the first day
            // only if the least number of days is left out too. With weeks from Sunday in the
            // settings, first day 1 and one day at least, the call is WEEK(x, 1) or WEEK(x, 1, 1),
            // never WEEK(x).
            if (firstDay != FirstDay() || minDays != 1 || OneIn(2)) {
                call += ", " + Number(firstDay);
                if (minDays != 1 || OneIn(2)) {
                    call += ", " + Number(minDays);
                }
            }
            number(call + ")", [=](const Moment& a) { return WeekOfYear(a, firstDay, minDays); });
            check.note = "first day " + Number(firstDay) + ", least days " + Number(minDays);
            break;
        }
        case 11: {
            const int part = Below(kParts.size());
            const bool isName = OneIn(2);
            check.sql += std::string(isName ? "DATENAME(" : "DATEPART(") + x + ", '" + kParts[part] + "')";
            if (!at) {
                check.rows = {"NULL"};
                break;
            }
            const Moment& a = *at;
            // In the order of kParts, so that the drawn part picks both the name in the SQL and
            // its value here. The week follows the settings, with one day enough for week 1.
            const std::array<std::int64_t, 10> values = {a.second,
                                                         a.minute,
                                                         a.hour,
                                                         a.day,
                                                         DayOfWeek(a.Days()) + 1,
                                                         DayOfYear(a),
                                                         WeekOfYear(a, FirstDay(), 1),
                                                         (a.month + 2) / 3,
                                                         a.month,
                                                         a.year};
            std::string answer = Number(values[static_cast<std::size_t>(part)]);
            // DATENAME has words only for the weekday and the month. For the other parts it
            // answers the same number as DATEPART.
            if (isName && part == 4) {
                answer = kDayNames[static_cast<std::size_t>(DayOfWeek(a.Days()))];
            } else if (isName && part == 8) {
                answer = kMonthNames[static_cast<std::size_t>(a.month - 1)];
            }
            check.rows = {answer};
            break;
        }
        case 12:
            // Gives 719528 for 1970-01-01 and 366 for 0001-01-01. Dates before that year give
            // smaller and then negative numbers.
            number("TO_DAYS(" + x + ")", [](const Moment& a) { return a.Days() + kEpochDayNumber; });
            break;
        case 13: number("TIME_TO_SEC(" + x + ")", [](const Moment& a) { return a.SecondOfDay(); }); break;
        case 14: number("UNIX_TIMESTAMP(" + x + ")", [](const Moment& a) { return Seconds(a); }); break;
        default: {
            const bool isDate = OneIn(2);
            check.sql += (isDate ? "GETDATE(" : "GETTIME(") + x + ")";
            check.rows = {at ? (isDate ? WriteDate(*at, mFormat) : WriteTime(*at)) : "NULL"};
        }
    }
    check.sql += inArg.from;
    return check;
}

// Functions that make a date or time out of a number or move one. Four of the nine draws have a
// case of their own; the other five go on to DATEADD below the switch.
Check Writer::Arithmetic(const Arg& inArg) {
    Check check{"SELECT ", inArg.binds, {}, {}};
    const auto dateTime = [&](const std::optional<Moment>& inAt) {
        check.rows = {OrNull(inAt, [&](const Moment& a) { return WriteDateTime(a, mFormat); })};
    };
    switch (Below(9)) {
        case 3: {
            // Moves by the offset of the local zone, which changes its clocks at no time of the year.
            const bool isToUtc = OneIn(2);
            std::optional<Moment> result;
            if (inArg.at) {
                // The local clock is ahead of UTC by the offset, so TO_UTC takes it off and
                // FROM_UTC adds it: at an offset of 2 hours, 12:00 becomes 10:00 or 14:00.
                const std::int64_t offset = std::int64_t{mFormat.utcOffsetHours} * 3600;
                result =
                    FromSeconds(Seconds(*inArg.at) + (isToUtc ? -offset : offset), inArg.at->millisecond);
            }
            check.sql += (isToUtc ? "TO_UTC(" : "FROM_UTC(") + inArg.sql + ")" + inArg.from;
            dateTime(result ? Checked(*result) : std::nullopt);
            return check;
        }
        case 0: {
            // Day numbers around the first and the last that make a date.
            constexpr std::array<std::int64_t, 9> kEdges = {365,    366,     367,     730, 719528,
                                                            730544, 3652424, 3652425, 0};
            const std::int64_t n =
                OneIn(2) ? kEdges[static_cast<std::size_t>(Below(kEdges.size()))] : Between(366, 3652424);
            check.sql += "FROM_DAYS(" + Number(n) + ")";
            // Worked out before the range is known, then used only inside it: 366 gives 0001-01-01
            // and 365 NULL, 3652424 gives 9999-12-31 and 3652425 NULL.
            const Moment at = FromDays(n - kEpochDayNumber);
            // The day numbers begin at 0001-01-01, as TO_DAYS counts them.
            check.rows = {n >= 366 && at.year <= kMaxYear ? WriteDate(at, mFormat) : "NULL"};
            return check;
        }
        case 1: {
            // Half of the draws lie at the ends of a day: 86399 is 23:59:59, while 86400 and -1
            // are no time of day and give NULL.
            const std::int64_t n =
                OneIn(2) ? std::array<std::int64_t, 5>{-1, 0, 1, 86399, 86400}[Below(5)] : Between(0, 86399);
            check.sql += "SEC_TO_TIME(" + Number(n) + ")";
            check.rows = {n >= 0 && n < kSecondsPerDay ? WriteTime(FromSeconds(n, 0)) : "NULL"};
            return check;
        }
        case 2: {
            // From before the first second of the year -9999 to past the last of 9999.
            const std::int64_t first = DaysFromCivil(kMinYear, 1, 1) * kSecondsPerDay - kSecondsPerDay;
            const std::int64_t last = DaysFromCivil(10000, 1, 1) * kSecondsPerDay + kSecondsPerDay;
            const std::int64_t n = OneIn(3) ? Between(-100000, 100000) : Between(first, last);
            check.sql += "FROM_UNIX_TIMESTAMP(" + Number(n) + ")";
            dateTime(Checked(FromSeconds(n, 0)));
            return check;
        }
        default: break;
    }
    // DATEADD: hours and less are elapsed time, which in UTC is the wall clock; days and more keep the time
    // of day, and a day that the month lacks becomes its last.
    const int part = Below(kParts.size());
    {
        // Counts that overflow any product of them with a unit, as well as plain ones.
        constexpr std::array<std::int64_t, 8> kHuge = {INT64_MAX,          INT64_MIN,       INT64_MIN + 1,
                                                       2147483648,         -2147483649,     4294967296,
                                                       1000000000000000LL, -3000000000000LL};
        std::int64_t n = 0;
        switch (Below(5)) {
            case 0: n = Between(-3, 3); break;
            case 1: n = Between(-400, 400); break;
            case 2: n = Between(-40000, 40000); break;
            case 3: n = Between(-5000000000, 5000000000); break;
            default: n = kHuge[static_cast<std::size_t>(Below(kHuge.size()))];
        }
        std::optional<Moment> result;
        // Without a moment the result stays none. The lambdas below also leave it none when the
        // sum falls outside the calendar.
        if (inArg.at) {
            const Moment& a = *inArg.at;
            // Sums beyond the years -9999 to 9999 are none.
            const auto seconds = [&](__int128 inUnit) {
                // The largest counts times 3600 don't fit in 64 bits, so the sum is made in 128
                // and narrowed only after the test of the range. The upper bound is the first
                // second of the year 10000 and is itself excluded.
                const __int128 total = static_cast<__int128>(Seconds(a)) + static_cast<__int128>(n) * inUnit;
                if (total < static_cast<__int128>(DaysFromCivil(kMinYear, 1, 1)) * kSecondsPerDay ||
                    total >= static_cast<__int128>(DaysFromCivil(kMaxYear + 1, 1, 1)) * kSecondsPerDay) {
                    return;
                }
                result = FromSeconds(static_cast<std::int64_t>(total), a.millisecond);
            };
            const auto days = [&](__int128 inUnit) {
                const __int128 total = static_cast<__int128>(a.Days()) + static_cast<__int128>(n) * inUnit;
                if (total < DaysFromCivil(kMinYear, 1, 1) || total >= DaysFromCivil(kMaxYear + 1, 1, 1)) {
                    return;
                }
                // AddDays takes a number of days and not a target, so the day of the moment is
                // taken off again. The time of day stays.
                result = AddDays(a, static_cast<std::int64_t>(total) - a.Days());
            };
            const auto months = [&](__int128 inUnit) {
                // Months are numbered through from January of the year 0: May 2021 is 2021 * 12 +
                // 4 = 24256, and 12 more is May 2022. In this count January of -9999 is -119988,
                // and 120000 would be January of 10000.
                const __int128 total =
                    static_cast<__int128>(a.year) * 12 + a.month - 1 + static_cast<__int128>(n) * inUnit;
                if (total < kMinYear * 12 || total >= (kMaxYear + 1) * 12) {
                    return;
                }
                // Passes on the distance only. It is known to be small by now, so the narrowing
                // loses nothing.
                result = AddMonths(
                    a, static_cast<std::int64_t>(total - (static_cast<__int128>(a.year) * 12 + a.month - 1)));
            };
            // The day, the weekday and the day of the year all move by days; a quarter is three
            // months and a year twelve.
            switch (part) {
                case 0: seconds(1); break;
                case 1: seconds(60); break;
                case 2: seconds(3600); break;
                case 3:
                case 4:
                case 5: days(1); break;
                case 6: days(7); break;
                case 7: months(3); break;
                case 8: months(1); break;
                default: months(12);
            }
        }
        check.sql += "DATEADD(" + inArg.sql + ", '" + kParts[static_cast<std::size_t>(part)] + "', " +
                     Number(n) + ")" + inArg.from;
        dateTime(result ? Checked(*result) : std::nullopt);
        return check;
    }
}

// At most one operand may bring a FROM clause, as NextCall() sees to; the other's is empty, and
// whichever there is ends the query.
Check Writer::Difference(const Arg& inFirst, const Arg& inSecond) {
    const int part = Below(kParts.size());
    Check check{"SELECT DATEDIFF(" + inFirst.sql + ", " + inSecond.sql + ", '" +
                    kParts[static_cast<std::size_t>(part)] + "')" +
                    (inFirst.from.empty() ? inSecond.from : inFirst.from),
                inFirst.binds,
                {},
                {}};
    // The binds follow the order of the question marks, the first operand's before the second's.
    check.binds.insert(check.binds.end(), inSecond.binds.begin(), inSecond.binds.end());
    if (!inFirst.at || !inSecond.at) {
        check.rows = {"NULL"};
        return check;
    }
    const Moment& a = *inFirst.at;
    const Moment& b = *inSecond.at;
    const std::int64_t days = a.Days() - b.Days();
    // The milliseconds take no part: 12:00:00.900 less 12:00:00.100 is 0 seconds.
    const std::int64_t seconds = days * kSecondsPerDay + a.SecondOfDay() - b.SecondOfDay();
    std::int64_t answer = 0;
    switch (part) {
        case 0: answer = seconds; break;
        case 1: answer = Begun(seconds, 60); break;
        case 2: answer = Begun(seconds, 3600); break;
        // Compares dates and ignores the time of day, so 00:01 less 23:59 of the day before is one
        // day, though only two minutes went by.
        case 3:
        case 4:
        case 5: answer = days; break;
        case 6: answer = Begun(days, 7); break;
        // The difference of the months is divided, cut towards zero; quarters of the year are not
        // compared. April less March is 1 / 3 = 0, and January 2021 less December 2020 is 4 +
        // (-11) / 3 = 1.
        case 7: answer = (a.year - b.year) * 4LL + (a.month - b.month) / 3; break;
        // The day of the month does not count: 1 March less 28 February is one month.
        case 8: answer = (a.year - b.year) * 12LL + a.month - b.month; break;
        default: answer = a.year - b.year;
    }
    check.rows = {Number(answer)};
    return check;
}

// DATETRUNC goes back to the start of the unit above the named one, DATEROUND to the start of the
// one after that, and DATETRUNC2 to the start of the named unit itself. For 12:34:56 and 'minute'
// they give 12:00:00, 13:00:00 and 12:34:00.
Check Writer::Rounding(const Arg& inArg) {
    const int function = Below(3);
    // DATETRUNC2 refuses the parts between the day and the month.
    constexpr std::array<int, 6> kSimpleParts = {0, 1, 2, 3, 8, 9};
    const int part = function == 2 ? kSimpleParts[static_cast<std::size_t>(Below(6))] : Below(kParts.size());
    const char* name =
        std::array{"DATETRUNC(", "DATEROUND(", "DATETRUNC2("}[static_cast<std::size_t>(function)];
    Check check{std::string("SELECT ") + name + inArg.sql + ", '" + kParts[static_cast<std::size_t>(part)] +
                    "')" + inArg.from,
                inArg.binds,
                {"NULL"},
                {}};
    if (!inArg.at) {
        return check;
    }
    Moment a = *inArg.at;
    // Cleared before the branches, so none of the three functions keeps a fraction, not even
    // DATETRUNC2 with 'second'.
    a.millisecond = 0;
    Moment result = a;
    const bool isRounding = function == 1;
    if (function == 2) {
        switch (part) {
            case 0: break;
            case 1: result.second = 0; break;
            case 2: result.second = result.minute = 0; break;
            case 3: result = Midnight(a); break;
            case 8: result = {a.year, a.month, 1}; break;
            default: result = {a.year, 1, 1};
        }
    } else {
        switch (part) {
            case 0:
                // Always a step forward, even from an exact minute: 12:30:00 gives 12:31:00. The
                // sum in seconds carries by itself, so 2021-12-31 23:59:10 gives 2022-01-01
                // 00:00:00.
                result = isRounding ? FromSeconds(Seconds(a) + 60, 0) : a;
                result.second = 0;
                break;
            case 1:
                result = isRounding ? FromSeconds(Seconds(a) + 3600, 0) : a;
                result.second = result.minute = 0;
                break;
            case 2: result = Midnight(AddDays(a, isRounding ? 1 : 0)); break;
            case 4: {
                // Back to the last first day of a week.
                const std::int64_t start = a.Days() - (DayOfWeek(a.Days()) - FirstDay() + 7) % 7;
                // With weeks from Monday, Sunday 2021-05-23 lies (0 - 1 + 7) % 7 = 6 days into its
                // week, so the start is the 17th and the rounded date the 24th.
                result = FromDays(start + (isRounding ? 7 : 0));
                break;
            }
            // The month is added to its first day, which each month has, so the date is never cut
            // to a shorter month.
            case 3: result = Midnight(AddMonths({a.year, a.month, 1}, isRounding ? 1 : 0)); break;
            case 6: {
                // The same weekday in the week before week 1, as many weeks back as the week's number.
                const std::int64_t back = WeekOfYear(a, FirstDay(), 1);
                // Monday 2021-05-17 is in week 21 when weeks begin on Sunday, so 147 days back is
                // Monday 2020-12-21, and rounding gives the 28th. FromDays starts from a whole
                // day, which drops the time.
                result = FromDays(a.Days() - 7 * back + (isRounding ? 7 : 0));
                break;
            }
            // The units above the day of the year, the quarter and the month are all taken to be
            // the year.
            case 5:
            case 7:
            case 8: result = {a.year + (isRounding ? 1 : 0), 1, 1}; break;
            // 2021 goes to 2000, or to 2100 when rounding. The floor takes the year -1 to -100,
            // where plain division would give 0.
            default:
                // A century begins at a multiple of 100, before the year 0 too.
                result = {static_cast<std::int32_t>(FloorDiv(a.year, 100) * 100) + (isRounding ? 100 : 0), 1,
                          1};
        }
    }
    // Both directions can leave the calendar: rounding a date of 9999 to the next year, or cutting
    // -9999 back to its century, which would begin in -10000. Both give NULL.
    check.rows = {OrNull(Checked(result), [&](const Moment& r) { return WriteDateTime(r, mFormat); })};
    return check;
}

// Uses no records, so it also serves Moved() when no typed operand comes up.
Check Writer::Counts() {
    // A comparison of two values of one kind, as a literal, a bind value or a cast.
    const auto kind = static_cast<EKind>(Below(3));
    const Value first = DrawValue(kind, false);
    // One pair in four is the same value, as two free draws would hardly ever be equal. The two
    // sides are still spelled separately.
    const Value second = OneIn(4) ? first : DrawValue(kind, false);
    // Adds a bind as it writes its question mark, so the left side has to be made before the right
    // one, in a statement of its own.
    const auto side = [&](const Value& inValue, Check& ioCheck) {
        const std::string text = TextOf(inValue);
        if (OneIn(2)) {
            ioCheck.binds.push_back(TextBind(text));
            return "CAST(? AS " + std::string(TypeName(kind)) + ")";
        }
        return "CAST(" + Quoted(text) + " AS " + TypeName(kind) + ")";
    };
    Check check;
    const std::string left = side(first, check);
    const std::string right = side(second, check);
    const auto at = [&](const Value& v) { return *Completed(v); };
    check.sql = "SELECT CASE WHEN " + left + " < " + right + " THEN 'less' WHEN " + left + " = " + right +
                " THEN 'equal' WHEN " + left + " > " + right + " THEN 'greater' END";
    // The binds stand twice in each comparison's place.
    const std::vector<Bind> once = check.binds;
    check.binds.clear();
    for (int time = 0; time < 3; ++time) {
        for (std::size_t bind = 0; bind < once.size(); ++bind) {
            check.binds.push_back(once[bind]);
        }
    }
    const Moment a = at(first);
    const Moment b = at(second);
    // The values were drawn without NULL, so one of the three words always applies.
    check.rows = {a < b ? "less" : a == b ? "equal" : "greater"};
    return check;
}

Check Writer::Cast() {
    // With no records only the cast of a literal is possible, so the empty model is tested before
    // the draw.
    if (mRows.empty() || OneIn(3)) {
        // A text cast to each type and written back.
        const auto kind = static_cast<EKind>(Below(3));
        const Value value = DrawValue(kind, false);
        return {"SELECT CAST(" + Quoted(TextOf(value)) + " AS " + TypeName(kind) + ")",
                {},
                {Write(value, mFormat)},
                {}};
    }
    const Row& row = mRows[static_cast<std::size_t>(Below(static_cast<int>(mRows.size())))];
    const std::string where = " FROM v WHERE k = " + Number(row.k);
    const auto kind = static_cast<EKind>(Below(3));
    const Value& value = kind == EKind::kDate ? row.d : kind == EKind::kTime ? row.t : row.dt;
    const std::string column = ColumnOf(kind);
    switch (Below(5)) {
        case 0:
            return {"SELECT CAST(" + column + " AS VARCHAR(30))" + where, {}, {Write(value, mFormat)}, {}};
        case 1:
            // The number of a date, a time or a date-time is its encoded word.
            return {"SELECT CAST(" + column + " AS LLONG)" + where,
                    {},
                    {value.at ? Number(Encoded(value)) : "NULL"},
                    {}};
        // To the number and back must give the column's value again, NULL included.
        case 2:
            return {"SELECT CAST(CAST(" + column + " AS LLONG) AS " + TypeName(kind) + ")" + where,
                    {},
                    {Write(value, mFormat)},
                    {}};
        case 3: {
            // A date-time cut to its date or its time, and a date widened to its midnight.
            Value date{EKind::kDate, row.dt.at};
            // This value and the one before it both hold the whole date-time; Write() shows only
            // the half that belongs to the kind.
            Value time{EKind::kTime, row.dt.at};
            Value midnight{EKind::kDateTime, Completed(row.d)};
            switch (Below(3)) {
                case 0: return {"SELECT CAST(dt AS DATE)" + where, {}, {Write(date, mFormat)}, {}};
                case 1: return {"SELECT CAST(dt AS TIME)" + where, {}, {Write(time, mFormat)}, {}};
                default: return {"SELECT CAST(d AS DATETIME)" + where, {}, {Write(midnight, mFormat)}, {}};
            }
        }
        default: return {"SELECT " + column + where, {}, {Write(value, mFormat)}, {}};
    }
}

// Draws a column by its kind and then one of several shapes of query, and works out the answer by
// going through the records one by one, with no use of an index. It changes nothing in the model,
// so the pointers and references into mRows hold until it returns.
Check Writer::NextQuery() {
    const auto kind = static_cast<EKind>(Below(3));
    const std::string column = ColumnOf(kind);
    const auto valueOf = [&](const Row& inRow) -> const Value& {
        return kind == EKind::kDate ? inRow.d : kind == EKind::kTime ? inRow.t : inRow.dt;
    };
    // Bounds at the values that the records hold, so that equal keys are met, or anywhere.
    const auto bound = [&]() {
        // A record whose value is NULL can't serve as a bound, so a fresh value is drawn then. The
        // result always has a moment, and the callers read it without a test.
        if (!mRows.empty() && OneIn(2)) {
            const Value& value =
                valueOf(mRows[static_cast<std::size_t>(Below(static_cast<int>(mRows.size())))]);
            if (value.at) {
                return value;
            }
        }
        return DrawValue(kind, false);
    };
    // mRows is in ascending order of k, since new records take the next key at the end and
    // deletion keeps the order. The answers to ORDER BY k below rely on this and are not sorted.
    std::vector<const Row*> rows;
    for (const Row& row : mRows) {
        rows.push_back(&row);
    }
    Check check;
    switch (Below(13)) {
        case 9: {
            // A condition on a function of an indexed column.
            const Value at = bound();
            std::function<bool(const Moment&)> test;
            // A column of times is tested by its hour alone, since a bare time has no year of its
            // own.
            switch (kind == EKind::kTime ? 2 : Below(3)) {
                case 0:
                    check.sql =
                        "SELECT k FROM v WHERE YEAR(" + column + ") = " + Number(at.at->year) + " ORDER BY k";
                    test = [&](const Moment& a) { return a.year == at.at->year; };
                    break;
                case 1:
                    check.sql =
                        "SELECT k FROM v WHERE " + column + " + 1 > " + Quoted(TextOf(at)) + " ORDER BY k";
                    // A date moves by a day, a date-time by a millisecond; past 9999 it is NULL.
                    test = [&](const Moment& a) {
                        const std::int64_t end = DaysFromCivil(kMaxYear + 1, 1, 1);
                        if (kind == EKind::kDate) {
                            // 9999-12-31 plus a day is NULL, which fulfils no condition, so the
                            // record drops out even though the sum would be the greater.
                            return a.Days() + 1 < end && a.Days() + 1 > at.at->Days();
                        }
                        const std::int64_t moved = Seconds(a) * 1000 + a.millisecond + 1;
                        return moved < end * kSecondsPerDay * 1000 &&
                               moved > Seconds(*at.at) * 1000 + at.at->millisecond;
                    };
                    break;
                default:
                    check.sql = "SELECT k FROM v WHERE HOUR(" + column + ") >= " + Number(at.at->hour) +
                                " ORDER BY k";
                    test = [&](const Moment& a) { return a.hour >= at.at->hour; };
            }
            for (const Row* row : rows) {
                const std::optional<Moment> value = Completed(valueOf(*row));
                // A condition on NULL is not true in SQL, so such a record is left out before the
                // test is asked.
                if (value && test(*value)) {
                    check.rows.push_back(Number(row->k));
                }
            }
            return check;
        }
        case 12: {
            // A search through the index of two columns: a day, and the times from one on.
            const Value day = kind == EKind::kDate ? bound() : DrawValue(EKind::kDate, false);
            const Value from = DrawValue(EKind::kTime, false);
            check.sql = "SELECT k FROM v WHERE d = " + Quoted(TextOf(day)) +
                        " AND t >= " + Quoted(TextOf(from)) + " ORDER BY k";
            for (const Row* row : rows) {
                const std::optional<Moment> d = Completed(row->d);
                const std::optional<Moment> t = Completed(row->t);
                if (d && t && *d == *Completed(day) && *t >= *Completed(from)) {
                    check.rows.push_back(Number(row->k));
                }
            }
            return check;
        }
        case 10: {
            // A join of dates with date-times meets a date-time at midnight; NULL meets nothing.
            const bool isMixed = kind != EKind::kTime && OneIn(2);
            const std::string right = isMixed ? (kind == EKind::kDate ? "dt" : "d") : column;
            check.sql = "SELECT COUNT(*) FROM v a JOIN v b ON a." + column + " = b." + right;
            std::int64_t count = 0;
            for (const Row* left : rows) {
                for (const Row* other : rows) {
                    const std::optional<Moment> l = Completed(valueOf(*left));
                    const std::optional<Moment> r = Completed(!isMixed               ? valueOf(*other)
                                                              : kind == EKind::kDate ? other->dt
                                                                                     : other->d);
                    // Counts ordered pairs, a record with itself among them: three records that
                    // share a value add 9.
                    count += l && r && *l == *r;
                }
            }
            check.rows = {Number(count)};
            return check;
        }
        case 11: {
            // UNION answers its rows in ascending order, NULL first, and a date meets a date-time as one.
            const bool isMixed = kind != EKind::kTime && OneIn(2);
            check.sql = "SELECT " + column + " FROM v UNION SELECT " +
                        (isMixed ? (kind == EKind::kDate ? "dt" : "d") : column) + " FROM v";
            // The set drops the duplicates and also gives the order, as an empty optional compares
            // less than any value.
            std::set<std::optional<Moment>> values;
            for (const Row* row : rows) {
                values.insert(Completed(valueOf(*row)));
                values.insert(Completed(!isMixed ? valueOf(*row) : kind == EKind::kDate ? row->dt : row->d));
            }
            for (const std::optional<Moment>& value : values) {
                check.rows.push_back(Write({isMixed ? EKind::kDateTime : kind, value}, mFormat));
            }
            return check;
        }
        case 0:
        case 1:
        case 2: {
            Value low = bound();
            Value high = bound();
            // Puts the bounds in order for the ranges. side() may still add or drop a time of day
            // afterwards, so the tests go by lowAt and highAt, the values as written, and not by
            // low and high.
            if (*high.at < *low.at) {
                std::swap(low, high);
            }
            // A bound is a text, a bind value or a cast, and a column of dates meets bounds with a time of
            // day and the other way round: the date is then its midnight.
            const auto side = [&](const Value& inBound) {
                Value value = inBound;
                if (kind != EKind::kTime && OneIn(4)) {
                    // Only the kind changes here. From a date-time to a date the moment keeps its
                    // time, which TextOf() then leaves out and Completed() clears.
                    value.kind = kind == EKind::kDate ? EKind::kDateTime : EKind::kDate;
                    if (value.kind == EKind::kDateTime) {
                        const Moment time = DrawTime();
                        value.at->hour = OneIn(2) ? 0 : time.hour;
                        value.at->minute = time.minute;
                    }
                }
                const std::string text = TextOf(value);
                switch (Below(4)) {
                    case 0:
                        check.binds.push_back(OneIn(2) ? TextBind(text)
                                                       : Bind{text, value.kind, Encoded(value)});
                        return std::pair(std::string("?"), value);
                    case 1:
                        return std::pair("CAST(" + Quoted(text) + " AS " + TypeName(value.kind) + ")", value);
                    default: return std::pair(Quoted(text), value);
                }
            };
            std::function<bool(const Moment&)> test;
            std::string where;
            Moment lowAt;
            Moment highAt;
            // Each call draws a spelling, may add a bind and sets lowAt, so a condition calls it
            // once. Where both bounds occur they are written in two statements: within one
            // expression C++ doesn't fix which call runs first, and the binds could stand in the
            // wrong order.
            const auto lowSql = [&] {
                const auto [sql, value] = side(low);
                lowAt = *Completed(value);
                return sql;
            };
            const auto highSql = [&] {
                const auto [sql, value] = side(high);
                highAt = *Completed(value);
                return sql;
            };
            switch (Below(7)) {
                case 0:
                    where = column + " BETWEEN " + lowSql();
                    where += " AND " + highSql();
                    test = [&](const Moment& a) { return lowAt <= a && a <= highAt; };
                    break;
                case 1:
                    where = column + " >= " + lowSql();
                    where += " AND " + column + " < " + highSql();
                    test = [&](const Moment& a) { return lowAt <= a && a < highAt; };
                    break;
                case 2:
                    where = column + " > " + lowSql();
                    test = [&](const Moment& a) { return lowAt < a; };
                    break;
                case 3:
                    where = column + " <= " + highSql();
                    test = [&](const Moment& a) { return a <= highAt; };
                    break;
                case 4:
                    where = column + " = " + lowSql();
                    test = [&](const Moment& a) { return a == lowAt; };
                    break;
                case 5:
                    where = column + " IN (" + lowSql();
                    where += ", " + highSql() + ")";
                    test = [&](const Moment& a) { return a == lowAt || a == highAt; };
                    break;
                // A record with NULL is not unequal to the bound in SQL; the loop below leaves it
                // out.
                default:
                    where = column + " <> " + lowSql();
                    test = [&](const Moment& a) { return a != lowAt; };
            }
            check.sql = "SELECT k FROM v WHERE " + where + " ORDER BY k";
            for (const Row* row : rows) {
                const std::optional<Moment> at = Completed(valueOf(*row));
                if (at && test(*at)) {
                    check.rows.push_back(Number(row->k));
                }
            }
            return check;
        }
        case 6: {
            // Two columns of a record, a date at its midnight.
            const char* op = std::array{"<", "=", ">=", "<>"}[static_cast<std::size_t>(Below(4))];
            check.sql = std::string("SELECT k FROM v WHERE d ") + op + " dt ORDER BY k";
            for (const Row* row : rows) {
                const std::optional<Moment> left = Completed(row->d);
                const std::optional<Moment> right = Completed(row->dt);
                if (!left || !right) {
                    continue;
                }
                // The test for <> has to come before the one for <, as both begin with the same
                // character. In "<" the second character is the terminating zero.
                const bool holds = op[0] == '<' && op[1] == '>' ? *left != *right
                                   : op[0] == '<'               ? *left < *right
                                   : op[0] == '='               ? *left == *right
                                                                : *left >= *right;
                if (holds) {
                    check.rows.push_back(Number(row->k));
                }
            }
            return check;
        }
        case 7: {
            if (kind == EKind::kTime) {
                check.sql = "SELECT COUNT(DISTINCT t) FROM v";
                // NULL is not counted among the distinct values.
                std::set<Moment> distinct;
                for (const Row* row : rows) {
                    if (const auto at = Completed(row->t)) {
                        distinct.insert(*at);
                    }
                }
                check.rows = {Number(static_cast<std::int64_t>(distinct.size()))};
                return check;
            }
            // Groups by a part of the date, NULL first.
            const bool isYear = OneIn(2);
            const std::string part = (isYear ? "YEAR(" : "MONTH(") + column + ")";
            check.sql = "SELECT " + part + " AS p, COUNT(*) FROM v GROUP BY p ORDER BY p";
            // NULL makes a group of its own. As the map's empty key it comes first, which is where
            // ORDER BY puts it.
            std::map<std::optional<std::int64_t>, int> groups;
            for (const Row* row : rows) {
                const std::optional<Moment> at = Completed(valueOf(*row));
                ++groups[at ? std::optional<std::int64_t>(isYear ? at->year : at->month) : std::nullopt];
            }
            for (const auto& [key, count] : groups) {
                check.rows.push_back((key ? Number(*key) : "NULL") + "\t" + Number(count));
            }
            return check;
        }
        case 3: {
            // NULL sorts first.
            const bool isDescending = OneIn(2);
            const int limit = OneIn(2) ? Below(10) + 1 : 0;
            check.sql = "SELECT k, " + column + " FROM v ORDER BY " + column + (isDescending ? " DESC" : "") +
                        ", k" + (limit != 0 ? " LIMIT " + Number(limit) : "");
            // An empty optional is less than any value, so NULL leads in ascending order and comes
            // last in descending. The key decides between equal values and ascends in both cases,
            // as the SQL says.
            std::stable_sort(rows.begin(), rows.end(), [&](const Row* inLeft, const Row* inRight) {
                const std::optional<Moment> left = Completed(valueOf(*inLeft));
                const std::optional<Moment> right = Completed(valueOf(*inRight));
                if (left != right) {
                    return isDescending ? right < left : left < right;
                }
                return inLeft->k < inRight->k;
            });
            for (const Row* row : rows) {
                // The limit applies after the sort, to the rows collected so far; 0 means that the
                // query has none.
                if (limit == 0 || static_cast<int>(check.rows.size()) < limit) {
                    check.rows.push_back(Number(row->k) + "\t" + Write(valueOf(*row), mFormat));
                }
            }
            return check;
        }
        case 4: {
            check.sql = "SELECT " + column + ", COUNT(*) FROM v GROUP BY " + column + " ORDER BY " + column;
            // Grouped by the completed value, so records whose texts were spelled differently fall
            // together when the moment is the same.
            std::map<std::optional<Moment>, int> groups;
            for (const Row* row : rows) {
                ++groups[Completed(valueOf(*row))];
            }
            for (const auto& [at, count] : groups) {
                check.rows.push_back(Write({kind, at}, mFormat) + "\t" + Number(count));
            }
            return check;
        }
        default: {
            check.sql = "SELECT MIN(" + column + "), MAX(" + column + "), COUNT(" + column + ") FROM v";
            std::optional<Moment> least;
            std::optional<Moment> most;
            int count = 0;
            for (const Row* row : rows) {
                if (const std::optional<Moment> at = Completed(valueOf(*row))) {
                    // NULL takes no part in the three aggregates. If the column holds nothing
                    // else, the least and the greatest stay none and the row is NULL, NULL and 0.
                    least = least ? std::min(*least, *at) : *at;
                    most = most ? std::max(*most, *at) : *at;
                    ++count;
                }
            }
            check.rows = {Write({kind, least}, mFormat) + "\t" + Write({kind, most}, mFormat) + "\t" +
                          Number(count)};
            return check;
        }
    }
}

// Writes a change and makes it in mRows at once, so the statement must be run before the next
// query is compared. The check names no rows. An empty model can only be inserted into.
Check Writer::NextChange() {
    Check check;
    switch (mRows.empty() ? 0 : Below(4)) {
        case 0: {
            Row row{
                mNextKey++, DrawValue(EKind::kDate), DrawValue(EKind::kTime), DrawValue(EKind::kDateTime), {},
                {}};
            if (row.dt.at && !OneIn(4)) {
                row.s = Write(row.dt, mFormat);
                row.sAt = row.dt.at;
            }
            check.sql = "INSERT INTO v VALUES (" + Number(row.k);
            // In the order of the table's columns, and each bind is added along with its question
            // mark, so the two lists stay in step.
            for (const Value* value : {&row.d, &row.t, &row.dt}) {
                if (!value->at) {
                    check.sql += ", NULL";
                } else if (OneIn(2)) {
                    check.sql += ", ?";
                    check.binds.push_back(OneIn(2) ? TextBind(TextOf(*value))
                                                   : Bind{TextOf(*value), value->kind, Encoded(*value)});
                } else {
                    check.sql += ", " + Quoted(TextOf(*value));
                }
            }
            check.sql += ", " + (row.s ? Quoted(*row.s) : std::string("NULL")) + ")";
            mRows.push_back(row);
            return check;
        }
        case 1: {
            Row& row = mRows[static_cast<std::size_t>(Below(static_cast<int>(mRows.size())))];
            const auto kind = static_cast<EKind>(Below(3));
            Value& value = kind == EKind::kDate ? row.d : kind == EKind::kTime ? row.t : row.dt;
            // Assigned through the reference, which changes the record in the model. After a
            // change of dt the text column keeps its old text, and so sAt stays as well.
            value = DrawValue(kind);
            check.sql = "UPDATE v SET " + std::string(ColumnOf(kind)) + " = " +
                        (value.at ? Quoted(TextOf(value)) : "NULL") + " WHERE k = " + Number(row.k);
            return check;
        }
        case 2: {
            // Sums written back to the columns: a date keeps the date of the sum, a time its time of day.
            Row& row = mRows[static_cast<std::size_t>(Below(static_cast<int>(mRows.size())))];
            const auto kind = static_cast<EKind>(Below(3));
            Value& value = kind == EKind::kDate ? row.d : kind == EKind::kTime ? row.t : row.dt;
            const int part = std::array{0, 2, 3, 8}[static_cast<std::size_t>(Below(4))];
            const std::int64_t n = Between(-1000, 1000);
            // The sum of a NULL is NULL, so the record stays as it is while the statement is still
            // written.
            if (value.at) {
                const Moment a = *Completed(value);
                const Moment moved = part == 0   ? FromSeconds(Seconds(a) + n, a.millisecond)
                                     : part == 2 ? FromSeconds(Seconds(a) + n * 3600, a.millisecond)
                                     : part == 3 ? AddDays(a, n)
                                                 : AddMonths(a, n);
                // A sum outside the calendar is dropped and another change drawn. The record has
                // not been touched up to here, so nothing has to be undone.
                if (moved.year < kMinYear || moved.year > kMaxYear) {
                    return NextChange();
                }
                value.at = moved;
                // Cuts the sum to what the column can hold. 2021-05-17 plus 30 hours is 06:00 on
                // the 18th, and the date kept is the 18th; the time 23:00 plus 2 hours is kept as
                // 01:00.
                value = {kind, Completed(value)};
                if (kind == EKind::kTime) {
                    value.at->year = 1900;
                    value.at->month = value.at->day = 1;
                }
            }
            const std::string column = ColumnOf(kind);
            check.sql = "UPDATE v SET " + column + " = DATEADD(" + column + ", '" +
                        kParts[static_cast<std::size_t>(part)] + "', " + Number(n) +
                        ") WHERE k = " + Number(row.k);
            return check;
        }
        default: {
            const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(mRows.size())));
            check.sql = "DELETE FROM v WHERE k = " + Number(mRows[at].k);
            // Erased in place, which keeps the others in the order of their keys. Moving the last
            // record into the gap would break the order that NextQuery() relies on.
            mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(at));
            return check;
        }
    }
}

}  // namespace ork::test::dates
