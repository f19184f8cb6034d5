#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_FieldEx;

/// One number for each of the records, which may come in any order and more than once, that orders as the
/// field's values do. NULL, and the RecID 0, get 0, which no value shares with them. The numbers of two
/// calls cannot be compared.
///
/// Small numbers are read straight from the column. Any other field of a stored table is made indexed,
/// and is then ranked by its sort map where that pays, else by the values at hand.
LargeVector<std::uint64_t> LoadSortKeys(I_FieldEx& inField, std::span<const RecID> inRecIDs);

/// LoadSortKeys' keys of inRecIDs written into the keys of ioPairs, place by place, or their complements
/// where inComplement is set, where the field's sort map gives them; false, with nothing written, otherwise.
bool LoadSortKeysIntoPairs(I_FieldEx& inField, std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                           bool inComplement);

/// inRecIDs, all the records of the field's table in ascending order, each with a key, ordered as a sort of
/// LoadSortKeys' keys orders them (by key, then by place), where this call fills the field's index for the
/// sort: the keys are then the ranks of the sort map, built meanwhile. Otherwise empty, and LoadSortKeys
/// gives the keys, with the index and the map that this call may have made.
LargeVector<KeyedItem> TakeBuiltOrder(I_FieldEx& inField, std::span<const RecID> inRecIDs);

/// Fills in a number for each record of a batch. A lesser value never gets a greater number, in whichever
/// batch it comes, but different values may share one.
using RoughKeyReader = std::function<void(std::span<const RecID> inBatch, std::span<std::uint64_t> outKeys)>;

/// Valid until the field changes. Null when the values of a set of that size can only be ranked all at once.
RoughKeyReader MakeRoughKeyReader(I_FieldEx& inField, std::size_t inSetSize);

/// Whether the field's rough keys are its values' own ordinals, so that the keys of one record are the same
/// in every call for as long as the field's files are unchanged.
bool HasLastingRoughKeys(I_FieldEx& inField);

}  // namespace ork
