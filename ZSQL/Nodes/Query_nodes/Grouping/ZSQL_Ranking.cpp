#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Ranking.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <numeric>
#include <optional>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ORK/prot/Structure/Fields/ORK_ZString.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

using Keys = std::span<const std::uint64_t>;

/// Keys are ranked by a table with a slot for each possible one while it takes at most this many for a row.
constexpr std::uint64_t kSlotsPerRow = 4;

/// Puts the slot of each place, inSlotOf(place), in outRanks, and marks with a 1 each slot that some place
/// has.
template <class SlotOf>
void MarkSlots(std::size_t inCount, const SlotOf& inSlotOf, std::span<std::uint32_t> outRanks,
               std::span<std::uint32_t> ioSlots) {
    for (std::size_t place = 0; place < inCount; ++place) {
        const std::uint32_t slot = inSlotOf(place);
        outRanks[place] = slot;
        ioSlots[slot] = 1;
    }
}

/// A table of slots from this many on lies beyond the second-level cache, and the places ask for the slot
/// of the place this far ahead, so that the misses of many overlap.
constexpr std::size_t kSlotsToAskAhead = std::size_t{1} << 18;
constexpr std::size_t kPlacesAhead = 64;

/// The same, counting in ioSlots the places of each slot instead of marking it, and listing in outFirstPlaces
/// the place where each slot comes first, in the places' order: the pass over the places is made anyway, and
/// the counts of the groups and their first rows then need no pass over the ranks of their own. For many
/// slots only, since where few take turn after turn each count waits for the one stored before it; and only
/// where the workers do not count aside (AreGroupsCountedAside), since the count costs the calling thread
/// more than a mark, where the workers' passes beside the aggregates cost it nothing.
template <class SlotOf>
void CountSlots(std::size_t inCount, const SlotOf& inSlotOf, std::span<std::uint32_t> outRanks,
                std::span<std::uint32_t> ioSlots, Ranking::Places& outFirstPlaces) {
    // Room for a place more than there can be slots that come, which the last place may write without a
    // branch; only what is written is touched.
    ReserveLarge(outFirstPlaces, std::min(ioSlots.size(), inCount) + 1);
    ResizeUnset(outFirstPlaces, outFirstPlaces.capacity());
    std::uint32_t* const firsts = outFirstPlaces.data();
    std::uint32_t found = 0;
    const bool asksAhead = ioSlots.size() >= kSlotsToAskAhead;
    for (std::size_t place = 0; place < inCount; ++place) {
        if (asksAhead && place + kPlacesAhead < inCount) {
            __builtin_prefetch(&ioSlots[inSlotOf(place + kPlacesAhead)], 1);
        }
        const std::uint32_t slot = inSlotOf(place);
        outRanks[place] = slot;
        firsts[found] = static_cast<std::uint32_t>(place);
        found += ioSlots[slot] == 0 ? 1 : 0;
        ++ioSlots[slot];
    }
    outFirstPlaces.resize(found);
}

/// Slots are counted rather than marked from this many on (CountSlots).
constexpr std::size_t kSlotsToCount = 1024;

/// Turns each slot's count of places into the slot's rank, and puts the counts of the ranks, in their order,
/// in outCounts; returns the number of ranks.
std::uint32_t RankCountedSlots(std::span<std::uint32_t> ioSlots, LargeVector<std::uint32_t>& outCounts) {
    const auto ranks = static_cast<std::uint32_t>(ioSlots.size() - std::ranges::count(ioSlots, 0U));
    // One count more than the ranks, which an empty slot after the last rank may write without a branch.
    outCounts = MakeUnsetLargeVector<std::uint32_t>(std::size_t{ranks} + 1);
    std::uint32_t rank = 0;
    for (std::uint32_t& slot : ioSlots) {
        const std::uint32_t places = slot;
        outCounts[rank] = places;
        slot = rank;
        rank += places != 0 ? 1 : 0;
    }
    outCounts.pop_back();
    return rank;
}

/// The same by several threads. Were they to mark one table, its lines of memory would pass from processor to
/// processor at almost every mark, so each range marks bits of its own, which are merged at the end.
template <class SlotOf>
void MarkSlotsSharedOut(std::size_t inCount, const SlotOf& inSlotOf, std::size_t inRanges,
                        std::span<std::uint32_t> outRanks, std::span<std::uint32_t> ioSlots) {
    constexpr std::size_t kWordBits = 64;
    const std::size_t words = (ioSlots.size() + kWordBits - 1) / kWordBits;
    LargeVector<std::uint64_t> marks = MakeLargeVector<std::uint64_t>(inRanges * words);
    ShareOutRanges(inCount, inRanges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint64_t* own = &marks[inRange * words];
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            const std::uint32_t slot = inSlotOf(place);
            outRanks[place] = slot;
            own[slot / kWordBits] |= std::uint64_t{1} << (slot % kWordBits);
        }
    });
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t merged = 0;
        for (std::size_t range = 0; range < inRanges; ++range) {
            merged |= marks[range * words + word];
        }
        for (; merged != 0; merged &= merged - 1) {
            ioSlots[word * kWordBits + static_cast<std::size_t>(std::countr_zero(merged))] = 1;
        }
    }
}

/// Ranks inCount places by their slots among inSlotCount, inSlotOf(place), written over ioRanks, which
/// inSlotOf may read for the same place. With outRankedSlots, empty, puts there the slot of each rank.
template <class SlotOf>
Ranking RankBySlots(std::size_t inCount, const SlotOf& inSlotOf, std::size_t inSlotCount,
                    LargeVector<std::uint32_t> ioRanks, LargeVector<std::int64_t>* outRankedSlots = nullptr) {
    Ranking ranking;
    ranking.ranks = std::move(ioRanks);
    std::vector<std::uint32_t> slots(inSlotCount);
    // The ranges' bits together should take no more memory than a byte for each key.
    const std::size_t ranges = std::min(CountRangesToShareOut(inCount), 8 * inCount / slots.size());
    const bool countsSlots = ranges <= 1 && slots.size() >= kSlotsToCount && !AreGroupsCountedAside(inCount);
    if (ranges > 1) {
        MarkSlotsSharedOut(inCount, inSlotOf, ranges, ranking.ranks, slots);
    } else if (countsSlots) {
        CountSlots(inCount, inSlotOf, ranking.ranks, slots, ranking.firstPlaces);
    } else {
        MarkSlots(inCount, inSlotOf, ranking.ranks, slots);
    }
    if (countsSlots) {
        ranking.count = RankCountedSlots(slots, ranking.rowCounts);
    } else {
        ranking.count = 0;
        for (std::uint32_t& slot : slots) {
            ranking.count += std::exchange(slot, ranking.count);
        }
    }
    if (outRankedSlots) {
        // A slot that some place has ranks below the next one, so that the list of them, made once its
        // length is known, never grows.
        ReserveLargeToFill(*outRankedSlots, ranking.count);
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            const std::uint32_t next = slot + 1 < slots.size() ? slots[slot + 1] : ranking.count;
            if (next != slots[slot]) {
                outRankedSlots->push_back(static_cast<std::int64_t>(slot));
            }
        }
    }
    const bool asksAhead = slots.size() >= kSlotsToAskAhead;
    ShareOutRanges(inCount, [&](std::size_t inFirst, std::size_t inEnd) {
        std::uint32_t* const ranks = ranking.ranks.data();
        std::size_t place = inFirst;
        if (asksAhead) {
            for (; place + kPlacesAhead < inEnd; ++place) {
                __builtin_prefetch(&slots[ranks[place + kPlacesAhead]]);
                ranks[place] = slots[ranks[place]];
            }
        }
        for (; place < inEnd; ++place) {
            ranks[place] = slots[ranks[place]];
        }
    });
    return ranking;
}

/// Whether a ranking of inCount places by inSlotCount slots counts them on the calling thread (CountSlots),
/// as one that leaves the ranks out does; and for these no more slots than places, since a slot's totals
/// take four times the room of its count.
bool MayLeaveRanksOut(std::size_t inCount, std::size_t inSlotCount) {
    const std::size_t ranges = std::min(CountRangesToShareOut(inCount), 8 * inCount / inSlotCount);
    return ranges <= 1 && inSlotCount >= kSlotsToCount && inSlotCount <= inCount &&
           !AreGroupsCountedAside(inCount);
}

/// A slot's totals, side by side, so that a row met at random waits for one line of memory, not three.
struct SlotTotal {
    double sum = 0;
    std::uint32_t rows = 0;
    std::uint32_t first = 0;
};

/// Ranks inCount places by their slots among inSlotCount, inSlotOf(place), as RankBySlots does, but with the
/// ranks left out: one pass over the places counts each slot's rows, keeps its first place and adds up the
/// summed field's reals of its rows in their order, as a fold by ranks would, and the slots that some place
/// has are then taken in their order as the ranks. With outRankedSlots, empty, puts there the slot of each
/// rank.
template <class SlotOf>
[[gnu::noinline]] Ranking TotalBySlots(const SourceRows& inRows, std::size_t inCount, const SlotOf& inSlotOf,
                                       std::size_t inSlotCount, const RankTotals& inTotals,
                                       LargeVector<std::int64_t>* outRankedSlots) {
    LargeVector<SlotTotal> slots = MakeLargeVector<SlotTotal>(inSlotCount);
    // Made at the first NULL that the summed field gives, a count for each slot.
    LargeVector<std::uint32_t> nulls;
    // A table of totals outgrows the second-level cache at a fourth of the slots that one of counts does.
    const bool asksAhead = inSlotCount * sizeof(SlotTotal) >= kSlotsToAskAhead * sizeof(std::uint32_t);
    const std::size_t askedEnd = asksAhead && inCount > kPlacesAhead ? inCount - kPlacesAhead : 0;
    // Held by value, since a store into the table may change any number for the compiler, which would then
    // read the bounds and the slots' list again for every place.
    SlotTotal* const table = slots.data();
    const auto count = [table, askedEnd, slotOf = inSlotOf](std::size_t inPlace) -> SlotTotal& {
        if (inPlace < askedEnd) {
            __builtin_prefetch(&table[slotOf(inPlace + kPlacesAhead)], 1);
        }
        SlotTotal& slot = table[slotOf(inPlace)];
        // Chosen by a mask, not a branch: a branch on a count still on its way from memory goes wrong at
        // every group's first row, and the rows after it, whose slots were asked for, start again.
        const std::uint32_t isFirst = 0U - static_cast<std::uint32_t>(slot.rows == 0);
        slot.first = (slot.first & ~isFirst) | (static_cast<std::uint32_t>(inPlace) & isFirst);
        ++slot.rows;
        return slot;
    };
    if (!inTotals.summed) {
        for (std::size_t place = 0; place < inCount; ++place) {
            count(place);
        }
    } else {
        std::array<double, kRecordBatchSize> values;
        std::array<std::uint8_t, kRecordBatchSize> isNull;
        std::size_t first = 0;
        ForEachBatch(*inRows.get_Records(), [&](std::span<const RecID> inRecIDs) {
            const std::size_t batch = inRecIDs.size();
            inTotals.summed->ReadDoubles(inRecIDs, std::span(values).first(batch),
                                         std::span(isNull).first(batch));
            std::uint8_t anyNull = 0;
            for (std::size_t at = 0; at < batch; ++at) {
                SlotTotal& slot = count(first + at);
                if (isNull[at] == 0) {
                    slot.sum += values[at];
                }
                anyNull |= isNull[at];
            }
            if (anyNull != 0) {
                if (nulls.empty()) {
                    nulls = MakeLargeVector<std::uint32_t>(inSlotCount);
                }
                for (std::size_t at = 0; at < batch; ++at) {
                    nulls[inSlotOf(first + at)] += isNull[at];
                }
            }
            first += batch;
        });
    }
    Ranking ranking;
    const auto made = std::make_shared<Ranking::Totals>();
    ranking.totals = made;
    Ranking::Totals& totals = *made;
    const std::size_t most = std::min(inSlotCount, inCount);
    // Room for a rank more than there can be, which an empty slot after the last may write without a branch.
    const auto reserve = [most](auto& outList) {
        ReserveLarge(outList, most + 1);
        ResizeUnset(outList, most + 1);
    };
    reserve(ranking.rowCounts);
    reserve(totals.firstPlaces);
    if (inTotals.summed) {
        reserve(totals.sums);
        totals.summedField = AsFieldNode(*inTotals.summed)->get_Field();
    }
    if (!nulls.empty()) {
        reserve(totals.summedCounts);
    }
    if (outRankedSlots) {
        reserve(*outRankedSlots);
    }
    std::uint32_t rank = 0;
    for (std::size_t slot = 0; slot < inSlotCount; ++slot) {
        const SlotTotal& total = slots[slot];
        ranking.rowCounts[rank] = total.rows;
        totals.firstPlaces[rank] = total.first;
        if (inTotals.summed) {
            totals.sums[rank] = total.sum;
        }
        if (!nulls.empty()) {
            totals.summedCounts[rank] = total.rows - nulls[slot];
        }
        if (outRankedSlots) {
            (*outRankedSlots)[rank] = static_cast<std::int64_t>(slot);
        }
        rank += total.rows != 0 ? 1 : 0;
    }
    ranking.count = rank;
    for (auto* list : {&ranking.rowCounts, &totals.firstPlaces, &totals.summedCounts}) {
        list->resize(std::min<std::size_t>(list->size(), rank));
    }
    totals.sums.resize(std::min<std::size_t>(totals.sums.size(), rank));
    if (outRankedSlots) {
        outRankedSlots->resize(rank);
    }
    return ranking;
}

/// The key of NULL is 0, far from most others, and has the first slot to itself.
Ranking RankCloseKeys(Keys inKeys, std::uint64_t inLeast, std::uint64_t inGreatest) {
    const auto slotOf = [inKeys, inLeast](std::size_t inPlace) {
        return static_cast<std::uint32_t>(inKeys[inPlace] == 0 ? 0 : inKeys[inPlace] - inLeast + 1);
    };
    return RankBySlots(inKeys.size(), slotOf, inGreatest - inLeast + 2,
                       MakeUnsetLargeVector<std::uint32_t>(inKeys.size()));
}

Ranking RankByHashing(Keys inKeys) {
    Ranking ranking;
    ranking.ranks = MakeUnsetLargeVector<std::uint32_t>(inKeys.size());
    DistinctValues seen;
    std::vector<KeyedItem> different;
    for (std::size_t place = 0; place < inKeys.size(); ++place) {
        const std::uint32_t number = seen.Add(std::as_bytes(inKeys.subspan(place, 1)));
        if (number == different.size()) {
            different.push_back({inKeys[place], number});
        }
        ranking.ranks[place] = number;
    }
    RadixSort(different);
    std::vector<std::uint32_t> rankOfNumber(different.size());
    for (std::uint32_t rank = 0; rank < different.size(); ++rank) {
        rankOfNumber[different[rank].item] = rank;
    }
    for (std::uint32_t& rank : ranking.ranks) {
        rank = rankOfNumber[rank];
    }
    ranking.count = seen.get_Count();
    return ranking;
}

/// The least and the greatest key of inKeys, where the key 0 is greater than all others.
std::pair<std::uint64_t, std::uint64_t> FindBounds(Keys inKeys) {
    // Taking one off wraps the key 0 round, so that it is not the least.
    std::uint64_t belowLeast = UINT64_MAX;
    std::uint64_t greatest = 0;
    std::mutex boundsLock;
    ShareOutRanges(inKeys.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        std::uint64_t rangeBelowLeast = UINT64_MAX;
        std::uint64_t rangeGreatest = 0;
        for (const std::uint64_t key : inKeys.subspan(inFirst, inEnd - inFirst)) {
            rangeBelowLeast = std::min(rangeBelowLeast, key - 1);
            rangeGreatest = std::max(rangeGreatest, key);
        }
        const std::lock_guard lock(boundsLock);
        belowLeast = std::min(belowLeast, rangeBelowLeast);
        greatest = std::max(greatest, rangeGreatest);
    });
    return {belowLeast + 1, greatest};
}

Ranking RankKeys(Keys inKeys) {
    const auto [least, greatest] = FindBounds(inKeys);
    const std::uint64_t mostSlots = std::min<std::uint64_t>(inKeys.size() * kSlotsPerRow, INT32_MAX);
    return greatest - least <= mostSlots ? RankCloseKeys(inKeys, least, greatest) : RankByHashing(inKeys);
}

/// The same with the ranks left out (TotalBySlots), the keys of inRows being close enough to be ranked by
/// slots as RankCloseKeys ranks them; else RankKeys.
[[gnu::noinline]] Ranking TotalKeys(const SourceRows& inRows, Keys inKeys, const RankTotals& inTotals) {
    const auto [least, greatest] = FindBounds(inKeys);
    const std::uint64_t slots = greatest - least + 2;
    if (greatest - least > inKeys.size() || !MayLeaveRanksOut(inKeys.size(), slots) ||
        (inTotals.summed && inRows.get_Records()->get_Count() != inKeys.size())) {
        return RankKeys(inKeys);
    }
    const auto slotOf = [inKeys, least](std::size_t inPlace) {
        return static_cast<std::uint32_t>(inKeys[inPlace] == 0 ? 0 : inKeys[inPlace] - least + 1);
    };
    return TotalBySlots(inRows, inKeys.size(), slotOf, slots, inTotals, nullptr);
}

/// What a ranking of numbers of at most 32 bits gathers as it reads them: each value's lower 32 bits by the
/// row's place, the bounds of the values that are not NULL, and the places of those that are.
struct SmallNumbers {
    LargeVector<std::uint32_t> values;
    std::vector<std::uint32_t> nullPlaces = {};
    std::int64_t least = INT64_MAX;
    std::int64_t greatest = INT64_MIN;

    /// Keeps the numbers of the rows from inFirst on, which are NULL where inNulls says so.
    void Keep(std::size_t inFirst, std::span<const std::int64_t> inNumbers,
              std::span<const std::uint8_t> inNulls) {
        // Without a branch for a NULL, so that the loop runs on several numbers at once.
        std::uint8_t anyNull = 0;
        std::int64_t batchLeast = INT64_MAX;
        std::int64_t batchGreatest = INT64_MIN;
        std::uint32_t* const out = values.data() + inFirst;
        for (std::size_t at = 0; at < inNumbers.size(); ++at) {
            const bool isNull = inNulls[at] != 0;
            anyNull |= inNulls[at];
            out[at] = static_cast<std::uint32_t>(inNumbers[at]);
            batchLeast = std::min(batchLeast, isNull ? INT64_MAX : inNumbers[at]);
            batchGreatest = std::max(batchGreatest, isNull ? INT64_MIN : inNumbers[at]);
        }
        least = std::min(least, batchLeast);
        greatest = std::max(greatest, batchGreatest);
        if (anyNull != 0) {
            for (std::size_t at = 0; at < inNumbers.size(); ++at) {
                if (inNulls[at] != 0) {
                    nullPlaces.push_back(static_cast<std::uint32_t>(inFirst + at));
                }
            }
        }
    }

    /// The same for numbers none of which is NULL.
    void Keep(std::size_t inFirst, std::span<const std::int64_t> inNumbers) {
        std::int64_t partLeast = INT64_MAX;
        std::int64_t partGreatest = INT64_MIN;
        std::uint32_t* const out = values.data() + inFirst;
        for (std::size_t at = 0; at < inNumbers.size(); ++at) {
            out[at] = static_cast<std::uint32_t>(inNumbers[at]);
            partLeast = std::min(partLeast, inNumbers[at]);
            partGreatest = std::max(partGreatest, inNumbers[at]);
        }
        least = std::min(least, partLeast);
        greatest = std::max(greatest, partGreatest);
    }
};

/// Reads the keys by the parts that the kernel's workers copy out of the column's pages, where the key is a
/// stored column and the rows a set of its table's records, so that the calling thread is left only the
/// keeping. The parts leave NULLs out, which a key column mostly has none of: where fewer numbers came than
/// rows, the bounds go back to their start, and false tells that nothing is kept, as it does where the
/// numbers are not read so.
bool ReadSmallNumberParts(const SourceRows& inRows, ENode& ioKey, SmallNumbers& ioNumbers) {
    ENode_Field* node = AsFieldNode(ioKey);
    const BitSet* records = inRows.get_Bits();
    if (!node || !records || !node->ReadsColumn() || node->get_Field()->get_JoinColumnIndex() != 0 ||
        records->get_Count() != ioNumbers.values.size()) {
        return false;
    }
    std::size_t row = 0;
    const bool isRead =
        node->get_Field()->ReadIntegerParts(*records, [&](std::span<const std::int64_t> inNumbers) {
            if (inNumbers.size() <= ioNumbers.values.size() - row) {
                ioNumbers.Keep(row, inNumbers);
            }
            row += inNumbers.size();
        });
    if (isRead && row != ioNumbers.values.size()) {
        ioNumbers.least = INT64_MAX;
        ioNumbers.greatest = INT64_MIN;
        return false;
    }
    return isRead;
}

/// The ranks of rows whose key is a number of at most 32 bits (an integer, a date or a time), read a batch at
/// a time as a sort reads such keys, or by parts on the kernel's workers. The bounds are found as the values
/// are read, and each value is kept in the rows' ranks by its lower 32 bits, which tell it from the least as
/// such values lie less than 2^32 apart: no wider key is made for each row, and no pass is made for the
/// bounds alone. Empty for any other key. With inKeepsKeys, an integer key's ranking keeps its keys.
std::optional<Ranking> RankSmallNumbers(const SourceRows& inRows, ENode& ioKey, I_FieldEx& ioKeyField,
                                        bool inKeepsKeys, const RankTotals* inTotals) {
    const I_Value& pattern = *ioKeyField.get_Value();
    const EValueCategory category = pattern.get_Category();
    if (!(IsInteger(category) || IsTemporal(category)) || pattern.get_Allocated() > sizeof(std::uint32_t) ||
        IsBlobType(ioKeyField.get_Type())) {
        return std::nullopt;
    }
    // Rows that are a set of records are read by parts without a list of them, which only the batches need.
    const BitSet* const records = inRows.get_Bits();
    const std::size_t rowCount = records ? records->get_Count() : inRows.get_List().size();
    // Every value is written before it is read, on either road.
    SmallNumbers read{MakeUnsetLargeVector<std::uint32_t>(rowCount)};
    if (!ReadSmallNumberParts(inRows, ioKey, read)) {
        // A set of records is read a batch at a time from its bits, without a list of ten million records.
        std::array<std::int64_t, kRecordBatchSize> numbers;
        std::array<std::uint8_t, kRecordBatchSize> nulls;
        std::size_t first = 0;
        const auto keep = [&](std::span<const RecID> inRecIDs) {
            const std::size_t count = inRecIDs.size();
            ioKeyField.ReadIntegers(inRecIDs, std::span(numbers).first(count), std::span(nulls).first(count));
            read.Keep(first, std::span(numbers).first(count), std::span(nulls).first(count));
            first += count;
        };
        if (records) {
            ForEachBatch(*records, keep);
        } else {
            ForEachBatchOf(inRows.get_List(), keep);
        }
    }
    LargeVector<std::uint32_t>& values = read.values;
    const std::vector<std::uint32_t>& nullPlaces = read.nullPlaces;
    std::int64_t least = read.least;
    std::int64_t greatest = read.greatest;
    if (least > greatest) {
        // Every row is NULL, or there is none.
        least = greatest = 0;
    }
    const auto span = static_cast<std::uint64_t>(greatest) - static_cast<std::uint64_t>(least);
    if (span > UINT32_MAX) {
        return std::nullopt;
    }
    // A value's key is one more than its distance from the least, and a NULL's 0.
    const auto leastBits = static_cast<std::uint32_t>(least);
    const std::uint64_t mostSlots = std::min<std::uint64_t>(rowCount * kSlotsPerRow, INT32_MAX);
    if (span > mostSlots) {
        auto keys = MakeLargeVector<std::uint64_t>(rowCount);
        for (std::size_t place = 0; place < keys.size(); ++place) {
            keys[place] = std::uint64_t{values[place] - leastBits} + 1;
        }
        for (const std::uint32_t place : nullPlaces) {
            keys[place] = 0;
        }
        return RankByHashing(keys);
    }
    // With fewer slots than 2^31, a NULL's bits one below the least's give it the slot 0, which no value has.
    for (const std::uint32_t place : nullPlaces) {
        values[place] = leastBits - 1;
    }
    const std::uint32_t* const bits = values.data();
    const auto slotOf = [bits, leastBits](std::size_t inPlace) { return bits[inPlace] - leastBits + 1; };
    // The sums read the rows by their set, which must be the rows that the keys were read for.
    const bool leavesRanksOut = inTotals && MayLeaveRanksOut(rowCount, span + 2) &&
                                (!inTotals->summed || inRows.get_Records()->get_Count() == rowCount);
    // An integer's key is its slot's distance from the least, so the groups' keys come with their ranks; a
    // date's or a time's number is not what its column shows.
    if (!inKeepsKeys || !IsInteger(category)) {
        return leavesRanksOut ? TotalBySlots(inRows, rowCount, slotOf, span + 2, *inTotals, nullptr)
                              : RankBySlots(rowCount, slotOf, span + 2, std::move(values));
    }
    LargeVector<std::int64_t> keys;
    Ranking ranking = leavesRanksOut ? TotalBySlots(inRows, rowCount, slotOf, span + 2, *inTotals, &keys)
                                     : RankBySlots(rowCount, slotOf, span + 2, std::move(values), &keys);
    ranking.isFirstKeyNull = !keys.empty() && keys.front() == 0;
    for (std::int64_t& key : keys) {
        key = key == 0 ? 0 : least + (key - 1);
    }
    ranking.keys = std::move(keys);
    return ranking;
}

/// Rows that show a record of another table, as the rows of a join do, are ranked record by record only when
/// each record stands in at least this many rows on the average.
constexpr std::size_t kRowsPerShownRecord = 2;

/// Giving a row its record's rank waits for memory at random, so that the workers pay from fewer rows than in
/// a pass that only moves items.
constexpr std::size_t kRowsToGiveRanksShared = std::size_t{1} << 18;

/// The place of no row.
constexpr std::uint32_t kNone = UINT32_MAX;
/// The most ranks that rows may be given a byte each.
constexpr std::uint32_t kMostRanksOfAByte = UINT8_MAX;

/// Puts in ioStandIn, which holds kNone for each record, the place of the first row that shows it, and
/// answers whether a row shows none, RecID 0 or one past ioStandIn.
bool FindStandIns(std::span<const RecID> inShown, std::span<std::uint32_t> ioStandIn) {
    const auto showsNone = [&](RecID inRecord) { return inRecord == 0 || inRecord >= ioStandIn.size(); };
    // Each row writes its place over that of the row after it, so that the first one's stays.
    const auto findFrom = [&](std::size_t inFirst, std::size_t inEnd) {
        bool metNone = false;
        for (std::size_t place = inEnd; place-- > inFirst;) {
            if (!showsNone(inShown[place])) {
                ioStandIn[inShown[place]] = static_cast<std::uint32_t>(place);
            } else {
                metNone = true;
            }
        }
        return metNone;
    };
    // Rows in order that begin with a record of their own: only the first row of each record is written.
    const auto findFirstsInOrder = [&](std::size_t inFirst, std::size_t inEnd) {
        bool metNone = false;
        for (std::size_t place = inFirst; place < inEnd;) {
            const RecID record = inShown[place];
            if (!showsNone(record)) {
                ioStandIn[record] = static_cast<std::uint32_t>(place);
            } else {
                metNone = true;
            }
            // The record's other rows follow it.
            while (++place < inEnd && inShown[place] == record) {
            }
        }
        return metNone;
    };
    // Rows that show their records in order, as those of a join's smaller side do in the order of its key
    // where its records were added in that order, are found by ranges on the workers: each range leaves the
    // rows that go on with the record of the range before it to that range, so that each writes places of
    // its own. A range whose rows are out of order sends them all to the calling thread, which writes every
    // shown record's place again.
    if (const std::size_t ranges = CountRangesToShareOut(inShown.size()); ranges > 1) {
        std::vector<std::uint8_t> isInOrder(ranges);
        std::vector<std::uint8_t> rangeShowsNone(ranges);
        ShareOutRanges(inShown.size(), ranges,
                       [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                           // The row before the range's first is held against it too.
                           const std::size_t from = inFirst != 0 ? inFirst - 1 : 0;
                           const bool inOrder = AreRecordsAscending(inShown.subspan(from, inEnd - from));
                           std::size_t first = inFirst;
                           if (inFirst != 0) {
                               while (first < inEnd && inShown[first] == inShown[inFirst - 1]) {
                                   ++first;
                               }
                           }
                           isInOrder[inRange] = inOrder ? 1 : 0;
                           rangeShowsNone[inRange] = inOrder && findFirstsInOrder(first, inEnd) ? 1 : 0;
                       });
        if (std::ranges::find(isInOrder, 0) == isInOrder.end()) {
            return std::ranges::find(rangeShowsNone, 1) != rangeShowsNone.end();
        }
    }
    return findFrom(0, inShown.size());
}

/// The records of the source that the rows of a shown column show, 0 where a row shows none: where the
/// column holds them side by side already, as all rows of a join in their order do, its own list; else a
/// list made in outKept.
std::span<const RecID> ListShownRecords(MirrorField& ioColumn, std::span<const RecID> inRows,
                                        LargeVector<RecID>& outKept) {
    if (const std::optional<std::span<const RecID>> view = ioColumn.ViewSourceRecIDs(inRows)) {
        return *view;
    }
    // Appended rather than written over a cleared list, which would take a pass of its own.
    ReserveLargeToFill(outKept, inRows.size());
    ForEachBatchOf(inRows, [&](std::span<const RecID> inBatch) {
        const std::span<const RecID> records = ioColumn.ToSourceRecIDs(inBatch);
        outKept.insert(outKept.end(), records.begin(), records.end());
    });
    return outKept;
}

/// The ranks of the rows that stand for the records they show, and with inShowsNone of one more that shows
/// none and reads NULL. A VARCHAR column ranks its records' texts from its pages, and keeps them numbered for
/// the next ranking while its files stay as they are; any other key is read row by row.
Ranking RankStandIns(MirrorField& ioColumn, I_FieldEx& ioKeyField, std::span<const RecID> inRows,
                     LargeVector<RecID>& ioRecords, bool inShowsNone) {
    if (auto* text = dynamic_cast<ZString*>(&ioColumn.get_Source())) {
        // RecID 0 ranks as NULL does.
        if (inShowsNone) {
            ioRecords.push_back(0);
        }
        Ranking ranking;
        if (text->RankTexts(ioRecords, ioKeyField.get_Value()->get_Collator(), ranking.ranks,
                            ranking.count)) {
            return ranking;
        }
    }
    LargeVector<std::uint64_t> keys = LoadSortKeys(ioKeyField, inRows);
    // A row that shows no record reads NULL, whose key is 0.
    if (inShowsNone) {
        keys.push_back(0);
    }
    return RankKeys(keys);
}

/// The ranks of rows whose key is a text column that shows the records of another table, each record's key
/// read and ranked once for the record rather than once for each row: a grouping on a column of the smaller
/// side of a join. Rows that show one record share its value, so that the keys of one row for each record
/// tell the ranks of all. With inMayGiveBytes, ranks that a byte holds are given as Ranking::byteRanks.
/// Empty where that does not pay.
std::optional<Ranking> RankShownRecords(const SourceRows& inRows, ENode& ioKey, I_FieldEx& ioKeyField,
                                        bool inMayGiveBytes) {
    const ENode_Field* node = AsFieldNode(ioKey);
    auto* column =
        node && node->ReadsStoredRecords() ? dynamic_cast<MirrorField*>(node->get_Field()) : nullptr;
    const I_TableEx* source = column ? column->get_Source().get_TablePtr() : nullptr;
    if (!source || ioKeyField.get_Value()->get_Category() != EValueCategory::kString ||
        std::size_t{source->get_PhysicalRecordCount()} * kRowsPerShownRecord > inRows.get_Count()) {
        return std::nullopt;
    }
    // Rows that run from the first, as those of a whole join do, are not listed where the column holds the
    // records of all of them side by side: the row at place n is then n + 1.
    const std::optional<std::span<const RecID>> shownByAll =
        inRows.get_IsRunFromFirst() ? column->ViewFirstSourceRecIDs(inRows.get_Count()) : std::nullopt;
    const std::span<const RecID> rows = shownByAll ? std::span<const RecID>() : inRows.get_List();
    LargeVector<RecID> kept;
    const std::span<const RecID> shown = shownByAll ? *shownByAll : ListShownRecords(*column, rows, kept);
    // The rows' ranks are taken first: a block that the steps before gave back then serves them whole, where
    // the smaller lists below would have cut it and left the ranks to fresh memory. Where those lists are too
    // short to be cut from such a block, ranks that may be bytes are taken once the records' ranks tell
    // whether a byte holds them: a fourth of the memory to fill and to read.
    const bool mayGiveBytes = inMayGiveBytes && LargeBlockSize<std::uint32_t>(
                                                    std::size_t{source->get_PhysicalRecordCount()} + 1) == 0;
    Ranking ranking;
    if (!mayGiveBytes) {
        ranking.ranks = MakeUnsetLargeVector<std::uint32_t>(shown.size());
    }
    // The first row of each record stands for it, in the order of the records, which reads them fastest.
    // Lists of millions of records take huge pages, which a query hands on to the next.
    LargeVector<std::uint32_t> standIn(std::size_t{source->get_PhysicalRecordCount()} + 1, kNone);
    const bool showsNone = FindStandIns(shown, standIn);
    LargeVector<RecID> standInRows;
    LargeVector<RecID> standInRecords;
    ReserveLarge(standInRows, standIn.size());
    ReserveLarge(standInRecords, standIn.size() + 1);
    for (RecID record = 0; record < standIn.size(); ++record) {
        if (std::uint32_t& stand = standIn[record]; stand != kNone) {
            standInRows.push_back(shownByAll ? stand + 1 : rows[stand]);
            standInRecords.push_back(record);
            stand = static_cast<std::uint32_t>(standInRows.size() - 1);
        }
    }
    const Ranking standInRanks = RankStandIns(*column, ioKeyField, standInRows, standInRecords, showsNone);
    const std::uint32_t rankOfNone = showsNone ? standInRanks[standInRows.size()] : 0;
    // Each record's rank, so that a row waits for one look-up rather than two in turn.
    LargeVector<std::uint32_t>& rankOfRecord = standIn;
    for (std::uint32_t& rank : rankOfRecord) {
        rank = rank != kNone ? standInRanks[rank] : rankOfNone;
    }
    ranking.count = standInRanks.count;
    const auto giveRanks = [&](auto& outRanks) {
        using Rank = typename std::remove_reference_t<decltype(outRanks)>::value_type;
        if (outRanks.empty()) {
            outRanks = MakeUnsetLargeVector<Rank>(shown.size());
        }
        const std::size_t ranges = CountRangesToShareOut(shown.size(), kRowsToGiveRanksShared);
        ShareOutRanges(shown.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
            // Held in locals, since a store of a byte may change any memory for the compiler, which would
            // then read the lists' places again for every row.
            Rank* const out = outRanks.data();
            const RecID* const rows = shown.data();
            const std::uint32_t* const rankOf = rankOfRecord.data();
            const std::size_t recordCount = rankOfRecord.size();
            const std::uint32_t none = rankOfNone;
            for (std::size_t place = inFirst; place < inEnd; ++place) {
                const RecID record = rows[place];
                out[place] = static_cast<Rank>(record < recordCount ? rankOf[record] : none);
            }
        });
    };
    if (mayGiveBytes && ranking.count <= kMostRanksOfAByte) {
        giveRanks(ranking.byteRanks);
    } else {
        giveRanks(ranking.ranks);
    }
    return ranking;
}

/// The ranks of rows whose key is a VARCHAR column of a stored table, or a column of a join that shows one,
/// read from the column's pages. Empty for any other key.
std::optional<Ranking> RankStoredTexts(const SourceRows& inRows, ENode& ioKey, I_FieldEx& ioKeyField,
                                       bool inMayGiveBytes) {
    const ENode_Field* node = AsFieldNode(ioKey);
    I_FieldEx* field = node && node->ReadsColumn() ? node->get_Field() : nullptr;
    auto* column = dynamic_cast<MirrorField*>(field);
    auto* text = dynamic_cast<ZString*>(column ? &column->get_Source() : field);
    if (!text) {
        return std::nullopt;
    }
    Ranking ranking;
    // Rows that are every record of the column's table up to the last need no list to be ranked, by numbers
    // or, where the column holds no NULL, from its pages.
    const BitSet* bits = column ? nullptr : inRows.get_Bits();
    const I_Collator* const collator = ioKeyField.get_Value()->get_Collator();
    LargeVector<std::uint8_t>* const byteRanks = inMayGiveBytes ? &ranking.byteRanks : nullptr;
    if (bits && bits->get_IsFull() &&
        (text->RankFirstRecords(bits->get_Count(), collator, ranking.ranks, ranking.count, byteRanks) ||
         text->RankTexts({}, collator, ranking.ranks, ranking.count, bits->get_Count(), byteRanks))) {
        return ranking;
    }
    LargeVector<RecID> kept;
    const std::span<const RecID> shown =
        column ? ListShownRecords(*column, inRows.get_List(), kept) : inRows.get_List();
    if (!text->RankTexts(shown, collator, ranking.ranks, ranking.count)) {
        return std::nullopt;
    }
    return ranking;
}

}  // namespace

Ranking::Places Ranking::FindFirstPlaces() const {
    Places places(count);
    for (auto place = static_cast<std::uint32_t>(ranks.size()); place-- > 0;) {
        places[ranks[place]] = place;
    }
    return places;
}

Ranking::Places Ranking::TakeFirstPlacesInRowOrder() {
    return firstPlaces.size() == count ? std::move(firstPlaces) : FindFirstPlacesInRowOrder();
}

Ranking::Places Ranking::FindFirstPlacesInRowOrder() const {
    if (CountRankedRows() == 0) {
        return {0};
    }
    // A bit for each rank stays within the processor's caches for many more ranks than a place would. Which
    // rows come first is at random, so each place is written and kept only when it is new, without a branch.
    std::vector<std::uint64_t> seen((count + 63) / 64);
    Places places(count);
    VisitRanks([&](auto inRanks) {
        std::uint32_t found = 0;
        for (std::uint32_t place = 0; place < inRanks.size() && found < count; ++place) {
            const std::uint32_t rank = inRanks[place];
            std::uint64_t& word = seen[rank / 64];
            const std::uint64_t bit = std::uint64_t{1} << (rank % 64);
            places[found] = place;
            found += (word & bit) == 0 ? 1 : 0;
            word |= bit;
        }
    });
    return places;
}

Ranking Ranking::Widened() const {
    Ranking wide{.count = count, .isFirstKeyNull = isFirstKeyNull};
    wide.keys = keys;
    wide.rowCounts = rowCounts;
    wide.firstPlaces = firstPlaces;
    wide.totals = totals;
    if (byteRanks.empty()) {
        wide.ranks = ranks;
        return wide;
    }
    wide.ranks = MakeUnsetLargeVector<std::uint32_t>(byteRanks.size());
    ShareOutRanges(byteRanks.size(), CountRangesToShareOut(byteRanks.size(), kRowsToGiveRanksShared),
                   [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
                       std::copy(byteRanks.begin() + static_cast<std::ptrdiff_t>(inFirst),
                                 byteRanks.begin() + static_cast<std::ptrdiff_t>(inEnd),
                                 wide.ranks.begin() + static_cast<std::ptrdiff_t>(inFirst));
                   });
    return wide;
}

namespace {

template <class Rank>
void AddRowsOfRanksOf(std::span<const Rank> inRanks, std::span<std::uint32_t> ioCounts) {
    // A count stored and loaded again for each row makes the next row of the same rank wait for that store,
    // and few ranks meet again within a few rows: rows taken in turn by several tables of counts wait less.
    constexpr std::size_t kTables = 4;
    constexpr std::size_t kMostRanksInTables = 1024;
    if (ioCounts.size() > kMostRanksInTables) {
        for (const std::uint32_t rank : inRanks) {
            ++ioCounts[rank];
        }
        return;
    }
    const std::size_t stride = ioCounts.size();
    std::vector<std::uint32_t> tables(kTables * stride);
    std::size_t row = 0;
    for (; row + kTables <= inRanks.size(); row += kTables) {
        for (std::size_t table = 0; table < kTables; ++table) {
            ++tables[table * stride + inRanks[row + table]];
        }
    }
    for (; row < inRanks.size(); ++row) {
        ++tables[inRanks[row]];
    }
    for (std::size_t table = 0; table < kTables; ++table) {
        for (std::size_t rank = 0; rank < stride; ++rank) {
            ioCounts[rank] += tables[table * stride + rank];
        }
    }
}

}  // namespace

void AddRowsOfRanks(std::span<const std::uint32_t> inRanks, std::span<std::uint32_t> ioCounts) {
    AddRowsOfRanksOf(inRanks, ioCounts);
}

void AddRowsOfRanks(std::span<const std::uint8_t> inRanks, std::span<std::uint32_t> ioCounts) {
    AddRowsOfRanksOf(inRanks, ioCounts);
}

Ranking::Places Ranking::SortPlaces() const {
    std::vector<std::uint32_t> next(count);
    for (const std::uint32_t rank : ranks) {
        ++next[rank];
    }
    std::exclusive_scan(next.begin(), next.end(), next.begin(), 0U);
    Places places(ranks.size());
    for (std::uint32_t place = 0; place < ranks.size(); ++place) {
        places[next[ranks[place]]++] = place;
    }
    return places;
}

void Ranking::Reverse() {
    keys.clear();
    isFirstKeyNull = false;
    std::ranges::reverse(rowCounts);
    for (std::uint32_t& rank : ranks) {
        rank = count - 1 - rank;
    }
}

bool AreGroupsCountedAside(std::size_t inRows) {
    // A pass over every row's group, in their order, which the adding of the aggregates need not wait for.
    constexpr std::size_t kRowsToCountAside = std::size_t{1} << 17;
    return inRows >= kRowsToCountAside && CanSortInParallel();
}

Ranking RankRows(const SourceRows& inRows, ENode& ioKey, bool inKeepsKeys, bool inMayGiveBytes,
                 const RankTotals* inTotals) {
    // Read through a column of its own, even a stored field is ranked by its values and gets no index.
    const auto scratch = MakeRef<Table_Indirect>(inRows.get_Table());
    I_FieldEx& keyField = CreateExpressionField(*scratch, &ioKey, "key");
    if (std::optional<Ranking> ranking = RankShownRecords(inRows, ioKey, keyField, inMayGiveBytes)) {
        return std::move(*ranking);
    }
    if (std::optional<Ranking> ranking = RankStoredTexts(inRows, ioKey, keyField, inMayGiveBytes)) {
        return std::move(*ranking);
    }
    if (std::optional<Ranking> ranking = RankSmallNumbers(inRows, ioKey, keyField, inKeepsKeys, inTotals)) {
        return std::move(*ranking);
    }
    const LargeVector<std::uint64_t> keys = LoadSortKeys(keyField, inRows.get_List());
    return inTotals ? TotalKeys(inRows, keys, *inTotals) : RankKeys(keys);
}

Ranking CombineRankings(const Ranking& inMajor, Ranking inMinor) {
    if (inMajor.count == 1) {
        return inMinor;
    }
    auto keys = MakeLargeVector<std::uint64_t>(inMajor.ranks.size());
    for (std::size_t place = 0; place < keys.size(); ++place) {
        keys[place] = std::uint64_t{inMajor.ranks[place]} * inMinor.count + inMinor[place];
    }
    return RankKeys(keys);
}

}  // namespace ork::zsql
