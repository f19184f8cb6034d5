#include "ZShared/Platform/Stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "ZShared/Errors/Exception.h"

extern "C" void* __libc_stack_end;

namespace ork {
namespace {

constexpr std::size_t kLargestReserve = 4 * 1024 * 1024;

/// The far end of a thread's stack, which grows downwards. Empty when the system does not tell.
struct Reserve {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

Reserve ReserveFrom(std::uintptr_t inLowest, std::size_t inSize) {
    return {inLowest, inLowest + std::min(inSize / 2, kLargestReserve)};
}

/// The first thread's stack ends a little above where the program started, and may grow to the limit below
/// it. The system's own answer reads the whole map of the process for the end, which took more than parsing
/// the first statement. Starting from the lower place puts the reserve as much lower, by the program's
/// arguments and environment; without a limit, the map tells how far the stack may grow.
std::optional<Reserve> FindFirstThreadReserve() {
    rlimit limit{};
    if (::gettid() != ::getpid() || ::getrlimit(RLIMIT_STACK, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    const auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    if (top < limit.rlim_cur) {
        return std::nullopt;
    }
    return ReserveFrom(top - limit.rlim_cur, limit.rlim_cur);
}

Reserve FindReserve() {
    if (const std::optional<Reserve> first = FindFirstThreadReserve()) {
        return *first;
    }
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
        return {};
    }
    void* lowest = nullptr;
    std::size_t size = 0;
    ::pthread_attr_getstack(&attributes, &lowest, &size);
    ::pthread_attr_destroy(&attributes);
    return ReserveFrom(reinterpret_cast<std::uintptr_t>(lowest), size);
}

const Reserve& ThreadReserve() {
    thread_local const Reserve reserve = FindReserve();
    return reserve;
}

}  // namespace

void RequireStackRoom() {
    StackRoom().Require();
}

StackRoom::StackRoom() {
    const Reserve& reserve = ThreadReserve();
    mReserveBegin = reserve.begin;
    mReserveSize = reserve.end - reserve.begin;
}

void StackRoom::ThrowNoRoom() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Nesting this deep");
}

}  // namespace ork
