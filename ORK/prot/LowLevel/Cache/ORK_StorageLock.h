#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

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
            if (tIsDeferred) {
                // The deferring scope outside now holds it too, until it ends.
                tIsDeferred = false;
                tHoldsDeferred = true;
                ++tDepth;
            }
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
    friend class StStorageLockAtFirstUse;

    static inline std::mutex sMutex;

    /// The kernel is loaded with the process, so its thread-local data sits in the static block, and
    /// reaching it needs no call.
    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit std::uint32_t tDepth = 0;
    /// Whether an StStorageLockAtFirstUse waits for the first lock, and whether it holds one.
    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit bool tIsDeferred = false;
    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit bool tHoldsDeferred = false;
};

/// Keeps the storage lock from the first StStorageLock within its scope to the scope's end, so that the
/// ones after it find the lock taken. Where the work within takes the lock many times, this spares all
/// but the first taking; where it takes none, as when every page is already pinned, it costs nothing.
class StStorageLockAtFirstUse {
public:
    StStorageLockAtFirstUse() : mIsOuter(StStorageLock::tDepth == 0 && !StStorageLock::tIsDeferred) {
        if (mIsOuter) {
            StStorageLock::tIsDeferred = true;
        }
    }

    ~StStorageLockAtFirstUse() {
        if (!mIsOuter) {
            return;
        }
        StStorageLock::tIsDeferred = false;
        if (std::exchange(StStorageLock::tHoldsDeferred, false) && --StStorageLock::tDepth == 0) {
            StStorageLock::sMutex.unlock();
        }
    }

    StStorageLockAtFirstUse(const StStorageLockAtFirstUse&) = delete;
    StStorageLockAtFirstUse& operator=(const StStorageLockAtFirstUse&) = delete;

private:
    const bool mIsOuter;
};

}  // namespace ork
