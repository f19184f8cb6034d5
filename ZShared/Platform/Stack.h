#pragma once

#include <cstdint>

namespace ork {

/// Fails with ERR_FEATURE_NOT_SUPPORTED when the calling thread is down to the last half of its stack, or to
/// the last 4 MiB of a large one. The rest is kept for walking one expression tree, so call it where trees
/// are built, and where one leads into another, as into a view or a method.
void RequireStackRoom();

/// The part of the calling thread's stack that RequireStackRoom keeps, found once, for a walk that asks at
/// every step: asking the thread for it each time cost more than the check itself. Where the system does not
/// tell, nothing is kept.
class StackRoom {
public:
    /// The calling thread's.
    StackRoom();

    /// RequireStackRoom, on the thread that made this.
    void Require() const {
        // A coroutine of the host runs on a stack of its own, anywhere outside these bounds.
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (here - mReserveBegin < mReserveSize) [[unlikely]] {
            ThrowNoRoom();
        }
    }

private:
    [[noreturn]] static void ThrowNoRoom();

    std::uintptr_t mReserveBegin = 0;
    std::uintptr_t mReserveSize = 0;
};

}  // namespace ork
