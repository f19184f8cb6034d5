#pragma once

#include <exception>

#include "ZShared/Errors/Exception.h"

namespace ork {

/// Reindexes several objects in turn. A unique index that could not be built again, whose field keeps the
/// index that it had, stops none of the others: the first such failure passes on from Finish, once all are
/// done. Any other failure passes on at once.
class ReindexFailures {
public:
    template <class Work>
    void Run(Work&& inWork) {
        try {
            inWork();
        } catch (const xException& error) {
            if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) {
                throw;
            }
            if (!mFirst) {
                mFirst = std::current_exception();
            }
        }
    }

    /// Throws the first failure that Run kept.
    void Finish() const {
        if (mFirst) {
            std::rethrow_exception(mFirst);
        }
    }

private:
    std::exception_ptr mFirst;
};

/// Runs a reindex that the opening of a database needs. A unique index that cannot be built again keeps the
/// one it had, and the warnings log names its field: the database opens all the same.
template <class Work>
void ReindexWhileOpening(Work&& inWork) {
    ReindexFailures().Run(inWork);
}

}  // namespace ork
