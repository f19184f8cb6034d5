#include "ORK/prot/Structure/Indexes/sort/ORK_ValueSorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <type_traits>

#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_BuiltOrder.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
namespace {

/// From this many records, the pairs of a real field are dealt from its numbers read twice.
constexpr std::uint32_t kLeastDealtReals = std::uint32_t{1} << 16;
/// A key of more parts than this goes by its sort keys.
constexpr std::uint32_t kMostIntegerParts = 8;
constexpr int kWordBits = 64;

int BitsOf(std::uint64_t inSpread) {
    return static_cast<int>(std::bit_width(inSpread));
}

/// What a part of an integer key adds to one of the words that the keys are ordered by: its ordinal less
/// the lowest one, above 0 for NULL where the part has NULLs, or only whether it is NULL.
struct Piece {
    std::uint32_t part = 0;
    enum class EKind { kOrdinal, kOrdinalAboveNull, kNullFlag } kind = EKind::kOrdinal;
    std::uint64_t lowest = 0;
    int bits = 0;
    int shift = 0;
};

/// The pieces of one word, the first the most significant.
using Word = std::vector<Piece>;

/// Packs the parts into as few words as their spread allows; most keys of two parts take one.
std::vector<Word> PackParts(std::uint32_t inPartCount, std::span<const std::uint64_t> inLowest,
                            std::span<const std::uint64_t> inHighest, std::uint8_t inSeenNulls) {
    std::vector<Piece> pieces;
    for (std::uint32_t part = 0; part < inPartCount; ++part) {
        const bool hasNulls = (inSeenNulls >> part & 1) != 0;
        const bool hasValues = inLowest[part] <= inHighest[part];
        const std::uint64_t spread = hasValues ? inHighest[part] - inLowest[part] : 0;
        const std::uint64_t lowest = hasValues ? inLowest[part] : 0;
        if (hasNulls && hasValues && spread == std::numeric_limits<std::uint64_t>::max()) {
            pieces.push_back({part, Piece::EKind::kNullFlag, 0, 1});
            pieces.push_back({part, Piece::EKind::kOrdinal, lowest, kWordBits});
        } else if (hasNulls) {
            pieces.push_back(
                {part, Piece::EKind::kOrdinalAboveNull, lowest, BitsOf(hasValues ? spread + 1 : 0)});
        } else {
            pieces.push_back({part, Piece::EKind::kOrdinal, lowest, BitsOf(spread)});
        }
    }
    std::vector<Word> words;
    int used = kWordBits;
    for (const Piece& piece : pieces) {
        // A part that is the same in every key orders nothing.
        if (piece.bits == 0) {
            continue;
        }
        if (used + piece.bits > kWordBits) {
            words.emplace_back();
            used = 0;
        }
        words.back().push_back(piece);
        used += piece.bits;
    }
    for (Word& word : words) {
        int below = 0;
        for (const Piece& piece : word) {
            below += piece.bits;
        }
        for (Piece& piece : word) {
            below -= piece.bits;
            piece.shift = below;
        }
    }
    return words;
}

}  // namespace

ValueSorter::ValueSorter(Index_Imp& ioIndex, std::uint64_t inMemoryLimit)
    : mIndex(ioIndex), mFormat(ioIndex.get_KeyFormat()), mMemoryLimit(inMemoryLimit) {
    const std::uint32_t parts = mFormat.get_IntegerPartCount();
    if (parts != 0 && parts <= kMostIntegerParts) {
        mIntegers.partCount = parts;
        mIntegers.ordinals.resize(parts);
        mIntegers.lowest.assign(parts, std::numeric_limits<std::uint64_t>::max());
        mIntegers.highest.assign(parts, 0);
        return;
    }
    // The numbers of distinct keys are counted in 32 bits.
    mLeastNarrowKey = mFormat.get_HasOrdinals() ? mFormat.get_LeastOfNarrowOrdinals() : 0;
}

void ValueSorter::Init(std::uint32_t inCount) {
    // The room is filled whole, by the records or up to the limit, so its fresh memory is had at once, with
    // the help of other threads, rather than at each first write.
    if (mIntegers.partCount == 0) {
        const auto reserve = [&](auto& ioPairs) {
            ReserveLargeToFill(ioPairs,
                               std::min<std::uint64_t>(inCount, mMemoryLimit / (2 * sizeof(ioPairs[0])) + 1));
        };
        mLeastNarrowKey ? reserve(mNarrowPairs) : reserve(mPairs);
        return;
    }
    const std::size_t perKey = mIntegers.partCount * sizeof(std::uint64_t) + 1 + sizeof(RecID);
    const std::size_t count = std::min<std::uint64_t>(inCount, mMemoryLimit / (2 * perKey) + 1);
    for (auto& ordinals : mIntegers.ordinals) {
        ReserveLargeToFill(ordinals, count);
    }
    ReserveLargeToFill(mIntegers.nullParts, count);
    ReserveLargeToFill(mIntegers.recIDs, count);
}

std::size_t ValueSorter::get_MemorySize() const {
    if (mIntegers.partCount == 0) {
        return mPairs.size() * sizeof(KeyedItem) + mNarrowPairs.size() * sizeof(NarrowKeyedItem) +
               mKeys.get_MemorySize();
    }
    // Ordering them takes a KeyedItem for each.
    const std::size_t count = mIntegers.recIDs.size();
    return count * (mIntegers.partCount * sizeof(std::uint64_t) + 1 + sizeof(RecID) + sizeof(KeyedItem));
}

void ValueSorter::AddValue(const I_Value& inValue, RecID inRecID) {
    ++mRecordCount;
    if (inValue.get_IsNull()) {
        return;
    }
    if (mIntegers.partCount != 0) {
        AddIntegerKey(inValue, inRecID);
    } else {
        for (const KeyBytes& key : mIndex.MakeKeys(inValue)) {
            AddPair(mFormat.get_HasOrdinals() ? mFormat.OrdinalAt(key.data()) : mKeys.Add(key), inRecID);
        }
    }
    SortIfFull();
}

void ValueSorter::AddIntegerKey(const I_Value& inValue, RecID inRecID) {
    std::array<std::uint64_t, kMostIntegerParts> ordinals{};
    std::uint32_t nulls = 0;
    const std::span parts = std::span(ordinals).first(mIntegers.partCount);
    // Parts of the key's own types give their numbers at once; others are converted into a key, which
    // refuses a value as it would refuse it one record at a time, and the format keeps its parts.
    if (!mFormat.GetOrdinals(inValue, parts, nulls)) {
        mIndex.MakeKeys(inValue);
        for (std::uint32_t part = 0; part < mIntegers.partCount; ++part) {
            const std::optional<std::uint64_t> ordinal = mFormat.WrittenOrdinal(part);
            nulls |= ordinal ? 0 : 1U << part;
            parts[part] = ordinal.value_or(0);
        }
    }
    AddOrdinals(parts, nulls, inRecID);
}

void ValueSorter::AddOrdinals(std::span<const std::uint64_t> inParts, std::uint32_t inNullParts,
                              RecID inRecID) {
    const std::span<const std::uint64_t> parts = inParts;
    const std::uint32_t nulls = inNullParts;
    for (std::uint32_t part = 0; part < mIntegers.partCount; ++part) {
        if ((nulls >> part & 1) == 0) {
            mIntegers.lowest[part] = std::min(mIntegers.lowest[part], parts[part]);
            mIntegers.highest[part] = std::max(mIntegers.highest[part], parts[part]);
        }
        mIntegers.ordinals[part].push_back(parts[part]);
    }
    mIntegers.seenNulls |= static_cast<std::uint8_t>(nulls);
    mIntegers.nullParts.push_back(static_cast<std::uint8_t>(nulls));
    mIntegers.recIDs.push_back(inRecID);
}

namespace {

bool IsPlainInteger(EValueType inType) {
    switch (inType) {
        case EValueType::kShort:
        case EValueType::kLong:
        case EValueType::kLLong:
        case EValueType::kByte:
        case EValueType::kUShort:
        case EValueType::kULong:
        case EValueType::kULLong: return true;
        default: return false;
    }
}

}  // namespace

bool ValueSorter::TakesNumbersOf(std::span<I_FieldEx* const> inFields) const {
    const I_Value& pattern = mFormat.get_Pattern();
    const auto* parts = pattern.get_Category() == EValueCategory::kCompound
                            ? static_cast<const I_ValueCompound*>(&pattern)
                            : nullptr;
    const bool isWhole = parts ? mIntegers.partCount != 0 && mIntegers.partCount == inFields.size()
                               : mFormat.get_HasOrdinals() && inFields.size() == 1;
    if (!isWhole) {
        return false;
    }
    mIsSignedPart.clear();
    for (std::uint32_t part = 0; part < inFields.size(); ++part) {
        const EValueType type = parts ? parts->get_SubValue(part + 1)->get_Type() : pattern.get_Type();
        if (!IsPlainInteger(type) || inFields[part]->get_Value()->get_Type() != type) {
            return false;
        }
        mIsSignedPart.push_back(GetTypeCategory(type) == EValueCategory::kSigned);
    }
    return true;
}

bool ValueSorter::TakesRealsOf(std::span<I_FieldEx* const> inFields) const {
    const EValueType type = mFormat.get_Pattern().get_Type();
    return mIntegers.partCount == 0 && mFormat.get_HasOrdinals() && inFields.size() == 1 &&
           (type == EValueType::kDouble || type == EValueType::kFloat) &&
           inFields.front()->get_Value()->get_Type() == type;
}

void ValueSorter::AddReals(std::span<const RecID> inRecIDs, std::span<const double> inNumbers,
                           std::span<const std::uint8_t> inNulls) {
    // A key holds the number as the field does, so its ordinal is that of the number, which takes a wide
    // pair. Every record's pair is written and a NULL's is written over by the next, so that the loop neither
    // branches on the NULLs nor checks the room for each pair.
    mRecordCount += static_cast<std::uint32_t>(inRecIDs.size());
    const std::size_t first = mPairs.size();
    ResizeUnset(mPairs, first + inRecIDs.size());
    KeyedItem* const start = mPairs.data() + first;
    KeyedItem* out = start;
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        *out = {OrdinalOfReal(inNumbers[at]), inRecIDs[at]};
        out += inNulls[at] == 0;
    }
    mPairs.resize(first + static_cast<std::size_t>(out - start));
    SortIfFull();
}

bool ValueSorter::CanDealRealsOf(std::uint32_t inCount) const {
    // A short list's second one is small and comes from blocks that queries keep, which a second read of the
    // column would not repay; a list that must be sorted in batches has no one list to be dealt to.
    return inCount >= kLeastDealtReals && 2 * std::uint64_t{inCount} * sizeof(KeyedItem) < mMemoryLimit &&
           !mLeastNarrowKey && mPairs.empty();
}

void ValueSorter::CountReals(std::span<const double> inNumbers, std::span<const std::uint8_t> inNulls) {
    std::array<std::uint64_t, kRecordBatchSize> keys;
    for (std::size_t first = 0; first < inNumbers.size(); first += keys.size()) {
        const std::size_t end = std::min(inNumbers.size(), first + keys.size());
        std::size_t count = 0;
        for (std::size_t at = first; at < end; ++at) {
            keys[count] = OrdinalOfReal(inNumbers[at]);
            count += inNulls[at] == 0;
        }
        mDealt->Count(std::span(keys).first(count));
    }
}

void ValueSorter::DealReals(std::span<const RecID> inRecIDs, std::span<const double> inNumbers,
                            std::span<const std::uint8_t> inNulls) {
    if (!mDealt->get_IsStarted()) {
        mDealt->Start(mPairs);
    }
    mRecordCount += static_cast<std::uint32_t>(inRecIDs.size());
    std::array<KeyedItem, kRecordBatchSize> pairs;
    for (std::size_t first = 0; first < inRecIDs.size(); first += pairs.size()) {
        const std::size_t end = std::min(inRecIDs.size(), first + pairs.size());
        std::size_t count = 0;
        for (std::size_t at = first; at < end; ++at) {
            pairs[count] = {OrdinalOfReal(inNumbers[at]), inRecIDs[at]};
            count += inNulls[at] == 0;
        }
        mDealt->Deal(std::span(pairs).first(count));
    }
}

void ValueSorter::AddNumbers(std::span<const RecID> inRecIDs,
                             std::span<const std::span<const std::int64_t>> inNumbers,
                             std::span<const std::span<const std::uint8_t>> inNulls) {
    const std::size_t partCount = inNumbers.size();
    std::array<std::uint64_t, kMostIntegerParts> parts{};
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        ++mRecordCount;
        std::uint32_t nulls = 0;
        for (std::size_t part = 0; part < partCount; ++part) {
            const std::int64_t number = inNumbers[part][at];
            if (inNulls[part][at] != 0) {
                nulls |= 1U << part;
                parts[part] = 0;
            } else {
                parts[part] =
                    mIsSignedPart[part] ? OrdinalOfInteger(number) : static_cast<std::uint64_t>(number);
            }
        }
        // A key of NULLs alone is not filed.
        if (nulls == (1U << partCount) - 1) {
            continue;
        }
        if (mIntegers.partCount != 0) {
            AddOrdinals(std::span(parts).first(partCount), nulls, inRecIDs[at]);
        } else {
            AddPair(parts[0], inRecIDs[at]);
        }
    }
    SortIfFull();
}

void ValueSorter::SortIntegerKeys() {
    IntegerKeys& integers = mIntegers;
    const std::size_t count = integers.recIDs.size();
    if (count == 0) {
        return;
    }
    const std::vector<Word> words =
        PackParts(integers.partCount, integers.lowest, integers.highest, integers.seenNulls);
    const auto wordOf = [&](const Word& inWord, std::uint32_t inKey) {
        std::uint64_t word = 0;
        for (const Piece& piece : inWord) {
            const bool isNull = (integers.nullParts[inKey] >> piece.part & 1) != 0;
            const std::uint64_t ordinal = integers.ordinals[piece.part][inKey];
            std::uint64_t value = 0;
            switch (piece.kind) {
                case Piece::EKind::kNullFlag: value = isNull ? 0 : 1; break;
                case Piece::EKind::kOrdinalAboveNull: value = isNull ? 0 : ordinal - piece.lowest + 1; break;
                case Piece::EKind::kOrdinal: value = isNull ? 0 : ordinal - piece.lowest; break;
            }
            word |= value << piece.shift;
        }
        return word;
    };

    const bool indexWasEmpty = mIndex.get_DataPageCount() == 0;
    std::vector<RecID> records;
    std::array<std::uint64_t, kMostIntegerParts> parts{};
    KeyBytes key;
    auto order = MakeLargeBuffer<KeyedItem>(count);
    if (words.size() <= 1) {
        // One word holds every key whole: the records are sorted by it with their RecIDs, and the parts of
        // each distinct key are read back from the word, so that nothing is looked up by a record's place.
        const Word single = words.empty() ? Word() : words.front();
        for (std::uint32_t place = 0; place < count; ++place) {
            order[place] = {wordOf(single, place), integers.recIDs[place]};
        }
        RadixSort(std::span(order.get(), count));
        ForEachRun(std::span(order.get(), count), [&](std::span<KeyedItem> inRun) {
            std::uint32_t nulls = 0;
            for (std::uint32_t part = 0; part < integers.partCount; ++part) {
                // A part that no word holds is the same in every key: NULL where it has no value.
                const bool hasValues = integers.lowest[part] <= integers.highest[part];
                parts[part] = hasValues ? integers.lowest[part] : 0;
                nulls |= hasValues ? 0 : 1U << part;
            }
            for (const Piece& piece : single) {
                const std::uint64_t mask =
                    piece.bits == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << piece.bits) - 1;
                const std::uint64_t value = inRun.front().key >> piece.shift & mask;
                if (piece.kind == Piece::EKind::kOrdinalAboveNull && value == 0) {
                    nulls |= 1U << piece.part;
                    parts[piece.part] = 0;
                } else {
                    parts[piece.part] =
                        piece.lowest + value - (piece.kind == Piece::EKind::kOrdinalAboveNull ? 1 : 0);
                }
            }
            records.clear();
            for (const KeyedItem& record : inRun) {
                records.push_back(record.item);
            }
            mFormat.WriteOrdinals(std::span(parts).first(integers.partCount), nulls, key);
            mIndex.LoadKey(key, records, indexWasEmpty);
        });
        return;
    }

    // The keys in order: sorted by the first word, then each run of equal words by the next. Equal keys
    // keep the order of their records.
    for (std::uint32_t key = 0; key < count; ++key) {
        order[key].item = key;
    }
    struct Tie {
        std::span<KeyedItem> keys;
        std::size_t word;
    };
    std::vector<Tie> ties{{std::span(order.get(), count), 0}};
    while (!ties.empty()) {
        const Tie tie = ties.back();
        ties.pop_back();
        if (tie.word == words.size() || tie.keys.size() < 2) {
            continue;
        }
        for (KeyedItem& key : tie.keys) {
            key.key = wordOf(words[tie.word], key.item);
        }
        RadixSort(tie.keys);
        if (tie.word + 1 < words.size()) {
            ForEachRun(tie.keys, [&](std::span<KeyedItem> inRun) { ties.push_back({inRun, tie.word + 1}); });
        }
    }

    const auto isSameKey = [&](std::uint32_t inLeft, std::uint32_t inRight) {
        if (integers.nullParts[inLeft] != integers.nullParts[inRight]) {
            return false;
        }
        return std::ranges::all_of(integers.ordinals, [&](const LargeVector<std::uint64_t>& inOrdinals) {
            return inOrdinals[inLeft] == inOrdinals[inRight];
        });
    };
    for (std::size_t start = 0; start < count;) {
        const std::uint32_t first = order[start].item;
        records.clear();
        std::size_t end = start;
        for (; end < count && isSameKey(first, order[end].item); ++end) {
            records.push_back(integers.recIDs[order[end].item]);
        }
        for (std::uint32_t part = 0; part < integers.partCount; ++part) {
            parts[part] = integers.ordinals[part][first];
        }
        mFormat.WriteOrdinals(std::span(parts).first(integers.partCount), integers.nullParts[first], key);
        mIndex.LoadKey(key, records, indexWasEmpty);
        start = end;
    }
}

DistinctValues::Ranks ValueSorter::RankByLeadingWeights() {
    const std::uint32_t count = mKeys.get_Count();
    std::vector<KeyedItem> order(count);
    for (std::uint32_t key = 0; key < count; ++key) {
        order[key] = {mFormat.GetLeadingWeights(mKeys[key].data(), 0), key};
        if (order[key].key == 0) {
            return {};
        }
    }
    const auto collates = [this](const KeyedItem& inLeft, const KeyedItem& inRight) {
        return mFormat.Compare(mKeys[inLeft.item].data(), mKeys[inRight.item].data()) < 0;
    };
    // Texts whose weights agree are ordered by the weights of the characters that follow, and only those
    // that agree to their ends, or that meet a character that cannot be weighed, by comparison. A place
    // is marked where its text differs from the one before.
    std::vector<std::uint8_t> isNew(count);
    if (count != 0) {
        isNew[0] = 1;
    }
    struct Tie {
        std::size_t first;
        std::size_t size;
        std::size_t from;
    };
    std::vector<Tie> ties{{0, count, 0}};
    while (!ties.empty()) {
        const Tie tie = ties.back();
        ties.pop_back();
        const std::span<KeyedItem> texts = std::span(order).subspan(tie.first, tie.size);
        bool isWeighed = true;
        bool hasMore = false;
        if (tie.from != 0) {
            for (KeyedItem& text : texts) {
                text.key = mFormat.GetLeadingWeights(mKeys[text.item].data(), tie.from);
                isWeighed = isWeighed && text.key != 0;
                hasMore = hasMore || text.key != 1;
            }
        }
        if (!isWeighed || (tie.from != 0 && !hasMore)) {
            std::stable_sort(texts.begin(), texts.end(), collates);
            for (std::size_t place = 1; place < texts.size(); ++place) {
                isNew[tie.first + place] = collates(texts[place - 1], texts[place]) ? 1 : 0;
            }
            continue;
        }
        RadixSort(texts);
        ForEachRun(texts, [&](std::span<KeyedItem> inRun) {
            const auto first = static_cast<std::size_t>(inRun.data() - order.data());
            if (first != tie.first) {
                isNew[first] = 1;
            }
            if (inRun.size() > 1) {
                ties.push_back({first, inRun.size(), tie.from + I_Collator::kLeadingWeightUnits});
            }
        });
    }
    DistinctValues::Ranks ranks(count);
    std::uint32_t rank = 0;
    for (std::size_t place = 0; place < count; ++place) {
        rank += isNew[place];
        ranks[order[place].item] = rank;
    }
    return ranks;
}

DistinctValues::Ranks ValueSorter::RankKeys() {
    const auto appendSortKey = [this](std::uint32_t inKey, std::vector<std::uint8_t>& ioSortKey) {
        mFormat.AppendSortKey(mKeys[inKey].data(), ioSortKey);
    };
    const auto compare = [this](std::uint32_t inLeft, std::uint32_t inRight) {
        return mFormat.Compare(mKeys[inLeft].data(), mKeys[inRight].data());
    };
    DistinctValues::Ranks ranks;
    if (mFormat.get_HasSortKeys()) {
        ranks = RankByLeadingWeights();
        if (ranks.size() != mKeys.get_Count()) {
            ranks = mKeys.RankBySortKeys(appendSortKey);
        }
        // The index is searched by comparison, and ICU's sort keys order some texts otherwise than its
        // comparison does, as digits of other scripts under numeric collation: a search would then miss
        // what the order built here puts on the wrong side, and the comparison must decide. It is then not
        // always transitive either, which a merge sort bears and a quick sort may run out of its range on.
        if (mFormat.get_MayDisagreeWithSortKeys() && !DistinctValues::RanksFollowComparison(ranks, compare)) {
            ranks = mKeys.RankByComparison(compare, false);
        }
    } else {
        ranks = mKeys.RankByComparison(compare, true);
    }
    return ranks;
}

void ValueSorter::SortIfFull() {
    // Sorting takes about as much room again.
    if (2 * get_MemorySize() >= mMemoryLimit) {
        if (mIntegers.partCount == 0) {
            SortPairs(false);
        } else {
            Sort();
        }
        mHasSortedPart = true;
    }
}

void ValueSorter::Sort() {
    if (mIntegers.partCount != 0) {
        SortIntegerKeys();
        mIndex.AddToRecordCount(std::exchange(mRecordCount, 0));
        IntegerKeys& integers = mIntegers;
        for (auto& ordinals : integers.ordinals) {
            ordinals.clear();
        }
        integers.nullParts.clear();
        integers.recIDs.clear();
        std::ranges::fill(integers.lowest, std::numeric_limits<std::uint64_t>::max());
        std::ranges::fill(integers.highest, 0);
        integers.seenNulls = 0;
        return;
    }
    SortPairs(mKeptOrder && !mHasSortedPart);
}

void ValueSorter::SortPairs(bool inKeepsOrder) {
    const bool isDealt = mDealt && mDealt->get_IsStarted();
    if (isDealt) {
        mDealt->Finish();
    }
    mDealt = nullptr;
    if (mLeastNarrowKey) {
        LoadPairs(mNarrowPairs, *mLeastNarrowKey, false, false);
    } else {
        LoadPairs(mPairs, 0, inKeepsOrder, isDealt);
    }
    mIndex.AddToRecordCount(std::exchange(mRecordCount, 0));
    mKeys = {};
}

template <class Pair>
void ValueSorter::LoadPairs(LargeVector<Pair>& ioPairs, std::uint64_t inLeastKey, bool inKeepsOrder,
                            bool inAreSorted) {
    const bool hasOrdinals = mFormat.get_HasOrdinals();
    // The first key of each rank, where the keys are the numbers of distinct ones, which become their ranks.
    std::vector<std::uint32_t> keyOfRank;
    if (!hasOrdinals) {
        const DistinctValues::Ranks ranks = RankKeys();
        for (Pair& pair : ioPairs) {
            pair.key = ranks[pair.key];
        }
        keyOfRank.resize(ranks.size() + 1);
        for (std::uint32_t key = mKeys.get_Count(); key-- > 0;) {
            keyOfRank[ranks[key]] = key;
        }
    }
    if (!inAreSorted) {
        RadixSort(ioPairs);
    }

    const bool indexWasEmpty = mIndex.get_DataPageCount() == 0;
    // The pairs then hold what the index holds, a key for each record, each run of them one key.
    const bool keepsOrder = inKeepsOrder && indexWasEmpty && hasOrdinals && !mIndex.get_IsByWords();
    KeyBytes number;
    std::vector<RecID> records;
    std::uint64_t rank = 0;
    // Inlined: a call for each run would cost as much as its loops.
    ForEachRun(
        std::span(ioPairs), [&](std::span<Pair> ioRun) __attribute__((always_inline)) {
            // The loops over a run write through locals of their own, which stay in registers: the list grows
            // only past the longest run so far, and the rank is a copy.
            if (records.size() < ioRun.size()) {
                records.resize(ioRun.size());
            }
            RecID* recID = records.data();
            for (const Pair& pair : ioRun) {
                *recID++ = pair.item;
            }
            if (hasOrdinals) {
                mFormat.WriteOrdinal(inLeastKey + ioRun.front().key, number);
            }
            mIndex.LoadKey(hasOrdinals ? number : mKeys[keyOfRank[ioRun.front().key]],
                           std::span<const RecID>(records).first(ioRun.size()), indexWasEmpty);
            if (keepsOrder) {
                const auto runRank = static_cast<decltype(Pair::key)>(++rank);
                for (Pair& pair : ioRun) {
                    pair.key = runRank;
                }
            }
        });
    if constexpr (std::is_same_v<Pair, KeyedItem>) {
        if (keepsOrder) {
            mKeptOrder->index = &mIndex;
            mKeptOrder->pairs = std::move(ioPairs);
        }
    }
    ioPairs.clear();
}

}  // namespace ork
