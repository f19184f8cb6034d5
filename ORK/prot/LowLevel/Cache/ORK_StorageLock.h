#pragma once

#include <mutex>

namespace ork {

/// Guards the page caches and all that lies behind them: volumes and journals.
///
/// Databases on different threads share the caches, and a miss in one may write a page of
/// another. The lock nests. Work on a page that is already pinned does not need it.
class StStorageLock {
public:
    StStorageLock() : mLock(sMutex) {}

private:
    static inline std::recursive_mutex sMutex;

    std::lock_guard<std::recursive_mutex> mLock;
};

}  // namespace ork
