#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

class I_FieldEx;

/// The keys of both sides of a join as small numbers, one for each row: a left and a right row have equal
/// keys exactly when they have one rank other than 0. Ranks ascend with the keys; 0 is that of NULL, and
/// may be that of any key that the other side lacks.
struct KeyRanks {
    LargeVector<std::uint32_t> left;
    LargeVector<std::uint32_t> right;
    std::uint32_t highest = 0;
};

/// The values of a field at some records, in which 0 reads as NULL: those of the list, or, where a set is
/// given, those of the set in its order. A set is read a batch at a time, so that a large one is never
/// listed.
struct KeyColumn {
    I_FieldEx& field;
    std::span<const RecID> recIDs;
    const I_RowSet* records = nullptr;

    std::size_t get_Count() const { return records ? records->get_Count() : recIDs.size(); }

    /// Hands inVisit the records in their order, up to kRecordBatchSize at a time.
    template <class Visit>
    void ForEachBatch(Visit&& inVisit) const {
        records ? ork::ForEachBatch(*records, inVisit) : ForEachBatchOf(recIDs, inVisit);
    }
};

/// Texts are compared under the collation of inCollating, which is one of the two fields.
KeyRanks RankValues(const KeyColumn& inLeft, const KeyColumn& inRight, const I_FieldEx& inCollating);

/// The RecIDs themselves are the keys.
KeyRanks RankRecIDs(std::span<const RecID> inLeft, std::span<const RecID> inRight);

/// The ranks of the key that consists of both.
KeyRanks RankPairs(const KeyRanks& inFirst, const KeyRanks& inSecond);

}  // namespace ork
