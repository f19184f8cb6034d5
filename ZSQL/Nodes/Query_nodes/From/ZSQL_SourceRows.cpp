/*
 * Finds the rows of a source when they are first needed and changes their form to suit the reader.
 * The const methods share mutable state: a pending search gives way to mRecords, and listing
 * replaces a bit set there by an array.
 */
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_SourceRows.h"

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork::zsql {

smart_ptr<I_RowSet> SourceRows::RunSearch(NumbersAlong* ioAlong) const {
    smart_ptr<I_RowSet> found = mSearch(ioAlong);
    // Cleared only after the search has returned, so one that throws stays pending.
    mSearch = nullptr;
    return found ? found : MakeRef<ArraySet>();
}

bool SourceRows::ReadAlong(NumbersAlong& ioAlong) const {
    if (mRecords || !mSearch) {
        return false;
    }
    // The records are kept even if the numbers were not read along, so the search is not repeated.
    mRecords = RunSearch(&ioAlong);
    return ioAlong.isRead;
}

std::span<const RecID> SourceRows::get_List() const {
    if (const BitSet* bits = get_Records()->AsBitSet()) {
        // This keeps the bit set alive while it is listed, and lets get_Bits return it afterwards.
        mBits = mRecords;
        mRecords = MakeRef<ArraySet>(ListItemsShared(*bits), ArraySet::Ascending());
    }
    mRecords = toArraySet(mRecords);
    return mRecords->AsArraySet()->get_Items();
}

bool SourceRows::get_IsRunFromFirst() const {
    const BitSet* bits = get_Bits();
    return bits && bits->get_IsFull();
}

LargeVector<RecID> SourceRows::FindRecordsAt(std::span<const std::uint32_t> inPlaces) const {
    // The places lie anywhere in a long list.
    constexpr std::size_t kPlacesAhead = 32;
    LargeVector<RecID> records;
    records.reserve(inPlaces.size());
    if (get_IsRunFromFirst()) {
        for (const std::uint32_t place : inPlaces) {
            // Place 0 is record 1 and place 41 is record 42.
            records.push_back(place + 1);
        }
        return records;
    }
    const std::span<const RecID> list = get_List();
    for (std::size_t at = 0; at < inPlaces.size(); ++at) {
        if (at + kPlacesAhead < inPlaces.size()) {
            __builtin_prefetch(&list[inPlaces[at + kPlacesAhead]]);
        }
        records.push_back(list[inPlaces[at]]);
    }
    return records;
}

}  // namespace ork::zsql
