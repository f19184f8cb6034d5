#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ZShared/Containers/UnsetBuffer.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

/// What a cache has done since it was made or last cleared.
struct CacheStatistics {
    std::uint64_t get_RequestsCount() const { return requestsOnRead + requestsOnWrite; }

    /// The percentage of requests that needed no read.
    std::uint16_t get_Effectiveness() const;

    std::uint64_t requestsOnRead = 0;
    std::uint64_t requestsOnWrite = 0;
    std::uint64_t foundPageCount = 0;
    std::uint64_t newPageCount = 0;
    std::uint64_t pageInCount = 0;
    std::uint64_t pageOutCount = 0;
    std::uint64_t diskReadCount = 0;
    std::uint64_t diskWriteCount = 0;
};

/// Bounds the memory that the pages of many files take, and chooses which page goes when one
/// more is needed: a page that a reader offered as done with while it is still clean and unpinned, else,
/// once the cache is full, by the clock rule, the next unpinned page not used since the hand last passed.
/// Memory is taken as pages are needed. Each file finds its own pages (File_Aspect_Cached).
class Cache final : public RefCounted<> {
public:
    /// Holds one page more than fit into inByteSize.
    explicit Cache(std::uint64_t inByteSize);

    std::uint64_t get_ByteSize() const { return std::uint64_t{mMaxPageCount} * kPageSize; }
    std::uint32_t get_MaxPageCount() const { return mMaxPageCount; }
    std::uint32_t get_FreePageCount() const;
    std::uint32_t get_DirtyPageCount() const;
    std::uint32_t get_LockedPageCount() const;
    bool get_IsEmpty() const { return get_FreePageCount() == mMaxPageCount; }

    CacheStatistics get_Statistics() const;
    void ClearStatistic();

    /// Checks that the cache's counts and its files agree with its pages.
    bool Diagnose() const;

private:
    // The files call what follows with the storage lock held.
    friend class File_Aspect_Cached;

    /// A clean page that belongs to no file, with arbitrary bytes. inSpare, where given, is a clean and
    /// unpinned page that its file can best do without, and is taken whether or not the cache is full; else
    /// one is evicted when the cache is full. inMostAhead bounds the pages that the caller may take after
    /// this one, where it knows better than the cache's room, so that no memory is cleared ahead for pages
    /// that will not come.
    PageHeader& TakePage(PageHeader* inSpare = nullptr, std::size_t inMostAhead = SIZE_MAX);
    /// The pages that TakePage would give one after another, each handed to inTake, which locks it, before
    /// the next is taken; where the cache has room for them all, the pool gives them under one lock.
    /// inMostAhead bounds the pages that may follow the last of them.
    void TakePages(std::size_t inCount, const std::function<void(PageHeader&)>& inTake,
                   std::size_t inMostAhead = SIZE_MAX);

    /// Forgets a page, which its caller then disposes of.
    void RemovePage(PageHeader& ioPage);

    /// Takes the page of inFile at inOffset, where it is still there, clean and unpinned, as the first for
    /// TakePage to reuse, before the cache grows or the clock chooses: the frames of a file that its reader
    /// is done with pass on to what is read next rather than each new page taking fresh memory.
    void OfferPage(File_Aspect_Cached& inFile, std::uint64_t inOffset);
    /// Drops what inFile offered, before the file goes.
    void ForgetOffers(const File_Aspect_Cached& inFile);
    std::size_t get_OfferedCount() const { return mOffered.size(); }
    /// An offered page that is still clean and unpinned, forgotten by its file; null where none is left.
    PageHeader* TakeOffered();

    /// Room for the stored form of a run of pages.
    std::span<std::uint8_t> get_TransferBuffer();

    /// Passes what has happened since the last call on to the kernel's statistics.
    void PublishStatistics();
    void PublishStatisticsIfDue();

    std::size_t get_Capacity() const;
    PageHeader* FindVictim(bool inMayWrite);
    void WriteBackFrom(std::size_t inSlot);

    const std::uint32_t mMaxPageCount;
    std::vector<PageHeader*> mPages;
    std::size_t mHand = 0;
    std::uint32_t mDirtyCount = 0;
    std::uint32_t mLockedCount = 0;
    std::uint32_t mHeldCount = 0;
    /// Left unset when it is made: each run is read or copied into it whole before it is used.
    UnsetBuffer<std::uint8_t> mTransferBuffer;
    /// By file and offset, since a page may have gone or been taken again since. They are taken in the order
    /// offered, so that frames that lay side by side for pages read in one run do so again for the next run,
    /// which is then read into them in one call.
    std::deque<std::pair<File_Aspect_Cached*, std::uint64_t>> mOffered;
    CacheStatistics mStatistics;
    CacheStatistics mPublished;
    std::size_t mPublishedPageCount = 0;
};

/// The caches that the volumes of a database use.
struct CacheSet {
    smart_ptr<Cache> data;
    smart_ptr<Cache> temporary;
};

/// Caches for at least 1 MiB of data, and a quarter of that for temporary files.
CacheSet MakeCaches(std::uint64_t inDataSize);

/// Start-up makes the process-wide caches and shutdown lets go of them.
void CreateProcessCaches(std::uint64_t inDataSize);
void DestroyProcessCaches();

/// Both are null while the kernel is not started.
CacheSet GetProcessCaches();

/// New caches as large as the process-wide ones, for a database that has its own.
CacheSet MakePrivateCaches();

}  // namespace ork
