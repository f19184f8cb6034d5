#include "ZShared/Platform/Stack.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr std::size_t kLargestReserve = 4 * 1024 * 1024;

/// The far end of a thread's stack, which grows downwards. Empty when the system does not tell.
struct Reserve {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

Reserve FindReserve() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
        return {};
    }
    void* lowest = nullptr;
    std::size_t size = 0;
    ::pthread_attr_getstack(&attributes, &lowest, &size);
    ::pthread_attr_destroy(&attributes);
    const auto begin = reinterpret_cast<std::uintptr_t>(lowest);
    return {begin, begin + std::min(size / 2, kLargestReserve)};
}

}  // namespace

void RequireStackRoom() {
    thread_local const Reserve reserve = FindReserve();
    // A coroutine of the host runs on a stack of its own, anywhere outside these bounds.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here >= reserve.begin && here < reserve.end) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Nesting this deep");
    }
}

}  // namespace ork
