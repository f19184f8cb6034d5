#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
namespace {

using EForm = Comparer::EForm;
using EReading = Comparer::Operand::EReading;

constexpr auto kPredicates = EFuncCategory::kPredicates;

constexpr FunctionDescriptor kCompare{"CmpOp", kPredicates, 2, 2, "arg1, arg2"};
constexpr FunctionDescriptor kBetween{"BETWEEN", kPredicates, 3, 3, "arg1, arg2, arg3"};
constexpr FunctionDescriptor kIn{"IN", kPredicates, 2, kAnyArgCount, "arg1 [, ... , argN]"};

bool IsNullLiteral(const ENode& inNode) {
    return inNode.get_ConstKind() == EConstKind::kNull;
}

bool IsGivenValue(const ENode& inNode) {
    return dynamic_cast<const ENode_Const*>(&inNode) || dynamic_cast<const ENode_Indirect*>(&inNode);
}

/// Whether GetDouble loses nothing of the operand.
bool IsExactAsDouble(Comparer::Operand& ioOperand) {
    if (ioOperand.get_Reading() == EReading::kReal) {
        return true;
    }
    if (ioOperand.get_Reading() != EReading::kSigned || !ioOperand.get_Node().get_IsConstant()) {
        return false;
    }
    const Comparer::Number number = ioOperand.Read(0).value_or(0);
    return static_cast<double>(number) == number;
}

/// values and nulls are the comparison's own room for both sides of the batch.
template <class T>
void FilterColumns(const ENode_Pred& inComparison,
                   void (ENode::*inRead)(std::span<const RecID>, std::span<T>, std::span<std::uint8_t>),
                   std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches, std::span<T> values,
                   std::span<std::uint8_t> nulls) {
    const std::size_t count = inRecIDs.size();
    // A constant right side is read for the first record alone.
    const bool isRightConstant = std::is_integral_v<T> && inComparison.Arg(1).get_IsConstant();
    for (const std::size_t side : {0, 1}) {
        const std::size_t read = side == 1 && isRightConstant ? 1 : count;
        (inComparison.Arg(side).*inRead)(inRecIDs.first(read), values.subspan(side * count, read),
                                         nulls.subspan(side * count, read));
    }

    const auto holdsFor = [&](std::partial_ordering inOrder) {
        return *Satisfies(inOrder, inComparison.get_PredKind());
    };
    const bool whenLess = holdsFor(std::partial_ordering::less);
    const bool whenEqual = holdsFor(std::partial_ordering::equivalent);
    const bool whenGreater = holdsFor(std::partial_ordering::greater);
    const bool whenUnordered = holdsFor(std::partial_ordering::unordered);

    // Without branches, as the outcome is seldom predictable.
    std::size_t end = ioMatches.size();
    ioMatches.resize(end + count);
    if constexpr (std::is_integral_v<T>) {
        // Integers are never unordered, and differ only where one is less or greater: the three outcomes are
        // the bits of one mask.
        const unsigned mask = static_cast<unsigned>(whenLess || whenUnordered) |
                              static_cast<unsigned>(whenEqual) << 1 |
                              static_cast<unsigned>(whenGreater || whenUnordered) << 2;
        const auto holds = [mask](T inLeft, T inRight) {
            return mask >> (unsigned{inLeft >= inRight} + unsigned{inLeft > inRight}) & 1;
        };
        if (isRightConstant) {
            const T right = values[count];
            const bool isRightNull = nulls[count] != 0;
            for (std::size_t i = 0; i < count; ++i) {
                ioMatches[end] = inRecIDs[i];
                end += holds(values[i], right) & !(nulls[i] | isRightNull);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                ioMatches[end] = inRecIDs[i];
                end += holds(values[i], values[count + i]) & !(nulls[i] | nulls[count + i]);
            }
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const T left = values[i];
            const T right = values[count + i];
            const bool holds = (whenLess & (left < right)) | (whenEqual & (left == right)) |
                               (whenGreater & (left > right)) | (whenUnordered & (left != right));
            ioMatches[end] = inRecIDs[i];
            end += holds & !(nulls[i] | nulls[count + i]);
        }
    }
    ioMatches.resize(end);
}

}  // namespace

ENode_Pred_CmpOp::ENode_Pred_CmpOp(smart_ptr<ENode> inLeft, smart_ptr<ENode> inRight, EPredKind inKind)
    : Cloneable(kCompare, {std::move(inLeft), std::move(inRight)}), mKind(inKind) {}

smart_ptr<ENode> ENode_Pred_CmpOp::Resolve(Environment& ioEnvironment) {
    const int nullLiterals = IsNullLiteral(Arg(0)) + IsNullLiteral(Arg(1));
    if (nullLiterals == 1 || (nullLiterals == 2 && mKind != EPredKind::kEqual)) {
        throw xWarning(ERR_WARNING_NULL_COMPARE);
    }
    mComparer.reset();
    ENode_Pred::Resolve(ioEnvironment);
    mNullIsValue = (mKind == EPredKind::kEqual || mKind == EPredKind::kNotEqual) &&
                   Arg(0).get_Kind() == EExprKind::kField && IsGivenValue(Arg(1));
    return nullptr;
}

void ENode_Pred_CmpOp::Reset() {
    ENode_Pred::Reset();
    mComparer.reset();
}

Comparer& ENode_Pred_CmpOp::get_Comparer() {
    if (!mComparer) {
        mComparer.emplace(Arg(0), Arg(1), get_Collator() ? get_Collator() : Arg(0).get_Collator());
    }
    return *mComparer;
}

bool ENode_Pred_CmpOp::get_TestsForNull() {
    return mNullIsValue && Arg(1).EvaluatesToNull(0);
}

Truth ENode_Pred_CmpOp::Test(RecID inRecID) {
    if (mKind > EPredKind::kEqual) {
        return false;
    }
    const Ordering ordering = get_Comparer().Compare(inRecID);
    if (!ordering && get_TestsForNull()) {
        return Arg(0).get_IsNull() == (mKind == EPredKind::kEqual);
    }
    return Satisfies(ordering, mKind);
}

void ENode_Pred_CmpOp::Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) {
    constexpr std::size_t kLeastWorthABatch = 16;
    if (inRecIDs.size() >= kLeastWorthABatch && get_Comparer().get_Form() == EForm::kNumber &&
        !get_TestsForNull()) {
        auto& left = mComparer->get_Left();
        auto& right = mComparer->get_Right();
        if (left.get_Reading() == EReading::kSigned && right.get_Reading() == EReading::kSigned) {
            return FilterColumns(*this, &ENode::ReadIntegers, inRecIDs, ioMatches,
                                 BatchValues<std::int64_t>(2 * inRecIDs.size()),
                                 BatchNulls(2 * inRecIDs.size()));
        }
        if (IsExactAsDouble(left) && IsExactAsDouble(right)) {
            return FilterColumns(*this, &ENode::ReadDoubles, inRecIDs, ioMatches,
                                 BatchValues<double>(2 * inRecIDs.size()), BatchNulls(2 * inRecIDs.size()));
        }
    }
    ENode_Pred::Filter(inRecIDs, ioMatches);
}

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<ENode> inValue, smart_ptr<ENode> inLow,
                                       smart_ptr<ENode> inHigh, bool inIsNot)
    : Cloneable(kBetween, {std::move(inValue), std::move(inLow), std::move(inHigh)}, inIsNot) {}

void ENode_Pred_Between::Reset() {
    ENode_Pred::Reset();
    mWithLow.reset();
}

Truth ENode_Pred_Between::TestPositive(RecID inRecID) {
    if (!mWithLow) {
        mWithLow.emplace(Arg(0), Arg(1), get_Collator());
        mWithHigh.emplace(Arg(0), Arg(2), get_Collator());
    }
    const Truth aboveLow = Satisfies(mWithLow->Compare(inRecID), EPredKind::kGreaterEqual);
    if (aboveLow == false) {
        return false;
    }
    const Truth belowHigh = Satisfies(mWithHigh->Compare(inRecID), EPredKind::kLessEqual);
    return belowHigh == true ? aboveLow : belowHigh;
}

ENode_Pred_In::ENode_Pred_In(smart_ptr<ENode> inValue, Children<ENode> inItems, bool inIsNot)
    : Cloneable(kIn, std::move(inItems), inIsNot) {
    mArgs.emplace(mArgs.begin(), std::move(inValue));
}

void ENode_Pred_In::Reset() {
    ENode_Pred::Reset();
    mItems.reset();
}

bool ENode_Pred_In::IsTextBefore(std::u16string_view inLeft, std::u16string_view inRight) const {
    return CollateText(inLeft, inRight, get_Collator()) < 0;
}

ENode_Pred_In::Items ENode_Pred_In::SortItems() {
    Items items;
    for (const auto& item : get_Items()) {
        Comparer comparer(Arg(0), *item, get_Collator());
        const bool readsValueAlike =
            !items.value || items.value->get_Reading() == comparer.get_Left().get_Reading();
        if (item->get_IsConstant() && comparer.get_Form() == EForm::kText) {
            if (const auto text = item->TryString(0)) {
                items.texts.emplace_back(*text);
            }
        } else if (item->get_IsConstant() && comparer.get_Form() == EForm::kNumber && readsValueAlike) {
            items.value = comparer.get_Left();
            if (const auto number = comparer.get_Right().Read(0); number && !std::isnan(*number)) {
                items.numbers.push_back(*number);
            }
        } else {
            items.others.push_back(comparer);
        }
    }
    std::ranges::sort(items.numbers);
    std::ranges::sort(items.texts, std::bind_front(&ENode_Pred_In::IsTextBefore, this));
    return items;
}

Truth ENode_Pred_In::TestPositive(RecID inRecID) {
    if (!mItems) {
        mItems = SortItems();
    }
    if (mItems->value) {
        const auto number = mItems->value->Read(inRecID);
        if (!number) {
            return std::nullopt;
        }
        if (!std::isnan(*number) && std::ranges::binary_search(mItems->numbers, *number)) {
            return true;
        }
    }
    if (!mItems->texts.empty()) {
        const auto text = Arg(0).TryString(inRecID);
        if (!text) {
            return std::nullopt;
        }
        if (std::binary_search(mItems->texts.begin(), mItems->texts.end(), *text,
                               std::bind_front(&ENode_Pred_In::IsTextBefore, this))) {
            return true;
        }
    }
    for (Comparer& comparer : mItems->others) {
        if (Satisfies(comparer.Compare(inRecID), EPredKind::kEqual) == true) {
            return true;
        }
    }
    const bool isKnownNotNull = mItems->value || !mItems->texts.empty();
    return isKnownNotNull || !Arg(0).EvaluatesToNull(inRecID) ? Truth(false) : std::nullopt;
}

}  // namespace ork
