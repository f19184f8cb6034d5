#include "ORK/prot/Structure/Tables/ORK_AffectedIndexes.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <ranges>
#include <thread>

#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/AheadJob.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

/// A sort of this many changes keeps the calling thread for a millisecond or more, with nothing else to do
/// before the index can take them, which the workers cut to a fraction.
constexpr std::size_t kChangesSortedShared = std::size_t{1} << 16;

/// How far ahead of the new key that it takes a list in the old keys' order asks for the one it will take
/// then: the new keys lie in the order of the records, so each is a miss of the processor's caches in a list
/// of some megabytes.
constexpr std::size_t kKeysFetchedAhead = 16;

/// The values that the batch readers give exactly, and that I_Value::Assign carries over as numbers.
enum class ENumberKind { kNone, kSigned, kUnsigned, kReal };

ENumberKind NumberKindOf(const I_Value& inPattern) {
    switch (inPattern.get_Category()) {
        case EValueCategory::kSigned:
        case EValueCategory::kDate:
        case EValueCategory::kTime:
        case EValueCategory::kDateTime: return ENumberKind::kSigned;
        case EValueCategory::kUnsigned: return ENumberKind::kUnsigned;
        // A DECIMAL may hold more digits than a double.
        case EValueCategory::kFloat:
            return inPattern.get_Type() == EValueType::kDecimal ? ENumberKind::kNone : ENumberKind::kReal;
        default: return ENumberKind::kNone;
    }
}

/// Ordinals that give the numbers back: a real keeps its sign of zero and its NaN.
void ReadOrdinals(I_FieldEx& inField, ENumberKind inKind, std::span<const RecID> inRecIDs,
                  std::span<std::uint64_t> outOrdinals, std::span<std::uint8_t> outNulls) {
    const std::size_t count = inRecIDs.size();
    if (inKind == ENumberKind::kReal) {
        std::array<double, kRecordBatchSize> reals;
        inField.ReadDoubles(inRecIDs, std::span(reals).first(count), outNulls);
        std::ranges::transform(std::span(reals).first(count), outOrdinals.begin(), OrdinalOfRealBits);
        return;
    }
    std::array<std::int64_t, kRecordBatchSize> integers;
    inField.ReadIntegers(inRecIDs, std::span(integers).first(count), outNulls);
    for (std::size_t at = 0; at < count; ++at) {
        outOrdinals[at] = inKind == ENumberKind::kUnsigned ? static_cast<std::uint64_t>(integers[at])
                                                           : OrdinalOfInteger(integers[at]);
    }
}

/// Writes the numbered ordinals of a batch from outItems on, each with its place among all the records, and
/// lists the records that are NULL. Answers the end of what it wrote.
KeyedItem* AppendNumbered(std::span<const RecID> inBatch, std::size_t inFirst,
                          std::span<const std::uint64_t> inOrdinals, std::span<const std::uint8_t> inIsNull,
                          KeyedItem* outItems, std::vector<RecID>& ioNulls) {
    for (std::size_t at = 0; at < inBatch.size(); ++at) {
        if (inIsNull[at] != 0) {
            ioNulls.push_back(inBatch[at]);
        } else {
            *outItems++ = {inOrdinals[at], static_cast<std::uint32_t>(inFirst + at)};
        }
    }
    return outItems;
}

void PutOrdinal(I_Value& ioValue, ENumberKind inKind, std::uint64_t inOrdinal) {
    switch (inKind) {
        case ENumberKind::kReal: return ioValue.put_Double(RealOfOrdinal(inOrdinal));
        case ENumberKind::kUnsigned: return ioValue.put_ULLong(inOrdinal);
        default: return ioValue.put_LLong(static_cast<std::int64_t>(inOrdinal ^ kOrdinalSignBit));
    }
}

}  // namespace

/// One index's keys of a change of many records, read from its field in the order of the records.
struct AffectedIndexes::KeysInOrder {
    Entry* entry;
    smart_ptr<I_Value> value;
    ENumberKind kind;
    /// The numbered keys, each with its place among the records: in key order once sorted.
    LargeVector<KeyedItem> items;
    std::vector<RecID> nulls;
    /// The records of items, in their order, once sorted.
    LargeVector<RecID> recIDs = {};
    /// The keys of items alone, in their order, where they were listed beside the sort.
    LargeVector<std::uint64_t> ordinals = {};
};

/// The old keys that BeginRemovals read, and their sort.
struct AffectedIndexes::PendingRemovals {
    std::vector<KeysInOrder> keys;
    /// Ends before the keys go, since it touches them.
    AheadJob sorting;
};

namespace {

/// The lists of a batch in key order, kept by each thread from one batch to the next while they are small.
/// The schema changes its rows a few dozen at a time, each batch through each of its indexes, and each such
/// batch made four or five blocks of the heap for them. A kept list's room is poisoned for the address
/// checker until it is lent again, so that a use of a list after its batch gave it back is still caught.
/// kList tells apart lists of one type that a batch holds at once.
template <class Item, int kList = 0>
class KeptList {
public:
    /// inCount items left unset, in the room of the list kept where it has enough.
    static LargeVector<Item> Lend(std::size_t inCount) {
        LargeVector<Item>& kept = Kept();
        if (kept.capacity() < inCount || kept.capacity() == 0) {
            return MakeUnsetLargeVector<Item>(inCount);
        }
        LargeVector<Item> list = Take(kept);
        ResizeUnset(list, inCount);
        return list;
    }

    /// No items, with room for inCount of them, most of which will come.
    static LargeVector<Item> LendRoom(std::size_t inCount) {
        LargeVector<Item>& kept = Kept();
        if (kept.capacity() < inCount || kept.capacity() == 0) {
            LargeVector<Item> list;
            ReserveLarge(list, inCount);
            return list;
        }
        return Take(kept);
    }

    /// Keeps the list's room for the next batch where it is small and larger than the room kept.
    static void GiveBack(LargeVector<Item>& ioList) {
        LargeVector<Item>& kept = Kept();
        if (ioList.capacity() * sizeof(Item) > kMostKept || ioList.capacity() <= kept.capacity()) {
            return;
        }
        ASAN_UNPOISON_MEMORY_REGION(kept.data(), kept.capacity() * sizeof(Item));
        ioList.clear();
        ASAN_POISON_MEMORY_REGION(ioList.data(), ioList.capacity() * sizeof(Item));
        kept = std::move(ioList);
        ioList = LargeVector<Item>();
    }

private:
    /// Far below the blocks that LargeAllocator keeps by itself.
    static constexpr std::size_t kMostKept = 16 * 1024;

    /// Gives its room back to the heap unpoisoned as the thread ends.
    struct Room {
        LargeVector<Item> list;
        ~Room() { ASAN_UNPOISON_MEMORY_REGION(list.data(), list.capacity() * sizeof(Item)); }
    };

    static LargeVector<Item>& Kept() {
        thread_local Room tRoom;
        return tRoom.list;
    }

    static LargeVector<Item> Take(LargeVector<Item>& ioKept) {
        LargeVector<Item> list = std::move(ioKept);
        ioKept = LargeVector<Item>();
        ASAN_UNPOISON_MEMORY_REGION(list.data(), list.capacity() * sizeof(Item));
        return list;
    }
};

/// Reads the keys of inRecIDs of an index whose field holds numbers; none otherwise.
template <class KeysInOrder, class Entry>
std::optional<KeysInOrder> ReadKeys(Entry& ioEntry, std::span<const RecID> inRecIDs) {
    if (!ioEntry.field || !ioEntry.index) {
        return std::nullopt;
    }
    smart_ptr<I_Value> value = ioEntry.field->get_Value()->Clone(false);
    const ENumberKind kind = NumberKindOf(*value);
    if (kind == ENumberKind::kNone) {
        return std::nullopt;
    }
    // The numbers are read once, in the order of the records, which is fast, and go along with the places
    // of their records through the sort: read again record by record in the order of the keys, each would
    // be a lookup of its page, and most would miss the processor's caches.
    KeysInOrder keys{&ioEntry, std::move(value), kind, KeptList<KeyedItem>::Lend(inRecIDs.size()), {}};
    std::size_t itemCount = 0;
    std::array<std::uint64_t, kRecordBatchSize> ordinals;
    std::array<std::uint8_t, kRecordBatchSize> isNull;
    for (std::size_t first = 0; first < inRecIDs.size(); first += kRecordBatchSize) {
        const std::span<const RecID> batch =
            inRecIDs.subspan(first, std::min(kRecordBatchSize, inRecIDs.size() - first));
        ReadOrdinals(*ioEntry.field, kind, batch, ordinals, isNull);
        itemCount =
            AppendNumbered(batch, first, ordinals, isNull, keys.items.data() + itemCount, keys.nulls) -
            keys.items.data();
    }
    keys.items.resize(itemCount);
    return keys;
}

/// The keys of an index on a DOUBLE field whose numbers inWritten holds, as ReadKeys would read them back;
/// none where it holds no numbers of that field.
template <class KeysInOrder, class Entry, class WrittenNumbers>
std::optional<KeysInOrder> KeysOfWritten(Entry& ioEntry, std::span<const RecID> inRecIDs,
                                         std::span<const WrittenNumbers> inWritten) {
    if (!ioEntry.field || !ioEntry.index) {
        return std::nullopt;
    }
    const auto written = std::ranges::find(inWritten, ioEntry.field, &WrittenNumbers::field);
    if (written == inWritten.end() || written->numbers.size() != inRecIDs.size()) {
        return std::nullopt;
    }
    smart_ptr<I_Value> value = ioEntry.field->get_Value()->Clone(false);
    if (NumberKindOf(*value) != ENumberKind::kReal) {
        return std::nullopt;
    }
    KeysInOrder keys{
        &ioEntry, std::move(value), ENumberKind::kReal, KeptList<KeyedItem>::Lend(inRecIDs.size()), {}};
    for (std::size_t place = 0; place < inRecIDs.size(); ++place) {
        keys.items[place] = {OrdinalOfRealBits(written->numbers[place]), static_cast<std::uint32_t>(place)};
    }
    return keys;
}

/// Whether the records follow one another without a gap, as those that a copy or a load adds do.
bool IsRunOfRecords(std::span<const RecID> inRecIDs) {
    if (inRecIDs.empty() || inRecIDs.back() - inRecIDs.front() != inRecIDs.size() - 1) {
        return false;
    }
    const RecID first = inRecIDs.front();
    for (std::size_t place = 0; place < inRecIDs.size(); ++place) {
        if (inRecIDs[place] != first + place) {
            return false;
        }
    }
    return true;
}

/// Lists the records of the keys in the order of the keys.
template <class KeysInOrder>
void ListRecordsInOrder(KeysInOrder& ioKeys, std::span<const RecID> inRecIDs) {
    ioKeys.recIDs = KeptList<RecID>::Lend(ioKeys.items.size());
    // A record found at its place in a run spares a read of the list at random, a miss of the processor's
    // caches in a list of some megabytes.
    if (IsRunOfRecords(inRecIDs)) {
        std::ranges::transform(ioKeys.items, ioKeys.recIDs.begin(),
                               [first = inRecIDs.front()](const KeyedItem& inItem) {
                                   return static_cast<RecID>(first + inItem.item);
                               });
        return;
    }
    std::ranges::transform(ioKeys.items, ioKeys.recIDs.begin(),
                           [&](const KeyedItem& inItem) { return inRecIDs[inItem.item]; });
}

/// The keys of the items alone, in their order, as an index takes them.
LargeVector<std::uint64_t> KeysOf(std::span<const KeyedItem> inItems) {
    LargeVector<std::uint64_t> keys = KeptList<std::uint64_t>::Lend(inItems.size());
    std::ranges::transform(inItems, keys.begin(), ork::KeyOf);
    return keys;
}

/// Sorts the keys, sharing the sort out from inSharedFrom of them on, and lists their records in that order.
template <class KeysInOrder>
void PutInKeyOrder(KeysInOrder& ioKeys, std::span<const RecID> inRecIDs, std::size_t inSharedFrom) {
    RadixSort(ioKeys.items, inSharedFrom);
    ListRecordsInOrder(ioKeys, inRecIDs);
}

/// Puts each new key into the removal's list in the place of the old one it replaces, the key of the record
/// at place p being inKeyOf(inItems[p]). The places of a whole batch are those of the removal, so this is the
/// stable sort's order exactly when each key lies above the one before it, or equals it at a later place;
/// where a key leaves that order the list is cleared and the answer is false. Inlined before its callers are
/// optimised, so that what each knows of the lists shapes its loop.
template <class Items, class KeyOfItem>
[[gnu::always_inline]] inline bool PutKeysInRemovalOrder(LargeVector<KeyedItem>& ioOrder,
                                                         const Items& inItems, KeyOfItem inKeyOf) {
    std::uint64_t before = 0;
    std::uint32_t placeBefore = 0;
    for (std::size_t at = 0; at < ioOrder.size(); ++at) {
        if (at + kKeysFetchedAhead < ioOrder.size()) {
            __builtin_prefetch(&inItems[ioOrder[at + kKeysFetchedAhead].item]);
        }
        const std::uint32_t place = ioOrder[at].item;
        const std::uint64_t key = inKeyOf(inItems[place]);
        if (at > 0 && (key < before || (key == before && place < placeBefore))) {
            ioOrder.clear();
            return false;
        }
        ioOrder[at].key = key;
        before = key;
        placeBefore = place;
    }
    return true;
}

}  // namespace

AffectedIndexes::AffectedIndexes() = default;

AffectedIndexes::~AffectedIndexes() {
    GiveBackRemovalOrders();
}

AffectedIndexes::AffectedIndexes(AffectedIndexes&&) noexcept = default;

AffectedIndexes& AffectedIndexes::operator=(AffectedIndexes&&) noexcept = default;

void AffectedIndexes::Clear() {
    mPending.reset();
    GiveBackRemovalOrders();
    mEntries.clear();
}

void AffectedIndexes::GiveBackRemovalOrders() {
    // Most removals go with the indexes that they changed, their lists with them.
    for (Entry& entry : mEntries) {
        KeptList<KeyedItem>::GiveBack(entry.removalOrder);
    }
}

void AffectedIndexes::Include(I_FieldEx& ioField) {
    if (I_Index* index = ioField.get_FldStorage()->get_Index(true)) {
        mEntries.push_back({&ioField, nullptr, index});
    }
}

void AffectedIndexes::Include(CompoundIndex& ioIndex) {
    mEntries.push_back({nullptr, &ioIndex, &ioIndex.GetBuiltIndex()});
}

bool AffectedIndexes::get_HasUnique() const {
    return std::ranges::any_of(
        mEntries, [](const Entry& inEntry) { return inEntry.index && inEntry.index->get_IsUnique(); });
}

bool AffectedIndexes::get_HasDiscarded() const {
    return std::ranges::any_of(mEntries, [](const Entry& inEntry) { return !inEntry.index; });
}

void AffectedIndexes::AddRecord(RecID inRecID, ESource inSource) {
    ChangeAll(EChange::kAdd, inRecID, inSource);
}

void AffectedIndexes::RemoveRecord(RecID inRecID) {
    ChangeAll(EChange::kRemove, inRecID, ESource::kStored);
}

void AffectedIndexes::AddRecords(std::span<const RecID> inRecIDs) {
    ChangeEach(EChange::kAdd, inRecIDs);
}

void AffectedIndexes::AddRecords(std::span<const RecID> inRecIDs, std::span<const WrittenNumbers> inWritten) {
    ChangeEach(EChange::kAdd, inRecIDs, inWritten);
}

void AffectedIndexes::RemoveRecords(std::span<const RecID> inRecIDs) {
    ChangeEach(EChange::kRemove, inRecIDs);
}

void AffectedIndexes::RemoveRecordsAsGiven(std::span<const RecID> inRecIDs,
                                           std::span<const RecID> inAscending) {
    try {
        for (Entry& entry : mEntries) {
            const bool isOnePage = entry.index && entry.field && entry.index->get_DataPageCount() <= 1;
            if (isOnePage && ChangeInKeyOrder(entry, EChange::kRemove, inAscending, {})) {
                continue;
            }
            for (const RecID recID : inRecIDs) {
                Change(entry, EChange::kRemove, recID, ESource::kStored);
            }
        }
    } catch (...) {
        DiscardAll();
        throw;
    }
}

void AffectedIndexes::BeginRemovals(std::span<const RecID> inRecIDs) {
    mPending.reset();
    const bool canWait = std::ranges::all_of(mEntries, [](const Entry& inEntry) {
        return !inEntry.index || (inEntry.field && !inEntry.index->get_IsUnique() &&
                                  NumberKindOf(*inEntry.field->get_Value()) != ENumberKind::kNone);
    });
    if (!canWait || inRecIDs.empty()) {
        RemoveRecords(inRecIDs);
        return;
    }
    auto pending = std::make_unique<PendingRemovals>();
    try {
        for (Entry& entry : mEntries) {
            if (std::optional<KeysInOrder> keys = ReadKeys<KeysInOrder>(entry, inRecIDs)) {
                pending->keys.push_back(std::move(*keys));
            }
        }
    } catch (...) {
        DiscardAll();
        throw;
    }
    // Taken back by the caller, which then has nothing else to do, the sort is shared out as when the keys
    // go at once; on another thread it keeps to that one, beside the caller's own work. The list of the keys
    // that the index then takes is fresh memory, which that thread also faults in there.
    pending->sorting.Start([&keys = pending->keys, inRecIDs, caller = std::this_thread::get_id()] {
        const bool isCaller = std::this_thread::get_id() == caller;
        for (KeysInOrder& each : keys) {
            PutInKeyOrder(each, inRecIDs,
                          isCaller ? kChangesSortedShared : std::numeric_limits<std::size_t>::max());
            each.ordinals = KeysOf(each.items);
        }
    });
    mPending = std::move(pending);
}

void AffectedIndexes::FinishRemovals() {
    if (!mPending) {
        return;
    }
    const std::unique_ptr<PendingRemovals> pending = std::move(mPending);
    try {
        pending->sorting.Finish();
        for (KeysInOrder& keys : pending->keys) {
            ChangeNulls(keys, EChange::kRemove);
            if (keys.entry->index) {
                ApplyInKeyOrder(keys, EChange::kRemove);
            }
        }
    } catch (...) {
        DiscardAll();
        throw;
    }
}

void AffectedIndexes::AddRemovedRecords(std::span<const RecID> inRecIDs,
                                        std::span<const WrittenNumbers> inWritten) {
    // The unique indexes go first, record by record, and the others each in turn, as ChangeEach has them.
    if (inWritten.empty() || get_HasUnique()) {
        ChangeEach(EChange::kAdd, inRecIDs, inWritten);
        return;
    }
    try {
        for (Entry& entry : mEntries) {
            if (!AddInRemovalOrder(entry, inRecIDs, inWritten) &&
                !ChangeInKeyOrder(entry, EChange::kAdd, inRecIDs, inWritten)) {
                for (const RecID recID : inRecIDs) {
                    Change(entry, EChange::kAdd, recID, ESource::kStored);
                }
            }
        }
    } catch (...) {
        DiscardAll();
        throw;
    }
}

void AffectedIndexes::ChangeEach(EChange inChange, std::span<const RecID> inRecIDs,
                                 std::span<const WrittenNumbers> inWritten) {
    const auto isUnique = [](const Entry& inEntry) { return inEntry.index && inEntry.index->get_IsUnique(); };
    try {
        ChangeUniqueInOrder(inChange, inRecIDs);
        for (Entry& entry : mEntries | std::views::filter(std::not_fn(isUnique))) {
            if (!ChangeInKeyOrder(entry, inChange, inRecIDs, inWritten)) {
                for (const RecID recID : inRecIDs) {
                    Change(entry, inChange, recID, ESource::kStored);
                }
            }
        }
    } catch (...) {
        // The records are changed in some indexes and not in others: only building them again from the
        // records can make them agree.
        DiscardAll();
        throw;
    }
}

void AffectedIndexes::ChangeUniqueInOrder(EChange inChange, std::span<const RecID> inRecIDs) {
    // A field's numbers are read a batch at a time in the order of the records, instead of one value object
    // filled for each; the changes are made as before.
    struct Keys {
        Entry* entry = nullptr;
        smart_ptr<I_Value> value{};
        ENumberKind kind = ENumberKind::kNone;
        std::vector<std::uint64_t> ordinals{};
        std::vector<std::uint8_t> isNull{};
    };
    std::vector<Keys> uniques;
    for (Entry& entry : mEntries) {
        if (!entry.index || !entry.index->get_IsUnique()) {
            continue;
        }
        // Nothing refuses a removal, so one index may take all of them before the next.
        if (inChange == EChange::kRemove && RemoveUniqueInKeyOrder(entry, inRecIDs)) {
            continue;
        }
        Keys keys{&entry};
        if (entry.field) {
            keys.value = entry.field->get_Value()->Clone(false);
            keys.kind = NumberKindOf(*keys.value);
        }
        if (keys.kind != ENumberKind::kNone) {
            keys.ordinals.resize(kRecordBatchSize);
            keys.isNull.resize(kRecordBatchSize);
        }
        uniques.push_back(std::move(keys));
    }
    // A lone unique index of numbers whose keys rise with the records, as a column of ascending keys gives
    // them, takes the batch in key order, which is the order of the records: it fails at the record where
    // the changes one at a time would.
    std::vector<std::size_t> runEnds;
    const auto addRisingKeys = [&](Keys& ioKeys, std::span<const RecID> inBatch) {
        const std::span<const std::uint64_t> ordinals = std::span(ioKeys.ordinals).first(inBatch.size());
        if (inChange != EChange::kAdd || uniques.size() != 1 || ioKeys.kind == ENumberKind::kNone ||
            !ioKeys.entry->index ||
            std::ranges::any_of(std::span(ioKeys.isNull).first(inBatch.size()),
                                [](std::uint8_t inNull) { return inNull != 0; }) ||
            std::ranges::adjacent_find(ordinals, std::greater_equal<>()) != ordinals.end()) {
            return false;
        }
        if (runEnds.size() < inBatch.size()) {
            runEnds.resize(kRecordBatchSize);
            std::iota(runEnds.begin(), runEnds.end(), std::size_t{1});
        }
        const auto valueOf = [&](std::size_t inAt) -> const I_Value& {
            PutOrdinal(*ioKeys.value, ioKeys.kind, ordinals[inAt]);
            return *ioKeys.value;
        };
        std::size_t failed = 0;
        try {
            ioKeys.entry->index->AddRunsInKeyOrder(inBatch, std::span(runEnds).first(inBatch.size()),
                                                   std::cref(valueOf), ordinals, failed);
        } catch (const xException& error) {
            HandleFailure(*ioKeys.entry, inChange, inBatch[std::min(failed, inBatch.size() - 1)], error);
        }
        return true;
    };
    for (std::size_t first = 0; first < inRecIDs.size() && !uniques.empty(); first += kRecordBatchSize) {
        const std::span<const RecID> batch =
            inRecIDs.subspan(first, std::min(kRecordBatchSize, inRecIDs.size() - first));
        for (Keys& keys : uniques) {
            if (keys.kind != ENumberKind::kNone && keys.entry->index) {
                ReadOrdinals(*keys.entry->field, keys.kind, batch, keys.ordinals, keys.isNull);
            }
        }
        if (addRisingKeys(uniques.front(), batch)) {
            continue;
        }
        // Only a unique index refuses, and it refuses the record that a change of one at a time would.
        for (std::size_t at = 0; at < batch.size(); ++at) {
            for (Keys& keys : uniques) {
                if (keys.kind == ENumberKind::kNone) {
                    Change(*keys.entry, inChange, batch[at], ESource::kStored);
                } else if (keys.entry->index) {
                    if (keys.isNull[at] != 0) {
                        keys.value->put_IsNull(true);
                    } else {
                        PutOrdinal(*keys.value, keys.kind, keys.ordinals[at]);
                    }
                    ChangeEntry(*keys.entry, inChange, batch[at], *keys.value);
                }
            }
        }
    }
}

bool AffectedIndexes::RemoveUniqueInKeyOrder(Entry& ioEntry, std::span<const RecID> inRecIDs) {
    if (!ioEntry.field || inRecIDs.size() < 2) {
        return false;
    }
    const smart_ptr<I_Value> value = ioEntry.field->get_Value()->Clone(false);
    const ENumberKind kind = NumberKindOf(*value);
    if (kind == ENumberKind::kNone) {
        return false;
    }
    LargeVector<std::uint64_t> ordinals = MakeUnsetLargeVector<std::uint64_t>(inRecIDs.size());
    std::array<std::uint8_t, kRecordBatchSize> isNull;
    for (std::size_t first = 0; first < inRecIDs.size(); first += kRecordBatchSize) {
        const std::span<const RecID> batch =
            inRecIDs.subspan(first, std::min(kRecordBatchSize, inRecIDs.size() - first));
        const std::span<std::uint64_t> read = std::span(ordinals).subspan(first, batch.size());
        ReadOrdinals(*ioEntry.field, kind, batch, read, isNull);
        if (std::ranges::any_of(std::span(isNull).first(batch.size()),
                                [](std::uint8_t inNull) { return inNull != 0; })) {
            return false;
        }
    }
    if (std::ranges::adjacent_find(ordinals, std::greater_equal<>()) != ordinals.end()) {
        return false;
    }
    const auto valueOf = [&](std::size_t inAt) -> const I_Value& {
        PutOrdinal(*value, kind, ordinals[inAt]);
        return *value;
    };
    std::size_t failed = 0;
    try {
        ioEntry.index->DeleteRecordsInKeyOrder(inRecIDs, std::cref(valueOf), ordinals, failed);
    } catch (const xException& error) {
        HandleFailure(ioEntry, EChange::kRemove, inRecIDs[std::min(failed, inRecIDs.size() - 1)], error);
    }
    return true;
}

bool AffectedIndexes::ChangeInKeyOrder(Entry& ioEntry, EChange inChange, std::span<const RecID> inRecIDs,
                                       std::span<const WrittenNumbers> inWritten) {
    std::optional<KeysInOrder> keys = KeysOfWritten<KeysInOrder>(ioEntry, inRecIDs, inWritten);
    if (!keys) {
        keys = ReadKeys<KeysInOrder>(ioEntry, inRecIDs);
    }
    if (!keys) {
        return false;
    }
    ChangeNulls(*keys, inChange);
    if (!ioEntry.index) {
        return true;
    }
    if (inChange == EChange::kAdd && keys->nulls.empty() && TakeRemovalOrder(ioEntry, keys->items)) {
        ListRecordsInOrder(*keys, inRecIDs);
    } else {
        PutInKeyOrder(*keys, inRecIDs, kChangesSortedShared);
    }
    ApplyInKeyOrder(*keys, inChange);
    KeptList<KeyedItem>::GiveBack(keys->items);
    KeptList<RecID>::GiveBack(keys->recIDs);
    return true;
}

void AffectedIndexes::ChangeNulls(KeysInOrder& ioKeys, EChange inChange) {
    ioKeys.value->put_IsNull(true);
    for (const RecID recID : ioKeys.nulls) {
        ChangeEntry(*ioKeys.entry, inChange, recID, *ioKeys.value);
    }
}

void AffectedIndexes::ApplyInKeyOrder(KeysInOrder& ioKeys, EChange inChange) {
    Entry& ioEntry = *ioKeys.entry;
    I_Value& value = *ioKeys.value;
    const ENumberKind kind = ioKeys.kind;
    const LargeVector<KeyedItem>& items = ioKeys.items;
    const LargeVector<RecID>& recIDs = ioKeys.recIDs;
    ioEntry.removalOrder.clear();
    // The index takes the records in key order, those of a page together. A failure names the record, or the
    // first record of the run, that the change one by one failed on.
    std::size_t failed = 0;
    if (inChange == EChange::kAdd) {
        // The records of one key come together, in the order given, which the sort keeps. A run starts where
        // the one before it ends.
        LargeVector<std::size_t> runEnds = KeptList<std::size_t, 1>::LendRoom(items.size());
        LargeVector<std::uint64_t> runOrdinals = KeptList<std::uint64_t>::LendRoom(items.size());
        for (std::size_t first = 0; first < items.size();) {
            std::size_t end = first + 1;
            while (end < items.size() && items[end].key == items[first].key) {
                ++end;
            }
            runEnds.push_back(end);
            runOrdinals.push_back(ork::KeyOf(items[first]));
            first = end;
        }
        // Handed on by reference, which the index's std::function holds in place: a lambda of three
        // references took a block of the heap for each batch.
        const auto valueOfRun = [&](std::size_t inRun) -> const I_Value& {
            PutOrdinal(value, kind, runOrdinals[inRun]);
            return value;
        };
        try {
            ioEntry.index->AddRunsInKeyOrder(recIDs, runEnds, std::cref(valueOfRun), runOrdinals, failed);
        } catch (const xException& error) {
            const std::size_t run = std::min(failed, runEnds.size() - 1);
            HandleFailure(ioEntry, inChange, recIDs[run == 0 ? 0 : runEnds[run - 1]], error);
        }
        KeptList<std::size_t, 1>::GiveBack(runEnds);
        KeptList<std::uint64_t>::GiveBack(runOrdinals);
        return;
    }
    const auto valueOf = [&](std::size_t inAt) -> const I_Value& {
        PutOrdinal(value, kind, items[inAt].key);
        return value;
    };
    LargeVector<std::uint64_t> keys =
        ioKeys.ordinals.size() == items.size() ? std::move(ioKeys.ordinals) : KeysOf(items);
    try {
        ioEntry.index->DeleteRecordsInKeyOrder(recIDs, std::cref(valueOf), keys, failed);
    } catch (const xException& error) {
        HandleFailure(ioEntry, inChange, recIDs[std::min(failed, recIDs.size() - 1)], error);
    }
    KeptList<std::uint64_t>::GiveBack(keys);
    if (ioKeys.nulls.empty()) {
        ioEntry.removalOrder = std::move(ioKeys.items);
    }
}

bool AffectedIndexes::AddInRemovalOrder(Entry& ioEntry, std::span<const RecID> inRecIDs,
                                        std::span<const WrittenNumbers> inWritten) {
    LargeVector<KeyedItem>& order = ioEntry.removalOrder;
    if (!ioEntry.field || !ioEntry.index || order.empty() || order.size() != inRecIDs.size()) {
        return false;
    }
    const auto written = std::ranges::find(inWritten, ioEntry.field, &WrittenNumbers::field);
    if (written == inWritten.end() || written->numbers.size() != inRecIDs.size()) {
        return false;
    }
    smart_ptr<I_Value> value = ioEntry.field->get_Value()->Clone(false);
    if (NumberKindOf(*value) != ENumberKind::kReal) {
        return false;
    }
    // Each new key is read from the number written at the record's place instead of from a list of the keys
    // in the order of the records, which is neither made nor read.
    const std::span<const double> numbers = written->numbers;
    if (!PutKeysInRemovalOrder(order, numbers, [](double inNumber) { return OrdinalOfRealBits(inNumber); })) {
        return false;
    }
    KeysInOrder keys{&ioEntry, std::move(value), ENumberKind::kReal, std::move(order), {}};
    order = LargeVector<KeyedItem>();
    ListRecordsInOrder(keys, inRecIDs);
    ChangeNulls(keys, EChange::kAdd);
    ApplyInKeyOrder(keys, EChange::kAdd);
    KeptList<KeyedItem>::GiveBack(keys.items);
    KeptList<RecID>::GiveBack(keys.recIDs);
    return true;
}

bool AffectedIndexes::TakeRemovalOrder(Entry& ioEntry, LargeVector<KeyedItem>& ioItems) {
    LargeVector<KeyedItem>& order = ioEntry.removalOrder;
    if (order.size() != ioItems.size() || order.empty()) {
        return false;
    }
    // The removal's old keys are wanted no more, so the new ones take their list: a list of its own would be
    // fresh memory, which the system clears slowly.
    if (!PutKeysInRemovalOrder(order, ioItems, [](const KeyedItem& inItem) { return inItem.key; })) {
        return false;
    }
    ioItems = std::move(order);
    return true;
}

void AffectedIndexes::DiscardAll() {
    mPending.reset();
    std::ranges::for_each(mEntries, Discard);
}

void AffectedIndexes::ChangeAll(EChange inChange, RecID inRecID, ESource inSource) {
    std::size_t done = 0;
    try {
        for (; done < mEntries.size(); ++done) {
            Change(mEntries[done], inChange, inRecID, inSource);
        }
    } catch (...) {
        const EChange undo = inChange == EChange::kAdd ? EChange::kRemove : EChange::kAdd;
        while (done > 0) {
            Change(mEntries[--done], undo, inRecID, inSource);
        }
        throw;
    }
}

void AffectedIndexes::Change(Entry& ioEntry, EChange inChange, RecID inRecID, ESource inSource) {
    if (!ioEntry.index) {
        return;
    }
    // A value that cannot be read or computed is no fault of the index, and stops the change.
    ChangeEntry(ioEntry, inChange, inRecID, KeyOf(ioEntry, inRecID, inSource));
}

void AffectedIndexes::ChangeEntry(Entry& ioEntry, EChange inChange, RecID inRecID, const I_Value& inKey) {
    // A failure may have discarded the index on the way.
    if (!ioEntry.index) {
        return;
    }
    try {
        if (inChange == EChange::kAdd) {
            ioEntry.index->AddRecord(inKey, inRecID);
        } else {
            ioEntry.index->DeleteRecord(inKey, inRecID);
        }
    } catch (const xException& error) {
        HandleFailure(ioEntry, inChange, inRecID, error);
    }
}

const I_Value& AffectedIndexes::KeyOf(const Entry& inEntry, RecID inRecID, ESource inSource) {
    if (inEntry.compound) {
        return inEntry.compound->ReadKey(inRecID);
    }
    if (inSource == ESource::kCurrent) {
        return *inEntry.field->get_Value();
    }
    inEntry.field->ReadValueAt(inRecID);
    return *inEntry.field->get_OldValue(0);
}

void AffectedIndexes::HandleFailure(Entry& ioEntry, EChange inChange, RecID inRecID,
                                    const xException& inError) {
    const String name = ioEntry.field ? ioEntry.field->get_Name() : ioEntry.index->get_Name();
    const String detail =
        "." + name + ". RecID: " + ToString(inRecID) + ". Msg: " + inError.get_ErrorString();

    if (inError.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
        LogWarning("ERR_INDEX_UNIQUE_VIOLATION caught. Check the field data to be really unique.", detail);
        const I_TableEx& table =
            ioEntry.field ? *ioEntry.field->get_TablePtr() : ioEntry.compound->get_Table();
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, table.get_Name() + "." + name,
                               ioEntry.index->get_Name());
    }

    const bool isUnique = ioEntry.index->get_IsUnique();
    Discard(ioEntry);
    if (inError.get_ErrorCode() != ERR_INDEX_CORRUPTED) {
        LogWarning(inChange == EChange::kAdd ? "Eat throw from AddRecordToIndex()"
                                             : "Eat throw from DeleteRecordFromIndex()",
                   detail);
    } else if (isUnique) {
        LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", detail);
        inError.Rethrow();
    } else {
        LogWarning("ERR_INDEX_CORRUPTED caught. Throwing the index file for future rebuild.", detail);
    }
}

void AffectedIndexes::Discard(Entry& ioEntry) {
    if (!std::exchange(ioEntry.index, nullptr)) {
        return;
    }
    if (ioEntry.compound) {
        ioEntry.compound->Discard();
    } else {
        ioEntry.field->get_FldStorage()->DropIndex();
    }
}

}  // namespace ork
