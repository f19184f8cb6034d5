// Powers, roots, logarithms and trigonometry. An argument outside a function's domain gives NULL.

#include <cmath>
#include <numbers>

#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"

namespace ork {
namespace {

using enum EFuncCategory;

// The domain tests answer true for arguments to refuse. Comparisons with NaN are false, so NaN
// passes and goes on to the function.
constexpr bool IsNegative(double inNumber) {
    return inNumber < 0;
}

// Zero is refused too, since its logarithm would be minus infinity.
constexpr bool HasNoLogarithm(double inNumber) {
    return inNumber <= 0;
}

// Both ends belong to the domain: the arc sine of 1 is half of pi.
constexpr bool IsNoSine(double inNumber) {
    return inNumber < -1 || inNumber > 1;
}

struct UnaryMathFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;
    double (*apply)(double);
    // Rows that name no test accept every number, so the node can call this without checking for
    // null.
    bool (*isOutsideDomain)(double) = [](double) { return false; };
};

constexpr FunctionDescriptor Numeric(std::string_view inName, std::string_view inHelp) {
    return {inName, kNumeric, 1, 1, "X", inHelp};
}

constexpr FunctionDescriptor Trigonometric(std::string_view inName, std::string_view inHelp) {
    return {inName, kTrigonometry, 1, 1, "X", inHelp};
}

// Nodes refer to these rows for as long as they live, which the static storage of the table
// allows. A new function needs only a row here, with a domain test if some arguments have no
// result.
constexpr UnaryMathFunction kUnaryMathFunctions[] = {
    {{"square"}, Numeric("Square", "Returns the square of X."), [](double x) { return x * x; }},
    {{"sqrt"},
     Numeric("Sqrt", "Returns the non-negative square root of X."),
     [](double x) { return std::sqrt(x); },
     IsNegative},
    {{"exp"},
     Numeric("Exp", "Returns the value e (the base of natural algorithm), raised to the power of X."),
     [](double x) { return std::exp(x); }},
    {{"ln"},
     Numeric("Ln", "Returns the natural logarithm of X."),
     [](double x) { return std::log(x); },
     HasNoLogarithm},
    {{"log2"},
     Numeric("Log2", "Returns the base-2 logarithm of X."),
     [](double x) { return std::log(x) / std::numbers::ln2; },
     HasNoLogarithm},
    {{"log10"},
     Numeric("Log10", "Returns the base-10 logarithm of X."),
     [](double x) { return std::log10(x); },
     HasNoLogarithm},
    {{"radians"},
     Numeric("Radians", "Return radians from X."),
     [](double x) { return x / 180 * std::numbers::pi; }},
    {{"sin"},
     Trigonometric("Sin", "Returns the sine of X, where X is given in radians."),
     [](double x) { return std::sin(x); }},
    {{"cos"},
     Trigonometric("Cos", "Returns the cosine of X, where X is given in radians."),
     [](double x) { return std::cos(x); }},
    {{"tan"},
     Trigonometric("Tan", "Returns the tangent of X, where X is given in radians."),
     [](double x) { return std::tan(x); }},
    {{"asin"},
     Trigonometric("ASin",
                   "Returns the arc sine of X, that is, the value whose sine is X. Returns NULL if X is not "
                   "in the range [-1, +1]."),
     [](double x) { return std::asin(x); },
     IsNoSine},
    {{"acos"},
     Trigonometric("ACos",
                   "Returns the arc cosine of X, that is, the value whose cosine is X. Returns NULL if X is "
                   "not in the range [-1, +1]."),
     [](double x) { return std::acos(x); },
     IsNoSine},
    {{"atan"},
     Trigonometric("ATan", "Returns the arc tangent of X, that is, the value whose tangent is X. "),
     [](double x) { return std::atan(x); }},
    {{"sinh"},
     Trigonometric("Sinh", "Returns the hyperbolic sine of X, where X is given in radians."),
     [](double x) { return std::sinh(x); }},
    {{"cosh"},
     Trigonometric("Cosh", "Returns the hyperbolic cosine of X, where X is given in radians."),
     [](double x) { return std::cosh(x); }},
    {{"tanh"},
     Trigonometric("Tanh", "Returns the hyperbolic tangent of X, where X is given in radians."),
     [](double x) { return std::tanh(x); }},
};

// Reads numbers singly or in batches through the same row, so the domain test and the function are
// the same on both paths.
class ENode_Func_UnaryMath final : public Cloneable<ENode_Func_UnaryMath, ENode_Func_Double> {
public:
    explicit ENode_Func_UnaryMath(const UnaryMathFunction& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override {
        // The output spans first receive the arguments and their NULL flags, and the loop then
        // overwrites them in place. No second buffer is needed.
        Arg(0).ReadDoubles(inRecIDs, outValues, outNulls);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            // Has to run before the next line replaces the argument by the result. The |= keeps a
            // flag that the argument has already set.
            outNulls[i] |= mFunction.isOutsideDomain(outValues[i]);
            // A flagged record gets 0 and the function is not called, so Sqrt of 4, -1 and 9
            // leaves 2, 0 and 3, with the middle one NULL.
            outValues[i] = outNulls[i] ? 0 : mFunction.apply(outValues[i]);
        }
    }

private:
    std::optional<double> Calculate(RecID inRecID) override {
        const auto number = Arg(0).TryDouble(inRecID);
        if (!number || mFunction.isOutsideDomain(*number)) {
            return std::nullopt;
        }
        return mFunction.apply(*number);
    }

    const UnaryMathFunction& mFunction;
};

constexpr FunctionDescriptor kPow{"Pow", kNumeric, 2,
                                  2,     "X, Y",   "Returns the value of X raised to the power of Y."};

class ENode_Func_Pow final : public Cloneable<ENode_Func_Pow, ENode_Func_Double> {
public:
    ENode_Func_Pow() : Cloneable(kPow) {}

private:
    std::optional<double> Calculate(RecID inRecID) override {
        const auto base = Arg(0).TryDouble(inRecID);
        // The exponent is not evaluated when the base is NULL, and a NULL in either ends in the
        // test below.
        const auto exponent = base ? Arg(1).TryDouble(inRecID) : std::nullopt;
        // Zero to a negative power would divide by zero, so it gives NULL. Zero to the power of 0
        // passes and gives 1.
        if (!exponent || (*base == 0 && *exponent < 0)) {
            return std::nullopt;
        }
        return std::pow(*base, *exponent);
    }
};

constexpr FunctionDescriptor kLog{
    "LOG", kNumeric, 1,
    2,     "B, X",   "If called with one parameter, this function returns the natural logarithm of X."};

// With two arguments the base comes first, and the result is the quotient of two natural
// logarithms: LOG(2, 8) is ln 8 / ln 2, or 3.
class ENode_Func_Log final : public Cloneable<ENode_Func_Log, ENode_Func_Double> {
public:
    ENode_Func_Log() : Cloneable(kLog) {}

private:
    std::optional<double> Calculate(RecID inRecID) override {
        const auto first = LogarithmOf(Arg(0), inRecID);
        // With a single argument, first is the logarithm of X itself and already the answer. An
        // empty one ends the call as well, whatever the number of arguments.
        if (!first || get_ArgCount() == 1) {
            return first;
        }
        // The logarithm of 1 is exactly 0, so the comparison is reliable. Such a base would divide
        // by zero; it gives NULL, and the second argument is not read.
        const bool isBaseOne = *first == 0;
        const auto second = isBaseOne ? std::nullopt : LogarithmOf(Arg(1), inRecID);
        // Adding zero turns a negative zero into a plain one.
        return second ? std::optional(*second / *first + 0.0) : std::nullopt;
    }

    static std::optional<double> LogarithmOf(ENode& inNode, RecID inRecID) {
        const auto number = inNode.TryDouble(inRecID);
        // NULL and a number without a logarithm both come back empty, so Calculate needs no domain
        // test of its own for the base or for X.
        return !number || HasNoLogarithm(*number) ? std::nullopt : std::optional(std::log(*number));
    }
};

constexpr FunctionDescriptor kPi{"Pi", kNumeric, 0, 0, "", "Returns PI."};

class ENode_Func_PI final : public Cloneable<ENode_Func_PI, ENode_Func_Double> {
public:
    ENode_Func_PI() : Cloneable(kPi) {}

private:
    /// The dialect's PI has eleven decimals.
    std::optional<double> Calculate(RecID) override { return 3.14159265359; }
};

}  // namespace

// The functions of one argument share a table and a node class. The others have classes of their
// own because they take another number of arguments; pow and power lead to the same one.
void RegisterMathFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_UnaryMath>(ioMap, kUnaryMathFunctions);
    ioMap.Register<ENode_Func_Pow>({"pow", "power"});
    ioMap.Register<ENode_Func_Log>({"log"});
    ioMap.Register<ENode_Func_PI>({"pi"});
}

}  // namespace ork
