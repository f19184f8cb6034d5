// Random numbers, dates and times.

#include <algorithm>
#include <cmath>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ZShared/Codecs/Random.h"

namespace ork {
namespace {

using enum EFuncCategory;

constexpr FunctionDescriptor kRand{
    "Rand",
    kNumeric,
    0,
    1,
    "[N]",
    "Returns the random value in 0-1 range. If a constant integer argument N is specified, it is used as the "
    "seed value, which produces a repeatable sequence of column values."};

/// With a seed, the value depends on the seed alone.
class ENode_Func_Rand final : public Cloneable<ENode_Func_Rand, ENode_Func_Double> {
public:
    ENode_Func_Rand() : Cloneable(kRand) {}

    // Even without arguments, or with a constant seed, the call does not count as constant:
    // unseeded, each evaluation must draw again.
    bool get_IsConstant() const override { return false; }
    bool get_IsVolatile() const override { return true; }

private:
    std::optional<double> Calculate(RecID inRecID) override {
        if (get_ArgCount() == 0) {
            // Each evaluation advances the thread's shared generator, so records get different
            // values.
            return GetThreadRandom().Value();
        }
        // The seed is cut to 32 bits, so a negative one wraps around: -1 becomes 4294967295.
        const auto seed = static_cast<std::uint32_t>(Arg(0).GetLong(inRecID));
        // The null state belongs to the value just read, so this test has to follow GetLong.
        if (Arg(0).get_IsNull()) {
            return std::nullopt;
        }
        // A generator of its own for each call leaves the thread's one untouched and makes equal
        // seeds give equal values. The products wrap in 32 bits; seed 1 gives 55621092 and
        // 268435457.
        return Random(seed * 65537 + 55555555, seed * 268435457).Value();
    }
};

// A range is a result family with two more operations: ReadBound, and Draw, which gives each value from one
// bound to the other the same chance.

class IntegerRange : public ENode_Func_Int {
public:
    using ENode_Func_Int::ENode_Func_Int;

protected:
    using Value = std::int64_t;

    std::optional<Value> ReadBound(std::size_t inIndex, RecID inRecID) {
        return Arg(inIndex).TryLLong(inRecID);
    }

    static Value Draw(Value inMin, Value inMax) {
        // Unsigned arithmetic holds the width of any range, even the full 64-bit one, where a
        // signed difference would overflow. From -2 to 3 the width is 5, UpTo gives 0 to 5 with
        // both ends included, and adding that to the wrapped -2 comes back to -2 to 3.
        const auto least = static_cast<std::uint64_t>(inMin);
        return static_cast<Value>(least + GetThreadRandom().UpTo(static_cast<std::uint64_t>(inMax) - least));
    }
};

class DoubleRange : public ENode_Func_Double {
public:
    using ENode_Func_Double::ENode_Func_Double;

protected:
    using Value = double;

    std::optional<Value> ReadBound(std::size_t inIndex, RecID inRecID) {
        return Arg(inIndex).TryDouble(inRecID);
    }

    // lerp gives exactly inMin at 0 and stays finite even where inMax - inMin would overflow.
    // Between 2 and 6, a draw of 0.25 gives 3.
    static Value Draw(Value inMin, Value inMax) { return std::lerp(inMin, inMax, GetThreadRandom().Value()); }
};

/// Dates are drawn by the day, times and date-times by the millisecond.
template <EExprType kType>
class TemporalRange : public ENode_Func_DateTime<> {
public:
    explicit TemporalRange(const FunctionDescriptor& inDescriptor)
        : ENode_Func_DateTime(inDescriptor, {}, kType) {}

protected:
    using Value = std::int64_t;

    void OnResolved(Environment&) override {
        // Both bounds are checked when the call is resolved, ahead of the reads in Calculate.
        CheckDateArg(0);
        CheckDateArg(1);
    }

    std::optional<Value> ReadBound(std::size_t inIndex, RecID inRecID) {
        const Moment moment = ReadDateTimeArg(inIndex, inRecID);
        // The argument is read as a full date-time and then converted to kType, so Calculate
        // compares the bounds in the encoding of the result. For dates, two moments of one day
        // become equal bounds.
        return moment ? std::optional(ConvertTemporal(*moment, EExprType::kDateTime, kType)) : std::nullopt;
    }

    static Value Draw(Value inMin, Value inMax) {
        constexpr std::int64_t kStep = kType == EExprType::kDate ? kMillisecondsPerDay : 1;
        // Steps are counted in epoch milliseconds, where a difference is a plain duration; the
        // bounds must first be completed to full date-times for that.
        const std::int64_t first = ToEpochMilliseconds(CompleteMoment(inMin, kType));
        const std::int64_t last = ToEpochMilliseconds(CompleteMoment(inMax, kType));
        // The limit of 0 keeps a negative difference from becoming a huge unsigned one. Dates
        // three days apart give UpTo(3), so any of four dates can come out, both bounds among
        // them.
        const auto steps = static_cast<std::int64_t>(
            GetThreadRandom().UpTo(std::max<std::int64_t>(last - first, 0) / kStep));
        return ConvertTemporal(FromEpochMilliseconds(first + steps * kStep), EExprType::kDateTime, kType);
    }
};

// Supplies what all the ranges share, the handling of NULL and the order of the bounds, and leaves
// reading and drawing to Range.
template <class Range>
class ENode_Func_Rand_Between final : public Cloneable<ENode_Func_Rand_Between<Range>, Range> {
public:
    // The descriptor comes as a pointer from the registration and is dereferenced at once, so it
    // must not be null.
    explicit ENode_Func_Rand_Between(const FunctionDescriptor* inDescriptor)
        : ENode_Func_Rand_Between::Cloneable(*inDescriptor) {}

    bool get_IsConstant() const override { return false; }
    bool get_IsVolatile() const override { return true; }

private:
    std::optional<typename Range::Value> Calculate(RecID inRecID) override {
        const auto min = this->ReadBound(0, inRecID);
        // The second bound is not read when the first is NULL; either way an empty max stands for
        // both cases.
        const auto max = min ? this->ReadBound(1, inRecID) : std::nullopt;
        if (!max) {
            return std::nullopt;
        }
        // Equal bounds are allowed and give that one value. Reversed ones must stop here, because
        // IntegerRange::Draw would wrap their difference into a huge width.
        if (*max < *min) {
            this->ThrowWrongArgument(ToString(*min) + ", " + ToString(*max));
        }
        return Range::Draw(*min, *max);
    }
};

// The ranges differ only in name and category; each takes exactly two arguments.
constexpr FunctionDescriptor DescribeRange(std::string_view inName, EFuncCategory inCategory) {
    return {inName, inCategory,           2,
            2,      "minValue, maxValue", "Returns the random value in [minValue, maxValue] range."};
}

// The registration passes the addresses of these descriptors, so they have to be objects that
// outlive it, not temporaries.
constexpr FunctionDescriptor kRandInt = DescribeRange("Rand_Int", kNumeric);
constexpr FunctionDescriptor kRandDouble = DescribeRange("Rand_Double", kNumeric);
constexpr FunctionDescriptor kRandDate = DescribeRange("Rand_Date", kDateTime);
constexpr FunctionDescriptor kRandTime = DescribeRange("Rand_Time", kDateTime);
constexpr FunctionDescriptor kRandDateTime = DescribeRange("Rand_DateTime", kDateTime);

using ENode_Func_Rand_Int = ENode_Func_Rand_Between<IntegerRange>;
using ENode_Func_Rand_Double = ENode_Func_Rand_Between<DoubleRange>;
using ENode_Func_Rand_Date = ENode_Func_Rand_Between<TemporalRange<EExprType::kDate>>;
using ENode_Func_Rand_Time = ENode_Func_Rand_Between<TemporalRange<EExprType::kTime>>;
using ENode_Func_Rand_DateTime = ENode_Func_Rand_Between<TemporalRange<EExprType::kDateTime>>;

}  // namespace

void RegisterRandomValueFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_Rand>({"rand"});
    // Both names lead to one class. The descriptor's address is the constructor's argument; Rand
    // above needs none, as its constructor names kRand itself.
    ioMap.Register<ENode_Func_Rand_Int>({"rand_int", "next_int_rand"}, &kRandInt);
    ioMap.Register<ENode_Func_Rand_Double>({"rand_double", "next_double_rand"}, &kRandDouble);
    ioMap.Register<ENode_Func_Rand_Date>({"rand_date", "next_date_rand"}, &kRandDate);
    ioMap.Register<ENode_Func_Rand_Time>({"rand_time", "next_time_rand"}, &kRandTime);
    ioMap.Register<ENode_Func_Rand_DateTime>({"rand_datetime", "next_datetime_rand"}, &kRandDateTime);
}

}  // namespace ork
