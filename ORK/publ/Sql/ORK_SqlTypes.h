#pragma once

#include <cstdint>

#include "ZShared/Containers/Array.h"

namespace ork {
class I_Value;
}

namespace ork::zsql {

enum class ECursorLocation : std::uint32_t { kClientSide = 1, kServerSide = 2 };

/// What a cursor does to the records that it shows, for as long as it lives.
enum class ELockType : std::uint32_t {
    kNoLocks = 1,
    kReadOnly = 2,   ///< Shared locks; the cursor refuses writes.
    kReadWrite = 3,  ///< Exclusive locks; only for a server-side cursor.
};

/// Kept with a cursor for the host. Every cursor can move both ways.
enum class ECursorDirection : std::uint32_t { kForwardOnly = 1, kRandom = 2 };

struct CursorOptions {
    ECursorLocation location = ECursorLocation::kServerSide;
    ELockType lockType = ELockType::kNoLocks;
    ECursorDirection direction = ECursorDirection::kForwardOnly;
};

/// What a statement did besides its result. The bits combine.
enum EQueryFlags : std::uint16_t {
    kSchemaChanged = 0x1,
    kCurrentDatabaseChanged = 0x2,
};

/// The messages that SqlQueryEx collects in its result. The bits combine.
enum EQueryOptions : std::uint16_t {
    kCollectWarnings = 0x1,
    kCollectTunes = 0x2,
    kCollectOutputs = 0x4,
};

/// The values of a text's parameter markers: '?' takes the next one, ':2' the second. The engine copies them,
/// so the caller may change them once the call has returned.
using BindValues = ArrayOfSmartPtrs<I_Value>;

/// A batch: the text runs once for each row.
using BindRows = ArrayOfSmartPtrs<BindValues>;

}  // namespace ork::zsql
