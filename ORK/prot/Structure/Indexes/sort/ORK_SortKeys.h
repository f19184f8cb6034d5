#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

class I_FieldEx;

/// One number for each of the records, which may come in any order and more than once, that orders as the
/// field's values do. NULL, and the RecID 0, get 0, which no value shares with them. The numbers of two
/// calls cannot be compared.
///
/// Small numbers are read straight from the column. Any other field of a stored table is made indexed,
/// and is then ranked by its sort map where that pays, else by the values at hand.
std::vector<std::uint64_t> LoadSortKeys(I_FieldEx& inField, std::span<const RecID> inRecIDs);

}  // namespace ork
