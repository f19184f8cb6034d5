// ABS, SIGN, CEIL, FLOOR, ROUND and TRUNC.

#include <cmath>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"

namespace ork {
namespace {

using enum EFuncCategory;

constexpr FunctionDescriptor kAbs{"ABS", kNumeric, 1, 1, "X", "Returns the absolute value of the number X."};

class ENode_Func_Abs final : public Cloneable<ENode_Func_Abs, ENode_Func_Num> {
public:
    ENode_Func_Abs() : Cloneable(kAbs) {}

private:
    void OnResolved(Environment&) override { mIsUnsigned = Arg(0).get_IsUnsigned(); }

    std::optional<std::int64_t> CalculateInteger(RecID inRecID) override {
        const auto number = Arg(0).TryLLong(inRecID);
        if (!number || *number >= 0 || mIsUnsigned) {
            return number;
        }
        // Negated unsigned, where the least integer stays itself.
        return static_cast<std::int64_t>(-static_cast<std::uint64_t>(*number));
    }

    std::optional<double> CalculateDouble(RecID inRecID) override {
        const auto number = Arg(0).TryDouble(inRecID);
        return number ? std::optional(std::fabs(*number)) : std::nullopt;
    }
};

constexpr FunctionDescriptor kSign{"Sign",
                                   kNumeric,
                                   1,
                                   1,
                                   "X",
                                   "Returns the sign of the argument as -1, 0, or 1, depending on whether X "
                                   "is negative, zero, or positive."};

class ENode_Func_Sign final : public Cloneable<ENode_Func_Sign, ENode_Func_Int> {
public:
    ENode_Func_Sign() : Cloneable(kSign) {}

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto number = Arg(0).TryDouble(inRecID);
        // NaN has no sign to give: like CEIL and FLOOR of it, and any argument outside a function's domain,
        // it gives NULL.
        if (!number || std::isnan(*number)) {
            return std::nullopt;
        }
        return (*number > 0) - (*number < 0);
    }
};

struct Rounding {
    FunctionNames names;
    FunctionDescriptor descriptor;
    double (*toWhole)(double);
    /// Whether a half goes upwards; else the digits are cut off.
    bool isHalfUp = false;
};

constexpr Rounding kRoundingsToInteger[] = {
    {{"ceil", "ceiling"},
     {"Ceil", kNumeric, 1, 1, "X", "Returns the smallest integer value not less than X."},
     [](double x) { return std::ceil(x); }},
    {{"floor"},
     {"Floor", kNumeric, 1, 1, "X", "Returns the largest integer value not greater than X."},
     [](double x) { return std::floor(x); }},
};

/// CEIL and FLOOR. What no 64-bit integer holds is NULL.
class ENode_Func_ToInteger final : public Cloneable<ENode_Func_ToInteger, ENode_Func_Int> {
public:
    explicit ENode_Func_ToInteger(const Rounding& inRounding)
        : Cloneable(inRounding.descriptor), mToWhole(inRounding.toWhole) {}

private:
    void OnResolved(Environment&) override { mIsUnsigned = Arg(0).get_IsUnsigned(); }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        // A double would lose the low digits of a large integer.
        if (IsIntegral(Arg(0).get_Type())) {
            return Arg(0).TryLLong(inRecID);
        }
        const auto number = Arg(0).TryDouble(inRecID);
        if (!number || !FitsInteger(*number)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(mToWhole(*number));
    }

    double (*mToWhole)(double);
};

constexpr Rounding kRoundingsToDecimals[] = {
    {{"round"},
     {"Round", kNumeric, 1, 2, "X, D = 0",
      "Returns the argument X, rounded to the nearest integer. With two arguments, returns X rounded to D "
      "decimals. If D is negative, the integer part of the number is zeroed out."},
     // A half goes upwards, measured on the number itself: x + 0.5 would take an odd number beyond 2^52 up to
     // the next even one, and 0.49999999999999994 up to 1.
     [](double x) {
         const double whole = std::floor(x);
         return (x - whole >= 0.5 ? whole + 1 : whole) + 0.0;
     },
     true},
    {{"trunc", "truncate"},
     {"Trunc", kNumeric, 1, 2, "X, D = 0",
      "Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal point or "
      "fractional part. If D is negative, the integer part of the number is zeroed out."},
     // Adding zero turns a negative zero into a plain one.
     [](double x) { return std::trunc(x) + 0.0; }},
};

constexpr auto kPowersOfTen = [] {
    std::array<double, 32> powers{1.0};
    for (std::size_t exponent = 1; exponent < powers.size(); ++exponent) {
        powers[exponent] = powers[exponent - 1] * 10;
    }
    return powers;
}();

double PowerOfTen(std::int64_t inExponent) {
    return inExponent < std::ssize(kPowersOfTen) ? kPowersOfTen[inExponent]
                                                 : std::pow(10.0, static_cast<double>(inExponent));
}

/// ROUND and TRUNC.
class ENode_Func_Round final : public Cloneable<ENode_Func_Round, ENode_Func_Double> {
public:
    explicit ENode_Func_Round(const Rounding& inRounding)
        : Cloneable(inRounding.descriptor), mToWhole(inRounding.toWhole), mIsHalfUp(inRounding.isHalfUp) {}

private:
    void OnResolved(Environment&) override { mIsAmount = Arg(0).get_Type() == EExprType::kMoney; }

    std::optional<double> Calculate(RecID inRecID) override {
        const auto number = Arg(0).TryDouble(inRecID);
        if (!number) {
            return std::nullopt;
        }
        if (get_ArgCount() == 1) {
            return mToWhole(*number);
        }
        const std::int32_t decimals = Arg(1).GetLong(inRecID);
        return Arg(1).get_IsNull() ? std::nullopt : std::optional(Round(*number, decimals));
    }

    /// An amount stands for a whole number of ten-thousandths, and its double may lie on either side of it:
    /// 1.005 lies just below, and scaled as a double it would round down. So an amount whose ten-thousandths
    /// its double tells apart is rounded as that whole number. None for the others, and where nothing is cut.
    std::optional<double> RoundAmount(double inAmount, std::int64_t inDecimals) const {
        constexpr std::int64_t kAmountDecimals = 4;
        constexpr std::int64_t kUnitsInOne = 10'000;
        // Beyond this, neighbouring doubles lie more than half a ten-thousandth apart.
        constexpr double kLargestExact = 0x1p52 / kUnitsInOne;
        constexpr std::int64_t kMostCut = 18;
        const double size = std::fabs(inAmount);
        if (inDecimals >= kAmountDecimals || !(size < kLargestExact)) {
            return std::nullopt;
        }
        const std::int64_t cut = kAmountDecimals - inDecimals;
        if (cut > kMostCut) {
            return 0.0;
        }
        const double whole = std::floor(size);
        const std::int64_t units = static_cast<std::int64_t>(whole) * kUnitsInOne +
                                   static_cast<std::int64_t>(std::round((size - whole) * kUnitsInOne));
        std::int64_t divisor = 1;
        for (std::int64_t digit = 0; digit < cut; ++digit) {
            divisor *= 10;
        }
        const std::int64_t signedUnits = inAmount < 0 ? -units : units;
        std::int64_t kept = signedUnits / divisor;
        if (mIsHalfUp) {
            std::int64_t rest = signedUnits % divisor;
            if (rest < 0) {
                --kept;
                rest += divisor;
            }
            kept += 2 * rest >= divisor ? 1 : 0;
        }
        const double digits = static_cast<double>(kept);
        return (inDecimals >= 0 ? digits / PowerOfTen(inDecimals) : digits * PowerOfTen(-inDecimals)) + 0.0;
    }

    double Round(double inNumber, std::int64_t inDecimals) const {
        if (mIsAmount) {
            if (const std::optional<double> rounded = RoundAmount(inNumber, inDecimals)) {
                return *rounded;
            }
        }
        const double scale = PowerOfTen(std::abs(inDecimals));
        if (std::isinf(scale)) {
            // No real number has a digit that far from the point: it keeps every decimal, or no digit at all.
            return inDecimals < 0 && std::isfinite(inNumber) ? 0 : inNumber;
        }
        const double rounded =
            inDecimals < 0 ? mToWhole(inNumber / scale) * scale : mToWhole(inNumber * scale) / scale;
        // A number too large to scale up has no decimals to lose; one rounded up past the largest real number
        // is infinite, not zero.
        return std::isfinite(rounded) || inDecimals < 0 ? rounded : inNumber;
    }

    double (*mToWhole)(double);
    bool mIsHalfUp;
    /// Whether the number rounded is a MONEY amount.
    bool mIsAmount = false;
};

}  // namespace

void RegisterNumericFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_Abs>({"abs"});
    ioMap.Register<ENode_Func_Sign>({"sign"});
    RegisterTable<ENode_Func_ToInteger>(ioMap, kRoundingsToInteger);
    RegisterTable<ENode_Func_Round>(ioMap, kRoundingsToDecimals);
}

}  // namespace ork
