// The functions that make a date or a time: from the clock, or from a count of days or seconds.

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"

namespace ork {
namespace {

using enum EExprType;

// A row of kClockReadings. The functions differ only in type, which is both the declared result
// type and what the clock reading is converted to.
struct ClockReading {
    FunctionNames names;
    FunctionDescriptor descriptor;
    EExprType type;
};

constexpr ClockReading kClockReadings[] = {
    {{"now"}, DescribeDateFunction("Now", 0, "", "Returns the current date and time."), kDateTime},
    {{"curdate", "current_date"},
     DescribeDateFunction("CurDate", 0, "",
                          "Returns the current date as string in the format according to the current "
                          "DateTime format of the database."),
     kDate},
    {{"curtime", "current_time"},
     DescribeDateFunction("CurTime", 0, "",
                          "Returns the current time as a value in the format 'HH:MM:SS:sss'"),
     kTime},
};

/// Reads the local clock at every evaluation.
class ENode_Func_Now final : public Cloneable<ENode_Func_Now, ENode_Func_Int> {
public:
    explicit ENode_Func_Now(const ClockReading& inFunction)
        : Cloneable(inFunction.descriptor, {}, inFunction.type) {}

    // With no arguments there is nothing else to show that the value changes, so the node itself
    // has to declare that it is not constant.
    bool get_IsConstant() const override { return false; }
    bool get_IsVolatile() const override { return true; }

private:
    std::optional<std::int64_t> Calculate(RecID) override {
        // The clock is read as a full date-time and then converted to the row's type: CurDate
        // keeps the date, CurTime the time, and Now both.
        return ConvertTemporal(GetCurrentDateTime(), kDateTime, mType);
    }
};

// Accepts the days from 1 January of the year 1 to the last day of kMaxYear; the upper bound is
// the first day of the year after and is itself excluded. The test comes before the cast to 32
// bits, which could otherwise turn a huge count into a plausible day.
std::optional<std::int64_t> DateFromDays(std::int64_t inDays) {
    if (inDays < GetDaysCount({1, 1, 1}) || inDays >= GetDaysCount({kMaxYear + 1, 1, 1})) {
        return std::nullopt;
    }
    return EncodeDate(GetDateFromDaysCount(static_cast<std::int32_t>(inDays)));
}

// A time of day ends at 86399 seconds: 3661 gives 01:01:01, while 86400 gives NULL and does not
// wrap to midnight.
std::optional<std::int64_t> TimeFromSeconds(std::int64_t inSeconds) {
    if (inSeconds < 0 || inSeconds >= kSecondsPerDay) {
        return std::nullopt;
    }
    return GetTimeFromSeconds(inSeconds);
}

struct CountConversion {
    FunctionNames names;
    FunctionDescriptor descriptor;
    EExprType type;
    std::optional<std::int64_t> (*apply)(std::int64_t);
    bool takesIntegersOnly = true;
};

// FromUnix_TimeStamp clears takesIntegersOnly, so its argument may have another type and is read
// as an integer by TryLLong. A count of 86400 gives 1970-01-02 at midnight.
constexpr CountConversion kCountConversions[] = {
    {{"from_days"},
     DescribeDateFunction("From_Days", 1, "arg_day_count", "Converts the number of days in the Date type."),
     kDate,
     DateFromDays},
    {{"sec_to_time"},
     DescribeDateFunction("Sec_To_Time", 1, "Seconds",
                          "Returns the Seconds argument converted to the Time format 'HH:MM:SS'."),
     kTime,
     TimeFromSeconds},
    {{"from_unix_timestamp"},
     DescribeDateFunction("FromUnix_TimeStamp", 1, "Llong",
                          "Returns DateTime from the number of seconds since 01-01-1970."),
     kDateTime,
     [](std::int64_t inSeconds) { return AddSeconds(kUnixEpoch, inSeconds); },
     false},
};

class ENode_Func_FromCount final : public Cloneable<ENode_Func_FromCount, ENode_Func_Int> {
public:
    explicit ENode_Func_FromCount(const CountConversion& inFunction)
        : Cloneable(inFunction.descriptor, {}, inFunction.type), mFunction(inFunction) {}

private:
    void OnResolved(Environment&) override {
        if (mFunction.takesIntegersOnly && Arg(0).get_Type() != kInt) {
            ThrowWrongArgument("1");
        }
    }

    // NULL comes out both for a NULL count and for one that apply finds out of range; neither
    // throws.
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto count = Arg(0).TryLLong(inRecID);
        return count ? mFunction.apply(*count) : std::nullopt;
    }

    // Refers to a row of kCountConversions without copying it, so the row must outlive the node,
    // as a table of static storage does.
    const CountConversion& mFunction;
};

}  // namespace

void RegisterDateSourceFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Now>(ioMap, kClockReadings);
    RegisterTable<ENode_Func_FromCount>(ioMap, kCountConversions);
}

}  // namespace ork
