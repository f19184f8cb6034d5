// DATETRUNC, DATEROUND and DATETRUNC2, which move a moment to the start of a period.

#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"

namespace ork {
namespace {

constexpr std::int32_t kYearsPerCentury = 100;

enum class EPeriod {
    kSecond,
    kMinute,
    kHour,
    kDay,
    kWeek,
    kMonth,
    kYear,
    kCentury,
    /// Begins on the moment's own weekday in the week before week 1, and lasts a week.
    kWeekZero,
};

/// The period that a part counts within: an hour is one of a day.
std::optional<EPeriod> PeriodAround(EDatePart inPart) {
    switch (inPart) {
        case EDatePart::kSecond: return EPeriod::kMinute;
        case EDatePart::kMinute: return EPeriod::kHour;
        case EDatePart::kHour: return EPeriod::kDay;
        case EDatePart::kWeekDay: return EPeriod::kWeek;
        case EDatePart::kDay: return EPeriod::kMonth;
        case EDatePart::kWeek: return EPeriod::kWeekZero;
        case EDatePart::kYear: return EPeriod::kCentury;
        default: return EPeriod::kYear;
    }
}

/// The period that a part itself lasts, for the parts that a date or a time is written in.
std::optional<EPeriod> PeriodOf(EDatePart inPart) {
    switch (inPart) {
        case EDatePart::kSecond: return EPeriod::kSecond;
        case EDatePart::kMinute: return EPeriod::kMinute;
        case EDatePart::kHour: return EPeriod::kHour;
        case EDatePart::kDay: return EPeriod::kDay;
        case EDatePart::kMonth: return EPeriod::kMonth;
        case EDatePart::kYear: return EPeriod::kYear;
        default: return std::nullopt;
    }
}

/// The year that begins the century of inYear: a multiple of 100, counted down also before the year 0, so
/// that the start is never later than the year.
std::int32_t GetCenturyStart(std::int32_t inYear) {
    return inYear - (inYear % kYearsPerCentury + kYearsPerCentury) % kYearsPerCentury;
}

/// None before the year -9999 or after 9999.
Moment StartOfYear(std::int32_t inYear) {
    const DateParts start{inYear, 1, 1};
    return CheckDateValueLimits(start) ? Moment(EncodeDateTime(start, {})) : std::nullopt;
}

Moment StartOf(EPeriod inPeriod, DateTimeEncoded inMoment, const WeekRule& inRule) {
    const DateParts date = DecodeDate(DateOf(inMoment));
    const TimeParts time = DecodeTime(TimeOf(inMoment));
    const DateTimeEncoded midnight = EncodeDateTime(date, {});
    switch (inPeriod) {
        case EPeriod::kSecond: return EncodeDateTime(date, {time.hours, time.minutes, time.seconds});
        case EPeriod::kMinute: return EncodeDateTime(date, {time.hours, time.minutes});
        case EPeriod::kHour: return EncodeDateTime(date, {time.hours});
        case EPeriod::kDay: return midnight;
        case EPeriod::kWeek: return AddDays(midnight, -GetDaysIntoWeek(date, inRule));
        case EPeriod::kWeekZero: return AddDays(midnight, -GetWeekOfYear(date, inRule) * kDaysPerWeek);
        case EPeriod::kMonth: return EncodeDateTime({date.year, date.month, 1}, {});
        case EPeriod::kYear: return EncodeDateTime({date.year, 1, 1}, {});
        case EPeriod::kCentury: break;
    }
    return StartOfYear(GetCenturyStart(date.year));
}

Moment StartOfNext(EPeriod inPeriod, DateTimeEncoded inMoment, const WeekRule& inRule) {
    // The periods that may begin before the year -9999 are counted from the moment's own day, so that the
    // next start is found all the same.
    const DateParts date = DecodeDate(DateOf(inMoment));
    const DateTimeEncoded midnight = EncodeDateTime(date, {});
    switch (inPeriod) {
        case EPeriod::kWeek: return AddDays(midnight, kDaysPerWeek - GetDaysIntoWeek(date, inRule));
        case EPeriod::kWeekZero: return AddDays(midnight, (1 - GetWeekOfYear(date, inRule)) * kDaysPerWeek);
        case EPeriod::kCentury: return StartOfYear(GetCenturyStart(date.year) + kYearsPerCentury);
        default: break;
    }
    const Moment start = StartOf(inPeriod, inMoment, inRule);
    if (!start) {
        return std::nullopt;
    }
    switch (inPeriod) {
        case EPeriod::kSecond: return AddSeconds(*start, 1);
        case EPeriod::kMinute: return AddSeconds(*start, kSecondsPerMinute);
        case EPeriod::kHour: return AddSeconds(*start, kSecondsPerHour);
        case EPeriod::kDay: return AddDays(*start, 1);
        case EPeriod::kMonth: return AddMonths(*start, 1);
        default: return AddMonths(*start, kMonthsPerYear);
    }
}

struct DateRounding {
    FunctionNames names;
    FunctionDescriptor descriptor;
    std::optional<EPeriod> (*choosePeriod)(EDatePart);
    Moment (*apply)(EPeriod, DateTimeEncoded, const WeekRule&);
};

constexpr FunctionDescriptor Describe(std::string_view inName, std::string_view inHelp) {
    return DescribeDateFunction(inName, 2, "Date, DatePart", inHelp);
}

constexpr DateRounding kDateRoundings[] = {
    {{"dateround"},
     Describe("DateRound", "Rounds the Date to the nearest following DatePart."),
     PeriodAround,
     StartOfNext},
    {{"datetrunc"},
     Describe("DateTrunc", "Truncates the date to the nearest leading DatePart."),
     PeriodAround,
     StartOf},
    {{"datetrunc2"},
     Describe("DateTrunc2", "Truncates the date to the nearest DatePart."),
     PeriodOf,
     StartOf},
};

/// The part may differ from record to record. An unknown one is refused even when the date is NULL.
class ENode_Func_DateRound final : public Cloneable<ENode_Func_DateRound, ENode_Func_DateTime<>> {
public:
    explicit ENode_Func_DateRound(const DateRounding& inFunction)
        : Cloneable(inFunction.descriptor, {}, EExprType::kDateTime), mFunction(inFunction) {}

    void Reset() override {
        ENode_Func_DateTime::Reset();
        mPeriod.reset();
    }

private:
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        mIsPartConstant = Arg(1).get_IsConstant();
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const Moment moment = ReadDateTimeArg(0, inRecID);
        if (!mPeriod || !mIsPartConstant) {
            mPeriod = ReadPeriod(inRecID);
        }
        return moment && mPeriod ? mFunction.apply(*mPeriod, *moment, get_WeekRule()) : std::nullopt;
    }

    std::optional<EPeriod> ReadPeriod(RecID inRecID) {
        const auto name = Arg(1).TryString(inRecID);
        if (!name) {
            return std::nullopt;
        }
        const auto part = ParseDatePart(*name);
        const auto period = part ? mFunction.choosePeriod(*part) : std::nullopt;
        if (!period) {
            RefuseArg(1);
        }
        return period;
    }

    const DateRounding& mFunction;
    bool mIsPartConstant = false;
    std::optional<EPeriod> mPeriod;
};

}  // namespace

void RegisterDateRoundingFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_DateRound>(ioMap, kDateRoundings);
}

}  // namespace ork
