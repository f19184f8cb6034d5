#pragma once

#include <algorithm>
#include <iterator>

#include "ZShared/Errors/ErrorCodes.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Errors/FailuresKept.h"

namespace ork {

/// The codes of the internal errors with which the storage and the fields report stored bytes that cannot be
/// as they stand: a page, a list of pages, a map of segments, an embedded file or a stored length. Any other
/// internal error is a misuse of the engine, never the file's fault.
inline constexpr ErrorCode kStoredDamageCodes[] = {
    ERR_INTERNAL_DATA_CORRUPTED,         ERR_INTERNAL_VARCHAR_CORRUPTED,    ERR_INTERNAL_EMBFILE_NOT_FOUND,
    ERR_INTERNAL_VARCHAR_PAGE_CORRUPTED, ERR_INTERNAL_SEGMENTMAP_CORRUPTED, ERR_INTERNAL_WRONG_SEGMENT,
    ERR_INTERNAL_PAGEFILE_CORRUPTED,     ERR_PAGE_INVENTORY_CORRUPTED,      ERR_INTERNAL_FIELD_WRONG_LENGTH,
};

/// Whether an error of the code is what the storage finds in damaged files.
inline bool IsStoredDamage(ErrorCode inCode) {
    return std::ranges::find(kStoredDamageCodes, inCode) != std::end(kStoredDamageCodes);
}

/// Whether the internal error is what the storage finds in damaged files.
inline bool IsStoredDamageError(const xInternalError& inError) {
    return IsStoredDamage(inError.get_ErrorCode());
}

/// Opens several parts in turn. Damage that the storage finds in one part's files stops none of the others,
/// which then read as they stand: the first such failure passes on from Finish, once all are done. Any other
/// failure passes on at once.
using StoredDamageFailures = FailuresKept<xInternalError, IsStoredDamageError>;

}  // namespace ork
