#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>

#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_BuiltOrder.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Machine.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

using Keys = LargeVector<std::uint64_t>;
using NullFlags = std::array<std::uint8_t, kRecordBatchSize>;

constexpr std::uint64_t kNullKey = 0;
/// Building a sort map reads the whole index, which pays for a set of at least this share of the table.
constexpr std::size_t kSortMapShare = 8;

/// Hands inVisit the RecIDs a batch at a time, with the place of the batch's first.
template <class Visit>
void InBatches(std::span<const RecID> inRecIDs, Visit inVisit) {
    for (std::size_t first = 0; first < inRecIDs.size(); first += kRecordBatchSize) {
        inVisit(first, inRecIDs.subspan(first, std::min(kRecordBatchSize, inRecIDs.size() - first)));
    }
}

/// Frees kNullKey for the places that inNulls lists, by turning the other keys into ranks.
void MakeRoomForNulls(Keys& ioKeys, std::span<const std::uint32_t> inNulls) {
    std::vector<KeyedItem> items(ioKeys.size());
    for (std::uint32_t place = 0; place < items.size(); ++place) {
        items[place] = {ioKeys[place], place};
    }
    RadixSort(items);
    std::uint64_t rank = kNullKey;
    ForEachRun(std::span(items), [&](std::span<KeyedItem> inRun) {
        ++rank;
        for (const KeyedItem& item : inRun) {
            ioKeys[item.item] = rank;
        }
    });
    for (const std::uint32_t place : inNulls) {
        ioKeys[place] = kNullKey;
    }
}

/// Makes the keys of the first numbers, as many as fill whole vectors, as ReadOrdinalsAs does, and answers
/// how many it made. None where the processor lacks the vectors.
using VectorOrdinals = std::size_t (*)(std::span<const double> inNumbers,
                                       std::span<const std::uint8_t> inNulls,
                                       std::span<std::uint64_t> outKeys);

/// OrdinalOfReal four numbers at a time, the keys of NULLs blanked.
[[gnu::target("avx2")]] std::size_t RealOrdinalsInVectors(std::span<const double> inNumbers,
                                                          std::span<const std::uint8_t> inNulls,
                                                          std::span<std::uint64_t> outKeys) {
    static_assert(kNullKey == 0, "a NULL's key is made by clearing every bit");
    constexpr std::size_t kLanes = sizeof(__m256d) / sizeof(double);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i signBit = _mm256_set1_epi64x(std::bit_cast<std::int64_t>(kOrdinalSignBit));
    const std::size_t whole = inNumbers.size() - inNumbers.size() % kLanes;
    for (std::size_t at = 0; at < whole; at += kLanes) {
        const __m256d number = _mm256_loadu_pd(&inNumbers[at]);
        const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(number, _mm256_setzero_pd()));
        const __m256i negative = _mm256_cmpgt_epi64(zero, bits);
        const __m256i nan = _mm256_castpd_si256(_mm256_cmp_pd(number, number, _CMP_UNORD_Q));
        const __m256i ordinal =
            _mm256_or_si256(_mm256_xor_si256(bits, _mm256_or_si256(negative, signBit)), nan);
        std::int32_t nulls = 0;
        std::memcpy(&nulls, &inNulls[at], kLanes);
        const __m256i isValue = _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(nulls)), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&outKeys[at]), _mm256_and_si256(ordinal, isValue));
    }
    return whole;
}

VectorOrdinals FindRealOrdinalsInVectors() {
    return HasProcessorFeature(EProcessorFeature::kWideIntegerVectors) ? RealOrdinalsInVectors : nullptr;
}

/// With FindVectors, the keys of most numbers are made by the vectors that it finds, where there are any.
template <class Number, auto Read, std::uint64_t (*ToOrdinal)(Number),
          VectorOrdinals (*FindVectors)() = nullptr>
void ReadOrdinalsAs(I_FieldEx& inField, std::span<const RecID> inBatch, std::span<std::uint64_t> outKeys,
                    std::span<std::uint8_t> outNulls) {
    std::array<Number, kRecordBatchSize> numbers;
    (inField.*Read)(inBatch, std::span(numbers).first(inBatch.size()), outNulls.first(inBatch.size()));
    std::size_t made = 0;
    if constexpr (FindVectors != nullptr) {
        static const VectorOrdinals sInVectors = FindVectors();
        if (sInVectors) {
            made = sInVectors(std::span(numbers).first(inBatch.size()), outNulls, outKeys);
        }
    }
    // Every number is made into a key and a NULL's then blanked, with no branch, so that the loop runs on
    // several numbers at once.
    for (std::size_t at = made; at < inBatch.size(); ++at) {
        const std::uint64_t keep = std::uint64_t{outNulls[at] != 0} - 1;
        outKeys[at] = (ToOrdinal(numbers[at]) & keep) | (kNullKey & ~keep);
    }
}

/// Reads the keys of a batch of records. The least value of a type may have the key of NULL.
using OrdinalReader = void (*)(I_FieldEx&, std::span<const RecID>, std::span<std::uint64_t>,
                               std::span<std::uint8_t>);

std::uint64_t OrdinalOfBits(std::int64_t inBits) {
    return static_cast<std::uint64_t>(inBits);
}

/// Null for values that are no numbers.
OrdinalReader FindOrdinalReader(const I_Value& inPattern) {
    const EValueCategory category = inPattern.get_Category();
    if (inPattern.get_Type() == EValueType::kULLong) {
        return ReadOrdinalsAs<std::int64_t, &I_FieldEx::ReadIntegers, OrdinalOfBits>;
    }
    if (IsInteger(category) || IsTemporal(category) || category == EValueCategory::kEnum) {
        return ReadOrdinalsAs<std::int64_t, &I_FieldEx::ReadIntegers, OrdinalOfInteger>;
    }
    if (IsReal(category)) {
        return ReadOrdinalsAs<double, &I_FieldEx::ReadDoubles, OrdinalOfReal, FindRealOrdinalsInVectors>;
    }
    return nullptr;
}

Keys ReadOrdinals(I_FieldEx& inField, std::span<const RecID> inRecIDs, OrdinalReader inRead) {
    Keys keys = MakeLargeVector<std::uint64_t>(inRecIDs.size());
    std::vector<std::uint32_t> nullPlaces;
    bool valueHasNullKey = false;
    NullFlags nulls;
    InBatches(inRecIDs, [&](std::size_t inFirst, std::span<const RecID> inBatch) {
        inRead(inField, inBatch, std::span(keys).subspan(inFirst), nulls);
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            if (nulls[at] != 0) {
                nullPlaces.push_back(static_cast<std::uint32_t>(inFirst + at));
            } else {
                valueHasNullKey |= keys[inFirst + at] == kNullKey;
            }
        }
    });
    if (valueHasNullKey && !nullPlaces.empty()) {
        MakeRoomForNulls(keys, nullPlaces);
    }
    return keys;
}

/// ioKeys holds the number of each distinct value plus one.
void ReplaceByRanks(Keys& ioKeys, const DistinctValues::Ranks& inRanks) {
    for (std::uint64_t& key : ioKeys) {
        key = key == kNullKey ? kNullKey : inRanks[key - 1];
    }
}

static_assert(TextBatch::kSlackUnits * sizeof(char16_t) >= DistinctValues::kReadablePast);

Keys RankTexts(I_FieldEx& inField, std::span<const RecID> inRecIDs) {
    Keys keys = MakeLargeVector<std::uint64_t>(inRecIDs.size());
    DistinctValues distinct;
    TextBatch texts;
    NullFlags nulls;
    InBatches(inRecIDs, [&](std::size_t inFirst, std::span<const RecID> inBatch) {
        inField.ReadTexts(inBatch, texts, std::span(nulls).first(inBatch.size()));
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            if (nulls[at] == 0) {
                const std::u16string_view text = texts[at];
                keys[inFirst + at] = distinct.AddPadded(std::as_bytes(std::span(text))) + 1;
            }
        }
    });
    ReplaceByRanks(keys, distinct.RankTexts(inField.get_Value()->get_Collator()));
    return keys;
}

Keys RankOtherValues(I_FieldEx& inField, std::span<const RecID> inRecIDs) {
    Keys keys = MakeLargeVector<std::uint64_t>(inRecIDs.size());
    DistinctValues distinct;
    std::vector<smart_ptr<I_Value>> values;
    const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    for (std::size_t place = 0; place < inRecIDs.size(); ++place) {
        if (inRecIDs[place] == 0) {
            continue;
        }
        inField.ReadValue(inRecIDs[place], *value);
        if (!value->get_IsNull()) {
            keys[place] = distinct.Add(std::as_bytes(value->get_Data())) + 1;
            if (distinct.get_Count() > values.size()) {
                values.push_back(value->Clone());
            }
        }
    }
    const auto compare = [&](std::uint32_t inLeft, std::uint32_t inRight) {
        return values[inLeft]->Compare(*values[inRight]);
    };
    ReplaceByRanks(keys, distinct.RankByComparison(compare, false));
    return keys;
}

Keys KeysFromValues(I_FieldEx& inField, std::span<const RecID> inRecIDs) {
    const I_Value& pattern = *inField.get_Value();
    if (const OrdinalReader read = FindOrdinalReader(pattern)) {
        return ReadOrdinals(inField, inRecIDs, read);
    }
    return pattern.get_Category() == EValueCategory::kString ? RankTexts(inField, inRecIDs)
                                                             : RankOtherValues(inField, inRecIDs);
}

bool IsSmallNumber(const I_Value& inPattern) {
    const EValueCategory category = inPattern.get_Category();
    return (IsInteger(category) || IsTemporal(category)) &&
           inPattern.get_Allocated() <= sizeof(std::uint32_t);
}

/// An index on a temporary table, or one that cannot be kept, would not outlive the sort that paid for it. A
/// read-only database keeps no new index, not even on a table in memory, whose storage can still be written.
void ForceIndexed(I_FieldEx& ioField) {
    const I_TableEx& table = *ioField.get_TablePtr();
    const I_DatabaseEx* database = table.get_DatabasePtr();
    if (!ioField.get_Indexed() && (ioField.get_ForbiddenFlags() & kFieldIndexed) == 0 &&
        !table.get_IsTemporary() && !table.get_Storage()->get_IsReadOnly() &&
        !(database && database->get_IsReadOnly())) {
        ioField.put_ForceIndexed();
    }
}

/// Where the index is filled here, the map is ranked from the order that the filling found, which then goes
/// to outOrder where one is given and to nobody otherwise.
SM_Imp* FindSortMap(I_FieldEx& ioField, std::size_t inSetSize, BuiltOrder* outOrder) {
    const I_TableEx* table = ioField.get_TablePtr();
    if (IsSmallNumber(*ioField.get_Value()) || ioField.get_IsMethod() || !ioField.get_FldStorage() ||
        !table || !table->get_Storage()) {
        return nullptr;
    }
    StKeepBuiltOrder keep(ioField);
    ForceIndexed(ioField);
    const bool isWorthBuilding = inSetSize * kSortMapShare >= table->get_RecordCount();
    I_Index* index = ioField.get_Indexed() ? ioField.get_FldStorage()->get_Index(isWorthBuilding) : nullptr;
    SM_Imp* sortMap =
        index ? GetSortMap(ioField, static_cast<Index_Imp&>(*index), isWorthBuilding, &keep.get_Order())
              : nullptr;
    if (outOrder && sortMap && keep.get_Order().index) {
        *outOrder = std::move(keep.get_Order());
    }
    return sortMap;
}

/// A damaged index is built anew, once.
SM_Imp* FindSortMapOrReindex(I_FieldEx& ioField, std::size_t inSetSize, BuiltOrder* outOrder = nullptr) {
    try {
        return FindSortMap(ioField, inSetSize, outOrder);
    } catch (const xIndexError&) {
        ioField.Reindex();
        return FindSortMap(ioField, inSetSize, outOrder);
    }
}

/// ReadIndexOrder of the field's index; a damaged index is built anew, and its records are then ranked by
/// the map as any others.
LargeVector<KeyedItem> ReadOrderOfIndex(I_FieldEx& ioField, RecID inFirst, RecID inLast) {
    auto& index = static_cast<Index_Imp&>(*ioField.get_FldStorage()->get_Index(false));
    try {
        return ReadIndexOrder(index, inFirst, inLast);
    } catch (const xIndexError&) {
        ioField.Reindex();
        return {};
    }
}

}  // namespace

LargeVector<std::uint64_t> LoadSortKeys(I_FieldEx& inField, std::span<const RecID> inRecIDs) {
    if (IsBlobType(inField.get_Type())) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            String("Sorting by ") + Type2String(inField.get_Type()));
    }
    SM_Imp* sortMap = FindSortMapOrReindex(inField, inRecIDs.size());
    if (!sortMap) {
        return KeysFromValues(inField, inRecIDs);
    }
    // The map gives a key for every record, so the room is not cleared first.
    Keys keys = MakeUnsetLargeVector<std::uint64_t>(inRecIDs.size());
    sortMap->GetKeys(inRecIDs, keys);
    return keys;
}

bool LoadSortKeysIntoPairs(I_FieldEx& inField, std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                           bool inComplement) {
    if (IsBlobType(inField.get_Type())) {
        return false;
    }
    SM_Imp* sortMap = FindSortMapOrReindex(inField, inRecIDs.size());
    if (!sortMap) {
        return false;
    }
    sortMap->GetKeysOfPairs(inRecIDs, ioPairs, inComplement);
    return true;
}

LargeVector<KeyedItem> TakeBuiltOrder(I_FieldEx& inField, std::span<const RecID> inRecIDs) {
    if (IsBlobType(inField.get_Type())) {
        return {};
    }
    BuiltOrder order;
    const SM_Imp* sortMap = FindSortMapOrReindex(inField, inRecIDs.size(), &order);
    const I_TableEx* table = inField.get_TablePtr();
    if (inRecIDs.empty() || inRecIDs.size() != table->get_RecordCount()) {
        return {};
    }
    // An index filled before holds the same order in its pages, which a walk reads in one pass where the map
    // would have the records ranked and sorted again; the map stands for the index's keys being whole values.
    if (!order.index && sortMap) {
        return ReadOrderOfIndex(inField, inRecIDs.front(), inRecIDs.back());
    }
    // The index was filled from every record of the table, and the order lists those that it files: where
    // it lists as many as the table and the records hold, it lists the records, each once.
    if (!order.index || order.pairs.size() != inRecIDs.size()) {
        return {};
    }
    return std::move(order.pairs);
}

RoughKeyReader MakeRoughKeyReader(I_FieldEx& inField, std::size_t inSetSize) {
    if (IsBlobType(inField.get_Type())) {
        return nullptr;
    }
    if (const OrdinalReader read = FindOrdinalReader(*inField.get_Value())) {
        return [read, &inField](std::span<const RecID> inBatch, std::span<std::uint64_t> outKeys) {
            NullFlags nulls;
            read(inField, inBatch, outKeys, nulls);
        };
    }
    if (SM_Imp* sortMap = FindSortMapOrReindex(inField, inSetSize)) {
        return std::bind_front(&SM_Imp::GetKeys, sortMap);
    }
    return nullptr;
}

bool HasLastingRoughKeys(I_FieldEx& inField) {
    return !IsBlobType(inField.get_Type()) && FindOrdinalReader(*inField.get_Value()) != nullptr;
}

}  // namespace ork
