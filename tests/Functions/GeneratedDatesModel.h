#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/Support/CivilCalendar.h"

/// A plain model of what each date function answers, over the model of the calendar, and the writer of the
/// calls that the generated dates test runs against it.
namespace ork::test::dates {

using civil::DaysFromCivil;
using civil::DaysInMonth;
using civil::FromDays;
using civil::IsLeap;
using civil::Moment;

/// How the database writes and reads dates: the order of the parts (0 month first, 1 day first, 2 year
/// first) and their separator.
struct Format {
    int order = 2;
    char separator = '-';
    /// Set by the connection; weeks begin on Sunday otherwise.
    bool weekStartsOnMonday = false;
    /// The hours by which the local clock, of a zone without changes of the clocks, is ahead of UTC.
    int utcOffsetHours = 0;
};

enum class EKind { kDate, kTime, kDateTime };

/// What a column, a literal or a bind value holds.
struct Value {
    EKind kind = EKind::kDateTime;
    std::optional<Moment> at;  ///< None for NULL.
};

std::string WriteDate(const Moment& inAt, const Format& inFormat);
std::string WriteTime(const Moment& inAt);
std::string WriteDateTime(const Moment& inAt, const Format& inFormat);
/// The text of a value of that kind, or NULL.
std::string Write(const Value& inValue, const Format& inFormat);

/// A bind value: a text, or a value of a date type given by its encoded word.
struct Bind {
    std::string text;
    std::optional<EKind> kind;
    std::int64_t encoded = 0;
};

inline Bind TextBind(std::string inText) {
    return {std::move(inText), std::nullopt, 0};
}

/// The encoded word of a value, as a DATE, TIME or DATETIME holds it.
std::int64_t Encoded(const Value& inValue);

/// One query and the rows that the model expects of it, each row's cells separated by tabs.
struct Check {
    std::string sql;
    std::vector<Bind> binds;  ///< Bound in order to the question marks.
    std::vector<std::string> rows;
    std::string note;  ///< Says what is drawn, for a failure's message.
};

/// Draws values at the edges of the calendar and the calls on them, from one seed.
class Writer {
public:
    Writer(std::uint32_t inSeed, const Format& inFormat);

    static constexpr int kRowCount = 48;

    /// The statements that make and fill the table v (k, d DATE, t TIME, dt DATETIME, s STRING), indexed on
    /// its three date columns.
    std::string Table();

    /// A call of a date function, a cast or a comparison on one value, or on two.
    Check NextCall();
    /// A search, sort, grouping or aggregate over the table.
    Check NextQuery();
    /// A change of the table, which the model follows.
    Check NextChange();

private:
    /// An argument of a call and what the function reads of it: NULL, or a moment completed to a date and
    /// a time.
    struct Arg {
        std::string sql;
        std::vector<Bind> binds;
        std::string from;
        std::optional<Moment> at;
        /// The type of the expression, when it is a date type and not a text.
        std::optional<EKind> kind;
    };
    struct Row {
        std::int64_t k;
        Value d, t, dt;
        std::optional<std::string> s;
        /// What the text of s means: a date-time, or none when it is NULL or no date.
        std::optional<Moment> sAt;
    };

    /// 0 for Sunday, 1 for Monday.
    int FirstDay() const { return mFormat.weekStartsOnMonday ? 1 : 0; }
    int Below(int inCount) { return static_cast<int>(mRandom() % static_cast<std::uint32_t>(inCount)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::int64_t Between(std::int64_t inFirst, std::int64_t inLast);

    Moment DrawDate();
    Moment DrawTime();
    Value DrawValue(EKind inKind, bool inMayBeNull = true);
    /// A text that the database reads as that value, in one of the forms that it takes.
    std::string TextOf(const Value& inValue);
    std::string Quoted(const std::string& inText) const { return "'" + inText + "'"; }
    Arg DrawArg(bool inMayComeFromTable = true);
    /// An argument, sometimes within a function that gives its date, its time or the moment itself.
    Arg DrawNestedArg(bool inMayComeFromTable = true);
    /// A date, a time or a date-time with a number added or subtracted.
    Check Moved();

    Check Part(const Arg& inArg);
    Check Arithmetic(const Arg& inArg);
    Check Difference(const Arg& inFirst, const Arg& inSecond);
    Check Rounding(const Arg& inArg);
    Check Counts();
    Check Cast();

    std::mt19937 mRandom;
    Format mFormat;
    std::vector<Row> mRows;
    std::int64_t mNextKey = 0;
};

}  // namespace ork::test::dates
