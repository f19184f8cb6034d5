#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_FieldEx;
class Index_Imp;
struct BuiltOrder;

/// Gives each record of a table the rank of its value in one field: 1 for the least value, 2 for the next,
/// and 0 for NULL. It is drawn from the field's index, which owns it and drops it at its next change.
class SM_Imp : noncopyable {
public:
    virtual ~SM_Imp() = default;

    /// The map covers the RecIDs from 1 to this.
    virtual std::uint32_t get_RecordCount() const = 0;
    /// The bytes that it takes in the table's storage.
    virtual std::uint64_t get_Size() const = 0;
    /// A RecID that the map does not cover, such as 0, has the key 0.
    virtual void GetKeys(std::span<const RecID> inRecIDs, std::span<std::uint64_t> outKeys) = 0;
    /// GetKeys into the keys of the pairs, their complements where inComplement is set.
    virtual void GetKeysOfPairs(std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                                bool inComplement) = 0;
};

/// The map of the index's field, from memory or from disk. When there is no valid one and inBuild is set,
/// it is built, unless the keys of the index do not tell the order of the values. Otherwise null. A map is
/// built from inOrder where that is the order that filling the index left and nothing has changed since.
SM_Imp* GetSortMap(I_FieldEx& inField, Index_Imp& ioIndex, bool inBuild, const BuiltOrder* inOrder = nullptr);

/// The records that the index files, by the rank of their keys (1 for the least, as a map ranks them) and
/// then by RecID, as BuiltOrder holds them, read from its pages; the index is to file each record from
/// inFirst to inLast once. Empty where its pages do not show that, so that the caller ranks the records
/// otherwise.
LargeVector<KeyedItem> ReadIndexOrder(Index_Imp& inIndex, RecID inFirst, RecID inLast);

/// Removes the file of the field's map, if there is one. No map may have it open.
void ThrowOutStoredSortMap(const I_FieldEx& inField);

}  // namespace ork
