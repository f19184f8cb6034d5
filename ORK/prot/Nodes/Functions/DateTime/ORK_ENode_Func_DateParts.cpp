// The functions that take a part of a date or a time, count it in days or seconds, or name it.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

using enum EDatePart;

// Both halves of the moment are decoded up front, so any part can be asked of any completed
// moment. inRule matters to kWeek alone. kYear leaves the switch for the final return, which also
// gives the function a value on every path.
std::int64_t GetDatePart(EDatePart inPart, DateTimeEncoded inMoment, const WeekRule& inRule) {
    const DateParts date = DecodeDate(DateOf(inMoment));
    const TimeParts time = DecodeTime(TimeOf(inMoment));
    switch (inPart) {
        case kSecond: return time.seconds;
        case kMinute: return time.minutes;
        case kHour: return time.hours;
        case kDay: return date.day;
        // The shift makes Sunday 1 and Saturday 7, the numbering that NameAt relies on when it
        // subtracts 1 to index kDayNames.
        case kWeekDay: return GetDayOfWeek(date) + 1;
        case kDayOfYear: return GetDayOfYear(date);
        case kWeek: return GetWeekOfYear(date, inRule);
        // Integer division rounded up: with three months to a quarter, March gives (3 + 2) / 3 =
        // 1, April (4 + 2) / 3 = 2 and December (12 + 2) / 3 = 4.
        case kQuarter: return (date.month + kMonthsPerQuarter - 1) / kMonthsPerQuarter;
        case kMonth: return date.month;
        case kYear: break;
    }
    return date.year;
}

// Fixes the part at compile time, so that the result is a plain function whose address fits
// Extraction::apply. It passes a default WeekRule and so ignores the settings; a part that depends
// on them, such as kWeek, has to go through a node that can call get_WeekRule().
template <EDatePart kPart>
std::int64_t PartOf(DateTimeEncoded inMoment) {
    return GetDatePart(kPart, inMoment, {});
}

// A row of kExtractions. apply gets a moment already completed by CompleteMoment and is not called
// for NULL, so it needs no check of its own. type is the type of the result, which differs from
// kInt where apply returns an encoded date or time.
struct Extraction {
    FunctionNames names;
    FunctionDescriptor descriptor;
    std::int64_t (*apply)(DateTimeEncoded);
    EExprType type = EExprType::kInt;
};

constexpr FunctionDescriptor OfDate(std::string_view inName, std::string_view inHelp) {
    return DescribeDateFunction(inName, 1, "Date", inHelp);
}

constexpr FunctionDescriptor OfTime(std::string_view inName, std::string_view inHelp) {
    return DescribeDateFunction(inName, 1, "Time", inHelp);
}

// Since apply sees completed moments, Year of a bare time gives 1900 and Hour of a bare date gives
// 0. A lambda converts to the apply pointer only if it returns exactly std::int64_t, hence the
// return types spelled out in some rows. GetDate alone accepts no argument, so its descriptor is
// written out instead of built by a helper that sets one count as both minimum and maximum.
constexpr Extraction kExtractions[] = {
    {{"year"}, OfDate("Year", "Returns the year for Date."), PartOf<kYear>},
    {{"quarter"},
     OfDate("Quarter", "Returns the quarter of the year for Date, in the range 1 to 4."),
     PartOf<kQuarter>},
    {{"month"}, OfDate("Month", "Returns the month for Date, in the range 1 to 12."), PartOf<kMonth>},
    {{"day", "dayofmonth"}, OfDate("DayOfMonth", "Returns the day of the month for Date."), PartOf<kDay>},
    {{"dayofyear"},
     OfDate("DayOfYear", "Returns the day of the year for Date. Range is 1 to 366."),
     PartOf<kDayOfYear>},
    {{"dayofweek", "weekday"},
     OfDate("WeekDay", "Returns the weekday index for Date (1 = Sunday, 7 Saturday)."),
     PartOf<kWeekDay>},
    {{"hour"}, OfTime("Hour", "Returns the hour for a given Time in the range 0 to 23."), PartOf<kHour>},
    {{"minute"},
     OfTime("Minute", "Returns the minute for a given Time, in the range 0 to 59."),
     PartOf<kMinute>},
    {{"second"},
     OfTime("Second", "Returns the second for a given Time, in the range 0 to 59."),
     PartOf<kSecond>},
    {{"to_days"},
     OfDate("To_Days", "For a given Date, returns a daynumber (the number of days since year 0)."),
     [](DateTimeEncoded inMoment) -> std::int64_t { return GetDaysCount(DecodeDate(DateOf(inMoment))); }},
    {{"time_to_sec"},
     OfTime("Time_To_Sek", "Returns the number of seconds in the Time."),
     [](DateTimeEncoded inMoment) { return GetSecondOfDay(TimeOf(inMoment)); }},
    {{"unix_timestamp"},
     DescribeDateFunction("Unix_TimeStamp", 1, "DateTime", "Returns the number of seconds since 01-01-1970."),
     ToEpochSeconds},
    {{"getdate"},
     {"GetDate", EFuncCategory::kDateTime, 0, 1, "Date = now()",
      "Returns the current date and time if no param. passed. And return 'date' part from passed param. "
      "otherwise."},
     [](DateTimeEncoded inMoment) -> std::int64_t { return DateOf(inMoment); },
     EExprType::kDate},
    {{"gettime"},
     OfDate("GetTime", "Return 'time' part from passed param."),
     [](DateTimeEncoded inMoment) -> std::int64_t { return TimeOf(inMoment); },
     EExprType::kTime},
};

/// A function of one moment, which is the present one when the argument is left out.
class ENode_Func_Extraction final : public Cloneable<ENode_Func_Extraction, ENode_Func_DateTime<>> {
public:
    explicit ENode_Func_Extraction(const Extraction& inFunction)
        : Cloneable(inFunction.descriptor, {}, inFunction.type), mApply(inFunction.apply) {}

    // Without an argument the value comes from the clock, so the node must not count as constant,
    // and get_IsVolatile has to say the opposite for the same case. With an argument the base
    // decides both.
    bool get_IsConstant() const override { return get_ArgCount() != 0 && ENode::get_IsConstant(); }
    bool get_IsVolatile() const override { return get_ArgCount() == 0 || ENode::get_IsVolatile(); }

    // Batch form of Calculate for an argument that is itself a date, time or date-time. The
    // argument fills outValues with its encoded values and outNulls with its flags, then the
    // values are converted in place, so no second buffer is needed. Text arguments need parsing
    // and a missing argument needs the clock, so both are left to the base. Both ways must give
    // the same result for a record.
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override {
        if (get_ArgCount() == 0 || !IsTemporal(Arg(0).get_Type())) {
            return ENode::ReadIntegers(inRecIDs, outValues, outNulls);
        }
        const EExprType type = Arg(0).get_Type();
        Arg(0).ReadIntegers(inRecIDs, outValues, outNulls);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            // The flag is tested first, because the value of a NULL record means nothing to
            // mApply; such a record gets 0 and keeps its flag.
            outValues[i] = outNulls[i] ? 0 : mApply(CompleteMoment(outValues[i], type));
        }
    }

private:
    // GetDate() has no argument 0 to check, so the count is tested before Arg(0) is touched.
    void OnResolved(Environment&) override {
        if (get_ArgCount() != 0) {
            CheckDateArg(0);
        }
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const Moment moment = get_ArgCount() != 0 ? ReadDateTimeArg(0, inRecID) : GetCurrentDateTime();
        return moment ? std::optional(mApply(*moment)) : std::nullopt;
    }

    std::int64_t (*mApply)(DateTimeEncoded);
};

// Written out because DescribeDateFunction sets the minimum and maximum argument counts to the
// same number, while Week takes from 1 to 3.
constexpr FunctionDescriptor kWeekFunction{
    "Week",
    EFuncCategory::kDateTime,
    1,
    3,
    "Date, [FirstWeekDay=0], [MinDaysInFirstWeek= 1]",
    "Returns the week number for Date in the range 1 - 52 (53), depends on MinDaysInFirstWeek "
    "parameter.Parameter FirstWeekDay can be in range 0-6. Where 0 - Sunday, 1 - Monday... Parameter "
    "MinDaysInFirstWeek should be in the range 1 to 7."};

/// A NULL among the optional arguments counts as 0.
class ENode_Func_Week final : public Cloneable<ENode_Func_Week, ENode_Func_DateTime<>> {
public:
    ENode_Func_Week() : Cloneable(kWeekFunction) {}

private:
    // A first day written as an integer literal is checked here, so a wrong one throws before any
    // record is read. Record 0 is only a placeholder, as a literal has the same value for every
    // record. Any other expression is checked by ReadRule, record by record.
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        if (get_ArgCount() > 1 && Arg(1).get_Kind() == EExprKind::kInteger) {
            ReadFirstDay(0);
        }
    }

    // The rule is read before the date, so a first day out of range throws even for a record whose
    // date is NULL.
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const WeekRule rule = ReadRule(inRecID);
        const Moment moment = ReadDateTimeArg(0, inRecID);
        return moment ? std::optional(GetDatePart(kWeek, *moment, rule)) : std::nullopt;
    }

    // Starts from the rule of the settings and replaces only what the arguments give: Week(d, 1)
    // sets the first day and keeps the settings' minimum number of days.
    WeekRule ReadRule(RecID inRecID) {
        WeekRule rule = get_WeekRule();
        if (get_ArgCount() > 1) {
            rule.firstDay = ReadFirstDay(inRecID);
        }
        if (get_ArgCount() > 2) {
            // Unlike the first day, a value out of range is moved to the nearest limit instead of
            // refused: NULL and 0 become 1, and 9 becomes 7. Clamping in 64 bits before the cast
            // keeps a huge value from wrapping into the range.
            const std::int64_t days = Arg(2).TryLLong(inRecID).value_or(0);
            rule.minDaysInFirstWeek =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(days, 1, kDaysPerWeek));
        }
        return rule;
    }

    // Accepts 0 to 6 and throws for anything else, so 7 is not taken as another Sunday. The check
    // is made on the 64-bit value, before the cast could cut it.
    std::int32_t ReadFirstDay(RecID inRecID) {
        const std::int64_t day = Arg(1).TryLLong(inRecID).value_or(0);
        if (day < 0 || day >= kDaysPerWeek) {
            throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, kWeekFunction.name, ToString(day));
        }
        return static_cast<std::int32_t>(day);
    }
};

constexpr FunctionDescriptor kDatePart = DescribeDateFunction(
    "DatePart", 2, "Date, DatePart",
    "Returns the integer value that is part of a given Date as specified by the parameter DatePart.");

// The part has to be a text literal, so it is looked up once in OnResolved and not for each
// record. Weeks follow the settings here, with no arguments to override them.
class ENode_Func_DatePart final : public Cloneable<ENode_Func_DatePart, ENode_Func_DateTime<>> {
public:
    ENode_Func_DatePart() : Cloneable(kDatePart) {}

private:
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        mPart = GetLiteralPart(1);
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const Moment moment = ReadDateTimeArg(0, inRecID);
        return moment ? std::optional(GetDatePart(mPart, *moment, get_WeekRule())) : std::nullopt;
    }

    // Holds kSecond, the zero value, until OnResolved sets the real part, so Calculate relies on
    // the node having been resolved.
    EDatePart mPart{};
};

// Both name tables are indexed by the part's number less 1, so their order must follow the numbers
// that GetDatePart returns, with Sunday and January first.
constexpr std::u16string_view kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};

constexpr std::u16string_view kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                               u"May",       u"June",     u"July",     u"August",
                                               u"September", u"October",  u"November", u"December"};

// Covers both kinds of result: the longest names, such as Wednesday, have 9 letters, and a 64-bit
// integer takes at most 20 characters with its sign.
constexpr std::uint32_t kMaxPartNameLength = 24;

struct Naming {
    FunctionNames names;
    FunctionDescriptor descriptor;
    /// None when the second argument tells.
    std::optional<EDatePart> part;
};

constexpr Naming kNamings[] = {
    {{"dayname"}, OfDate("DayName", "Returns the name of the weekday for Date."), kWeekDay},
    {{"monthname"}, OfDate("MonthName", "Returns the full name of the month for Date."), kMonth},
    {{"datename"},
     DescribeDateFunction("DateName", 2, "Date, DatePart",
                          "Returns the name of the date part of the given Date. If the value does not have a "
                          "string name, then an integer value is returned."),
     std::nullopt},
};

/// The English name of a weekday or a month, and the digits of any other part.
class ENode_Func_DateName final
    : public Cloneable<ENode_Func_DateName, ENode_Func_DateTime<ENode_Func_String>> {
public:
    explicit ENode_Func_DateName(const Naming& inFunction)
        : Cloneable(inFunction.descriptor), mPart(inFunction.part) {}

    std::optional<std::uint32_t> get_MaxTextLength() const override { return kMaxPartNameLength; }

private:
    // DayName and MonthName bring their part from the table; DateName takes it from its second
    // argument. GetLiteralPart throws if that names no part, so mPart is filled whenever this
    // returns, and Calculate can dereference it.
    void OnResolved(Environment&) override {
        CheckDateArg(0);
        if (!mPart) {
            mPart = GetLiteralPart(1);
        }
    }

    std::optional<std::u16string_view> Calculate(RecID inRecID) override {
        const Moment moment = ReadDateTimeArg(0, inRecID);
        if (!moment) {
            return std::nullopt;
        }
        const std::int64_t number = GetDatePart(*mPart, *moment, get_WeekRule());
        if (mPart == kWeekDay) {
            return NameAt(kDayNames, number);
        }
        if (mPart == kMonth) {
            return NameAt(kMonthNames, number);
        }
        // Clearing removes the digits of the previous record. The returned view points into this
        // buffer and holds only until the buffer changes again, whereas the names above are
        // static.
        TextBuffer().clear();
        return TextBuffer().addLLong(number).view();
    }

    /// A damaged date can hold any month.
    static std::optional<std::u16string_view> NameAt(std::span<const std::u16string_view> inNames,
                                                     std::int64_t inNumber) {
        // The range is tested before 1 is subtracted, so 0 and 13 give NULL for a month instead of
        // an index outside the table. std::ssize keeps the comparison signed.
        return inNumber >= 1 && inNumber <= std::ssize(inNames) ? std::optional(inNames[inNumber - 1])
                                                                : std::nullopt;
    }

    std::optional<EDatePart> mPart;
};

}  // namespace

// The first two classes serve a whole table, one row for each function; Week and DatePart have a
// single descriptor that their constructors supply.
void RegisterDatePartFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Extraction>(ioMap, kExtractions);
    RegisterTable<ENode_Func_DateName>(ioMap, kNamings);
    ioMap.Register<ENode_Func_Week>({"week"});
    ioMap.Register<ENode_Func_DatePart>({"datepart"});
}

}  // namespace ork
