#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace ork::zsql {

/// An arena: memory is taken in small pieces and given back all at once, without destructors.
class MemPool {
public:
    /// Room for inSize bytes, aligned for a pointer.
    char* Allocate(std::size_t inSize) {
        const std::size_t size = (inSize + kAlignment - 1) & ~(kAlignment - 1);
        if (size > mFreeSize) {
            AddBlock(size);
        }
        char* const piece = mFree;
        mFree += size;
        mFreeSize -= size;
        return piece;
    }

    template <class T, class... Arguments>
    T* Make(Arguments... inArguments) {
        static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kAlignment);
        return std::construct_at(reinterpret_cast<T*>(Allocate(sizeof(T))), inArguments...);
    }

    /// Gives everything back, keeping the first block for the next use.
    void Reset();

private:
    static constexpr std::size_t kAlignment = alignof(void*);
    static constexpr std::size_t kBlockSize = 32 * 1024;

    void AddBlock(std::size_t inLeastSize);

    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mFree = nullptr;
    std::size_t mFreeSize = 0;
};

}  // namespace ork::zsql
