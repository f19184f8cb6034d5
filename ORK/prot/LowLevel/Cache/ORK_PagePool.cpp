#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <type_traits>
#include <vector>

#include "ZShared/Platform/Memory.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {
namespace {

/// Pages in one block of memory. Their headers lie together, so that going from page to page at random
/// does not miss the processor's caches once for the header and again for the bytes.
class Slab {
public:
    Slab() {
        static_assert(offsetof(Slab, mHeaders) == SlabLayout::kHeadersOffset);
        static_assert(offsetof(Slab, mBytes) == SlabLayout::kBytesOffset);
        for (std::uint16_t number = kPageCount; number-- > 0;) {
            mFreeNumbers[mFreeCount++] = number;
        }
    }

    static Slab& Of(const PageHeader& inPage) {
        return *reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(&inPage) & ~(kHugePageSize - 1));
    }

    bool get_IsFull() const { return mFreeCount == 0; }
    bool get_IsUnused() const { return mFreeCount == kPageCount; }

    PageHeader& Take() {
        const std::uint16_t number = mFreeNumbers[--mFreeCount];
        ASAN_UNPOISON_MEMORY_REGION(mBytes[number], kPageSize);
        return mHeaders[number] = {.bytes = mBytes[number]};
    }

    void PutBack(PageHeader& ioPage) {
        ASAN_POISON_MEMORY_REGION(ioPage.bytes, kPageSize);
        mFreeNumbers[mFreeCount++] = static_cast<std::uint16_t>(&ioPage - mHeaders);
    }

    /// Where the header of the page that holds the address would lie, were the address in a slab.
    static std::uintptr_t FindHeader(std::uintptr_t inAddress) {
        const std::uintptr_t slab = inAddress & ~(kHugePageSize - 1);
        const std::uintptr_t page = (inAddress - slab - offsetof(Slab, mBytes)) / kPageSize;
        return slab + offsetof(Slab, mHeaders) + page * sizeof(PageHeader);
    }

private:
    friend class PagePool;

    static constexpr auto kPageCount = static_cast<std::uint16_t>(SlabLayout::kPageCount);

    std::uint16_t mFreeCount = 0;
    std::uint16_t mFreeNumbers[kPageCount];
    /// A header is made when its page is taken, so a slab of which few pages are used touches few of them.
    union {
        PageHeader mHeaders[kPageCount];
    };
    alignas(kPageSize) std::uint8_t mBytes[kPageCount][kPageSize];

    /// In the pool's list of slabs that have room.
    Slab* previous = nullptr;
    Slab* next = nullptr;

    /// A slab mapped a page at a time, and the pages below which its bytes are mapped or being mapped ahead.
    bool mIsMappedLazily = false;
    std::uint16_t mFaultedAheadTo = 0;
    /// A slab of the pool's reserved address space, which goes back there, not to the system.
    bool mIsInReservedSpace = false;
};

static_assert(sizeof(Slab) <= kHugePageSize);
static_assert(std::is_standard_layout_v<Slab>, "FindHeader needs the offsets of the members");

/// Address space for slabs, reserved a large region at a time, so that taking a slab and giving one back
/// change none of the process's mappings. Each such change waits for the process's map of its memory, and
/// every other thread that maps memory or meets a page not yet mapped then waits behind it; while threads
/// clear slabs ahead (which takes milliseconds a slab where the host has taken the memory back), a change of
/// mappings for each slab held up all the threads that read a first scan's pages. Any thread may call it.
class SlabSpace {
public:
    /// The address of a slab whose memory is not yet touched, or nullptr where the system has no room left
    /// to reserve.
    void* Take() noexcept {
        const std::lock_guard lock(mMutex);
        if (mFree.empty() && !Reserve()) {
            return nullptr;
        }
        void* const slab = mFree.back();
        mFree.pop_back();
        return slab;
    }

    /// Its memory goes back to the system; its address stays reserved for a later slab.
    void GiveBack(void* inSlab) noexcept {
        DiscardMemory(inSlab, kHugePageSize);
        const std::lock_guard lock(mMutex);
        // The list has room for every slab of the regions reserved, so this cannot throw.
        mFree.push_back(inSlab);
    }

private:
    /// A gibibyte of addresses, which costs nothing until its slabs are touched.
    static constexpr std::size_t kRegionSlabs = 512;

    bool Reserve() noexcept {
        std::byte* region = nullptr;
        try {
            mFree.reserve((mRegionCount + 1) * kRegionSlabs);
            region = static_cast<std::byte*>(ReserveHugePages(kRegionSlabs * kHugePageSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++mRegionCount;
        // Taken from the end of the list, the slabs come in the order of their addresses.
        for (std::size_t number = kRegionSlabs; number-- > 0;) {
            mFree.push_back(region + number * kHugePageSize);
        }
        return true;
    }

    std::mutex mMutex;
    std::vector<void*> mFree;
    std::size_t mRegionCount = 0;
};

/// It has no destructor, since a host may let go of a database as late as the end of the process.
class PagePool {
public:
    PageHeader& Allocate(std::size_t inRoomAhead) {
        std::unique_lock lock(mMutex);
        return Take(lock, inRoomAhead);
    }

    void AllocateMany(std::span<PageHeader*> outPages, std::size_t inRoomAhead) {
        std::unique_lock lock(mMutex);
        std::size_t taken = 0;
        try {
            for (; taken < outPages.size(); ++taken) {
                outPages[taken] = &Take(lock, inRoomAhead - std::min(inRoomAhead, taken));
            }
        } catch (...) {
            for (PageHeader* page : outPages.first(taken)) {
                PutBack(*page);
            }
            throw;
        }
    }

    void Expect(std::size_t inCount) {
        const std::lock_guard lock(mMutex);
        Announce(inCount);
    }

    /// For StPagesExpected.
    void ExpectLasting(std::size_t inCount) {
        const std::lock_guard lock(mMutex);
        mLastingSlabs = inCount / Slab::kPageCount;
        Announce(inCount);
    }

    /// For StFewSlabsAhead, which any thread may hold.
    void HoldFewAhead(bool inIsHeld) {
        const std::lock_guard lock(mMutex);
        if (inIsHeld) {
            ++mFewAheadHolders;
        } else {
            --mFewAheadHolders;
        }
    }

    /// For StSmallPageSlabs, which any thread may hold.
    void HoldSmallPages(bool inIsHeld) noexcept {
        if (inIsHeld) {
            mSmallPageHolders.fetch_add(1, std::memory_order_relaxed);
        } else {
            mSmallPageHolders.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    PagePoolCounts Count() {
        const std::lock_guard lock(mMutex);
        return {mSlabCount, mReadyCount, mClearingCount};
    }

    void Free(PageHeader& ioPage) {
        const std::lock_guard lock(mMutex);
        PutBack(ioPage);
    }

private:
    /// An announcement of inCount pages, with the pool's lock held. Those that a StPagesExpected said are
    /// still to come stand beside it, as the reads within announce and withdraw their own.
    void Announce(std::size_t inCount) {
        mIsAnnounced = inCount > 0 || mLastingSlabs > 0;
        mExpectedSlabs = std::max(inCount / Slab::kPageCount, mLastingSlabs);
        if (mExpectedSlabs == 0) {
            // The threads that clear finish the slab they are on.
            mAheadGoal = 0;
            return;
        }
        PrepareAhead(std::max(inCount, mLastingSlabs * Slab::kPageCount), 0);
    }

    /// A page of the slab with room, begun first where none has room; with the pool's lock held, which making
    /// a slab opens meanwhile.
    PageHeader& Take(std::unique_lock<std::mutex>& ioLock, std::size_t inRoomAhead) {
        if (!mWithRoom) {
            Link(TakeSlab(ioLock));
            mExpectedSlabs -= std::min<std::size_t>(mExpectedSlabs, 1);
            mLastingSlabs -= std::min<std::size_t>(mLastingSlabs, 1);
            PrepareAhead(inRoomAhead, mSlabCount < kSlabsBeforeClearingAhead || mFewAheadHolders != 0
                                          ? 0
                                          : GuessedSlabs(kMaxReadySlabs));
        }
        PageHeader& page = mWithRoom->Take();
        if (mFewAheadHolders != 0 && mWithRoom->mFreeCount == Slab::kPageCount / 2 &&
            mSlabCount >= kSlabsBeforeClearingAhead) {
            // A caller that wants few slabs ahead has its one cleared only once it has taken half of the slab
            // it is on, not as it begins it: a commit that files a thousand new stored properties takes a
            // few hundred pages and stops, and the slab cleared for nothing kept a core busy for milliseconds
            // beside it, which on a single core was the commit's own time.
            const std::size_t left = mWithRoom->mFreeCount;
            PrepareAhead(inRoomAhead > left ? inRoomAhead - left : 0, GuessedSlabs(kMaxReadySlabs));
        }
        if (mWithRoom->mIsMappedLazily) {
            FaultInAhead(*mWithRoom, static_cast<std::size_t>(&page - mWithRoom->mHeaders), inRoomAhead);
        }
        if (mWithRoom->get_IsFull()) {
            Unlink(*mWithRoom);
        }
        return page;
    }

    /// With the pool's lock held.
    void PutBack(PageHeader& ioPage) {
        Slab& slab = Slab::Of(ioPage);
        if (slab.get_IsFull()) {
            Link(slab);
        }
        slab.PutBack(ioPage);
        // The only slab with room stays, or one page that comes and goes would cost a slab each time.
        if (slab.get_IsUnused() && (slab.previous || slab.next)) {
            Unlink(slab);
            DestroySlab(slab);
        }
    }

    /// From this many slabs in use on, a pool that is asked for more is taken to be filling fast.
    static constexpr std::size_t kSlabsBeforeClearingAhead = 2;
    static constexpr std::size_t kMaxReadySlabs = 4;
    static constexpr std::size_t kMaxClearingThreads = 3;
    /// The guess's slabs ahead while a StFewSlabsAhead lives.
    static constexpr std::size_t kFewReadySlabs = 1;
    /// For pages that a caller announced: the system clears fresh memory at a rate that one thread falls
    /// well short of reading a file out of the system's cache at, so more threads clear, and further ahead.
    static constexpr std::size_t kMaxExpectedReadySlabs = 16;
    static constexpr std::size_t kMaxExpectedClearingThreads = 6;
    /// Pages of a slab mapped a page at a time that its caller touches itself, which is all that opening a
    /// database and a short statement need; past them, the next ones are mapped ahead this many at a time.
    static constexpr std::size_t kLazyStretch = 64;

    /// How many slabs to clear ahead on the guess that a caller who goes on taking pages will take more: none
    /// while a caller's announcement is in force, since it said how many it would take, and slabs cleared
    /// beyond them would only be fresh memory that the system cleared for nothing.
    std::size_t GuessedSlabs(std::size_t inMost) const {
        if (mIsAnnounced) {
            return 0;
        }
        return mFewAheadHolders != 0 ? std::min(inMost, kFewReadySlabs) : inMost;
    }

    /// A slab cleared ahead if one is ready, else a new one, which the calling thread clears with the lock
    /// open.
    Slab& TakeSlab(std::unique_lock<std::mutex>& ioLock) {
        Slab* slab = mReady;
        if (slab) {
            mReady = slab->next;
            --mReadyCount;
        } else {
            const bool isFirst = mSlabCount == 0;
            ioLock.unlock();
            slab = &MakeSlab(isFirst);
            ioLock.lock();
        }
        ++mSlabCount;
        return *slab;
    }

    /// The system clears fresh memory at its first touch, and on some machines slowly; clearing the next
    /// slabs on the kernel's threads lets a caller that reads a large file go on meanwhile. Only as many are
    /// cleared as the caller still has room for, beyond the slab that it has just begun, and at most inMost.
    void PrepareAhead(std::size_t inRoomAhead, std::size_t inMost) {
        const std::size_t expected = std::min(mExpectedSlabs, kMaxExpectedReadySlabs);
        const std::size_t wanted =
            gpThreadPool ? std::min(std::max(inMost, expected), inRoomAhead / Slab::kPageCount) : 0;
        const std::size_t threads = expected > inMost ? kMaxExpectedClearingThreads : kMaxClearingThreads;
        mAheadGoal = wanted;
        while (mReadyCount + mClearingCount < wanted && mClearingCount < threads) {
            try {
                gpThreadPool->Push([this] { PrepareSlabs(); });
            } catch (const std::system_error&) {
                // Without threads to spare, each slab is cleared when it is needed, as it would be anyway.
                return;
            }
            ++mClearingCount;
        }
    }

    /// A caller that goes on taking the pages of a slab mapped a page at a time is filling the cache: the
    /// system maps the next pages ahead, on the kernel's threads, a bounded stretch beyond the one just
    /// taken, so that the caller does not wait for each page at its first write.
    void FaultInAhead(Slab& ioSlab, std::size_t inNumber, std::size_t inRoomAhead) {
        if (inNumber < kLazyStretch || inRoomAhead < kLazyStretch || !gpThreadPool ||
            ioSlab.mFaultedAheadTo >= Slab::kPageCount || inNumber + kLazyStretch <= ioSlab.mFaultedAheadTo) {
            return;
        }
        const std::size_t from = std::max<std::size_t>(ioSlab.mFaultedAheadTo, inNumber + 1);
        const std::size_t to = std::min<std::size_t>(Slab::kPageCount, from + 2 * kLazyStretch);
        ioSlab.mFaultedAheadTo = static_cast<std::uint16_t>(to);
        if (from >= to) {
            return;
        }
        // Mapping leaves the bytes as they are, so the caller may write pages of the stretch meanwhile, and
        // memory given back before the job runs is at worst mapped for whatever holds it then.
        std::uint8_t* const bytes = ioSlab.mBytes[from];
        const std::size_t size = (to - from) * kPageSize;
        try {
            gpThreadPool->Push([bytes, size] { PopulateMemory(bytes, size); });
        } catch (const std::exception&) {
            // The caller's first writes map the pages, as they would anyway.
            return;
        }
        // With the last stretch under way, the slab that comes next is cleared too, if the caller has room
        // for all of it beyond this one.
        const std::size_t left = Slab::kPageCount - 1 - inNumber;
        if (to == Slab::kPageCount && inRoomAhead > left) {
            PrepareAhead(inRoomAhead - left, GuessedSlabs(1));
        }
    }

    /// Clears slabs one after another while more are wanted than are ready or on their way.
    void PrepareSlabs() noexcept {
        for (;;) {
            Slab* slab = nullptr;
            try {
                slab = &MakeSlab(false);
                // Where the system had no huge page to give, it maps the rest of the slab here, not at the
                // caller's first writes.
                FaultInMemory(slab, kHugePageSize);
                slab->mFaultedAheadTo = Slab::kPageCount;
            } catch (const std::bad_alloc&) {
                // The caller meets the shortage when it makes the slab itself.
            }
            const std::lock_guard lock(mMutex);
            if (slab) {
                slab->next = std::exchange(mReady, slab);
                ++mReadyCount;
            }
            if (!slab || mReadyCount + mClearingCount > mAheadGoal) {
                --mClearingCount;
                return;
            }
        }
    }

    Slab& MakeSlab(bool inIsFirst) {
        // The first slab is all that opening a database and a short statement need, and only a few pages of
        // it, so it is mapped a page at a time as it is used: the system need not clear a whole huge page,
        // which it does slowly when the host has taken the memory back. So is every slab made while a
        // StSmallPageSlabs lives. The others are huge, since a cache that grows past one slab is being
        // filled, and come from the reserved space where it has room.
        const bool isSmall = inIsFirst || mSmallPageHolders.load(std::memory_order_relaxed) != 0;
        void* block = isSmall ? nullptr : mSpace.Take();
        const bool isInReservedSpace = block != nullptr;
        if (!block) {
            block = isSmall ? AllocateHugeAlignedPages(kHugePageSize) : AllocateHugePages(kHugePageSize);
        }
        Slab& slab = *new (block) Slab;
        slab.mIsMappedLazily = isSmall;
        slab.mIsInReservedSpace = isInReservedSpace;
        return slab;
    }

    void DestroySlab(Slab& ioSlab) {
        --mSlabCount;
        ASAN_UNPOISON_MEMORY_REGION(&ioSlab, sizeof ioSlab);
        if (ioSlab.mIsInReservedSpace) {
            mSpace.GiveBack(&ioSlab);
        } else {
            FreeHugePages(&ioSlab, kHugePageSize);
        }
    }

    void Link(Slab& ioSlab) {
        ioSlab.previous = nullptr;
        ioSlab.next = std::exchange(mWithRoom, &ioSlab);
        if (ioSlab.next) {
            ioSlab.next->previous = &ioSlab;
        }
    }

    void Unlink(Slab& ioSlab) {
        (ioSlab.previous ? ioSlab.previous->next : mWithRoom) = ioSlab.next;
        if (ioSlab.next) {
            ioSlab.next->previous = ioSlab.previous;
        }
    }

    std::mutex mMutex;
    SlabSpace mSpace;
    Slab* mWithRoom = nullptr;
    /// Slabs in use, with pages taken or about to be.
    std::size_t mSlabCount = 0;
    /// Slabs cleared ahead and not yet used, linked by their next, and the threads that are clearing more.
    Slab* mReady = nullptr;
    std::size_t mReadyCount = 0;
    std::size_t mClearingCount = 0;
    /// Slabs that a caller announced it would take, less those begun since, and whether it has announced any
    /// pages that it has not withdrawn.
    std::size_t mExpectedSlabs = 0;
    bool mIsAnnounced = false;
    /// Slabs that a living StPagesExpected announced, less those begun since.
    std::size_t mLastingSlabs = 0;
    /// The StFewSlabsAhead that live.
    std::size_t mFewAheadHolders = 0;
    /// The StSmallPageSlabs that live; read without the lock by the threads that clear slabs ahead.
    std::atomic<std::size_t> mSmallPageHolders = 0;
    /// How many slabs the pool last wanted ready or on their way.
    std::size_t mAheadGoal = 0;
};

constinit PagePool sPool;

}  // namespace

PageHeader& AllocatePage(std::size_t inRoomAhead) {
    return sPool.Allocate(inRoomAhead);
}

void AllocatePages(std::span<PageHeader*> outPages, std::size_t inRoomAhead) {
    sPool.AllocateMany(outPages, inRoomAhead);
}

void FreePage(PageHeader& ioPage) noexcept {
    sPool.Free(ioPage);
}

void ExpectPages(std::size_t inCount) noexcept {
    sPool.Expect(inCount);
}

StFewSlabsAhead::StFewSlabsAhead() noexcept {
    sPool.HoldFewAhead(true);
}

StFewSlabsAhead::~StFewSlabsAhead() {
    sPool.HoldFewAhead(false);
}

StPagesExpected::StPagesExpected(std::size_t inCount) noexcept {
    sPool.ExpectLasting(inCount);
}

StPagesExpected::~StPagesExpected() {
    sPool.ExpectLasting(0);
}

StSmallPageSlabs::StSmallPageSlabs() noexcept {
    sPool.HoldSmallPages(true);
}

StSmallPageSlabs::~StSmallPageSlabs() {
    sPool.HoldSmallPages(false);
}

PagePoolCounts CountPoolSlabs() noexcept {
    return sPool.Count();
}

const void* FindPinPlace(const void* inBytes) noexcept {
    return reinterpret_cast<const void*>(Slab::FindHeader(reinterpret_cast<std::uintptr_t>(inBytes)));
}

}  // namespace ork
