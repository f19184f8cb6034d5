#pragma once

#include "ZShared/Errors/Exception.h"
#include "ZShared/Errors/FailuresKept.h"

namespace ork {

/// Whether the failure is that of a unique index that could not be built again.
inline bool IsUniqueViolation(const xException& inError) {
    return inError.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION;
}

/// Reindexes several objects in turn. A unique index that could not be built again, whose field keeps the
/// index that it had, stops none of the others: the first such failure passes on from Finish, once all are
/// done. Any other failure passes on at once.
using ReindexFailures = FailuresKept<xException, IsUniqueViolation>;

/// Runs a reindex that the opening of a database needs. A unique index that cannot be built again keeps the
/// one it had, and the warnings log names its field: the database opens all the same.
template <class Work>
void ReindexWhileOpening(Work&& inWork) {
    ReindexFailures().Run(inWork);
}

}  // namespace ork
