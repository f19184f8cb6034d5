#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// An arithmetic operator, which combines its operands from left to right as Operation says. Integers wrap
/// around, a division is never an integer, and a zero divisor gives NULL. A sum or a difference of a date or
/// a time and integers moves it through the calendar; other arithmetic on dates and times is refused when it
/// is resolved.
template <class Operation>
class ENode_Func_Oper final : public Cloneable<ENode_Func_Oper<Operation>, ENode_Func_Num> {
public:
    ENode_Func_Oper();

    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;

private:
    EExprType DeduceType() const override;
    void OnResolved(Environment& ioEnvironment) override;
    std::optional<std::int64_t> CalculateInteger(RecID inRecID) override;
    std::optional<double> CalculateDouble(RecID inRecID) override;
    std::optional<std::int64_t> MoveTemporalOperand(std::size_t inIndex, RecID inRecID);
};

namespace arithmetic {

struct Plus;
struct Minus;
struct Mult;
struct Div;
struct Mod;

}  // namespace arithmetic

using ENode_Func_Plus = ENode_Func_Oper<arithmetic::Plus>;
using ENode_Func_Minus = ENode_Func_Oper<arithmetic::Minus>;
using ENode_Func_Mult = ENode_Func_Oper<arithmetic::Mult>;
using ENode_Func_Div = ENode_Func_Oper<arithmetic::Div>;
using ENode_Func_Mod = ENode_Func_Oper<arithmetic::Mod>;

extern template class ENode_Func_Oper<arithmetic::Plus>;
extern template class ENode_Func_Oper<arithmetic::Minus>;
extern template class ENode_Func_Oper<arithmetic::Mult>;
extern template class ENode_Func_Oper<arithmetic::Div>;
extern template class ENode_Func_Oper<arithmetic::Mod>;

/// The unary minus.
class ENode_Func_Neg final : public Cloneable<ENode_Func_Neg, ENode_Func_Num> {
public:
    ENode_Func_Neg();

private:
    void OnResolved(Environment& ioEnvironment) override;
    std::optional<std::int64_t> CalculateInteger(RecID inRecID) override;
    std::optional<double> CalculateDouble(RecID inRecID) override;
};

}  // namespace ork
