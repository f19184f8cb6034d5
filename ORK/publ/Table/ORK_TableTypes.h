#pragma once

#include <cstdint>

#include "ZShared/Objects/Types.h"

namespace ork {

class I_TableEx;

/// The values are stored in the schema.
enum class ETableKind : std::uint32_t {
    kPermanent = 0,
    kTemporary = 1,
    kSystem = 2,
    kInternalTemporary = 3,  ///< The result of a query or a join. It has no RecID and OID fields.
};

constexpr bool IsTemporary(ETableKind inKind) {
    return inKind == ETableKind::kTemporary || inKind == ETableKind::kInternalTemporary;
}

/// How a table keeps its records. The values are stored in the schema.
enum class ETableLayout : std::uint32_t {
    kSeparate = 1,  ///< A file for each field.
    kSolid = 2,
    kBitSet = 3,    ///< A set of another table's records.
    kArraySet = 4,  ///< An ordered list of another table's records.
    kJoin = 5,
    /// Rows in memory, column by column, that whoever made the table writes. Only an internal temporary
    /// table has it, so it is never stored.
    kValues = 6,
};

enum class ELockKind : std::uint8_t {
    kNone = 0,
    kShared = 1,     ///< Any number of holders, who are counted but not named.
    kExclusive = 2,  ///< One holder.
};

/// Who holds a record lock: 1 to kMaxLockOwner.
using LockOwner = std::uint16_t;
inline constexpr LockOwner kMaxLockOwner = 0x7FFF;

/// The record that a request could not lock. An empty request conflicts at RecID 0.
struct LockConflict {
    I_TableEx* table;
    RecID recID;
};

}  // namespace ork
