#include "ORK/prot/Structure/Tables/Joins/ORK_KeyRanks.h"

#include <cmath>

#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using Ranks = LargeVector<std::uint32_t>;

// Keys that are numbers

/// A number for each row that orders as its key does; a row that is flagged absent has no key.
struct Ordinals {
    explicit Ordinals(std::size_t inCount)
        : numbers(MakeLargeVector<std::uint64_t>(inCount)), absent(MakeLargeVector<std::uint8_t>(inCount)) {}

    LargeVector<std::uint64_t> numbers;
    LargeVector<std::uint8_t> absent;
};

/// The ranks of a set of numbers, in a hash table with open addressing that is at most half full.
class RankTable {
public:
    explicit RankTable(const Ordinals& inKeys) {
        LargeVector<KeyedItem> sorted;
        for (std::size_t row = 0; row < inKeys.numbers.size(); ++row) {
            if (inKeys.absent[row] == 0) {
                sorted.push_back({inKeys.numbers[row], 0});
            }
        }
        RadixSort(sorted);
        mSlots.resize(std::bit_ceil(2 * sorted.size() + 2));
        ForEachRun(std::span(sorted), [&](std::span<KeyedItem> inRun) {
            mSlots[FindSlot(inRun.front().key)] = {inRun.front().key, ++mHighest};
        });
    }

    std::uint32_t get_Highest() const { return mHighest; }
    std::uint32_t operator()(std::uint64_t inNumber) const { return mSlots[FindSlot(inNumber)].item; }

private:
    std::size_t FindSlot(std::uint64_t inNumber) const {
        constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        std::size_t slot =
            ((inNumber ^ (inNumber >> 32)) * kGoldenRatio) >> (std::countl_zero(mSlots.size()) + 1);
        while (mSlots[slot].item != 0 && mSlots[slot].key != inNumber) {
            slot = (slot + 1) & (mSlots.size() - 1);
        }
        return slot;
    }

    LargeVector<KeyedItem> mSlots;
    std::uint32_t mHighest = 0;
};

/// The rank of each number that the side with fewer rows has. Keys that lie close together, as generated ones
/// do, are their own ranks; others are looked up in a hash table. Other numbers have rank 0.
class OrdinalRanker {
public:
    /// inRowCount counts the rows of both sides.
    OrdinalRanker(const Ordinals& inFewer, std::uint64_t inRowCount) {
        std::uint64_t greatest = 0;
        for (std::size_t row = 0; row < inFewer.numbers.size(); ++row) {
            if (inFewer.absent[row] == 0) {
                mLeast = std::min(mLeast, inFewer.numbers[row]);
                greatest = std::max(greatest, inFewer.numbers[row]);
            }
        }
        mSpread = greatest - mLeast;
        if (mLeast > greatest || mSpread >= std::min<std::uint64_t>(2 * inRowCount, INT32_MAX)) {
            mTable.emplace(inFewer);
        }
        mHighest = mTable ? mTable->get_Highest() : (*this)(greatest);
    }

    std::uint32_t get_Highest() const { return mHighest; }
    std::uint32_t operator()(std::uint64_t inNumber) const {
        if (mTable) {
            return (*mTable)(inNumber);
        }
        return inNumber - mLeast <= mSpread ? static_cast<std::uint32_t>(inNumber - mLeast + 1) : 0;
    }

    /// The ranks of a batch of numbers, 0 for those flagged absent and for those that inToOrdinal(number,
    /// ordinal) answers false for. Without a table the loop has no branch, so that it runs on several numbers
    /// at once.
    template <class Number, class ToOrdinal>
    void RankBatch(std::span<const Number> inNumbers, std::span<const std::uint8_t> inAbsent,
                   const ToOrdinal& inToOrdinal, std::uint32_t* outRanks) const {
        if (mTable) {
            for (std::size_t at = 0; at < inNumbers.size(); ++at) {
                std::uint64_t ordinal = 0;
                const bool isHeld = inToOrdinal(inNumbers[at], ordinal);
                outRanks[at] = inAbsent[at] != 0 || !isHeld ? 0 : (*mTable)(ordinal);
            }
            return;
        }
        for (std::size_t at = 0; at < inNumbers.size(); ++at) {
            std::uint64_t ordinal = 0;
            const bool isHeld = inToOrdinal(inNumbers[at], ordinal);
            const std::uint64_t offset = ordinal - mLeast;
            const bool isRanked = (inAbsent[at] == 0) & isHeld & (offset <= mSpread);
            outRanks[at] = isRanked ? static_cast<std::uint32_t>(offset + 1) : 0;
        }
    }

private:
    std::uint64_t mLeast = UINT64_MAX;
    std::uint64_t mSpread = 0;
    std::optional<RankTable> mTable;
    std::uint32_t mHighest = 0;
};

/// An ordinal is its own.
bool IsOrdinal(std::uint64_t inNumber, std::uint64_t& outOrdinal) {
    outOrdinal = inNumber;
    return true;
}

Ranks ToRanks(const Ordinals& inKeys, const OrdinalRanker& inRankOf) {
    Ranks ranks = MakeLargeVector<std::uint32_t>(inKeys.numbers.size());
    inRankOf.RankBatch(std::span<const std::uint64_t>(inKeys.numbers), inKeys.absent, IsOrdinal,
                       ranks.data());
    return ranks;
}

KeyRanks RankOrdinals(const Ordinals& inLeft, const Ordinals& inRight) {
    const OrdinalRanker rankOf(inLeft.numbers.size() <= inRight.numbers.size() ? inLeft : inRight,
                               inLeft.numbers.size() + inRight.numbers.size());
    return {ToRanks(inLeft, rankOf), ToRanks(inRight, rankOf), rankOf.get_Highest()};
}

/// Hands inVisit the numbers of the rows by the parts that the kernel's workers copy out of the column's
/// pages, where the rows are a set of the column's records, so that the calling thread is left only what it
/// does with them. The parts leave NULLs out, which a key mostly has none of: false, where fewer numbers came
/// than rows or the numbers are not read so, tells the caller to read them a batch at a time, which hands
/// inVisit every row again.
template <class Number, class Visit>
bool ReadKeyParts(const KeyColumn& inColumn, Visit& inVisit) {
    const auto* records = dynamic_cast<const BitSet*>(inColumn.records);
    if (!records) {
        return false;
    }
    const std::size_t count = inColumn.get_Count();
    std::vector<std::uint8_t> present;
    std::size_t row = 0;
    const auto take = [&](std::span<const Number> inNumbers) {
        if (inNumbers.size() > count - row) {
            row = count + 1;
            return;
        }
        if (present.size() < inNumbers.size()) {
            present.resize(inNumbers.size());
        }
        inVisit(row, inNumbers, std::span<const std::uint8_t>(present).first(inNumbers.size()));
        row += inNumbers.size();
    };
    bool isRead = false;
    if constexpr (std::is_same_v<Number, double>) {
        isRead = inColumn.field.ReadDoubleParts(*records, take, nullptr);
    } else {
        isRead = inColumn.field.ReadIntegerParts(*records, take);
    }
    return isRead && row == count;
}

/// Hands inVisit the numbers of the rows, with the place of the first row of each run of them and a flag for
/// each row that has none: by parts where ReadKeyParts can, else a batch at a time.
template <class Number, class Visit>
void ReadKeys(const KeyColumn& inColumn, Visit inVisit) {
    if (ReadKeyParts<Number>(inColumn, inVisit)) {
        return;
    }
    std::array<Number, kRecordBatchSize> numbers;
    std::array<std::uint8_t, kRecordBatchSize> absent;
    std::size_t row = 0;
    inColumn.ForEachBatch([&](std::span<const RecID> inBatch) {
        const std::size_t count = inBatch.size();
        if constexpr (std::is_same_v<Number, double>) {
            inColumn.field.ReadDoubles(inBatch, std::span(numbers).first(count),
                                       std::span(absent).first(count));
        } else {
            inColumn.field.ReadIntegers(inBatch, std::span(numbers).first(count),
                                        std::span(absent).first(count));
        }
        inVisit(row, std::span<const Number>(numbers).first(count),
                std::span<const std::uint8_t>(absent).first(count));
        row += count;
    });
}

/// The numbers that two numeric keys can have in common.
enum class ENumbers { kSigned, kUnsigned, kReal };

ENumbers NumbersOf(const I_Value& inModel) {
    if (IsReal(inModel.get_Category())) {
        return ENumbers::kReal;
    }
    return inModel.get_Type() == EValueType::kULLong ? ENumbers::kUnsigned : ENumbers::kSigned;
}

std::optional<std::uint64_t> OrdinalIn(ENumbers inCommon, double inNumber) {
    if (inCommon == ENumbers::kReal) {
        // A NaN equals no number, not even a NaN, so its row joins none, as a NULL's does.
        return std::isnan(inNumber) ? std::nullopt : std::optional(OrdinalOfReal(inNumber));
    }
    const bool isSigned = inCommon == ENumbers::kSigned;
    const bool isInRange =
        isSigned ? inNumber >= -0x1p63 && inNumber < 0x1p63 : inNumber >= 0 && inNumber < 0x1p64;
    if (!isInRange || inNumber != std::trunc(inNumber)) {
        return std::nullopt;
    }
    return isSigned ? OrdinalOfInteger(static_cast<std::int64_t>(inNumber))
                    : static_cast<std::uint64_t>(inNumber);
}

/// Hands inVisit(row, numbers, absent, toOrdinal) the rows' numbers as ReadKeys does, with the function that
/// makes a number's ordinal in the numbers of inCommon and answers false for one that the other side cannot
/// hold.
template <class Visit>
void ReadNumbers(const KeyColumn& inColumn, ENumbers inCommon, Visit inVisit) {
    const ENumbers own = NumbersOf(*inColumn.field.get_Value());
    if (own == ENumbers::kReal) {
        const auto toOrdinal = [=](double inNumber, std::uint64_t& outOrdinal) {
            const std::optional<std::uint64_t> ordinal = OrdinalIn(inCommon, inNumber);
            outOrdinal = ordinal.value_or(0);
            return ordinal.has_value();
        };
        return ReadKeys<double>(inColumn, [&](std::size_t inFirst, std::span<const double> inNumbers,
                                              std::span<const std::uint8_t> inAbsent) {
            inVisit(inFirst, inNumbers, inAbsent, toOrdinal);
        });
    }
    // Decided once for the column rather than for each number, which leaves the loops without a branch.
    const std::uint64_t flip = inCommon == ENumbers::kSigned ? kOrdinalSignBit : 0;
    const bool holdsNegative = own == inCommon;
    const auto toOrdinal = [=](std::int64_t inBits, std::uint64_t& outOrdinal) {
        outOrdinal = static_cast<std::uint64_t>(inBits) ^ flip;
        return holdsNegative | (inBits >= 0);
    };
    ReadKeys<std::int64_t>(inColumn, [&](std::size_t inFirst, std::span<const std::int64_t> inNumbers,
                                         std::span<const std::uint8_t> inAbsent) {
        inVisit(inFirst, inNumbers, inAbsent, toOrdinal);
    });
}

/// The side with more rows is ranked as it is read, so that its keys are never held: they would be a large
/// array written once and read once, beyond the processor's caches.
KeyRanks RankNumbers(const KeyColumn& inLeft, const KeyColumn& inRight, ENumbers inCommon) {
    const bool isLeftFewer = inLeft.get_Count() <= inRight.get_Count();
    const KeyColumn& fewer = isLeftFewer ? inLeft : inRight;
    const KeyColumn& more = isLeftFewer ? inRight : inLeft;

    Ordinals fewerKeys(fewer.get_Count());
    ReadNumbers(fewer, inCommon,
                [&](std::size_t inFirst, auto inNumbers, auto inAbsent, const auto& inToOrdinal) {
                    for (std::size_t at = 0; at < inNumbers.size(); ++at) {
                        std::uint64_t ordinal = 0;
                        const bool isHeld = inToOrdinal(inNumbers[at], ordinal);
                        fewerKeys.numbers[inFirst + at] = isHeld ? ordinal : 0;
                        fewerKeys.absent[inFirst + at] = inAbsent[at] | static_cast<std::uint8_t>(!isHeld);
                    }
                });
    const OrdinalRanker rankOf(fewerKeys, std::uint64_t{inLeft.get_Count()} + inRight.get_Count());
    // Each number is made its ordinal and ranked in one loop, which writes every row's rank.
    Ranks moreRanks = MakeUnsetLargeVector<std::uint32_t>(more.get_Count());
    ReadNumbers(more, inCommon,
                [&](std::size_t inFirst, auto inNumbers, auto inAbsent, const auto& inToOrdinal) {
                    rankOf.RankBatch(inNumbers, inAbsent, inToOrdinal, moreRanks.data() + inFirst);
                });
    Ranks fewerRanks = ToRanks(fewerKeys, rankOf);
    return isLeftFewer ? KeyRanks{std::move(fewerRanks), std::move(moreRanks), rankOf.get_Highest()}
                       : KeyRanks{std::move(moreRanks), std::move(fewerRanks), rankOf.get_Highest()};
}

// Keys that are ranked once for each distinct value

/// Both sides come with the number of each row's value among the distinct ones, plus one.
KeyRanks ReplaceByRanks(Ranks inLeft, Ranks inRight, const DistinctValues::Ranks& inRanks) {
    for (Ranks* side : {&inLeft, &inRight}) {
        for (std::uint32_t& number : *side) {
            number = number != 0 ? inRanks[number - 1] : 0;
        }
    }
    return {std::move(inLeft), std::move(inRight), static_cast<std::uint32_t>(inRanks.size())};
}

static_assert(TextBatch::kSlackUnits * sizeof(char16_t) >= DistinctValues::kReadablePast);

Ranks NumberTexts(const KeyColumn& inColumn, DistinctValues& ioDistinct) {
    Ranks numbers;
    numbers.reserve(inColumn.get_Count());
    TextBatch texts;
    std::array<std::uint8_t, kRecordBatchSize> nulls;
    inColumn.ForEachBatch([&](std::span<const RecID> inBatch) {
        inColumn.field.ReadTexts(inBatch, texts, std::span(nulls).first(inBatch.size()));
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            const std::u16string_view text = texts[at];
            numbers.push_back(nulls[at] != 0 ? 0 : ioDistinct.AddPadded(std::as_bytes(std::span(text))) + 1);
        }
    });
    return numbers;
}

KeyRanks RankTexts(const KeyColumn& inLeft, const KeyColumn& inRight, const I_Collator* inCollator) {
    DistinctValues distinct;
    Ranks left = NumberTexts(inLeft, distinct);
    Ranks right = NumberTexts(inRight, distinct);
    return ReplaceByRanks(std::move(left), std::move(right), distinct.RankTexts(inCollator));
}

/// Ranks keys of any two types by converting both to one. A key that does not convert exactly has no rank.
class ValueRanker {
public:
    explicit ValueRanker(smart_ptr<I_Value> inModel) : mConverted(std::move(inModel)) {
        mConverted->put_IsNullable(true);
    }

    KeyRanks Rank(const KeyColumn& inLeft, const KeyColumn& inRight) {
        Ranks left = NumberValues(inLeft);
        Ranks right = NumberValues(inRight);
        const auto compare = [&](std::uint32_t inOne, std::uint32_t inOther) {
            return SmartCompare(*mValues[inOne], *mValues[inOther]);
        };
        return ReplaceByRanks(std::move(left), std::move(right), mDistinct.RankByComparison(compare, false));
    }

private:
    Ranks NumberValues(const KeyColumn& inColumn) {
        const smart_ptr<I_Value> value = ColumnType::Of(inColumn.field).value;
        Ranks numbers;
        inColumn.ForEachBatch([&](std::span<const RecID> inBatch) {
            for (const RecID recID : inBatch) {
                if (recID != 0) {
                    inColumn.field.ReadValue(recID, *value);
                }
                numbers.push_back(recID != 0 && !value->get_IsNull() ? NumberOf(*value) : 0);
            }
        });
        return numbers;
    }

    std::uint32_t NumberOf(const I_Value& inValue) {
        if (TryAssign(*mConverted, inValue) != EConversion::kExact || mConverted->get_IsNull()) {
            return 0;
        }
        const std::uint32_t number = mDistinct.Add(std::as_bytes(mConverted->get_Data()));
        if (number == mValues.size()) {
            mValues.push_back(mConverted->Clone());
        }
        return number + 1;
    }

    smart_ptr<I_Value> mConverted;
    DistinctValues mDistinct;
    std::vector<smart_ptr<I_Value>> mValues;
};

/// A value of the type in which two keys are compared. Text is parsed rather than the other key written out.
smart_ptr<I_Value> MakeCommonValue(const I_FieldEx& inLeft, const I_FieldEx& inRight) {
    const smart_ptr<I_Value> left = ColumnType::Of(inLeft).value;
    const smart_ptr<I_Value> right = ColumnType::Of(inRight).value;
    const auto either = [&](EValueCategory inCategory) {
        return left->get_Category() == inCategory || right->get_Category() == inCategory;
    };
    if (either(EValueCategory::kVariant)) {
        return CreateValue(EValueType::kVariant);
    }
    if (either(EValueCategory::kBinary)) {
        return CreateValue(EValueType::kVarBinary);
    }
    const bool isRightWider = right->get_Category() == EValueCategory::kDateTime;
    return left->get_Category() == EValueCategory::kString || isRightWider ? right : left;
}

/// Both read as numbers that mean the same.
bool CompareAsNumbers(const I_FieldEx& inLeft, const I_FieldEx& inRight) {
    const EValueCategory left = GetTypeCategory(inLeft.get_Type());
    const EValueCategory right = GetTypeCategory(inRight.get_Type());
    if (left == EValueCategory::kEnum && right == left) {
        return inLeft.get_Value()->get_EnumType() == inRight.get_Value()->get_EnumType();
    }
    return (IsNumeric(left) && IsNumeric(right)) || (IsTemporal(left) && left == right);
}

bool IsText(const I_FieldEx& inField) {
    return inField.get_Value()->get_Category() == EValueCategory::kString;
}

}  // namespace

KeyRanks RankValues(const KeyColumn& inLeft, const KeyColumn& inRight, const I_FieldEx& inCollating) {
    if (CompareAsNumbers(inLeft.field, inRight.field)) {
        const ENumbers common =
            std::min(NumbersOf(*inLeft.field.get_Value()), NumbersOf(*inRight.field.get_Value()));
        return RankNumbers(inLeft, inRight, common);
    }
    if (IsText(inLeft.field) && IsText(inRight.field)) {
        return RankTexts(inLeft, inRight, inCollating.get_Value()->get_Collator());
    }
    return ValueRanker(MakeCommonValue(inLeft.field, inRight.field)).Rank(inLeft, inRight);
}

KeyRanks RankRecIDs(std::span<const RecID> inLeft, std::span<const RecID> inRight) {
    const auto toOrdinals = [](std::span<const RecID> inRecIDs) {
        Ordinals keys(inRecIDs.size());
        for (std::size_t row = 0; row < inRecIDs.size(); ++row) {
            keys.numbers[row] = inRecIDs[row];
            keys.absent[row] = inRecIDs[row] == 0;
        }
        return keys;
    };
    return RankOrdinals(toOrdinals(inLeft), toOrdinals(inRight));
}

KeyRanks RankPairs(const KeyRanks& inFirst, const KeyRanks& inSecond) {
    const auto toOrdinals = [&](const Ranks& inHigh, const Ranks& inLow) {
        Ordinals keys(inHigh.size());
        for (std::size_t row = 0; row < inHigh.size(); ++row) {
            keys.numbers[row] = inHigh[row] * (std::uint64_t{inSecond.highest} + 1) + inLow[row];
            keys.absent[row] = inHigh[row] == 0 || inLow[row] == 0;
        }
        return keys;
    };
    return RankOrdinals(toOrdinals(inFirst.left, inSecond.left), toOrdinals(inFirst.right, inSecond.right));
}

}  // namespace ork
