#pragma once

#include <optional>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ZShared/Objects/Types.h"

namespace ork {

/// Reaches many pages of a file, in any order, for one batch of records. It holds the storage lock instead
/// of pinning each page, so a page in memory costs two loads, and the processor can overlap their misses.
/// Nothing else may use a cached file on this thread while it lives.
class PageBatchReader : noncopyable {
public:
    explicit PageBatchReader(File_Aspect_Cached& ioAspect);
    ~PageBatchReader();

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

    /// Starts the byte at inOffset on its way into the processor's cache, if its page is in memory.
    void Prefetch(std::uint64_t inOffset) const {
        if (PageHeader* page = mAspect.FindPage(inOffset)) {
            // GCC drops the calls of a function that has no other effect than a prefetch.
            page->wasUsed = true;
            __builtin_prefetch(page->bytes + inOffset % kPageSize);
        }
    }

private:
    const std::uint8_t* Load(std::uint64_t inOffset);

    File_Aspect_Cached& mAspect;
    std::optional<StStorageLock> mLock;
    std::uint64_t mFoundCount = 0;
};

}  // namespace ork
