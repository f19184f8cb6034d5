#pragma once

#include <atomic>

#include "ZShared/Threads/Threads.h"

namespace ork {

/// A setting that all host threads share and of which each kernel thread has a private copy.
/// Tag tells the variables apart: there is one variable for each tag.
template <class T, class Tag>
class GTLS_Var {
public:
    T get() const { return gIsThisZKernelThread ? sPrivate : mShared.load(std::memory_order_relaxed); }

    void put(T inValue) {
        if (gIsThisZKernelThread) {
            sPrivate = inValue;
        } else {
            mShared.store(inValue, std::memory_order_relaxed);
        }
    }

    /// Gives the calling thread's private copy the shared value.
    void CopySharedValue() { sPrivate = mShared.load(std::memory_order_relaxed); }

private:
    std::atomic<T> mShared{};
    static inline thread_local T sPrivate{};
};

}  // namespace ork
