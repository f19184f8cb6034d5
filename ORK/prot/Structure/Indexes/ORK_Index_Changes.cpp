/*
 * Adds, deletes and bulk loads pairs of value and record. A value becomes one or more keys in
 * MakeKeys, InsertKey and DeleteKey pass these to mPage, and the header counts follow: valueCount
 * for distinct keys, recordCount for records, those with null values included. StDiagnoseLock and
 * BeginChange come before the first change to a page or the header. Where a key does not tell its
 * whole value, uniqueness is settled by comparing the values of the records. Keys are written into
 * shared buffers such as mKey, so each must be used before the next is made.
 */
#include <algorithm>
#include <functional>

#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/ORK_RecordCollector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/Threads.h"

namespace ork {

// A cut key no longer holds the full value, so it is accepted only in an index that has fields.
// The result refers to mKey and changes with the next key written there.
const KeyBytes& Index_Imp::MakeStoredKey(const I_Value& inValue) {
    const EKeyFit fit = mFormat->Write(inValue, mKey);
    if (fit == EKeyFit::kNone || (fit == EKeyFit::kCut && mFields.empty())) {
        Fail(ERR_INDEX_ERROR);
    }
    return mKey;
}

std::span<const KeyBytes> Index_Imp::MakeKeys(const I_Value& inValue) {
    return {&MakeStoredKey(inValue), 1};
}

void Index_Imp::AddRecord(const I_Value& inValue, RecID inRecID) {
    if (!AddRecordIfAbsent(inValue, inRecID)) {
        Fail(ERR_INDEX_UNIQUE_VIOLATION);
    }
}

bool Index_Imp::AddRecordIfAbsent(const I_Value& inValue, RecID inRecID) {
    if (inRecID == 0) {
        throw xIndexError(ERR_INDEX_ERROR);
    }
    const StDiagnoseLock lock;
    BeginChange();
    // A null value gets no key, so even a unique index takes many of them. Adding null for records
    // 7 and 8 raises recordCount by 2 and valueCount by 0.
    if (!inValue.get_IsNull()) {
        if (!InsertKeys(inValue, inRecID)) {
            return false;
        }
        Count(Index_Statistics::kAddPair);
    }
    // Counted once per record, however many keys its value has.
    ++EditHeader().recordCount;
    return true;
}

/// Files the record under all keys of the value or, when one is refused, under none.
bool Index_Imp::InsertKeys(const I_Value& inValue, RecID inRecID) {
    const std::span<const KeyBytes> keys = MakeKeys(inValue);
    for (std::size_t done = 0; done < keys.size(); ++done) {
        if (!InsertKey(keys[done], inRecID, &inValue)) {
            // If the third of three keys is refused, done is 2 and the first two are taken out
            // again. DeleteKey also lowers valueCount for those that were new.
            for (const KeyBytes& key : keys.first(done)) {
                DeleteKey(key, inRecID);
            }
            return false;
        }
    }
    return true;
}

bool Index_Imp::InsertKey(std::span<const std::byte> inKey, RecID inRecID, const I_Value* inValue) {
    const KeySearch search(*mFormat, inKey);
    // In a unique index, different values may still share a key that does not tell them apart. If
    // "abcd" and "abce" both had the key "abc", their records would be compared by value and both
    // filed under it. The page is therefore told to refuse a second record only when sharesKey is
    // false.
    const bool sharesKey = mIsUnique && NeedsConfirmation(inKey.data());
    if (sharesKey && IsHeldByAnotherRecord(mPage->FindKey(search), inValue, inRecID)) {
        return false;
    }
    // Equal values can have different keys, which a look at this key alone would miss. LoadKey
    // passes no value and makes this check itself beforehand.
    if (mIsUnique && inValue && IsHeldUnderOtherKeys(*inValue, inRecID)) {
        return false;
    }
    const EInsertion insertion = mPage->InsertKey(search, inRecID, mIsUnique && !sharesKey);
    if (insertion == EInsertion::kNewKey) {
        ++EditHeader().valueCount;
    }
    return insertion != EInsertion::kRefused;
}

bool Index_Imp::IsHeldByAnotherRecord(const EntryRange& inEntries, const I_Value* inValue, RecID inRecID) {
    if (inEntries.get_IsEmpty()) {
        return false;
    }
    std::vector<RecID> candidates;
    RecordCollector collector(candidates);
    CollectAll(inEntries, collector);
    // A record does not conflict with itself.
    std::erase(candidates, inRecID);
    if (candidates.empty()) {
        return false;
    }
    // Cloned because ReadRecordValue hands out a reference, and the reads below may refill the
    // object behind it.
    const smart_ptr<I_Value> value = (inValue ? *inValue : ReadRecordValue(inRecID)).Clone();
    return std::ranges::any_of(candidates,
                               [&](RecID inOther) { return ReadRecordValue(inOther).Compare(*value) == 0; });
}

bool Index_Imp::IsHeldUnderOtherKeys(const I_Value& inValue, RecID inRecID) {
    const std::function<int(const std::byte*)> comparison =
        CanConfirm() ? mFormat->CompareWithEquals(inValue) : nullptr;
    // An empty comparison means that there are no other keys to look under, or that records cannot
    // be read to confirm a match.
    return comparison && IsHeldByAnotherRecord(LocateEquals(comparison), &inValue, inRecID);
}

// The variant for loading, where only the key is at hand. It rebuilds a value from the key to find
// the range of equals, and passes null so that the full value is read from the record.
bool Index_Imp::IsHeldUnderOtherKeys(std::span<const std::byte> inKey, RecID inRecID) {
    if (!mFormat->get_CanCut() || !CanConfirm()) {
        return false;
    }
    // The key's text, cut or whole, bounds the keys of the value's equals as the value would.
    if (!mKeyValue) {
        mKeyValue = mFormat->MakeValue();
    }
    mFormat->Read(inKey.data(), *mKeyValue);
    const std::function<int(const std::byte*)> comparison = mFormat->CompareWithEquals(*mKeyValue);
    return comparison && IsHeldByAnotherRecord(LocateEquals(comparison), nullptr, inRecID);
}

void Index_Imp::DeleteRecord(const I_Value& inValue, RecID inRecID) {
    // Refusing an empty index also keeps the unsigned recordCount from wrapping below 0.
    if (inRecID == 0 || get_RecordCount() == 0) {
        throw xIndexError(ERR_INDEX_ERROR);
    }
    const StDiagnoseLock lock;
    BeginChange();
    bool wasHeld = true;
    if (!inValue.get_IsNull()) {
        Count(Index_Statistics::kDeletePair);
        for (const KeyBytes& key : MakeKeys(inValue)) {
            // DeleteKey stands first so that it runs for every key, even after one was not held.
            wasHeld = DeleteKey(key, inRecID) && wasHeld;
        }
    }
    // With a key missing, the record was not fully filed here, so the count stays as it is.
    if (wasHeld) {
        --EditHeader().recordCount;
    }
}

bool Index_Imp::DeleteKey(std::span<const std::byte> inKey, RecID inRecID) {
    // In an empty index the answer is simply false, without the corruption error that a non-unique
    // index raises below.
    if (get_AllEntries().get_IsEmpty()) {
        return false;
    }
    const ERemoval removal = mPage->DeleteKey(KeySearch(*mFormat, inKey), inRecID);
    if (removal == ERemoval::kKeyRemoved) {
        --EditHeader().valueCount;
    }
    // In a unique index that is no damage: it may have refused this record because another has the key.
    if (removal == ERemoval::kNotHeld && !mIsUnique) {
        Fail(ERR_INDEX_PAGE_CORRUPTED);
    }
    return removal != ERemoval::kNotHeld;
}

void Index_Imp::AddRecords(const I_Value& inValue, const I_RowSet& inRecords) {
    for (const RecID recID : inRecords) {
        AddRecord(inValue, recID);
    }
}

void Index_Imp::AddRecordRun(const I_Value& inValue, std::span<const RecID> inRecIDs) {
    // Strictly ascending: {3, 5, 9} passes, while {3, 5, 5} does not because an equal pair is also
    // found.
    const bool isAscending = std::ranges::adjacent_find(inRecIDs, std::greater_equal<>()) == inRecIDs.end();
    // The size test comes before front(), which needs an element. In an ascending run only the
    // first RecID can be 0, so testing that one is enough.
    const bool mayAppend =
        !mIsUnique && inRecIDs.size() > 1 && !inValue.get_IsNull() && isAscending && inRecIDs.front() != 0;
    const std::span<const KeyBytes> keys = mayAppend ? MakeKeys(inValue) : std::span<const KeyBytes>();
    if (keys.size() == 1) {
        const KeySearch search(*mFormat, keys.front());
        // A key above all others can be appended with its whole list in one step, which adds one
        // value and as many records as the run has.
        if (mPage->IsAboveAllKeys(search)) {
            const StDiagnoseLock lock;
            BeginChange();
            mPage->AppendKey(keys.front(), inRecIDs);
            ++EditHeader().valueCount;
            EditHeader().recordCount += static_cast<std::uint32_t>(inRecIDs.size());
        } else if (!InsertRunOfNewKey(search, inRecIDs)) {
            // AddRecord counts its own pairs, hence the return before the loop below.
            AddEachRecord(inValue, inRecIDs);
            return;
        }
        for (std::size_t count = 0; count < inRecIDs.size(); ++count) {
            Count(Index_Statistics::kAddPair);
        }
        return;
    }
    AddEachRecord(inValue, inRecIDs);
}

void Index_Imp::DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                        std::span<const std::uint64_t> /*inOrdinals*/, std::size_t& outAt) {
    // outAt belongs to the caller, so if DeleteRecord throws it still tells which record was being
    // handled. After a full pass it equals the number of records.
    for (outAt = 0; outAt < inRecIDs.size(); ++outAt) {
        DeleteRecord(inValueOf(outAt), inRecIDs[outAt]);
    }
}

void Index_Imp::AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                                  const BatchValue& inValueOf, std::span<const std::uint64_t> /*inOrdinals*/,
                                  std::size_t& outAt) {
    std::size_t first = 0;
    // Here outAt counts runs, and inValueOf takes the number of the run. The ends are exclusive:
    // {2, 5} gives records 0 to 1 for the first run and 2 to 4 for the second.
    for (outAt = 0; outAt < inRunEnds.size(); ++outAt) {
        AddRecordRun(inValueOf(outAt), inRecIDs.subspan(first, inRunEnds[outAt] - first));
        first = inRunEnds[outAt];
    }
}

const KeyBytes* Index_Imp::SingleKeyOf(const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        return nullptr;
    }
    const std::span<const KeyBytes> keys = MakeKeys(inValue);
    return keys.size() == 1 ? &keys.front() : nullptr;
}

bool Index_Imp::TakesOrdinals(std::span<const std::uint64_t> inOrdinals, const I_Value& inFirst) {
    if (inOrdinals.empty() || get_IsByWords() || !mFormat->get_KeysAreValueNumbers() ||
        inFirst.get_IsNull() || inFirst.get_Type() != mFormat->get_Pattern().get_Type()) {
        return false;
    }
    const KeyBytes* key = SingleKeyOf(inFirst);
    if (!key) {
        return false;
    }
    // Tries out the first ordinal: it must yield the same key as the value itself. A second buffer
    // is needed because key may point into mKey.
    mFormat->WriteOrdinal(inOrdinals.front(), mKeyOfFirstOrdinal);
    return mKeyOfFirstOrdinal == *key;
}

void Index_Imp::AddEachRecord(const I_Value& inValue, std::span<const RecID> inRecIDs) {
    for (const RecID recID : inRecIDs) {
        AddRecord(inValue, recID);
    }
}

void Index_Imp::AddRecordToValues(const I_RowSet& inValues, RecID inRecID) {
    const smart_ptr<I_Value> value = mSourceValue->Clone(false);
    for (const RecID number : inValues) {
        // Each number in the set is taken as a value of its own, and one clone is refilled for all
        // of them.
        value->put_ULong(number);
        AddRecord(*value, inRecID);
    }
}

void Index_Imp::AddToRecordCount(std::uint32_t inCount) {
    const StDiagnoseLock lock;
    BeginChange();
    // Has the same effect on the header as adding that many null values: no key and no change to
    // valueCount.
    EditHeader().recordCount += inCount;
}

// Files a finished key with its records. recordCount is left alone here and is raised separately
// through AddToRecordCount.
void Index_Imp::LoadKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs,
                        bool inIsAboveAllKeys) {
    const StDiagnoseLock lock;
    BeginChange();
    if (mIsUnique && !inRecIDs.empty() && IsHeldUnderOtherKeys(inKey, inRecIDs.front())) {
        Fail(ERR_INDEX_UNIQUE_VIOLATION);
    }
    if (inIsAboveAllKeys) {
        // A unique index appends only the first record, and the rest must pass the checks in
        // InsertKey. With {4, 9}, record 4 is appended and 9 is refused, unless the key needs
        // confirmation and the two values differ.
        const std::size_t count = mIsUnique ? 1 : inRecIDs.size();
        mPage->AppendKey(inKey, inRecIDs.first(count));
        ++EditHeader().valueCount;
        inRecIDs = inRecIDs.subspan(count);
    }
    for (const RecID recID : inRecIDs) {
        if (!InsertKey(inKey, recID, nullptr)) {
            Fail(ERR_INDEX_UNIQUE_VIOLATION);
        }
    }
}

}  // namespace ork
