/*
 * Predicts on its own when a scheduled event runs next, and draws random event statements together
 * with the outcome expected of each. Writer::Next picks a kind of step and draws it against the
 * current model; the drawing method works out the expected error first, and without one it fills
 * in the affected rows and an apply closure that makes the same change to the model. NextRun finds
 * runs through Soonest and RunOf, which turn wall clock into UTC and back by ZoneModel. The draws
 * share one random generator, so adding or reordering a draw changes everything that a seed yields
 * after it.
 */
#include "tests/Functions/GeneratedEventsModel.h"

#include <array>
#include <cstdio>

#include "ZShared/Errors/ErrorCodes.h"

namespace ork::test::events {
namespace {

using civil::AddDays;
using civil::AddMonths;
using civil::DaysFromCivil;
using civil::FloorDiv;
using civil::FromDays;
using civil::FromSeconds;
using civil::kSecondsPerDay;
using civil::Seconds;

// The last whole second of the calendar. RunOf gives no run beyond it, and a schedule drawn
// without ENDS ends here.
constexpr Moment kEndOfTime = {9999, 12, 31, 23, 59, 59};

// Indexed by the number of the EUnit, so the words must stay in the order of that enum.
// DrawInterval draws 1 to 7 and so never takes the empty word.
constexpr std::array<const char*, 8> kUnitWords = {"",    "YEAR", "MONTH",  "WEEK",
                                                   "DAY", "HOUR", "MINUTE", "SECOND"};

/// The day of the n-th Sunday of the month (n from 1), or of the last for 0.
std::int64_t SundayOf(std::int32_t inYear, int inMonth, int inNth) {
    // Sunday is 0, as day 0 counts as a Thursday (0 + 4 = 4). The floored remainder keeps days
    // before day 0 within 0 to 6.
    const auto dayOfWeek = [](std::int64_t inDays) { return civil::FloorMod(inDays + 4, 7); };
    if (inNth == 0) {
        const std::int64_t last = DaysFromCivil(inYear, inMonth, civil::DaysInMonth(inYear, inMonth));
        // Going back by the weekday's number lands on Sunday: 31 October 2024 is a Thursday, 4,
        // which gives the 27th.
        return last - dayOfWeek(last);
    }
    const std::int64_t first = DaysFromCivil(inYear, inMonth, 1);
    // The remainder by 7 keeps the 1st when it is itself a Sunday. March 2024 begins on a Friday,
    // 5, so the first Sunday is 2 days on, the 3rd, and the second is the 10th.
    return first + (7 - dayOfWeek(first)) % 7 + 7 * (inNth - 1);
}

// Gives 0 for days and longer, which the callers use as the sign that a unit is counted on the
// wall clock and not in elapsed seconds.
std::int64_t SecondsOfUnit(EUnit inUnit) {
    switch (inUnit) {
        case EUnit::kHour: return 3600;
        case EUnit::kMinute: return 60;
        case EUnit::kSecond: return 1;
        default: return 0;
    }
}

Moment WithoutMilliseconds(Moment inAt) {
    inAt.millisecond = 0;
    return inAt;
}

/// The k-th run from the start, or none beyond the end of the calendar: days and longer on the wall clock
/// from the start's date and time of day, hours and shorter in elapsed time.
std::optional<Moment> RunOf(const Moment& inStart, std::int64_t inSteps, int inCount, EUnit inUnit,
                            const ZoneModel& inZone) {
    // Each run is counted from the start and not from the run before it, so a day shortened to fit
    // one month does not carry over into the next.
    const std::int64_t amount = inSteps * inCount;
    const Moment start = WithoutMilliseconds(inStart);
    Moment wall;
    switch (inUnit) {
        case EUnit::kYear: wall = AddMonths(start, 12 * amount); break;
        case EUnit::kMonth: wall = AddMonths(start, amount); break;
        case EUnit::kWeek: wall = AddDays(start, 7 * amount); break;
        case EUnit::kDay: wall = AddDays(start, amount); break;
        default: wall = inZone.WallOf(inZone.UtcOf(start, false) + amount * SecondsOfUnit(inUnit)); break;
    }
    // Tested on the wall clock before it is converted again. As the steps only grow in Soonest,
    // the first run beyond the end also ends the search there.
    if (wall > kEndOfTime) {
        return std::nullopt;
    }
    // A time of day that the clocks skip on that day is the same time after the change.
    return SecondsOfUnit(inUnit) == 0 ? inZone.WallOf(inZone.UtcOf(wall, false)) : wall;
}

/// The first run from the start, one step at least, that is not before inAfter.
std::optional<Moment> Soonest(const Moment& inAfter, const Moment& inStart, int inCount, EUnit inUnit,
                              const ZoneModel& inZone) {
    // Without an interval the start itself is the one run. A count of 0 is treated alike, which
    // also keeps the divisions below from dividing by zero.
    if (inUnit == EUnit::kNone || inCount == 0) {
        return inStart >= inAfter ? std::optional(inStart) : std::nullopt;
    }
    // Leap over the runs that lie surely before inAfter.
    std::int64_t steps = 1;
    if (const std::int64_t unitSeconds = SecondsOfUnit(inUnit)) {
        // A repeated hour is read early for inAfter and late for the start, so the gap is rather
        // too small than too large and the leap does not pass the wanted run. With a gap of 7300
        // seconds and every hour, the search begins at step 2, 7200 seconds on, and goes on to
        // step 3.
        const std::int64_t gap =
            inZone.UtcOf(inAfter, true) - inZone.UtcOf(WithoutMilliseconds(inStart), false);
        steps = std::max<std::int64_t>(1, FloorDiv(gap, unitSeconds * inCount));
    } else if (inUnit == EUnit::kDay || inUnit == EUnit::kWeek) {
        const std::int64_t days = inAfter.Days() - inStart.Days();
        // Whole days ignore the time of day, so one step is taken back for the loop to settle.
        // From 1 January, every 3 days, to 11 January: 10 / 3 - 1 = 2, which tries the 7th, then
        // the 10th, and stops at the 13th.
        steps = std::max<std::int64_t>(1, days / (inCount * (inUnit == EUnit::kWeek ? 7 : 1)) - 1);
    } else {
        const std::int64_t months = (inAfter.year - inStart.year) * 12LL + inAfter.month - inStart.month;
        // The same step back covers days and times that the count of months ignores. Yearly from
        // March 2020 to January 2024 is 46 months, 46 / 12 - 1 = 2, so the loop tries March 2022
        // and 2023 before it reaches 2024.
        steps = std::max<std::int64_t>(1, months / (inCount * (inUnit == EUnit::kYear ? 12 : 1)) - 1);
    }
    for (;; ++steps) {
        const std::optional<Moment> run = RunOf(inStart, steps, inCount, inUnit, inZone);
        if (!run || *run >= inAfter) {
            return run;
        }
    }
}

// Doubles each apostrophe, as a literal in SQL needs: it's late becomes 'it''s late'.
std::string Quoted(const std::string& inText) {
    std::string quoted = "'";
    for (const char c : inText) {
        quoted += c == '\'' ? "''" : std::string(1, c);
    }
    return quoted + "'";
}

std::string Timestamp(const Moment& inAt) {
    return "TIMESTAMP '" + WriteMoment(inAt) + "'";
}

}  // namespace

// The zone

std::optional<std::pair<std::int64_t, std::int64_t>> ZoneModel::ChangesOf(std::int32_t inYear) const {
    // The pair holds the UTC seconds at which summer time begins and ends in that year, in this
    // order even where the end comes earlier in the year.
    constexpr std::int64_t kHour = 3600;
    switch (mZone.rule) {
        case Zone::ERule::kNone: return std::nullopt;
        case Zone::ERule::kEurope:
            // Both changes are at 01:00 UTC whatever the offset of the zone, on the last Sundays
            // of March and October.
            return std::pair{SundayOf(inYear, 3, 0) * kSecondsPerDay + kHour,
                             SundayOf(inYear, 10, 0) * kSecondsPerDay + kHour};
        case Zone::ERule::kAmerica:
            // The changes are at 02:00 on the local clock. The second is read on the summer clock,
            // hence the further hour taken off: at an offset of -5 hours they fall at 07:00 and
            // 06:00 UTC.
            return std::pair{
                SundayOf(inYear, 3, 2) * kSecondsPerDay + 2 * kHour - mZone.standardOffset,
                SundayOf(inYear, 11, 1) * kSecondsPerDay + 2 * kHour - mZone.standardOffset - kHour};
        case Zone::ERule::kAustralia:
            // Begins at 02:00 standard time in October and ends at 03:00 summer time in April. At
            // an offset of +10 hours both are 16:00 UTC on the Saturday before.
            return std::pair{
                SundayOf(inYear, 10, 1) * kSecondsPerDay + 2 * kHour - mZone.standardOffset,
                SundayOf(inYear, 4, 1) * kSecondsPerDay + 3 * kHour - mZone.standardOffset - kHour};
    }
    return std::nullopt;
}

int ZoneModel::OffsetAt(std::int64_t inUtc) const {
    // Rules are looked up by the UTC year. The changes lie months away from the new year, so a
    // local date that is already in the next year makes no difference.
    const auto changes = ChangesOf(FromSeconds(inUtc).year);
    if (!changes) {
        return mZone.standardOffset;
    }
    const auto [begins, ends] = *changes;
    // Where summer begins later in the year than it ends, it covers both ends of the year, so the
    // test becomes an or. The second of the beginning is already summer, and the second of the end
    // is already standard time.
    const bool isSummer = begins < ends ? inUtc >= begins && inUtc < ends : inUtc >= begins || inUtc < ends;
    return mZone.standardOffset + (isSummer ? 3600 : 0);
}

std::int64_t ZoneModel::UtcOf(const Moment& inWall, bool inFirst) const {
    const std::int64_t wall = Seconds(inWall);
    // Reads the wall time once with each offset and then asks which reading the zone confirms at
    // that instant. Ordinarily just one does.
    const std::int64_t standard = wall - mZone.standardOffset;
    const std::int64_t summer = standard - 3600;
    const bool isStandard = OffsetAt(standard) == mZone.standardOffset;
    const bool isSummer = HasChanges() && OffsetAt(summer) != mZone.standardOffset;
    // With a standard offset of one hour and Europe's rule, 02:30 on 27 October 2024 is both 00:30
    // and 01:30 UTC, and inFirst picks the former. On 31 March 2024, 02:30 is confirmed by neither
    // reading; the standard one gives 01:30 UTC, which WallOf shows as 03:30.
    if (isStandard == isSummer) {
        // Repeated, or skipped: the earlier reading is the one of the summer's offset.
        return inFirst ? summer : standard;
    }
    return isSummer ? summer : standard;
}

Moment ZoneModel::WallOf(std::int64_t inUtc) const {
    return FromSeconds(inUtc + OffsetAt(inUtc));
}

// The schedule

std::optional<Moment> NextRun(const Schedule& inSchedule, const std::optional<Moment>& inLastExecuted,
                              const Moment& inNow, const ZoneModel& inZone) {
    // A schedule without executeAt repeats between its start and its end. At or before the start,
    // and at or after the end, it has no next run.
    if (!inSchedule.executeAt) {
        if (!inSchedule.starts || !inSchedule.ends || inNow <= *inSchedule.starts ||
            inNow >= *inSchedule.ends) {
            return std::nullopt;
        }
        const auto run = Soonest(inNow, *inSchedule.starts, inSchedule.count, inSchedule.unit, inZone);
        // A run exactly at the end still counts.
        return run && *run <= *inSchedule.ends ? run : std::nullopt;
    }
    // An AT schedule is done once it has been executed, even if it carries an interval.
    if (inLastExecuted) {
        return std::nullopt;
    }
    // Until then the interval repeats from executeAt: 1 May 00:00 with 1 DAY, asked at noon on 4
    // May, gives 5 May 00:00.
    return Soonest(inNow, *inSchedule.executeAt, inSchedule.count, inSchedule.unit, inZone);
}

std::string WriteMoment(const Moment& inAt) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", inAt.year, inAt.month, inAt.day,
                  inAt.hour, inAt.minute, inAt.second);
    std::string written = text;
    // The fraction is written only when there is one, padded to three digits so that ReadMoment
    // gets the same number back.
    if (inAt.millisecond != 0) {
        std::snprintf(text, sizeof text, ".%03d", inAt.millisecond);
        written += text;
    }
    return written;
}

std::optional<Moment> ReadMoment(const std::string& inText) {
    Moment at;
    int read = 0;
    // The %n is not counted among the 6 items read. It stores where the seconds ended, which is
    // where a fraction would begin.
    if (std::sscanf(inText.c_str(), "%d-%d-%d %d:%d:%d%n", &at.year, &at.month, &at.day, &at.hour, &at.minute,
                    &at.second, &read) != 6) {
        return std::nullopt;
    }
    // Needs at least one character after the point. The digits are taken as a whole number of
    // milliseconds, which fits the three digits of WriteMoment: .050 reads back as 50.
    if (inText.size() > static_cast<std::size_t>(read) + 1 && inText[static_cast<std::size_t>(read)] == '.') {
        at.millisecond = std::atoi(inText.c_str() + read + 1);
    }
    return at;
}

// The writer

Writer::Writer(std::uint32_t inSeed, const ZoneModel& inZone, const Moment& inNow)
    : mRandom(inSeed), mZone(inZone), mNow(WithoutMilliseconds(inNow)) {}

// Both ends can be drawn. inLast must not be below inFirst, as the difference is taken as an
// unsigned number and would wrap to a huge range.
std::int64_t Writer::Between(std::int64_t inFirst, std::int64_t inLast) {
    return inFirst + static_cast<std::int64_t>(std::uniform_int_distribution<std::uint64_t>(
                         0, static_cast<std::uint64_t>(inLast - inFirst))(mRandom));
}

std::string Writer::DrawName(const Model& inModel, bool inExisting) {
    constexpr std::array<const char*, 6> kNames = {"daily", "e1", "e2", "e3", "e4", "e5"};
    // Falls back to the fixed names while the model has no events, so asking for an existing name
    // does not promise one. Those few names make clashes frequent, which the errors for duplicate
    // names depend on.
    if (inExisting && !inModel.events.empty()) {
        auto it = inModel.events.begin();
        std::advance(it, Below(static_cast<int>(inModel.events.size())));
        return it->first;
    }
    return kNames[static_cast<std::size_t>(Below(static_cast<int>(kNames.size())))];
}

// Three draws in ten lie within 100 days of mNow and three more between about 5 years back and 30
// ahead; the rest go to the special cases.
Moment Writer::DrawMoment() {
    const std::int64_t now = Seconds(mNow);
    switch (Below(10)) {
        case 0:
        case 1:
        case 2: return FromSeconds(now + Between(-100 * kSecondsPerDay, 100 * kSecondsPerDay));
        case 3: {
            // Beside a change of the clocks, in the hour that the clocks skip or repeat among others.
            const auto year = static_cast<std::int32_t>(Between(2008, mZone.HasChanges() ? 2040 : 9999));
            const auto changes = mZone.ChangesOf(year);
            const std::int64_t at = changes ? (OneIn(2) ? changes->first : changes->second)
                                            : DaysFromCivil(year, 3, 27) * kSecondsPerDay;
            Moment wall = mZone.WallOf(at + Between(-3 * 3600, 3 * 3600));
            wall.minute = Below(4) * 15;
            wall.second = OneIn(2) ? 0 : Below(60);
            return wall;
        }
        case 4: {
            // The ends of months and the leap day.
            constexpr std::array<std::array<int, 2>, 7> kDays = {
                {{1, 31}, {2, 28}, {2, 29}, {3, 31}, {4, 30}, {8, 31}, {12, 31}}};
            const auto& [month, day] = kDays[static_cast<std::size_t>(Below(kDays.size()))];
            std::int32_t year = static_cast<std::int32_t>(Between(2008, 2400));
            // Moves 29 February on to a leap year, from 2097 to 2104 for example, as 2100 is none.
            // The loop ends by 2400, the last year drawn and a leap year.
            while (month == 2 && day == 29 && !civil::IsLeap(year)) {
                ++year;
            }
            return {year, month, day, Below(24), Below(60), OneIn(2) ? 0 : Below(60)};
        }
        case 5: {
            // The end of the calendar.
            const Moment last = {9999, 12, 31, 23, 59, 59};
            return FromSeconds(Seconds(last) - Between(0, OneIn(2) ? 3600 : 400 * kSecondsPerDay));
        }
        case 6:
            if (!mZone.HasChanges()) {
                // Long ago: the calendar is Gregorian before its reform too.
                const std::int64_t first = DaysFromCivil(1, 1, 1) * kSecondsPerDay;
                return FromSeconds(Between(first, DaysFromCivil(1900, 1, 1) * kSecondsPerDay));
            }
            // A zone with changes of the clocks takes the wide range around mNow instead of the
            // early centuries.
            [[fallthrough]];
        default: return FromSeconds(now + Between(-5 * 365 * kSecondsPerDay, 30 * 365 * kSecondsPerDay));
    }
}

std::string Writer::DrawInterval(int& outCount, EUnit& outUnit) {
    // 65535 is the largest count that is accepted; DrawSchedule draws the ones above it as errors.
    constexpr std::array<int, 16> kCounts = {1, 1, 1, 2, 3, 7, 12, 13, 29, 31, 59, 60, 100, 365, 1000, 65535};
    outUnit = static_cast<EUnit>(Below(7) + 1);
    outCount = OneIn(3) ? Below(200) + 1 : kCounts[static_cast<std::size_t>(Below(kCounts.size()))];
    std::string word = kUnitWords[static_cast<std::size_t>(outUnit)];
    if (OneIn(4)) {
        // The units are words in any case.
        for (std::size_t at = 1; at < word.size(); ++at) {
            // The first letter stays a capital, as in Month. The words are plain capital letters,
            // so the arithmetic is enough.
            word[at] = static_cast<char>(word[at] - 'A' + 'a');
        }
    }
    return std::to_string(outCount) + " " + word;
}

// The clause returned and outSchedule must describe the same schedule. outTakesNow tells that its
// moment comes from the clock when the statement runs; that field then stays empty in outSchedule.
// outError is the error expected of the clause alone, or 0.
std::string Writer::DrawSchedule(Schedule& outSchedule, bool& outTakesNow, std::uint32_t& outError) {
    outSchedule = {};
    outTakesNow = false;
    outError = 0;
    std::string sql;
    if (OneIn(20)) {
        // Beyond the 16 bits of a count.
        outError = ERR_NUMERIC_VALUE_OUT_OF_RANGE;
        return " ON SCHEDULE EVERY " + std::to_string(65536 + Below(100000)) + " SECOND";
    }
    if (OneIn(3)) {
        outTakesNow = OneIn(4);
        if (outTakesNow) {
            sql = " ON SCHEDULE AT CURRENT_TIMESTAMP";
        } else {
            outSchedule.executeAt = DrawMoment();
            sql = " ON SCHEDULE AT " + Timestamp(*outSchedule.executeAt);
        }
        if (OneIn(2)) {
            sql += " + INTERVAL " + DrawInterval(outSchedule.count, outSchedule.unit);
            if (OneIn(6)) {
                outSchedule.count = 0;
                // Cuts the clause behind the nine characters of "INTERVAL " and writes the count
                // anew, so 7 DAY becomes 0 DAY. An AT schedule takes a count of 0 without an
                // error, unlike EVERY.
                sql = sql.substr(0, sql.rfind("INTERVAL ") + 9) + "0 " +
                      kUnitWords[static_cast<std::size_t>(outSchedule.unit)];
            }
        }
        return sql;
    }
    sql = " ON SCHEDULE EVERY " + DrawInterval(outSchedule.count, outSchedule.unit);
    const bool isZero = OneIn(15);
    if (isZero) {
        outSchedule.count = 0;
        sql = " ON SCHEDULE EVERY 0 " + std::string(kUnitWords[static_cast<std::size_t>(outSchedule.unit)]);
    }
    const int startsForm = Below(4);
    if (startsForm == 0) {
        outTakesNow = true;
    } else if (startsForm == 1) {
        outTakesNow = true;
        sql += " STARTS CURRENT_TIMESTAMP";
    } else {
        outSchedule.starts = DrawMoment();
        sql += " STARTS " + Timestamp(*outSchedule.starts);
    }
    // Where STARTS is the clock's, the end lies a day or more away from it.
    const Moment earliest = outSchedule.starts.value_or(mNow);
    // One of the first 40 runs, for an end that falls exactly on a run. It needs a start known
    // beforehand and a count above 0, and is none when that run lies beyond the calendar.
    const std::optional<Moment> onARun =
        outSchedule.starts && !isZero
            ? RunOf(*outSchedule.starts, Between(1, 40), outSchedule.count, outSchedule.unit, mZone)
            : std::nullopt;
    if (OneIn(3)) {
        // No ENDS is written here; the model holds the end of the calendar for it, as NextRun
        // gives no run to a repeating schedule without an end.
        outSchedule.ends = kEndOfTime;
    } else if (onARun && OneIn(4)) {
        // On a run, which is the last.
        outSchedule.ends = onARun;
        sql += " ENDS " + Timestamp(*outSchedule.ends);
    } else if (OneIn(8)) {
        // At or before the start.
        outSchedule.ends = outTakesNow
                               ? FromSeconds(Seconds(mNow) - Between(kSecondsPerDay, 400 * kSecondsPerDay))
                               : FromSeconds(Seconds(earliest) - Between(0, 3) * Between(0, 100'000));
        sql += " ENDS " + Timestamp(*outSchedule.ends);
    } else {
        const std::int64_t span =
            OneIn(3) ? Between(1, 10'000) : Between(kSecondsPerDay, 3000 * kSecondsPerDay);
        // The end is held within the calendar. Where the start is the clock's, a further day keeps
        // the end clear of the time that passes between mNow and the statement.
        outSchedule.ends = FromSeconds(
            std::min(Seconds(kEndOfTime), Seconds(earliest) + span + (outTakesNow ? kSecondsPerDay : 0)));
        sql += " ENDS " + Timestamp(*outSchedule.ends);
    }
    // Tested on the values, however the end was drawn: a start at the very last second without
    // ENDS also has an end that is not after it. This error comes before that of a zero interval.
    if (!outTakesNow && *outSchedule.ends <= *outSchedule.starts) {
        outError = ERR_ENDSTAMP_LESS_STARTSTAMP;
    } else if (outTakesNow && *outSchedule.ends < mNow) {
        outError = ERR_ENDSTAMP_LESS_STARTSTAMP;
    } else if (isZero) {
        outError = ERR_INTERVAL_ERROR;
    }
    return sql;
}

// Draws the statement and the event side by side, then settles which single error wins. The result
// holds for inModel as it is now, so the step has to be applied before the next one is drawn.
Step Writer::Create(const Model& inModel) {
    Step step;
    const std::string name = DrawName(inModel, OneIn(2));
    const bool orReplace = OneIn(3);
    const bool ifNotExists = OneIn(3);
    std::optional<std::string> database;
    std::string sql = std::string("CREATE ") + (orReplace ? "OR REPLACE " : "") + "EVENT " +
                      (ifNotExists ? "IF NOT EXISTS " : "") + name;
    bool isUnregistered = false;
    if (OneIn(2)) {
        constexpr std::array<const char*, 6> kForms = {"shop",  "Shop",          "\"SHOP.zdb\"",
                                                       "books", "\"Books.ZDB\"", "nowhere"};
        const std::string form = kForms[static_cast<std::size_t>(Below(kForms.size()))];
        sql += (OneIn(2) ? " FOR DATABASE " : " FOR ") + form;
        // Brings each form to the name that the model keeps: Shop and "SHOP.zdb" both become
        // shop.zdb.
        std::string lower = form;
        std::erase(lower, '"');
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!lower.ends_with(".zdb")) {
            lower += ".zdb";
        }
        database = lower;
        isUnregistered =
            std::find(inModel.databases.begin(), inModel.databases.end(), lower) == inModel.databases.end();
    }
    Schedule schedule;
    bool takesNow = false;
    std::uint32_t error = 0;
    sql += DrawSchedule(schedule, takesNow, error);
    Event event;
    event.schedule = schedule;
    // Form 0 writes no clause and leaves the default of Event; the clause for ENABLED below works
    // the same way.
    if (const int form = Below(3); form > 0) {
        event.preserve = form == 1;
        sql += event.preserve ? " ON COMPLETION PRESERVE" : " ON COMPLETION NOT PRESERVE";
    }
    if (const int form = Below(3); form > 0) {
        event.enabled = form == 1;
        sql += event.enabled ? " ENABLED" : " DISABLED";
    }
    constexpr std::array<const char*, 5> kComments = {"", "some day", "it's late", "caf\xc3\xa9", "x"};
    if (OneIn(2)) {
        const std::string comment = kComments[static_cast<std::size_t>(Below(kComments.size()))];
        sql += " COMMENT " + Quoted(comment);
        // COMMENT '' leaves the event without a comment rather than with an empty one.
        if (!comment.empty()) {
            event.comment = comment;
        }
    }
    constexpr std::array<const char*, 4> kActions = {"SELECT 1", "INSERT INTO t VALUES (1, 'two')",
                                                     "UPDATE t SET a = a + 1 WHERE b > 2", "DELETE FROM t"};
    event.action = kActions[static_cast<std::size_t>(Below(kActions.size()))];
    sql += " DO " + event.action;
    event.database = database;
    step.sql = sql;

    const bool exists = inModel.events.contains(name);
    // The order of these tests is the order in which errors win: the schedule, then the database,
    // then the name. An unregistered database is an error even where IF NOT EXISTS would pass over
    // the event.
    if (error == 0 && isUnregistered) {
        error = ERR_DATABASE_NOT_REGISTERED;
    }
    if (error == 0 && exists && !orReplace && !ifNotExists) {
        error = ERR_EVENT_NAME_NOT_UNIQUE;
    }
    step.error = error;
    if (error != 0) {
        return step;
    }
    // With both OR REPLACE and IF NOT EXISTS, the replacement wins.
    const bool isPassedOver = exists && !orReplace;
    step.affected = isPassedOver ? 0 : 1;
    // Captures by value, since the closure outlives the locals of this call.
    step.apply = [=](Model& ioModel, const Moment& inBefore, const Moment& inAfter) {
        if (isPassedOver) {
            return;
        }
        Event made = event;
        // The exact time of creation cannot be known, so the model keeps the span in which it
        // lies. The lower end is cut to the whole second: a stamp of 12:00:05 would otherwise fall
        // before a span that begins at 12:00:05.700.
        made.created = {WithoutMilliseconds(inBefore), inAfter};
        if (takesNow) {
            made.scheduleTaken = Taken{WithoutMilliseconds(inBefore), inAfter};
        }
        // A replaced event is overwritten whole, so its last execution and its time of
        // modification go too.
        ioModel.events[name] = made;
    };
    return step;
}

// Each clause is drawn on its own, and an optional left empty means that the statement does not
// mention that property, so that apply leaves it as it was.
Step Writer::Alter(const Model& inModel) {
    Step step;
    const std::string name = DrawName(inModel, !OneIn(6));
    std::string sql = "ALTER EVENT " + name;
    Schedule schedule;
    bool takesNow = false;
    std::uint32_t error = 0;
    const bool hasSchedule = OneIn(2);
    if (hasSchedule) {
        sql += DrawSchedule(schedule, takesNow, error);
    }
    std::string newName;
    if (OneIn(3)) {
        newName = DrawName(inModel, OneIn(2));
        sql += " RENAME TO " + newName;
    }
    std::optional<bool> preserve;
    if (OneIn(3)) {
        preserve = OneIn(2);
        sql += *preserve ? " ON COMPLETION PRESERVE" : " ON COMPLETION NOT PRESERVE";
    }
    std::optional<std::string> comment;
    if (OneIn(3)) {
        comment = OneIn(3) ? "" : "changed " + std::to_string(Below(100));
        sql += " COMMENT " + Quoted(*comment);
    }
    std::optional<bool> enabled;
    if (OneIn(3)) {
        enabled = OneIn(2);
        sql += *enabled ? " ENABLED" : " DISABLED";
    }
    std::optional<std::string> action;
    if (OneIn(3)) {
        action = "SELECT " + std::to_string(Below(1000));
        sql += " DO " + *action;
    }
    step.sql = sql;
    if (error == 0 && !inModel.events.contains(name)) {
        error = ERR_EVENT_NOT_FOUND;
    }
    // Renaming an event to its own name is no error.
    if (error == 0 && !newName.empty() && newName != name && inModel.events.contains(newName)) {
        error = ERR_EVENT_NAME_NOT_UNIQUE;
    }
    step.error = error;
    if (error != 0) {
        return step;
    }
    step.affected = 1;
    step.apply = [=](Model& ioModel, const Moment& inBefore, const Moment& inAfter) {
        // The closure looks the event up by the name drawn, so it must run on a model that still
        // holds it; at() throws otherwise.
        Event event = ioModel.events.at(name);
        if (preserve) {
            event.preserve = *preserve;
        }
        if (enabled) {
            event.enabled = *enabled;
        }
        // An empty COMMENT keeps the comment that the event had.
        if (comment && !comment->empty()) {
            event.comment = comment;
        }
        if (action) {
            event.action = *action;
        }
        event.modified = Taken{WithoutMilliseconds(inBefore), inAfter};
        if (hasSchedule) {
            event.schedule = schedule;
            // A new schedule with moments of its own must not keep the span of an earlier clock
            // reading. The last execution is left as it was.
            event.scheduleTaken.reset();
            if (takesNow) {
                event.scheduleTaken = Taken{WithoutMilliseconds(inBefore), inAfter};
            }
        }
        // Erasing first lets one path serve a rename and an unchanged name.
        ioModel.events.erase(name);
        ioModel.events[newName.empty() ? name : newName] = event;
    };
    return step;
}

Step Writer::Drop(const Model& inModel) {
    Step step;
    const std::string name = DrawName(inModel, !OneIn(4));
    const bool ifExists = OneIn(3);
    step.sql = std::string("DROP EVENT ") + (ifExists ? "IF EXISTS " : "") + name;
    const bool exists = inModel.events.contains(name);
    // A missing event is an error only without IF EXISTS; with it, no row is affected and the
    // erase below finds nothing.
    if (!exists && !ifExists) {
        step.error = ERR_EVENT_NOT_FOUND;
        return step;
    }
    step.affected = exists ? 1 : 0;
    step.apply = [=](Model& ioModel, const Moment&, const Moment&) { ioModel.events.erase(name); };
    return step;
}

// Stands in for a host that records a run, by writing the last execution straight into the system
// table. One time in four it writes NULL, which makes the event count as not yet executed.
Step Writer::RunByHost(const Model& inModel) {
    Step step;
    const std::string name = DrawName(inModel, true);
    std::optional<Moment> last;
    if (!OneIn(4)) {
        last = DrawMoment();
    }
    step.sql = "UPDATE sysevent SET fld_last_executed = " + (last ? Timestamp(*last) : std::string("NULL")) +
               " WHERE fld_name = " + Quoted(name);
    // The name is missing only while there are no events. The UPDATE then matches no row, which is
    // no error.
    const bool exists = inModel.events.contains(name);
    step.affected = exists ? 1 : 0;
    step.apply = [=](Model& ioModel, const Moment&, const Moment&) {
        if (exists) {
            ioModel.events.at(name).lastExecuted = last;
        }
    };
    return step;
}

// Switches books.zdb between registered and not, so that the same FOR clause in Create succeeds at
// one time and fails at another.
Step Writer::ChangeDatabases(const Model& inModel) {
    Step step;
    const bool isRegistered =
        std::find(inModel.databases.begin(), inModel.databases.end(), "books.zdb") != inModel.databases.end();
    step.affected = 1;
    if (isRegistered) {
        // Its events stay, with no database.
        step.sql = "DELETE FROM sysdatabase WHERE fld_name = 'books.zdb'";
        step.apply = [](Model& ioModel, const Moment&, const Moment&) {
            std::erase(ioModel.databases, "books.zdb");
            for (auto& [name, event] : ioModel.events) {
                if (event.database == "books.zdb") {
                    event.database.reset();
                }
            }
        };
    } else {
        step.sql = "INSERT INTO sysdatabase VALUES ('books.zdb')";
        // Registering the database again does not give it back the events that lost it.
        step.apply = [](Model& ioModel, const Moment&, const Moment&) {
            ioModel.databases.push_back("books.zdb");
        };
    }
    return step;
}

// Of 100 draws, 35 create, 25 alter, 10 drop, 10 record a run, 4 change the databases, 8 flush and
// 8 reopen.
Step Writer::Next(const Model& inModel) {
    const int kind = Below(100);
    if (kind < 35) {
        return Create(inModel);
    }
    if (kind < 60) {
        return Alter(inModel);
    }
    if (kind < 70) {
        return Drop(inModel);
    }
    if (kind < 80) {
        return RunByHost(inModel);
    }
    if (kind < 84) {
        return ChangeDatabases(inModel);
    }
    // A flush or a reopening has no statement and no apply, as the model must stay the same
    // through it.
    Step step;
    step.kind = kind < 92 ? Step::EKind::kFlush : Step::EKind::kReopen;
    return step;
}

std::int32_t Writer::DrawSeconds() {
    constexpr std::array<std::int32_t, 8> kSeconds = {0, 1, -1, 59, 3600, -3600, 86399, 86400};
    return OneIn(2) ? kSeconds[static_cast<std::size_t>(Below(kSeconds.size()))]
                    : static_cast<std::int32_t>(Between(-400 * kSecondsPerDay, 400 * kSecondsPerDay));
}

// Gives moments at which to ask for the next run, gathered where an answer can change: at the
// origin, at and shortly before the end, and around multiples of the interval.
std::vector<Moment> Writer::NowsFor(const Event& inEvent) {
    const Schedule& schedule = inEvent.schedule;
    const Moment origin = schedule.executeAt.value_or(schedule.starts.value_or(mNow));
    // Months and years are taken at their longest, so a step of 2 MONTH is 62 days. The multiples
    // are therefore only near the runs, which is enough to spread the moments. A count of 0 is
    // raised to 1 to keep the step above zero.
    const std::int64_t stepSeconds = [&]() -> std::int64_t {
        switch (schedule.unit) {
            case EUnit::kYear: return 366 * kSecondsPerDay;
            case EUnit::kMonth: return 31 * kSecondsPerDay;
            case EUnit::kWeek: return 7 * kSecondsPerDay;
            case EUnit::kDay: return kSecondsPerDay;
            case EUnit::kNone: return 3600;
            default: return SecondsOfUnit(schedule.unit);
        }
    }() * std::max(schedule.count, 1);
    std::vector<Moment> nows = {origin, DrawMoment()};
    if (schedule.ends) {
        nows.push_back(*schedule.ends);
        nows.push_back(FromSeconds(Seconds(*schedule.ends) - Between(0, stepSeconds)));
    }
    for (int draw = 0; draw < 4; ++draw) {
        const std::int64_t steps = OneIn(3) ? Between(0, 3) : Between(0, 100'000);
        Moment now = FromSeconds(Seconds(origin) + steps * stepSeconds + Between(-stepSeconds, stepSeconds));
        now.millisecond = OneIn(3) ? Below(1000) : 0;
        nows.push_back(now);
    }
    // Long steps can leave the years 1 to 9999. Such moments are dropped, so the number returned
    // varies.
    std::erase_if(nows, [](const Moment& inAt) { return inAt.year < 1 || inAt > kEndOfTime; });
    return nows;
}

}  // namespace ork::test::events
