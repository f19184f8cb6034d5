/*
 * Decides comparisons, BETWEEN and IN for single records, batches and whole sets. Each predicate
 * prepares its comparers or sorted items at first use and keeps them until Reset, since they rely
 * on the types and constants of one execution. For a comparison, Filter reads both sides as
 * columns of integers or doubles, and FilterAll runs a field's integers through constant
 * arithmetic a word of records at a time; both give way to the slower road where the operands'
 * readings or a test for NULL rule that out. IN sorts its constant items once and searches them.
 */
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_Arithmetic.h"
#include "ORK/prot/Nodes/Functions/Operators/ORK_ENode_Func_Oper.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Machine.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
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
    // A column of integers may hold values beyond 53 bits, which nothing here can check; only a
    // constant can be tried.
    if (ioOperand.get_Reading() != EReading::kSigned || !ioOperand.get_Node().get_IsConstant()) {
        return false;
    }
    const Comparer::Number number = ioOperand.Read(0).value_or(0);
    // 9007199254740993 becomes 9007199254740992 as a double and fails, while 5 passes. A NULL
    // constant counts as 0 and passes; the null bytes of the batch deal with it.
    return static_cast<double>(number) == number;
}

/// Integers are never unordered, and differ only where one is less or greater: the three outcomes of their
/// comparison are the bits of one mask.
class IntegerOutcomes {
public:
    // Bit 0 stands for less, bit 1 for equal and bit 2 for greater, so kLessEqual gives 0b011 and
    // kNotEqual 0b101. Satisfies gets a filled ordering, so its answer can be dereferenced. A kind
    // that is no comparison gives 0 and holds for nothing, just as Test has it.
    explicit IntegerOutcomes(EPredKind inKind) {
        const auto holdsFor = [&](std::partial_ordering inOrder) { return *Satisfies(inOrder, inKind); };
        const bool whenUnordered = holdsFor(std::partial_ordering::unordered);
        mMask = static_cast<unsigned>(holdsFor(std::partial_ordering::less) || whenUnordered) |
                static_cast<unsigned>(holdsFor(std::partial_ordering::equivalent)) << 1 |
                static_cast<unsigned>(holdsFor(std::partial_ordering::greater) || whenUnordered) << 2;
    }

    unsigned operator()(std::int64_t inLeft, std::int64_t inRight) const {
        // The two tests add up to the number of the outcome: 3 against 5 shifts by 0, 5 against 5
        // by 1 and 7 against 5 by 2.
        return mMask >> (unsigned{inLeft >= inRight} + unsigned{inLeft > inRight}) & 1;
    }

    /// A byte of 1 for each value that holds against inRight and is no NULL, and of 0 for the others.
    void TestAll(std::span<const std::int64_t> inLeft, std::int64_t inRight,
                 std::span<const std::uint8_t> inNulls, std::span<std::uint8_t> outHolds) const;

private:
    unsigned mMask;
};

/// IntegerOutcomes::TestAll four values at a time, as many as fill whole vectors; answers how many it tested.
[[gnu::target("avx2")]] std::size_t TestIntegersInVectors(unsigned inMask,
                                                          std::span<const std::int64_t> inLeft,
                                                          std::int64_t inRight,
                                                          std::span<const std::uint8_t> inNulls,
                                                          std::span<std::uint8_t> outHolds) {
    constexpr std::size_t kLanes = sizeof(__m256i) / sizeof(std::int64_t);
    // Each outcome's bit spread over a whole lane.
    const __m256i whenLess = _mm256_set1_epi64x(-static_cast<std::int64_t>(inMask & 1));
    const __m256i whenEqual = _mm256_set1_epi64x(-static_cast<std::int64_t>(inMask >> 1 & 1));
    const __m256i whenGreater = _mm256_set1_epi64x(-static_cast<std::int64_t>(inMask >> 2 & 1));
    const __m256i right = _mm256_set1_epi64x(inRight);
    // Of 10 values the loop takes 8; the remaining 2 are left to the caller.
    const std::size_t end = inLeft.size() - inLeft.size() % kLanes;
    for (std::size_t at = 0; at < end; at += kLanes) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&inLeft[at]));
        const __m256i holds =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi64(right, left), whenLess),
                                            _mm256_and_si256(_mm256_cmpeq_epi64(left, right), whenEqual)),
                            _mm256_and_si256(_mm256_cmpgt_epi64(left, right), whenGreater));
        // Four null bytes are widened to four lanes, and any that is not zero becomes a lane of
        // ones, which then clears the outcome.
        std::int32_t nulls = 0;
        std::memcpy(&nulls, &inNulls[at], sizeof nulls);
        const __m256i isNull =
            _mm256_cmpgt_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(nulls)), _mm256_setzero_si256());
        const auto bits = static_cast<std::uint32_t>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_andnot_si256(isNull, holds))));
        // The product moves bit i of four to the lowest bit of byte i.
        const std::uint32_t bytes = bits * 0x0020'4081 & 0x0101'0101;
        // Bits 0b0101 times the factor are 0x00A14285, and the mask leaves 0x00010001: bytes 0 and
        // 2 are 1, in the order of the values, as x86 stores the lowest byte first.
        std::memcpy(&outHolds[at], &bytes, sizeof bytes);
    }
    return end;
}

void IntegerOutcomes::TestAll(std::span<const std::int64_t> inLeft, std::int64_t inRight,
                              std::span<const std::uint8_t> inNulls, std::span<std::uint8_t> outHolds) const {
    // TestIntegersInVectors holds AVX2 instructions, which fault on a processor without them, so
    // it is called only after this check, made once per process.
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
    std::size_t at = sHasVectors ? TestIntegersInVectors(mMask, inLeft, inRight, inNulls, outHolds) : 0;
    // Held in locals, which no store to the bytes can change, so that the loop reads neither again.
    const unsigned mask = mMask;
    for (; at < inLeft.size(); ++at) {
        const std::int64_t left = inLeft[at];
        const unsigned holds = mask >> (unsigned{left >= inRight} + unsigned{left > inRight}) & 1;
        outHolds[at] = static_cast<std::uint8_t>(holds & unsigned{inNulls[at] == 0});
    }
}

/// A step from the integers of one operand to those of an arithmetic operator over it: the combination with
/// one of its constant operands, read once.
struct IntegerStep {
    void (*combine)(std::int64_t, bool, std::span<std::int64_t>, std::span<std::uint8_t>);
    std::int64_t operand;
    bool isNull;
};

/// The integer of a record's first RecID, as a batch of one reads it; nullopt for NULL.
std::optional<std::int64_t> ReadIntegerOf(ENode& ioNode, RecID inRecID) {
    std::int64_t value = 0;
    std::uint8_t isNull = 0;
    ioNode.ReadIntegers({&inRecID, 1}, {&value, 1}, {&isNull, 1});
    return isNull ? std::nullopt : std::optional(value);
}

template <class Operation>
bool AddStepsOf(ENode& ioNode, RecID inRecID, std::vector<IntegerStep>& ioSteps) {
    if (!dynamic_cast<ENode_Func_Oper<Operation>*>(&ioNode)) {
        return false;
    }
    // The first argument is what the steps start from; an operator with arguments a, 1 and 2 gives
    // two steps, in that order.
    for (const auto& argument : ioNode.get_Args().subspan(1)) {
        const std::optional<std::int64_t> operand = ReadIntegerOf(*argument, inRecID);
        ioSteps.push_back({&CombineWithConstant<Operation, std::int64_t>, operand.value_or(0), !operand});
    }
    return true;
}

/// The stored field whose integers the node's are made from by steps that are the same for every record, as
/// its batch reads would make them; null where they are made otherwise. The steps come innermost first.
ENode_Field* FindIntegerSteps(ENode& ioNode, RecID inRecID, std::vector<IntegerStep>& ioSteps) {
    if (auto* field = dynamic_cast<ENode_Field*>(&ioNode)) {
        return field->ReadsColumn() ? field : nullptr;
    }
    // An operator reads its integers as a batch only when it has an integral type, which a division never
    // has.
    if (!IsIntegral(ioNode.get_Type()) || ioNode.get_ArgCount() < 2 || ioNode.Arg(0).get_IsConstant()) {
        return nullptr;
    }
    // a + b fails here, as its second operand differs from record to record and cannot be read
    // once.
    for (const auto& argument : ioNode.get_Args().subspan(1)) {
        if (!argument->get_IsConstant()) {
            return nullptr;
        }
    }
    // The inner expression goes first, so that (a + 1) * 2 lists the addition before the
    // multiplication. When the result is null, ioSteps may hold steps of an inner part and must
    // not be used.
    ENode_Field* field = FindIntegerSteps(ioNode.Arg(0), inRecID, ioSteps);
    const bool isStep = field && (AddStepsOf<arithmetic::Plus>(ioNode, inRecID, ioSteps) ||
                                  AddStepsOf<arithmetic::Minus>(ioNode, inRecID, ioSteps) ||
                                  AddStepsOf<arithmetic::Mult>(ioNode, inRecID, ioSteps) ||
                                  AddStepsOf<arithmetic::Mod>(ioNode, inRecID, ioSteps));
    return isStep ? field : nullptr;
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
        // Side 0 fills the first count places and side 1 the next, so the room must hold twice
        // count, and a constant right side sits alone at index count.
        const std::size_t read = side == 1 && isRightConstant ? 1 : count;
        (inComparison.Arg(side).*inRead)(inRecIDs.first(read), values.subspan(side * count, read),
                                         nulls.subspan(side * count, read));
    }

    // Without branches, as the outcome is seldom predictable.
    std::size_t end = ioMatches.size();
    // Makes room for every record to match. Each one is written at end, which moves on only when
    // it holds, so a failed record is overwritten by the next: if 7 of 4, 7, 9 fails, 9 takes its
    // place.
    ioMatches.resize(end + count);
    if constexpr (std::is_integral_v<T>) {
        const IntegerOutcomes holds(inComparison.get_PredKind());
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
        const auto holdsFor = [&](std::partial_ordering inOrder) {
            return *Satisfies(inOrder, inComparison.get_PredKind());
        };
        const bool whenLess = holdsFor(std::partial_ordering::less);
        const bool whenEqual = holdsFor(std::partial_ordering::equivalent);
        const bool whenGreater = holdsFor(std::partial_ordering::greater);
        // left != right is also true for less and greater, which does no harm: whenUnordered is
        // set only for kNotEqual, which accepts those as well.
        const bool whenUnordered = holdsFor(std::partial_ordering::unordered);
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
    // Checked on the operands as written: a single NULL literal raises the warning, whatever the
    // operator, while NULL = NULL passes.
    const int nullLiterals = IsNullLiteral(Arg(0)) + IsNullLiteral(Arg(1));
    if (nullLiterals == 1 || (nullLiterals == 2 && mKind != EPredKind::kEqual)) {
        throw xWarning(ERR_WARNING_NULL_COMPARE);
    }
    mComparer.reset();
    ENode_Pred::Resolve(ioEnvironment);
    // Only a field set against a given value by = or <> treats a NULL there as a value to look
    // for. It is worked out after the base class has resolved the operands, as it asks for their
    // kinds.
    mNullIsValue = (mKind == EPredKind::kEqual || mKind == EPredKind::kNotEqual) &&
                   Arg(0).get_Kind() == EExprKind::kField && IsGivenValue(Arg(1));
    return nullptr;
}

void ENode_Pred_CmpOp::Reset() {
    ENode_Pred::Reset();
    // The comparer keeps types and constants of the last execution; dropping it makes the next use
    // build a new one.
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
    // With a NULL given on the right, = holds where the field is NULL and <> where it is not, and
    // neither is unknown. Compare reads the left side first, so its get_IsNull is up to date here.
    if (!ordering && get_TestsForNull()) {
        return Arg(0).get_IsNull() == (mKind == EPredKind::kEqual);
    }
    return Satisfies(ordering, mKind);
}

void ENode_Pred_CmpOp::Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) {
    constexpr std::size_t kLeastWorthABatch = 16;
    // get_Comparer must come first, as it fills mComparer, which the lines below use directly. A
    // test for NULL is kept out because the batch drops each record with a NULL.
    if (inRecIDs.size() >= kLeastWorthABatch && get_Comparer().get_Form() == EForm::kNumber &&
        !get_TestsForNull()) {
        auto& left = mComparer->get_Left();
        auto& right = mComparer->get_Right();
        // Unsigned operands stay out: as signed 64-bit integers, those from 2^63 up would look
        // negative.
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

smart_ptr<I_RowSet> ENode_Pred_CmpOp::FilterAll(const BitSet& inRecords) {
    if (inRecords.get_Count() < kRecordBatchSize || get_Comparer().get_Form() != EForm::kNumber ||
        get_TestsForNull() || mComparer->get_Left().get_Reading() != EReading::kSigned ||
        mComparer->get_Right().get_Reading() != EReading::kSigned || !Arg(1).get_IsConstant()) {
        return nullptr;
    }
    // Constants are read for the first record, as a batch reads them.
    const RecID first = inRecords.NextBit_1(0);
    std::vector<IntegerStep> steps;
    ENode_Field* field = FindIntegerSteps(Arg(0), first, steps);
    if (!field) {
        return nullptr;
    }
    const std::optional<std::int64_t> right = ReadIntegerOf(Arg(1), first);
    auto records = MakeRef<BitSet>(inRecords);
    const IntegerOutcomes holds(mKind);
    const std::int64_t against = right.value_or(0);
    // Runs for one word of numbers. It only reads what it captures and works in arrays of its own,
    // so one call leaves nothing behind for the next. The numbers are copied because the steps
    // change them in place.
    const auto test = [&](std::span<const std::int64_t, BitSet::kWordBits> inNumbers) {
        std::int64_t values[BitSet::kWordBits];
        std::uint8_t nulls[BitSet::kWordBits] = {};
        std::ranges::copy(inNumbers, values);
        for (const IntegerStep& step : steps) {
            step.combine(step.operand, step.isNull, std::span(values), std::span(nulls));
        }
        std::uint8_t kept[BitSet::kWordBits];
        holds.TestAll(values, against, nulls, kept);
        return BitSet::GatherBytes(kept);
    };
    // Against NULL no comparison is true, so the answer is an empty set without reading the field.
    if (!right) {
        records->Clear();
    } else if (!field->get_Field()->FilterIntegers(*records, test)) {
        return nullptr;
    }
    return records;
}

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<ENode> inValue, smart_ptr<ENode> inLow,
                                       smart_ptr<ENode> inHigh, bool inIsNot)
    : Cloneable(kBetween, {std::move(inValue), std::move(inLow), std::move(inHigh)}, inIsNot) {}

void ENode_Pred_Between::Reset() {
    ENode_Pred::Reset();
    // Dropping mWithLow is enough, since TestPositive rebuilds both comparers when it is missing.
    mWithLow.reset();
}

// Joins both halves as a three-valued AND: false on either side wins over unknown. 5 BETWEEN NULL
// AND 3 is false, so its NOT is true, whereas 5 BETWEEN NULL AND 9 is unknown, also under NOT. A
// value known to be below the low bound leaves the high one unread.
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

// Sorting and searching must share this order, or the binary search would miss items. Texts that
// the collator ranks as equal match each other.
bool ENode_Pred_In::IsTextBefore(std::u16string_view inLeft, std::u16string_view inRight) const {
    return CollateText(inLeft, inRight, get_Collator()) < 0;
}

ENode_Pred_In::Items ENode_Pred_In::SortItems() {
    Items items;
    for (const auto& item : get_Items()) {
        Comparer comparer(Arg(0), *item, get_Collator());
        // All sorted numbers are met by one reading of the value, so an item that would have it
        // read otherwise, say as kDateTime after kSigned, goes to others.
        const bool readsValueAlike =
            !items.value || items.value->get_Reading() == comparer.get_Left().get_Reading();
        if (item->get_IsConstant() && comparer.get_Form() == EForm::kText) {
            if (const auto text = item->TryString(0)) {
                items.texts.emplace_back(*text);
            }
        } else if (item->get_IsConstant() && comparer.get_Form() == EForm::kNumber && readsValueAlike) {
            items.value = comparer.get_Left();
            // NULL equals nothing, and a NaN would break the order that sorting needs.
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
        // NaN is neither less nor greater than any number, which binary_search would take for a
        // match with the first item.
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
    // If either list was in use, the value was read above and found not NULL; otherwise it is
    // evaluated for this alone. NULL gives unknown, which NOT IN leaves unknown.
    const bool isKnownNotNull = mItems->value || !mItems->texts.empty();
    return isKnownNotNull || !Arg(0).EvaluatesToNull(inRecID) ? Truth(false) : std::nullopt;
}

}  // namespace ork
