// DATEADD, DATEDIFF and the conversions between local time and UTC.

#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ZShared/DateTime/LocalTimeZone.h"

namespace ork {
namespace {

using enum EDatePart;

constexpr FunctionDescriptor kPeriodAdd =
    DescribeDateFunction("Period_Add", 3, "Date, DatePart, Delta",
                         "These functions perform date arithmetic. Date is a value specifing the starting "
                         "date. DatePart is a value "
                         "specifying the interval to be added or subtracted from the starting date.");

/// Seconds, minutes and hours are elapsed time in the local zone; the larger units keep the time of day.
class ENode_Func_Period_Add final : public Cloneable<ENode_Func_Period_Add, ENode_Func_DateTime<>> {
public:
    ENode_Func_Period_Add() : Cloneable(kPeriodAdd, {}, EExprType::kDateTime) {}

private:
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        mUnit = GetLiteralPart(1);
        if (Arg(2).get_Type() != EExprType::kInt) {
            RefuseArg(2);
        }
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto count = Arg(2).TryLLong(inRecID);
        if (!count || (Arg(2).get_IsUnsigned() && *count < 0)) {
            return std::nullopt;
        }
        const Moment moment = ReadDateTimeArg(0, inRecID);
        return moment ? Add(*moment, *count) : std::nullopt;
    }

    Moment Add(DateTimeEncoded inMoment, std::int64_t inCount) const {
        switch (mUnit) {
            case kSecond: return mZone.AddElapsed(inMoment, inCount, 1);
            case kMinute: return mZone.AddElapsed(inMoment, inCount, kSecondsPerMinute);
            case kHour: return mZone.AddElapsed(inMoment, inCount, kSecondsPerHour);
            case kWeek: return AddSeconds(inMoment, inCount, kDaysPerWeek * kSecondsPerDay);
            case kMonth: return AddMonths(inMoment, inCount);
            case kQuarter: return AddMonths(inMoment, inCount, kMonthsPerQuarter);
            case kYear: return AddMonths(inMoment, inCount, kMonthsPerYear);
            default: return AddDays(inMoment, inCount);
        }
    }

    EDatePart mUnit{};
    LocalTimeZone mZone;
};

/// A unit that has begun counts as a whole one.
constexpr std::int64_t DivideAwayFromZero(std::int64_t inNumber, std::int64_t inUnit) {
    return (inNumber < 0 ? inNumber - (inUnit - 1) : inNumber + (inUnit - 1)) / inUnit;
}

/// The first moment minus the second, on the wall clock.
std::int64_t Subtract(DateTimeEncoded inFirst, DateTimeEncoded inSecond, EDatePart inUnit) {
    const DateParts first = DecodeDate(DateOf(inFirst));
    const DateParts second = DecodeDate(DateOf(inSecond));
    const std::int32_t years = first.year - second.year;
    const std::int32_t monthsWithinYear = first.month - second.month;
    const auto days = [&] { return std::int64_t{GetDaysCount(first)} - GetDaysCount(second); };
    const auto seconds = [&] { return ToEpochSeconds(inFirst) - ToEpochSeconds(inSecond); };
    switch (inUnit) {
        case kSecond: return seconds();
        case kMinute: return DivideAwayFromZero(seconds(), kSecondsPerMinute);
        case kHour: return DivideAwayFromZero(seconds(), kSecondsPerHour);
        case kWeek: return DivideAwayFromZero(days(), kDaysPerWeek);
        case kMonth: return years * kMonthsPerYear + monthsWithinYear;
        case kQuarter:
            return years * (kMonthsPerYear / kMonthsPerQuarter) + monthsWithinYear / kMonthsPerQuarter;
        case kYear: return years;
        default: return days();
    }
}

constexpr FunctionDescriptor kPeriodDiff =
    DescribeDateFunction("Period_Diff", 3, "StartDate, EndDate, DatePart",
                         "Returns the difference in the DatePart of the dates StartDate and EndDate.");

class ENode_Func_Period_Diff final : public Cloneable<ENode_Func_Period_Diff, ENode_Func_DateTime<>> {
public:
    ENode_Func_Period_Diff() : Cloneable(kPeriodDiff) {}

private:
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        CheckDateArg(1);
        mUnit = GetLiteralPart(2);
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const Moment first = ReadDateTimeArg(0, inRecID);
        const Moment second = first ? ReadDateTimeArg(1, inRecID) : std::nullopt;
        return second ? std::optional(Subtract(*first, *second, mUnit)) : std::nullopt;
    }

    EDatePart mUnit{};
};

struct ZoneConversion {
    FunctionNames names;
    FunctionDescriptor descriptor;
    Moment (LocalTimeZone::*apply)(DateTimeEncoded) const;
};

constexpr ZoneConversion kZoneConversions[] = {
    {{"to_utc"},
     DescribeDateFunction("To_UTC", 1, "local DateTime", "Returns the DateTime in UTC."),
     &LocalTimeZone::ToUtc},
    {{"from_utc"},
     DescribeDateFunction("From_UTC", 1, "UTC DateTime", "Returns local DateTime."),
     &LocalTimeZone::FromUtc},
};

class ENode_Func_UTC final : public Cloneable<ENode_Func_UTC, ENode_Func_DateTime<>> {
public:
    explicit ENode_Func_UTC(const ZoneConversion& inFunction)
        : Cloneable(inFunction.descriptor, {}, EExprType::kDateTime), mFunction(inFunction) {}

private:
    void OnResolved(Environment&) override { CheckDateArg(0); }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const Moment moment = ReadDateTimeArg(0, inRecID);
        return moment ? (mZone.*mFunction.apply)(*moment) : std::nullopt;
    }

    const ZoneConversion& mFunction;
    LocalTimeZone mZone;
};

}  // namespace

void RegisterDateArithmeticFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_Period_Add>({"dateadd"});
    ioMap.Register<ENode_Func_Period_Diff>({"datediff"});
    RegisterTable<ENode_Func_UTC>(ioMap, kZoneConversions);
}

}  // namespace ork
