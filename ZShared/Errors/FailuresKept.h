#pragma once

#include <exception>

namespace ork {

/// Runs several parts of one work in turn. A failure that IsKept accepts stops none of the others: the first
/// such failure passes on from Finish, once all are done. Any other failure passes on at once.
template <class Exception, bool (*IsKept)(const Exception&)>
class FailuresKept {
public:
    template <class Work>
    void Run(Work&& inWork) {
        try {
            inWork();
        } catch (const Exception& error) {
            if (!IsKept(error)) {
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

}  // namespace ork
