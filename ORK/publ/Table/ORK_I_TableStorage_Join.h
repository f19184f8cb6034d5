#pragma once

#include <span>

#include "ZShared/Objects/Types.h"

namespace ork {

/// What the storage of a join table adds to I_TableStorage: for each of its rows, a record of each joined
/// table. It is reached by dynamic_cast from the table's storage.
class I_TableStorage_Join {
public:
    /// For each RecID of the join table, the RecID of the joined table at inTablePosition (from 1) in that
    /// row; 0 where the row has no record of it.
    virtual void ReadSourceRecIDs(std::span<const RecID> inRows, std::uint16_t inTablePosition,
                                  std::span<RecID> outRecIDs) const = 0;

protected:
    ~I_TableStorage_Join() = default;
};

}  // namespace ork
