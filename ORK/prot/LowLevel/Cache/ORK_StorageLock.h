#pragma once

#include <cstdint>
#include <mutex>

namespace ork {

/// Guards the page caches and all that lies behind them: volumes and journals.
///
/// Databases on different threads share the caches, and a miss in one may write a page of
/// another. The lock nests. Work on a page that is already pinned does not need it.
///
/// Each thread counts how deep it holds the lock, so that taking it again inside costs no atomic
/// operation: a caller that is about to take it many times in a row can take it once around them.
class StStorageLock {
public:
    StStorageLock() {
        if (tDepth == 0) {
            sMutex.lock();
        }
        ++tDepth;
    }

    ~StStorageLock() {
        if (--tDepth == 0) {
            sMutex.unlock();
        }
    }

    StStorageLock(const StStorageLock&) = delete;
    StStorageLock& operator=(const StStorageLock&) = delete;

private:
    static inline std::mutex sMutex;

    /// The kernel is loaded with the process, so its thread-local data sits in the static block, and
    /// reaching it needs no call.
    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit std::uint32_t tDepth = 0;
};

}  // namespace ork
