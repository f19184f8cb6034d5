#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ZShared/Objects/Types.h"

namespace ork {

/// Reaches many pages of a file, in any order, for one batch of records. It holds the storage lock instead
/// of pinning each page, so a page in memory costs two loads, and the processor can overlap their misses.
/// Nothing else may use a cached file on this thread while it lives.
class PageBatchReader : noncopyable {
public:
    explicit PageBatchReader(File_Aspect_Cached& ioAspect) : mAspect(ioAspect) {
        if (mAspect.mCache) {
            mLock.emplace();
        }
    }
    ~PageBatchReader() {
        if (mFoundCount != 0) {
            mAspect.CountFoundPages(mFoundCount);
        }
    }

    /// The bytes of a page, valid until the next call; zeros past the end of the file.
    const std::uint8_t* View(std::uint64_t inNumber) {
        PageHeader* page = mAspect.FindPage(inNumber * kPageSize);
        if (!page) [[unlikely]] {
            return Load(inNumber * kPageSize);
        }
        ++mFoundCount;
        page->wasUsed = true;
        return page->bytes;
    }

    /// Starts the byte at inOffset on its way into the processor's cache, if its page is in memory; within an
    /// StPrefetchTogether, at that scope's end.
    void Prefetch(std::uint64_t inOffset) const;

    /// The header of a page that is in memory, or null; nothing is loaded, and the page is not marked as
    /// used.
    PageHeader* FindInMemory(std::uint64_t inNumber) const { return mAspect.FindPage(inNumber * kPageSize); }
    /// View of a page that FindInMemory gave, while no page has been loaded since, but for the count of pages
    /// found, which the caller keeps itself and passes to CountFound: counted here, each view would wait for
    /// the one before it.
    static const std::uint8_t* ViewFoundUncounted(PageHeader& ioPage) {
        ioPage.wasUsed = true;
        return ioPage.bytes;
    }
    void CountFound(std::uint64_t inCount) { mFoundCount += inCount; }

private:
    friend class StPrefetchTogether;

    [[gnu::always_inline]] static void PrefetchNow(const File_Aspect_Cached& inAspect,
                                                   std::uint64_t inOffset) {
        if (const PageHeader* page = inAspect.FindPage(inOffset)) {
            // Over pages at random, the header is seldom in the processor's cache: it is fetched beside the
            // bytes rather than read, so that nothing here waits for it, and the read of the page that
            // follows marks it as used.
            __builtin_prefetch(page, 1);
            __builtin_prefetch(FindBytes(*page) + inOffset % kPageSize);
        }
    }

    const std::uint8_t* Load(std::uint64_t inOffset);

    File_Aspect_Cached& mAspect;
    std::optional<StStorageLock> mLock;
    std::uint64_t mFoundCount = 0;
};

/// While it lives, the page batch readers of this thread only note where they are asked to fetch ahead, and
/// fetch the slot of their file's table of pages that will tell where the page lies. It starts all the
/// fetches at its end, one right after the other. Each fetch holds the processor up while it finds the page
/// in its tables: started file after file, with each file's own work between them, those waits follow each
/// other, while in a row they overlap.
///
/// It holds the storage lock, so no other thread drops a page meanwhile; a page that this thread drops is
/// found missing at the end, and not fetched.
class StPrefetchTogether : noncopyable {
public:
    StPrefetchTogether() : mOuter(std::exchange(tCurrent, this)) {}
    ~StPrefetchTogether() {
        StartFetches();
        tCurrent = mOuter;
    }

    /// The innermost scope of this thread, or null.
    static StPrefetchTogether* get_Current() { return tCurrent; }

    void Note(const File_Aspect_Cached& inAspect, std::uint64_t inOffset) {
        if (mCount == kCapacity) [[unlikely]] {
            StartFetches();
        }
        mPlaces[mCount++] = {&inAspect, inOffset};
    }

private:
    /// Enough for a few records of many columns. When it fills, what it holds is fetched at once.
    static constexpr std::size_t kCapacity = 64;

    struct Place {
        const File_Aspect_Cached* aspect;
        std::uint64_t offset;
    };

    void StartFetches() {
        for (std::size_t i = 0; i < mCount; ++i) {
            PageBatchReader::PrefetchNow(*mPlaces[i].aspect, mPlaces[i].offset);
        }
        mCount = 0;
    }

    const StStorageLock mLock;
    StPrefetchTogether* const mOuter;
    std::size_t mCount = 0;
    Place mPlaces[kCapacity];

    [[gnu::tls_model("initial-exec")]] static inline thread_local constinit StPrefetchTogether* tCurrent =
        nullptr;
};

[[gnu::always_inline]] inline void PageBatchReader::Prefetch(std::uint64_t inOffset) const {
    if (StPrefetchTogether* together = StPrefetchTogether::get_Current()) {
        mAspect.Prefetch(inOffset);
        together->Note(mAspect, inOffset);
    } else {
        PrefetchNow(mAspect, inOffset);
    }
}

}  // namespace ork
