#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

/// Blocks of one size, for the nodes of a map that gains and loses them one at a time: each is cut from a
/// chunk of many, and a block given back waits on a free list for the next. The size is that of the first
/// block asked for. The chunks go back to the heap only with the pool, which must outlive every block it
/// gave. One thread at a time.
class BlockPool : noncopyable {
public:
    BlockPool() = default;

    /// Whether the pool serves blocks of this size and alignment; the first that it could serves it.
    bool Serves(std::size_t inSize, std::size_t inAlignment) {
        if (mBlockSize == 0 && inAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            mBlockSize = inSize;
            mSize = RoundUp(std::max(inSize, sizeof(FreeBlock)), __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        }
        return inSize == mBlockSize && inAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    }

    void* Take() {
        if (FreeBlock* const block = mFree) {
            mFree = block->next;
            return block;
        }
        if (mNext == mEnd) {
            AddChunk();
        }
        void* const block = mNext;
        mNext += mSize;
        return block;
    }

    void GiveBack(void* inBlock) noexcept { mFree = ::new (inBlock) FreeBlock{mFree}; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    static constexpr std::size_t kFirstChunkBlocks = 32;
    static constexpr std::size_t kMostChunkBlocks = 1024;

    static std::size_t RoundUp(std::size_t inSize, std::size_t inAlignment) {
        return (inSize + inAlignment - 1) / inAlignment * inAlignment;
    }

    void AddChunk() {
        // Each chunk is twice the last, so a pool that grows to many blocks takes few chunks.
        const std::size_t blocks =
            std::min(kFirstChunkBlocks << std::min<std::size_t>(mChunks.size(), 5), kMostChunkBlocks);
        mChunks.reserve(mChunks.size() + 1);
        mChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(blocks * mSize));
        mNext = mChunks.back().get();
        mEnd = mNext + blocks * mSize;
    }

    /// The room of each block in a chunk, which keeps every block aligned as the heap's blocks are.
    std::size_t mSize = 0;
    std::size_t mBlockSize = 0;
    FreeBlock* mFree = nullptr;
    std::byte* mNext = nullptr;
    std::byte* mEnd = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> mChunks;
};

/// The allocator of a node-based container whose nodes come from a BlockPool: a single object of the pool's
/// size, as the container's nodes are, is the pool's, anything else the heap's. A hash map asks for its
/// nodes one at a time and for its buckets in arrays, so its nodes are the first single objects it asks for.
template <class T>
class BlockPoolAllocator {
public:
    using value_type = T;

    /// inPool outlives the container and every copy of this allocator.
    explicit BlockPoolAllocator(BlockPool& inPool) noexcept : mPool(&inPool) {}
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>& inOther) noexcept : mPool(inOther.get_Pool()) {}

    T* allocate(std::size_t inCount) {
        if (inCount == 1 && mPool->Serves(sizeof(T), alignof(T))) {
            return static_cast<T*>(mPool->Take());
        }
        return std::allocator<T>().allocate(inCount);
    }

    void deallocate(T* inBlock, std::size_t inCount) noexcept {
        if (inCount == 1 && mPool->Serves(sizeof(T), alignof(T))) {
            mPool->GiveBack(inBlock);
        } else {
            std::allocator<T>().deallocate(inBlock, inCount);
        }
    }

    BlockPool* get_Pool() const noexcept { return mPool; }

    template <class U>
    bool operator==(const BlockPoolAllocator<U>& inOther) const noexcept {
        return mPool == inOther.get_Pool();
    }

private:
    BlockPool* mPool;
};

}  // namespace ork
