#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"

#include <algorithm>
#include <utility>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

namespace {

constexpr std::uint64_t kMinDataCacheSize = 1024 * 1024;
constexpr std::size_t kTransferPageCount = 64;

/// Below this share of dirty pages, eviction takes only clean ones, which cost no journal sync.
constexpr std::size_t kDirtyPercentForWriting = 30;

/// The kernel's statistics are atomic, so they get the requests in bundles of this many.
constexpr std::uint64_t kRequestsPerPublication = 256;

CacheSet sProcessCaches;

/// Sorts pages so that each file's are together and in ascending order.
void SortByFile(std::vector<PageHeader*>& ioPages) {
    std::ranges::sort(ioPages, {}, [](const PageHeader* inPage) {
        return std::pair(reinterpret_cast<std::uintptr_t>(inPage->aspect), inPage->offset);
    });
}

template <class Visit>
void ForEachFile(std::span<PageHeader* const> inSortedPages, Visit inVisit) {
    while (!inSortedPages.empty()) {
        File_Aspect_Cached* file = inSortedPages.front()->aspect;
        const auto end = std::ranges::find_if(
            inSortedPages, [file](const PageHeader* inPage) { return inPage->aspect != file; });
        inVisit(*file, std::span(inSortedPages.begin(), end));
        inSortedPages = {end, inSortedPages.end()};
    }
}

}  // namespace

std::uint16_t CacheStatistics::get_Effectiveness() const {
    const std::uint64_t requests = get_RequestsCount();
    return requests == 0 ? 0 : static_cast<std::uint16_t>((foundPageCount + newPageCount) * 100 / requests);
}

Cache::Cache(std::uint64_t inByteSize)
    : mMaxPageCount(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(inByteSize / kPageSize + 1, INT32_MAX))) {}

std::uint32_t Cache::get_FreePageCount() const {
    const StStorageLock lock;
    return mMaxPageCount - static_cast<std::uint32_t>(std::min<std::size_t>(mPages.size(), mMaxPageCount));
}

std::uint32_t Cache::get_DirtyPageCount() const {
    const StStorageLock lock;
    return mDirtyCount;
}

std::uint32_t Cache::get_LockedPageCount() const {
    const StStorageLock lock;
    return mLockedCount;
}

CacheStatistics Cache::get_Statistics() const {
    const StStorageLock lock;
    return mStatistics;
}

void Cache::ClearStatistic() {
    const StStorageLock lock;
    PublishStatistics();
    mStatistics = {};
    mPublished = {};
}

bool Cache::Diagnose() const {
    const StStorageLock lock;
    std::uint32_t dirty = 0;
    std::uint32_t locked = 0;
    std::uint32_t held = 0;
    for (std::size_t slot = 0; slot < mPages.size(); ++slot) {
        const PageHeader& page = *mPages[slot];
        if (page.slot != slot || !page.aspect || !page.aspect->Holds(page)) {
            return false;
        }
        dirty += page.isDirty;
        locked += page.lockCount != 0;
        held += page.holdCount != 0;
    }
    return dirty == mDirtyCount && locked == mLockedCount && held == mHeldCount;
}

std::size_t Cache::get_Capacity() const {
    // Every open file holds a page. However many there are, half the cache stays free for work.
    return std::max<std::size_t>(mMaxPageCount, std::size_t{mHeldCount} + mMaxPageCount / 2);
}

PageHeader& Cache::TakePage(PageHeader* inSpare, std::size_t inMostAhead) {
    if (PageHeader* offered = TakeOffered()) {
        return *offered;
    }
    if (inSpare && mPages.size() < get_Capacity()) {
        inSpare->aspect->ForgetPage(*inSpare);
        return *inSpare;
    }
    while (mPages.size() >= get_Capacity()) {
        PageHeader* victim = std::exchange(inSpare, nullptr);
        if (!victim) {
            const bool hasManyDirty =
                std::size_t{mDirtyCount} * 100 >= mPages.size() * kDirtyPercentForWriting;
            victim = hasManyDirty ? nullptr : FindVictim(false);
            victim = victim ? victim : FindVictim(true);
        }
        if (!victim) {
            break;
        }
        victim->aspect->ForgetPage(*victim);
        if (mPages.size() == get_Capacity()) {
            return *victim;
        }
        RemovePage(*victim);
        FreePage(*victim);
    }
    if (mLockedCount >= mMaxPageCount) {
        throw xInsufficientError(ERR_INSUFFICIENT_CACHE);
    }

    const std::size_t roomAhead = get_Capacity() - std::min(get_Capacity(), mPages.size() + 1);
    PageHeader& page = AllocatePage(std::min(roomAhead, inMostAhead));
    StOnExit undo([&] { FreePage(page); });
    page.slot = static_cast<std::uint32_t>(mPages.size());
    mPages.push_back(&page);
    undo.Dismiss();
    return page;
}

void Cache::TakePages(std::size_t inCount, const std::function<void(PageHeader&)>& inTake,
                      std::size_t inMostAhead) {
    std::size_t taken = 0;
    for (; taken < inCount; ++taken) {
        PageHeader* offered = TakeOffered();
        if (!offered) {
            break;
        }
        inTake(*offered);
    }
    // Where the cache has room for the rest without evicting a page, and locking them all cannot reach the
    // bound that TakePage refuses at, they are new pages one after another, as TakePage would give them.
    const std::size_t rest = inCount - taken;
    if (rest > 1 && mPages.size() + rest <= get_Capacity() &&
        std::size_t{mLockedCount} + rest <= mMaxPageCount) {
        std::vector<PageHeader*> fresh(rest);
        // Grown as pushing would grow it, so that no push below can fail with the pages taken.
        if (mPages.capacity() < mPages.size() + rest) {
            mPages.reserve(std::max(mPages.size() + rest, 2 * mPages.capacity()));
        }
        // Each page has the others of the run still to come, so the bound counts from the first.
        const std::size_t mostAhead = inMostAhead > SIZE_MAX - rest ? SIZE_MAX : inMostAhead + rest - 1;
        AllocatePages(fresh, std::min(get_Capacity() - (mPages.size() + 1), mostAhead));
        for (PageHeader* page : fresh) {
            page->slot = static_cast<std::uint32_t>(mPages.size());
            mPages.push_back(page);
        }
        for (PageHeader* page : fresh) {
            inTake(*page);
        }
        return;
    }
    for (; taken < inCount; ++taken) {
        inTake(TakePage(nullptr, inMostAhead > SIZE_MAX - (inCount - taken - 1)
                                     ? SIZE_MAX
                                     : inMostAhead + (inCount - taken - 1)));
    }
}

void Cache::RemovePage(PageHeader& ioPage) {
    mDirtyCount -= ioPage.isDirty;
    mLockedCount -= ioPage.lockCount != 0;
    mHeldCount -= ioPage.holdCount != 0;

    mPages[ioPage.slot] = mPages.back();
    mPages[ioPage.slot]->slot = ioPage.slot;
    mPages.pop_back();
}

void Cache::OfferPage(File_Aspect_Cached& inFile, std::uint64_t inOffset) {
    // Each offer is of a page in memory, so the cache's size bounds the list but for pages offered again.
    if (mOffered.size() < mMaxPageCount) {
        mOffered.emplace_back(&inFile, inOffset);
    }
}

void Cache::ForgetOffers(const File_Aspect_Cached& inFile) {
    std::erase_if(mOffered, [&](const auto& inOffer) { return inOffer.first == &inFile; });
}

PageHeader* Cache::TakeOffered() {
    while (!mOffered.empty()) {
        const auto [file, offset] = mOffered.front();
        mOffered.pop_front();
        PageHeader* page = file->FindPage(offset);
        if (page && !page->IsPinned() && !page->isDirty) {
            file->ForgetPage(*page);
            return page;
        }
    }
    return nullptr;
}

PageHeader* Cache::FindVictim(bool inMayWrite) {
    // The first turn of the hand may do nothing but clear the marks of use.
    for (std::size_t steps = 2 * mPages.size(); steps > 0; --steps) {
        const std::size_t slot = mHand < mPages.size() ? mHand : 0;
        mHand = slot + 1;

        PageHeader& page = *mPages[slot];
        if (page.IsPinned() || std::exchange(page.wasUsed, false) || (page.isDirty && !inMayWrite)) {
            continue;
        }
        if (page.isDirty) {
            WriteBackFrom(slot);
        }
        return &page;
    }
    return nullptr;
}

void Cache::WriteBackFrom(std::size_t inSlot) {
    const std::size_t batchSize = std::max<std::size_t>(mMaxPageCount / 4, 1);
    std::vector<PageHeader*> batch;
    for (std::size_t step = 0; step < mPages.size() && batch.size() < batchSize; ++step) {
        PageHeader* page = mPages[(inSlot + step) % mPages.size()];
        if (!page->IsPinned() && page->isDirty) {
            batch.push_back(page);
        }
    }

    SortByFile(batch);
    ForEachFile(batch, [](File_Aspect_Cached& ioFile, auto inPages) { ioFile.PrepareWrite(inPages); });
    ForEachFile(batch, [](File_Aspect_Cached& ioFile, auto inPages) { ioFile.WritePages(inPages); });
}

std::span<std::uint8_t> Cache::get_TransferBuffer() {
    mTransferBuffer.ResizeUnset(kTransferPageCount * kPageSize);
    return {mTransferBuffer.data(), mTransferBuffer.size()};
}

void Cache::PublishStatisticsIfDue() {
    if (mStatistics.get_RequestsCount() - mPublished.get_RequestsCount() >= kRequestsPerPublication) {
        PublishStatistics();
    }
}

void Cache::PublishStatistics() {
    using Counter = std::pair<Kernel_Statistics::ECounter, std::uint64_t CacheStatistics::*>;
    static constexpr Counter kCounters[] = {
        {Kernel_Statistics::kCacheFlush, &CacheStatistics::pageOutCount},
        {Kernel_Statistics::kCacheNewPages, &CacheStatistics::newPageCount},
        {Kernel_Statistics::kCacheReadPages, &CacheStatistics::diskReadCount},
        {Kernel_Statistics::kCacheRequestRead, &CacheStatistics::requestsOnRead},
        {Kernel_Statistics::kCacheRequestWrite, &CacheStatistics::requestsOnWrite},
        {Kernel_Statistics::kCacheWritePages, &CacheStatistics::diskWriteCount},
    };
    for (const auto& [counter, member] : kCounters) {
        gKernelStatistics.Add(counter, static_cast<std::int64_t>(mStatistics.*member - mPublished.*member));
    }
    gKernelStatistics.Add(Kernel_Statistics::kCacheTreeNodes,
                          static_cast<std::int64_t>(mPages.size() - mPublishedPageCount));
    gKernelStatistics.Set(Kernel_Statistics::kCacheDirtyPages, mDirtyCount);
    gKernelStatistics.Set(Kernel_Statistics::kCacheLockedPages, mLockedCount);

    mPublished = mStatistics;
    mPublishedPageCount = mPages.size();
}

CacheSet MakeCaches(std::uint64_t inDataSize) {
    const std::uint64_t size = std::max(inDataSize, kMinDataCacheSize);
    return {MakeRef<Cache>(size), MakeRef<Cache>(size / 4)};
}

void CreateProcessCaches(std::uint64_t inDataSize) {
    const StStorageLock lock;
    sProcessCaches = MakeCaches(inDataSize);
}

void DestroyProcessCaches() {
    const StStorageLock lock;
    sProcessCaches = {};
}

CacheSet GetProcessCaches() {
    const StStorageLock lock;
    return sProcessCaches;
}

CacheSet MakePrivateCaches() {
    const smart_ptr<Cache> model = GetProcessCaches().data;
    return MakeCaches(model ? model->get_ByteSize() - kPageSize : 0);
}

}  // namespace ork
