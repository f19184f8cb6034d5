#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Oper.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_Arithmetic.h"
#include "ZShared/DateTime/Calendar.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {

namespace {

constexpr FunctionDescriptor kNeg{"UNARY MINUS", EFuncCategory::kNumeric, 1, 1, "arg1"};

template <class T>
using RecordReader = std::optional<T> (ENode::*)(RecID);

template <class T>
using BatchReader = void (ENode::*)(std::span<const RecID>, std::span<T>, std::span<std::uint8_t>);

template <class Operation, class T>
std::optional<T> CombineRecord(const ENode& inNode, RecordReader<T> inRead, RecID inRecID) {
    std::optional<T> result = (inNode.Arg(0).*inRead)(inRecID);
    for (std::size_t index = 1; result && index < inNode.get_ArgCount(); ++index) {
        const std::optional<T> operand = (inNode.Arg(index).*inRead)(inRecID);
        if (!operand || (Operation::kDivides && *operand == 0)) {
            return std::nullopt;
        }
        result = Operation::Apply(*result, *operand);
    }
    return result;
}

/// operands and nulls are room for a batch that belongs to the node, as each operator has its own.
template <class Operation, class T>
void CombineBatch(const ENode& inNode, BatchReader<T> inRead, std::span<const RecID> inRecIDs,
                  std::span<T> outValues, std::span<std::uint8_t> outNulls, std::span<T> operands,
                  std::span<std::uint8_t> nulls) {
    (inNode.Arg(0).*inRead)(inRecIDs, outValues, outNulls);
    for (const auto& argument : inNode.get_Args().subspan(1)) {
        if (argument->get_IsConstant() && !inRecIDs.empty()) {
            (*argument.*inRead)(inRecIDs.first(1), operands.first(1), nulls.first(1));
            CombineWithConstant<Operation>(operands[0], nulls[0] != 0, outValues.first(inRecIDs.size()),
                                           outNulls.first(inRecIDs.size()));
            continue;
        }
        (*argument.*inRead)(inRecIDs, operands, nulls);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            outNulls[i] |= nulls[i] | (Operation::kDivides && operands[i] == 0);
            outValues[i] = outNulls[i] ? T{} : Operation::Apply(outValues[i], operands[i]);
        }
    }
}

/// Further than any two moments of the calendar lie apart, in days and in milliseconds.
constexpr std::int64_t kDaysBeyondCalendar = std::int64_t{(kMaxYear - kMinYear + 2) * 366};
constexpr std::int64_t kMillisecondsBeyondCalendar = kDaysBeyondCalendar * kMillisecondsPerDay;

/// The value inOffset units later, or earlier for a negative one: days for a date, milliseconds for a time
/// and a date-time, as a number added to the encoded word moves its lowest part. The calendar carries them
/// into the larger parts, which the word's own sum would fill with days and months that do not exist. None
/// outside the calendar, and for a time outside its day.
std::optional<std::int64_t> MoveTemporal(std::int64_t inEncoded, EExprType inType, std::int64_t inOffset) {
    const DateTimeEncoded whole = ConvertTemporal(inEncoded, inType, EExprType::kDateTime);
    if (inType == EExprType::kDate) {
        const std::optional<DateTimeEncoded> moved =
            std::abs(inOffset) < kDaysBeyondCalendar ? AddDays(whole, inOffset) : std::nullopt;
        return moved ? std::optional<std::int64_t>(DateOf(*moved)) : std::nullopt;
    }
    if (std::abs(inOffset) >= kMillisecondsBeyondCalendar) {
        return std::nullopt;
    }
    if (inType == EExprType::kTime) {
        const TimeParts time = DecodeTime(TimeOf(whole));
        const std::int64_t ofDay =
            GetSecondOfDay(TimeOf(whole)) * kMillisecondsPerSecond + time.milliseconds + inOffset;
        if (ofDay < 0 || ofDay >= kMillisecondsPerDay) {
            return std::nullopt;
        }
        return TimeOf(FromEpochMilliseconds(ofDay));
    }
    const DateTimeEncoded moved = FromEpochMilliseconds(ToEpochMilliseconds(whole) + inOffset);
    return CheckDateValueLimits(DecodeDate(DateOf(moved))) ? std::optional<std::int64_t>(moved)
                                                           : std::nullopt;
}

/// Where a sum or a difference moves a date or a time by numbers, the position of that operand: the first
/// of a difference, any one of a sum.
template <class Operation>
std::optional<std::size_t> FindMovedTemporal(const ENode& inNode) {
    constexpr bool kIsSum = std::same_as<Operation, arithmetic::Plus>;
    if (!(kIsSum || std::same_as<Operation, arithmetic::Minus>) || !IsTemporal(inNode.get_Type())) {
        return std::nullopt;
    }
    std::optional<std::size_t> found;
    for (std::size_t index = 0; index < inNode.get_ArgCount(); ++index) {
        const EExprType type = inNode.Arg(index).get_Type();
        if (IsTemporal(type)) {
            if (found || (!kIsSum && index != 0)) {
                return std::nullopt;
            }
            found = index;
        } else if (type != EExprType::kInt) {
            return std::nullopt;
        }
    }
    return found;
}

/// Where the operands mean nothing together, the position of the first one out of place. A date or a time
/// moves by integers, in a sum or as the first operand of a difference; the dialect gives no meaning to two
/// of them together, to their products and quotients, or to fractions and texts beside them, which would
/// otherwise be computed on their encoded words.
template <class Operation>
std::optional<std::size_t> FindMisplacedOperand(const ENode& inNode) {
    constexpr bool kIsSum = std::same_as<Operation, arithmetic::Plus>;
    constexpr bool kMoves = kIsSum || std::same_as<Operation, arithmetic::Minus>;
    std::optional<std::size_t> temporal;
    for (std::size_t index = 0; index < inNode.get_ArgCount(); ++index) {
        if (IsTemporal(inNode.Arg(index).get_Type())) {
            if (!kMoves || temporal || (!kIsSum && index != 0)) {
                return index;
            }
            temporal = index;
        }
    }
    for (std::size_t index = 0; temporal && index < inNode.get_ArgCount(); ++index) {
        const EExprType type = inNode.Arg(index).get_Type();
        if (index != *temporal && type != EExprType::kInt && type != EExprType::kNull) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

template <class Operation>
ENode_Func_Oper<Operation>::ENode_Func_Oper() : ENode_Func_Oper::Cloneable(Operation::kDescriptor) {}

template <class Operation>
EExprType ENode_Func_Oper<Operation>::DeduceType() const {
    if (!std::same_as<Operation, arithmetic::Div>) {
        return ENode_Func::DeduceType();
    }
    const bool hasMoney =
        std::ranges::find(this->mArgs, EExprType::kMoney, &ENode::get_Type) != this->mArgs.end();
    return hasMoney ? EExprType::kMoney : EExprType::kDouble;
}

template <class Operation>
void ENode_Func_Oper<Operation>::OnResolved(Environment&) {
    if (const std::optional<std::size_t> misplaced = FindMisplacedOperand<Operation>(*this)) {
        this->ThrowWrongArgument(ToString(*misplaced + 1));
    }
}

template <class Operation>
std::optional<std::int64_t> ENode_Func_Oper<Operation>::CalculateInteger(RecID inRecID) {
    if (const std::optional<std::size_t> moved = FindMovedTemporal<Operation>(*this)) {
        return MoveTemporalOperand(*moved, inRecID);
    }
    return CombineRecord<Operation, std::int64_t>(*this, &ENode::TryLLong, inRecID);
}

template <class Operation>
std::optional<std::int64_t> ENode_Func_Oper<Operation>::MoveTemporalOperand(std::size_t inIndex,
                                                                            RecID inRecID) {
    std::optional<std::int64_t> value;
    std::int64_t offset = 0;
    for (std::size_t index = 0; index < this->get_ArgCount(); ++index) {
        const std::optional<std::int64_t> operand = this->Arg(index).TryLLong(inRecID);
        if (!operand) {
            return std::nullopt;
        }
        if (index == inIndex) {
            value = operand;
        } else if (std::same_as<Operation, arithmetic::Plus>
                       ? __builtin_add_overflow(offset, *operand, &offset)
                       : __builtin_sub_overflow(offset, *operand, &offset)) {
            return std::nullopt;
        }
    }
    return MoveTemporal(*value, this->Arg(inIndex).get_Type(), offset);
}

template <class Operation>
std::optional<double> ENode_Func_Oper<Operation>::CalculateDouble(RecID inRecID) {
    return CombineRecord<Operation, double>(*this, &ENode::TryDouble, inRecID);
}

template <class Operation>
void ENode_Func_Oper<Operation>::ReadIntegers(std::span<const RecID> inRecIDs,
                                              std::span<std::int64_t> outValues,
                                              std::span<std::uint8_t> outNulls) {
    if (!IsIntegral(this->mType) || FindMovedTemporal<Operation>(*this)) {
        return ENode::ReadIntegers(inRecIDs, outValues, outNulls);
    }
    CombineBatch<Operation>(*this, &ENode::ReadIntegers, inRecIDs, outValues, outNulls,
                            this->template BatchValues<std::int64_t>(inRecIDs.size()),
                            this->BatchNulls(inRecIDs.size()));
}

template <class Operation>
void ENode_Func_Oper<Operation>::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                                             std::span<std::uint8_t> outNulls) {
    if (IsIntegral(this->mType)) {
        return ENode::ReadDoubles(inRecIDs, outValues, outNulls);
    }
    CombineBatch<Operation>(*this, &ENode::ReadDoubles, inRecIDs, outValues, outNulls,
                            this->template BatchValues<double>(inRecIDs.size()),
                            this->BatchNulls(inRecIDs.size()));
}

template class ENode_Func_Oper<arithmetic::Plus>;
template class ENode_Func_Oper<arithmetic::Minus>;
template class ENode_Func_Oper<arithmetic::Mult>;
template class ENode_Func_Oper<arithmetic::Div>;
template class ENode_Func_Oper<arithmetic::Mod>;

ENode_Func_Neg::ENode_Func_Neg() : Cloneable(kNeg) {}

void ENode_Func_Neg::OnResolved(Environment&) {
    // A date or a time has no opposite.
    if (IsTemporal(Arg(0).get_Type())) {
        ThrowWrongArgument(ToString(1));
    }
}

std::optional<std::int64_t> ENode_Func_Neg::CalculateInteger(RecID inRecID) {
    const auto number = Arg(0).TryLLong(inRecID);
    return number ? std::optional(arithmetic::Minus::Apply(std::int64_t{0}, *number)) : std::nullopt;
}

std::optional<double> ENode_Func_Neg::CalculateDouble(RecID inRecID) {
    const auto number = Arg(0).TryDouble(inRecID);
    // Subtracting, unlike negating, makes no negative zero.
    return number ? std::optional(0.0 - *number) : std::nullopt;
}

}  // namespace ork
