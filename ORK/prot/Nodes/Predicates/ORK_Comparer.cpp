/*
 * Works out how two resolved expressions compare and carries the comparison out for a record. On
 * construction the types of both sides are merged into one common type, which fixes the form of
 * the comparison and, for numbers, how each side is read. Compare then reads the left side before
 * the right and gives an Ordering, which Satisfies turns into a truth for a given operator.
 * Constants that take work to read are kept in their Operand until Forget.
 */
#include "ORK/prot/Nodes/Predicates/ORK_Comparer.h"

#include <algorithm>
#include <limits>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

using EForm = Comparer::EForm;
using EReading = Comparer::Operand::EReading;

// Number must carry 64 bits of mantissa: with the 53 of a double, 9007199254740993 would round to
// 9007199254740992 and the two would compare as equal.
static_assert(std::numeric_limits<Comparer::Number>::digits >= 64);

/// A column of an enumeration counts as one here, and JSON as text, though their expression types say
/// otherwise.
EExprType ComparedType(const ENode& inNode) {
    if (inNode.get_IsBinary()) {
        return EExprType::kString;
    }
    if (inNode.get_Type() != EExprType::kInt && inNode.get_Type() != EExprType::kNull) {
        return inNode.get_Type();
    }
    switch (GetTypeCategory(inNode.get_ValueType())) {
        case EValueCategory::kEnum: return EExprType::kEnum;
        case EValueCategory::kString: return EExprType::kString;
        default: return inNode.get_Type();
    }
}

EForm FormOf(const ENode& inLeft, const ENode& inRight, EExprType inCommonType) {
    switch (inCommonType) {
        case EExprType::kNull: return EForm::kValue;
        case EExprType::kArray: return EForm::kArray;
        case EExprType::kString:
            return inLeft.get_IsBinary() || inRight.get_IsBinary() ? EForm::kBinary : EForm::kText;
        default: return EForm::kNumber;
    }
}

// The order of the tests matters: a common type of dates or enumerations decides before the node's
// own type is asked. The two sides may be read differently, such as kSigned against kReal.
EReading ReadingOf(const ENode& inNode, const ENode& inOther, EExprType inCommonType) {
    if (inCommonType == EExprType::kDateTime) {
        return EReading::kDateTime;
    }
    if (inCommonType == EExprType::kEnum && inNode.get_Type() == EExprType::kString) {
        return EReading::kEnumText;
    }
    // A constant is rounded as a FLOAT column would have stored it, so that 0.1 finds 0.1.
    if (inOther.get_Kind() == EExprKind::kField && inOther.get_ValueType() == EValueType::kFloat &&
        inNode.get_IsConstant()) {
        return EReading::kFloat;
    }
    if (!IsIntegral(inNode.get_Type())) {
        return EReading::kReal;
    }
    return inNode.get_IsUnsigned() ? EReading::kUnsigned : EReading::kSigned;
}

// get_IsNull tells of the node's latest read, so each side is read first and asked afterwards. A
// NULL on the left ends it before the right is read. Binding by const auto& keeps a returned
// temporary alive and copies nothing when the reader returns a reference.
template <class Read, class Order>
Ordering CompareBy(Read inRead, Order inOrder, ENode& inLeft, ENode& inRight) {
    const auto& left = inRead(inLeft);
    if (inLeft.get_IsNull()) {
        return std::nullopt;
    }
    const auto& right = inRead(inRight);
    return inRight.get_IsNull() ? std::nullopt : Ordering(inOrder(left, right));
}

// Compares item by item and stops at the first pair that differs, is unordered or has an empty
// order; unordered counts as different from 0. If all shared items are equal, the shorter array is
// the lesser: {1, 2} comes before {1, 2, 3}.
Ordering CompareArrays(const smart_ptr<ENode_Array>& inLeft, const smart_ptr<ENode_Array>& inRight) {
    const EExprType leftType = inLeft->get_ResultType();
    const EExprType rightType = inRight->get_ResultType();
    // The items need one type: an untyped left side takes the right one's, and integers against
    // reals are compared as reals, so {1} against {1.5} uses the right type.
    const bool takesRight =
        leftType == EExprType::kNull || (leftType == EExprType::kInt && IsReal(rightType));
    EExprType type = takesRight ? rightType : leftType;
    if (type == EExprType::kNull) {
        type = EExprType::kInt;
    }
    for (std::size_t index = 0; index < std::min(inLeft->get_ArgCount(), inRight->get_ArgCount()); ++index) {
        const auto order = CompareArrayItems(type, inLeft->Arg(index), inRight->Arg(index));
        if (!order || *order != 0) {
            return order;
        }
    }
    return inLeft->get_ArgCount() <=> inRight->get_ArgCount();
}

}  // namespace

// An unordered pair, one with a NaN, fails every comparison here but kNotEqual, as
// partial_ordering defines.
Truth Satisfies(Ordering inOrdering, EPredKind inKind) {
    if (!inOrdering) {
        return std::nullopt;
    }
    switch (inKind) {
        case EPredKind::kLess: return *inOrdering < 0;
        case EPredKind::kLessEqual: return *inOrdering <= 0;
        case EPredKind::kNotEqual: return *inOrdering != 0;
        case EPredKind::kGreaterEqual: return *inOrdering >= 0;
        case EPredKind::kGreater: return *inOrdering > 0;
        case EPredKind::kEqual: return *inOrdering == 0;
        default: return false;
    }
}

// 5 < x becomes x > 5, so only the kinds with a direction change; kEqual and kNotEqual come back
// as they are.
EPredKind Mirrored(EPredKind inKind) {
    switch (inKind) {
        case EPredKind::kLess: return EPredKind::kGreater;
        case EPredKind::kLessEqual: return EPredKind::kGreaterEqual;
        case EPredKind::kGreaterEqual: return EPredKind::kLessEqual;
        case EPredKind::kGreater: return EPredKind::kLess;
        case EPredKind::kStarEqual: return EPredKind::kEqualStar;
        case EPredKind::kEqualStar: return EPredKind::kStarEqual;
        default: return inKind;
    }
}

// Only a constant that is text or has arguments is kept, since it would be converted or computed
// again for each record; a plain number is simply read anew.
Comparer::Operand::Operand(ENode& inNode, ENode& inOther, EExprType inCommonType)
    : mNode(&inNode),
      mOther(&inOther),
      mReading(ReadingOf(inNode, inOther, inCommonType)),
      mIsWorthKeeping((inNode.get_Type() == EExprType::kString || inNode.get_ArgCount() > 0) &&
                      inNode.get_IsConstant()) {}

// mKept has two levels: the outer one says whether the constant was evaluated, the inner one
// whether it is NULL. So a NULL constant is kept too and not evaluated again. The kept answer is
// given for whatever record is asked.
std::optional<Comparer::Number> Comparer::Operand::Read(RecID inRecID) {
    if (!mIsWorthKeeping) {
        return Evaluate(inRecID);
    }
    if (!mKept) {
        mKept = Evaluate(inRecID);
    }
    return *mKept;
}

std::optional<Comparer::Number> Comparer::Operand::Evaluate(RecID inRecID) {
    Number number = 0;
    switch (mReading) {
        case EReading::kSigned: number = mNode->GetLLong(inRecID); break;
        // The 64 bits arrive as signed; the cast gives back the upper half, so -1 reads as
        // 18446744073709551615.
        case EReading::kUnsigned: number = static_cast<std::uint64_t>(mNode->GetLLong(inRecID)); break;
        case EReading::kReal: number = mNode->GetDouble(inRecID); break;
        case EReading::kFloat: {
            const double value = mNode->GetDouble(inRecID);
            number = NearestFloat(value).value_or(value);
            break;
        }
        case EReading::kDateTime: number = mNode->GetTemporal(inRecID, EExprType::kDateTime); break;
        case EReading::kEnumText:
            if (const auto text = mNode->TryString(inRecID)) {
                const I_Type_Enumerated* type = mOther->GetValue(inRecID).get_EnumType();
                number = type ? GetEnumValueAsInt(*text, type) : 0;
            }
            break;
    }
    return mNode->get_IsNull() ? std::nullopt : std::optional(number);
}

Comparer::Comparer(ENode& inLeft, ENode& inRight, const I_Collator* inCollator)
    : Comparer(inLeft, inRight, inCollator, CommonExprType(ComparedType(inLeft), ComparedType(inRight))) {}

Comparer::Comparer(ENode& inLeft, ENode& inRight, const I_Collator* inCollator, EExprType inCommonType)
    : mForm(FormOf(inLeft, inRight, inCommonType)),
      mCollator(inCollator),
      mLeft(inLeft, inRight, inCommonType),
      mRight(inRight, inLeft, inCommonType) {}

Ordering Comparer::Compare(RecID inRecID) {
    ENode& left = mLeft.get_Node();
    ENode& right = mRight.get_Node();
    switch (mForm) {
        case EForm::kNumber: {
            const auto leftNumber = mLeft.Read(inRecID);
            const auto rightNumber = leftNumber ? mRight.Read(inRecID) : std::nullopt;
            // Comparing floating-point numbers gives a partial_ordering, so a NaN on either side
            // comes out unordered rather than empty.
            return rightNumber ? Ordering(*leftNumber <=> *rightNumber) : std::nullopt;
        }
        case EForm::kText:
            return CompareBy([&](ENode& inNode) { return inNode.GetString(inRecID); },
                             [&](auto inA, auto inB) { return CollateText(inA, inB, mCollator) <=> 0; }, left,
                             right);
        case EForm::kBinary:
            return CompareBy([&](ENode& inNode) { return inNode.GetBytes(inRecID); },
                             [](auto inA, auto inB) {
                                 return std::lexicographical_compare_three_way(inA.begin(), inA.end(),
                                                                               inB.begin(), inB.end());
                             },
                             left, right);
        case EForm::kArray:
            return CompareBy([&](ENode& inNode) { return inNode.GetArray(inRecID); }, CompareArrays, left,
                             right);
        case EForm::kValue: break;
    }
    // The return type is spelled out so that the lambda passes the reference on; a deduced one
    // would drop it and ask for a copy of an I_Value.
    return CompareBy([&](ENode& inNode) -> const I_Value& { return inNode.GetValue(inRecID); },
                     [](const I_Value& inA, const I_Value& inB) { return SmartCompare(inA, inB) <=> 0; },
                     left, right);
}

}  // namespace ork
