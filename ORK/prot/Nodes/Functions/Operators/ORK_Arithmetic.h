#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_Remainder.h"

// The arithmetic operators' operations, for a pair of operands and for a batch with a constant operand.

namespace ork {
namespace arithmetic {

constexpr FunctionDescriptor DescribeOperator(std::string_view inSymbol) {
    return {inSymbol, EFuncCategory::kOperators, 2, kAnyArgCount, "arg1, arg2 [, ... ,argN]"};
}

/// An operation that is defined for all operands. Integers are computed unsigned, where overflow wraps
/// around.
template <class Operator>
struct Total {
    static constexpr bool kDivides = false;
    static double Apply(double inLeft, double inRight) { return Operator{}(inLeft, inRight); }
    static std::int64_t Apply(std::int64_t inLeft, std::int64_t inRight) {
        return static_cast<std::int64_t>(
            Operator{}(static_cast<std::uint64_t>(inLeft), static_cast<std::uint64_t>(inRight)));
    }
};

struct Plus : Total<std::plus<>> {
    static constexpr FunctionDescriptor kDescriptor = DescribeOperator("+");
};

struct Minus : Total<std::minus<>> {
    static constexpr FunctionDescriptor kDescriptor = DescribeOperator("-");
};

struct Mult : Total<std::multiplies<>> {
    static constexpr FunctionDescriptor kDescriptor = DescribeOperator("*");
};

// The least integer divided by -1 would trap.

struct Div {
    static constexpr FunctionDescriptor kDescriptor = DescribeOperator("/");
    static constexpr bool kDivides = true;
    static double Apply(double inLeft, double inRight) { return inLeft / inRight; }
    static std::int64_t Apply(std::int64_t inLeft, std::int64_t inRight) {
        return inRight == -1 ? Mult::Apply(inLeft, inRight) : inLeft / inRight;
    }
};

struct Mod {
    static constexpr FunctionDescriptor kDescriptor{
        "%",
        EFuncCategory::kNumeric,
        2,
        kAnyArgCount,
        "N, M [, ... ,argN]",
        "Modulo (like the % operator in C). Returns the remainder of N divided by M."};
    static constexpr bool kDivides = true;
    static double Apply(double inLeft, double inRight) { return std::fmod(inLeft, inRight); }
    static std::int64_t Apply(std::int64_t inLeft, std::int64_t inRight) {
        return inRight == -1 ? 0 : inLeft % inRight;
    }
};

}  // namespace arithmetic

/// Combines each value with an operand that is the same for all, the divisor worked out once; a NULL operand
/// or a zero divisor makes every value NULL. It touches nothing but its arguments, so that several threads
/// may run it at once.
template <class Operation, class T>
void CombineWithConstant(T inOperand, bool inIsNull, std::span<T> ioValues, std::span<std::uint8_t> ioNulls) {
    if (inIsNull || (Operation::kDivides && inOperand == 0)) {
        std::ranges::fill(ioNulls, std::uint8_t{1});
        std::ranges::fill(ioValues, T{});
        return;
    }
    if constexpr (std::same_as<Operation, arithmetic::Mod> && std::same_as<T, std::int64_t>) {
        RemainderBy(inOperand).TakeRemainders(ioValues, ioNulls);
    } else {
        for (std::size_t i = 0; i < ioValues.size(); ++i) {
            ioValues[i] = ioNulls[i] ? T{} : Operation::Apply(ioValues[i], inOperand);
        }
    }
}

}  // namespace ork
