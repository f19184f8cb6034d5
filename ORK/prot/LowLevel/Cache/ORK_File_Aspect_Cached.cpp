#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <utility>

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"
#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"
#include "ORK/prot/LowLevel/Cache/ORK_ReadAheadBlock.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/Machine.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {

namespace {

/// Memory that the pool may clear ahead of a read beyond the file's pages to come: a slab, for what a
/// statement that reads one file after another reads next, and no more, so that the last read of a statement
/// leaves at most that slab cleared for nothing.
constexpr std::size_t kSlabAfterARead = SlabLayout::kPageCount;
constexpr std::uint32_t kCipherBlockSize = 8;
constexpr std::uint32_t kMaxReadAhead = 16;
/// How far ahead of a scan the system is asked to fetch the file. The pieces of a file lie apart in its
/// volume, so the system would otherwise read each only when it is asked for, and the scan would wait on
/// every one.
constexpr std::uint64_t kAdviceDistance = 2 * 1024 * 1024;
/// How many runs a scan has read ahead on the kernel's threads at most. One keeps the reader busy while the
/// scan works through the run before; a second covers the thread's wake-up.
constexpr std::size_t kBlocksAhead = 2;
static_assert(ReadAheadBlock::kMaxPageCount % kMaxReadAhead == 0);
/// The longest run that pinning many pages at once reads on a thread: long enough that waking the thread
/// costs little beside the copy, short enough that the threads share out the pages evenly.
constexpr std::uint32_t kMostPagesOfManyRun = 128;
/// From how many missing pages pinning many reads them on threads.
constexpr std::size_t kMissingToReadManyAside = 2 * kMostPagesOfManyRun;
/// How many runs of such a pinning are on their way at most.
constexpr std::size_t kMostManyRunsInFlight = 6;
/// Into how many runs at most a file read whole ahead is cut.
constexpr std::uint64_t kMostWholeRuns = 16;

bool AreSame(const I_Encryptor* inLeft, const I_Encryptor* inRight) {
    return inLeft == inRight || (inLeft && inRight && inLeft->IsEqual(*inRight));
}

/// Calls inVisit with each run of adjacent pages, cut to at most inMaxCount pages.
template <class Visit>
void ForEachRun(std::span<PageHeader* const> inPages, std::size_t inMaxCount, Visit inVisit) {
    while (!inPages.empty()) {
        const std::size_t limit = std::min(inPages.size(), inMaxCount);
        std::size_t count = 1;
        while (count < limit && inPages[count]->offset == inPages[count - 1]->offset + kPageSize) {
            ++count;
        }
        inVisit(inPages.first(count));
        inPages = inPages.subspan(count);
    }
}

template <class Take>
PageHeader& NotingFailure(PageStore& ioStore, Take inTake) {
    try {
        return *inTake();
    } catch (const xOSFileError&) {
        ioStore.NoteFailure();
        throw;
    }
}

std::atomic<bool> gReadsAheadOnThreads = GetProcessorCount() > 1;

}  // namespace

bool File_Aspect_Cached::get_ReadsAheadOnThreads() {
    return gReadsAheadOnThreads.load(std::memory_order_relaxed);
}

void File_Aspect_Cached::put_ReadsAheadOnThreads(bool inReadsAhead) {
    gReadsAheadOnThreads.store(inReadsAhead, std::memory_order_relaxed);
}

class File_Aspect_Cached::StLock {
public:
    explicit StLock(const File_Aspect_Cached& inAspect) {
        if (inAspect.mCache) {
            mLock.emplace();
        }
    }

private:
    std::optional<StStorageLock> mLock;
};

constinit PageHeader PageRef::sNoPage{};

void PageRef::MarkCleanPageDirty() {
    if (!IsAttached()) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "change of a page that is not in a file");
    }
    const File_Aspect_Cached::StLock lock(*mPage->aspect);
    mPage->aspect->NoteHeardChange();
    mPage->aspect->SetDirty(*mPage);
}

void PageRef::NoteChangeOfDirtyPage() noexcept {
    // Only the file's user changes its pages, so the count needs no lock.
    if (mPage->aspect) {
        mPage->aspect->NoteChange();
    }
}

void PageRef::Unpin() noexcept {
    std::optional<File_Aspect_Cached::StLock> lock;
    if (mPage->aspect) {
        lock.emplace(*mPage->aspect);
    }
    File_Aspect_Cached::Unpin(*std::exchange(mPage, &sNoPage), mPin);
}

void PageRef::ReleaseAll(std::span<PageRef> ioRefs) noexcept {
    // The lock of every file's pages is the storage lock, which Unpin would take again for each page.
    const StStorageLock lock;
    for (PageRef& ref : ioRefs) {
        if (ref.mPage != &sNoPage) {
            File_Aspect_Cached::Unpin(*std::exchange(ref.mPage, &sNoPage), ref.mPin);
        }
    }
}

void PageRef::ReleaseAsRead() noexcept {
    if (mPage == &sNoPage) {
        return;
    }
    PageHeader& page = *mPage;
    File_Aspect_Cached* const aspect = page.aspect;
    std::optional<File_Aspect_Cached::StLock> lock;
    if (aspect) {
        lock.emplace(*aspect);
    }
    // A page that its file dropped goes with its last pin; one still in the file stays there.
    const bool isInFile = page.offset != PageHeader::kDetached && aspect;
    File_Aspect_Cached::Unpin(*std::exchange(mPage, &sNoPage), mPin);
    if (isInFile) {
        aspect->OfferRead(page);
    }
}

std::atomic<std::uint64_t> File_Aspect_Cached::sWatchCount = 0;
std::atomic<std::uint64_t> File_Aspect_Cached::sWatchedChanges = 0;

File_Aspect_Cached::File_Aspect_Cached() : mCache(nullptr) {}

File_Aspect_Cached::File_Aspect_Cached(PageStore& inStore, smart_ptr<Cache> inCache)
    : mStore(&inStore), mCache(std::move(inCache)) {}

File_Aspect_Cached::~File_Aspect_Cached() {
    Reset(0);
}

void File_Aspect_Cached::Reset(std::uint64_t inLength) {
    const StLock lock(*this);
    FinishWriteBehind();
    NoteChange();
    DropReadAhead();
    DropPagesFrom(0);
    if (mCache) {
        mCache->ForgetOffers(*this);
    }
    mPages = {};
    mPresentCount = 0;
    mDirtyNumbers = {};
    mLength = inLength;
    mNextReadOffset = PageHeader::kDetached;
    mLastFoundOffset = PageHeader::kDetached;
    mAdvisedEnd = 0;
    mScanned.reset();
}

// Finding and pinning pages

void File_Aspect_Cached::CheckReadable() const {
    if (mStore) {
        const StLock lock(*this);
        mStore->CheckReadable();
    }
}

bool File_Aspect_Cached::get_IsInMemory(std::uint64_t inPosition) const {
    const StLock lock(*this);
    return FindPage(inPosition) != nullptr;
}

std::size_t File_Aspect_Cached::CountFramesToCome() const {
    const StLock lock(*this);
    if (!mCache) {
        return 0;
    }
    const std::size_t room = mCache->get_Capacity() - std::min(mCache->get_Capacity(), mCache->mPages.size());
    return std::min(CountPagesToCome(), room);
}

void File_Aspect_Cached::ReadMissing(std::uint64_t inOffset, std::uint32_t inCount) {
    const StLock lock(*this);
    if (!mCache) {
        return;
    }
    const std::uint64_t end = std::min(inOffset + std::uint64_t{inCount} * kPageSize, get_Length());
    // Where the cache is nearly all locked, the pins read their pages one at a time.
    const std::uint32_t most = get_ReadAheadLimit(kMaxReadAhead);
    if (most == 0) {
        return;
    }
    const auto isMissing = [&](std::uint64_t inPage) { return !FindPage(inPage) && !IsArriving(inPage); };
    for (std::uint64_t start = StartOfPage(inOffset); start < end;) {
        if (!isMissing(start)) {
            start += kPageSize;
            continue;
        }
        std::uint32_t count = 1;
        while (count < most && start + std::uint64_t{count} * kPageSize < end &&
               isMissing(start + std::uint64_t{count} * kPageSize)) {
            ++count;
        }
        LoadPage(start, count);
        start += std::uint64_t{count} * kPageSize;
    }
}

void File_Aspect_Cached::PinForRead(PageRef& ioRef, std::uint64_t inPosition, EPin inPin, ERead inRead) {
    const StLock lock(*this);
    if (inPosition >= get_Length()) {
        CheckReadable();
        ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF);
    }
    // The page is found once, for the statistics and for the pin.
    PageHeader* found = FindPage(inPosition);
    if (mCache) {
        CacheStatistics& statistics = mCache->mStatistics;
        ++statistics.requestsOnRead;
        ++(found ? statistics.foundPageCount : statistics.pageInCount);
        mCache->PublishStatisticsIfDue();
    }
    if (found) {
        // A scan that meets pages in memory goes on, so that its next miss still reads ahead. In a file that
        // the cache cannot hold, two pages in memory one after the other start a scan too: so a scan that
        // starts again in the part of the file that the cache kept reads ahead from where that part ends.
        const bool continuesScan = found->offset == mNextReadOffset ||
                                   (found->offset == mLastFoundOffset + kPageSize && IsLargerThanCache());
        if (continuesScan) {
            mNextReadOffset = found->offset + kPageSize;
        }
        mLastFoundOffset = found->offset;
    }
    PageHeader& page = found ? *found : LoadMissingPage(StartOfPage(inPosition), inRead);
    page.wasUsed = true;
    Repin(ioRef, page, inPin);
}

void File_Aspect_Cached::PinManyForRead(std::span<const std::uint64_t> inPositions,
                                        std::span<PageRef> outRefs, EPin inPin,
                                        const std::function<void(std::size_t inPinned)>* inOnPinned) {
    const StLock lock(*this);
    std::size_t missing = 0;
    bool isPastEnd = false;
    for (const std::uint64_t position : inPositions) {
        isPastEnd |= position >= get_Length();
        missing += position < get_Length() && !FindPage(position);
    }
    if (MayReadManyAside(missing)) {
        PinManyAside(inPositions, outRefs, inPin, inOnPinned);
        return;
    }
    if (missing == 0 && !isPastEnd && mCache) {
        PinManyFound(inPositions, outRefs, inPin);
    } else {
        for (std::size_t i = 0; i < inPositions.size(); ++i) {
            PinForRead(outRefs[i], inPositions[i], inPin);
        }
    }
    if (inOnPinned) {
        (*inOnPinned)(inPositions.size());
    }
}

void File_Aspect_Cached::PinManyFound(std::span<const std::uint64_t> inPositions, std::span<PageRef> outRefs,
                                      EPin inPin) {
    // As PinForRead pins each of them, with the statistics counted once.
    const bool isLargerThanCache = IsLargerThanCache();
    for (std::size_t i = 0; i < inPositions.size(); ++i) {
        PageHeader& page = *FindPage(inPositions[i]);
        const bool continuesScan = page.offset == mNextReadOffset ||
                                   (page.offset == mLastFoundOffset + kPageSize && isLargerThanCache);
        if (continuesScan) {
            mNextReadOffset = page.offset + kPageSize;
        }
        mLastFoundOffset = page.offset;
        page.wasUsed = true;
        Repin(outRefs[i], page, inPin);
    }
    CountFoundPages(inPositions.size());
}

void File_Aspect_Cached::ReadWholeAhead() {
    const StLock lock(*this);
    const std::uint64_t pageCount = RoundUp(get_Length(), kPageSize) / kPageSize;
    if (!MayReadManyAside(pageCount) || !get_FitsCacheTwice() || !mReadAhead.empty()) {
        return;
    }
    for (std::uint64_t number = 0; number < std::min<std::uint64_t>(pageCount, mPages.size()); ++number) {
        if (mPages[number]) {
            return;
        }
    }
    // The blocks follow each other from the first page to the last, as those ahead of a scan do, so that a
    // pin of any page finds it read or waits for the blocks up to it. Few long runs take few of the threads,
    // whose other jobs (fresh memory faulted in ahead, above all) would otherwise wait behind them.
    const auto runLength = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(kMostPagesOfManyRun, (pageCount + kMostWholeRuns - 1) / kMostWholeRuns));
    mNextReadOffset = 0;
    for (std::uint64_t number = 0; number < pageCount; number += runLength) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(runLength, pageCount - number));
        if (!StartReadAhead(PlanBlock(number * kPageSize, count), EReadAdvice::kNone)) {
            return;
        }
    }
}

bool File_Aspect_Cached::PlacePagesAside(std::span<const std::uint64_t> inOffsets,
                                         std::span<std::uint64_t> outPositions, AsideRead& outRead) {
    const StLock lock(*this);
    // The page in which the file ends is read through the cache, which clears the bytes past the end.
    const std::uint64_t wholePages = get_Length() / kPageSize * kPageSize;
    if (!mStore || !mCache || mDecryptor || mSwapper || LacksKey() || wholePages == 0 ||
        !mStore->PlanReadAside(0, wholePages, outRead)) {
        return false;
    }
    // The extents follow each other through the file, from its start.
    const std::span<const AsideRead::Extent> extents = outRead.extents;
    for (std::size_t i = 0; i < inOffsets.size(); ++i) {
        const std::uint64_t offset = StartOfPage(inOffsets[i]);
        outPositions[i] = kThroughCache;
        if (offset >= wholePages || FindPage(offset) || IsArriving(offset)) {
            continue;
        }
        const auto extent = std::ranges::upper_bound(extents, offset, {}, &AsideRead::Extent::place);
        if (extent != extents.begin() &&
            offset + kPageSize <= std::prev(extent)->place + std::prev(extent)->size) {
            outPositions[i] = std::prev(extent)->position + (offset - std::prev(extent)->place);
        }
    }
    return true;
}

bool File_Aspect_Cached::EndPagesAside(const AsideRead& inRead, std::uint64_t inCount) {
    const StLock lock(*this);
    CacheStatistics& statistics = mCache->mStatistics;
    statistics.requestsOnRead += inCount;
    statistics.pageInCount += inCount;
    statistics.diskReadCount += inCount;
    return mStore && inRead.layout == mStore->get_Layout();
}

bool File_Aspect_Cached::MayReadManyAside(std::size_t inMissing) const {
    return inMissing >= kMissingToReadManyAside && get_ReadsAheadOnThreads() && gpThreadPool && mCache &&
           mStore && !LacksKey();
}

void File_Aspect_Cached::PinManyAside(std::span<const std::uint64_t> inPositions, std::span<PageRef> outRefs,
                                      EPin inPin,
                                      const std::function<void(std::size_t inPinned)>* inOnPinned) {
    // Runs that a scan has on their way among these pages are placed first, so that no page is read twice.
    const std::uint64_t greatest = std::ranges::max(inPositions);
    while (!mReadAhead.empty() && mReadAhead.front()->get_Offset() <= greatest) {
        PlaceFirstReadAhead();
    }

    // Memory for the frames is cleared on other threads meanwhile, where the cache will grow for them.
    const std::size_t room = mCache->get_Capacity() - std::min(mCache->get_Capacity(), mCache->mPages.size());
    std::size_t missing = 0;
    for (const std::uint64_t position : inPositions) {
        missing += !FindPage(position);
    }
    // Pages that readers offered are taken before the cache grows.
    ExpectPages(std::min(missing - std::min(missing, mCache->get_OfferedCount()), room));
    struct Pending {
        std::unique_ptr<ReadAheadBlock> block;
        std::size_t firstPosition;
    };
    std::deque<Pending> pending;
    // The positions before this one are pinned, or in a block of pending.
    std::size_t at = 0;
    const StOnExit dropPending([&] {
        ExpectPages(0);
        for (const Pending& unplaced : pending) {
            unplaced.block->Cancel();
            DropFrames(unplaced.block->get_Frames());
        }
    });
    const auto placeOldest = [&] {
        const Pending oldest = std::move(pending.front());
        pending.pop_front();
        PlaceBlock(*oldest.block);
        CountRead(false);
        for (std::size_t i = 0; i < oldest.block->get_PageCount(); ++i) {
            // Counted as the scan's own read of a run would count them: one miss, and pages found.
            if (i != 0) {
                CountRead(true);
            }
            Repin(outRefs[oldest.firstPosition + i], *FindPage(oldest.block->get_Offset() + i * kPageSize),
                  inPin);
        }
        mNextReadOffset = oldest.block->get_End();
        if (inOnPinned) {
            // Every position before the oldest block still on its way is pinned, those of the single pages
            // among them as soon as they were met.
            (*inOnPinned)(pending.empty() ? at : pending.front().firstPosition);
        }
    };
    const auto isPending = [&](std::uint64_t inOffset) {
        return std::ranges::any_of(pending, [inOffset](const Pending& inPending) {
            return inOffset >= inPending.block->get_Offset() && inOffset < inPending.block->get_End();
        });
    };

    const std::size_t inFlight = std::min<std::size_t>(kMostManyRunsInFlight, gpThreadPool->get_Size());
    while (at < inPositions.size()) {
        const std::uint64_t offset = StartOfPage(inPositions[at]);
        while (isPending(offset)) {
            placeOldest();
        }
        std::uint32_t count = 0;
        if (offset < get_Length() && !FindPage(offset)) {
            for (count = 1; count < kMostPagesOfManyRun && at + count < inPositions.size(); ++count) {
                const std::uint64_t next = offset + std::uint64_t{count} * kPageSize;
                if (StartOfPage(inPositions[at + count]) != next || next >= get_Length() || FindPage(next) ||
                    isPending(next)) {
                    break;
                }
            }
        }
        std::unique_ptr<ReadAheadBlock> block = count >= kMaxReadAhead ? PlanBlock(offset, count) : nullptr;
        if (!block) {
            // A page in memory, a short run, or one that the cache could not give frames for, which the
            // ordinary pin then meets and reports.
            PinForRead(outRefs[at], inPositions[at], inPin);
            ++at;
            continue;
        }
        // Where no thread takes the read, this one makes it when it comes to place the block.
        block->Start();
        pending.push_back({std::move(block), at});
        at += count;
        if (pending.size() >= inFlight) {
            placeOldest();
        }
    }
    while (!pending.empty()) {
        placeOldest();
    }
    mLastFoundOffset = StartOfPage(inPositions.back());
    if (inOnPinned) {
        (*inOnPinned)(inPositions.size());
    }
}

void File_Aspect_Cached::CountRead(bool inIsFound) {
    CacheStatistics& statistics = mCache->mStatistics;
    ++statistics.requestsOnRead;
    ++(inIsFound ? statistics.foundPageCount : statistics.pageInCount);
    mCache->PublishStatisticsIfDue();
}

void File_Aspect_Cached::PinForWrite(PageRef& ioRef, std::uint64_t inPosition, std::uint64_t inEnd,
                                     EPin inPin) {
    const StLock lock(*this);
    FinishWriteBehind();
    NoteHeardChange();
    CountRequest(inPosition, &CacheStatistics::requestsOnWrite);
    if (inEnd > get_Length()) {
        Grow(inEnd);
    }
    PageHeader& page = GetPage(StartOfPage(inPosition));
    SetDirty(page);
    Repin(ioRef, page, inPin);
}

void File_Aspect_Cached::CountRequest(std::uint64_t inPosition, std::uint64_t CacheStatistics::*inKind) {
    if (!mCache) {
        return;
    }
    CacheStatistics& statistics = mCache->mStatistics;
    ++(statistics.*inKind);
    if (FindPage(inPosition)) {
        ++statistics.foundPageCount;
    } else if (StartOfPage(inPosition) < get_Length()) {
        ++statistics.pageInCount;
    } else {
        ++statistics.newPageCount;
    }
    mCache->PublishStatisticsIfDue();
}

void File_Aspect_Cached::CountFoundPages(std::uint64_t inCount) {
    if (mCache) {
        mCache->mStatistics.requestsOnRead += inCount;
        mCache->mStatistics.foundPageCount += inCount;
        mCache->PublishStatisticsIfDue();
    }
}

PageHeader& File_Aspect_Cached::GetPage(std::uint64_t inOffset) {
    PageHeader* found = FindPage(inOffset);
    PageHeader& page = found ? *found : LoadMissingPage(inOffset);
    page.wasUsed = true;
    return page;
}

void File_Aspect_Cached::MakeRoomForPage(std::uint64_t inNumber) {
    if (inNumber < mPages.size()) {
        return;
    }
    // Most files hold a few pages, and a list grown from a single slot takes a new block at each doubling.
    constexpr std::uint64_t kFirstSlots = 8;
    if (mPages.capacity() == 0) {
        mPages.reserve(std::max(inNumber + 1, kFirstSlots));
    }
    mPages.resize(inNumber + 1);
}

PageHeader& File_Aspect_Cached::AddPage(std::uint64_t inOffset, PageHeader* inSpare) {
    const std::uint64_t number = inOffset / kPageSize;
    MakeRoomForPage(number);
    // A page that the file holds is read, and the reader can go on to the others that it holds and then to
    // other files; a page that lengthens the file may be followed by any number more.
    const std::size_t mostAhead = inOffset < get_Length()
                                      ? std::max<std::size_t>(CountPagesToCome(), 1) - 1 + kSlabAfterARead
                                      : SIZE_MAX;
    PageHeader& page = mCache ? NotingFailure(*mStore, [&] { return &mCache->TakePage(inSpare, mostAhead); })
                              : AllocatePage();
    page.aspect = this;
    page.offset = inOffset;
    page.wasUsed = true;
    mPages[number] = &page;
    ++mPresentCount;
    return page;
}

std::size_t File_Aspect_Cached::CountPagesToCome() const {
    std::size_t taken = mPresentCount;
    for (const std::unique_ptr<ReadAheadBlock>& block : mReadAhead) {
        taken += block->get_PageCount();
    }
    const std::uint64_t pages = (get_Length() + kPageSize - 1) / kPageSize;
    return pages > taken ? static_cast<std::size_t>(pages - taken) : 0;
}

void File_Aspect_Cached::OfferRead(const PageHeader& inPage) {
    if (mCache && !inPage.IsPinned() && !inPage.isDirty) {
        mCache->OfferPage(*this, inPage.offset);
    }
}

void File_Aspect_Cached::ForgetPage(PageHeader& ioPage) {
    mPages[ioPage.offset / kPageSize] = nullptr;
    --mPresentCount;
    ioPage.aspect = nullptr;
    ioPage.offset = PageHeader::kDetached;
}

void File_Aspect_Cached::DropPage(PageHeader& ioPage) {
    ForgetPage(ioPage);
    if (mCache) {
        mCache->RemovePage(ioPage);
    }
    ioPage.isDirty = false;
    if (!ioPage.IsPinned()) {
        FreePage(ioPage);
    }
}

void File_Aspect_Cached::DropPagesFrom(std::uint64_t inOffset) {
    for (; mPages.size() > inOffset / kPageSize; mPages.pop_back()) {
        if (mPages.back()) {
            DropPage(*mPages.back());
        }
    }
}

void File_Aspect_Cached::Repin(PageRef& ioRef, PageHeader& ioPage, EPin inPin) {
    // A pin may come to change the bytes, which another thread may still be reading.
    if (ioPage.isWrittenBehind) [[unlikely]] {
        mStore->FinishWriteBehind();
    }
    const bool isLock = inPin == EPin::kLock;
    if (++(isLock ? ioPage.lockCount : ioPage.holdCount) == 1 && mCache) {
        ++(isLock ? mCache->mLockedCount : mCache->mHeldCount);
    }
    if (ioRef.mPage->aspect == this) {
        Unpin(*ioRef.mPage, ioRef.mPin);
    } else {
        ioRef.Release();
    }
    ioRef.mPage = &ioPage;
    ioRef.mPin = inPin;
}

void File_Aspect_Cached::Unpin(PageHeader& ioPage, EPin inPin) {
    const bool isLock = inPin == EPin::kLock;
    if (--(isLock ? ioPage.lockCount : ioPage.holdCount) != 0) {
        return;
    }
    if (ioPage.aspect && ioPage.aspect->mCache) {
        Cache& cache = *ioPage.aspect->mCache;
        --(isLock ? cache.mLockedCount : cache.mHeldCount);
    } else if (!ioPage.aspect && !ioPage.IsPinned()) {
        FreePage(ioPage);
    }
}

void File_Aspect_Cached::CheckWritable() const {
    if (mStore) {
        mStore->CheckWritable();
        CheckKey();
    }
}

void File_Aspect_Cached::NoteChangeToWrite() {
    const StLock lock(*this);
    NoteHeardChange();
}

void File_Aspect_Cached::TellStoreToFinishWriteBehind() {
    mStore->FinishWriteBehind();
}

void File_Aspect_Cached::TellStoreOfChange() {
    mStore->NoteChanged();
}

void File_Aspect_Cached::SetDirty(PageHeader& ioPage) {
    if (ioPage.isDirty) {
        return;
    }
    CheckWritable();
    if (mStore) {
        if (!std::exchange(mIsChangeHeard, true)) {
            TellStoreOfChange();
        }
        OfferStoredImage(ioPage);
    }
    if (mCache) {
        // A file that is never flushed would otherwise collect numbers without end.
        if (mDirtyNumbers.size() > 2 * mPages.size()) {
            TidyDirtyNumbers();
        }
        mDirtyNumbers.push_back(static_cast<std::uint32_t>(ioPage.offset / kPageSize));
        ++mCache->mDirtyCount;
        if (mStore) {
            mStore->NoteDirtied();
        }
    }
    ioPage.isDirty = true;
}

void File_Aspect_Cached::OfferStoredImage(const PageHeader& inPage) {
    // A clean page that lies wholly in the file is the stored one decoded, so encoding it again gives the
    // stored bytes, unless the key is being changed: then they are left for the store to read.
    if (inPage.offset + kPageSize > get_Length() || !AreSame(mEncryptor.get(), mDecryptor.get()) ||
        !mStore->NeedsImageBeforeChange(inPage.offset)) {
        return;
    }
    const PageBytes bytes(inPage.bytes, kPageSize);
    if (!mEncryptor && !(mSwapper && inPage.offset >= mFirstSwappedOffset)) {
        mStore->SaveImageBeforeChange(inPage.offset, bytes);
        return;
    }
    alignas(16) std::array<std::uint8_t, kPageSize> stored;
    std::memcpy(stored.data(), bytes.data(), kPageSize);
    Encode(stored, inPage.offset);
    mStore->SaveImageBeforeChange(inPage.offset, stored);
}

void File_Aspect_Cached::SetClean(PageHeader& ioPage) {
    ioPage.isDirty = false;
    --mCache->mDirtyCount;
}

// Length

void File_Aspect_Cached::put_Length(std::uint64_t inLength) {
    const StLock lock(*this);
    FinishWriteBehind();
    NoteHeardChange();
    if (inLength > get_Length()) {
        Grow(inLength);
    } else if (inLength < get_Length()) {
        Cut(inLength);
    }
}

void File_Aspect_Cached::Grow(std::uint64_t inLength) {
    CheckWritable();
    if (mStore) {
        mStore->ReserveStored(inLength);
    }
    for (std::uint64_t offset = StartOfPage(get_Length()); offset < inLength; offset += kPageSize) {
        const bool isNew = offset == get_Length();
        PageHeader& page = isNew ? AddPage(offset) : GetPage(offset);
        if (isNew) {
            std::memset(page.bytes, 0, kPageSize);
        }
        SetDirty(page);
        mLength.store(std::min(inLength, offset + kPageSize), std::memory_order_relaxed);
    }
}

void File_Aspect_Cached::Cut(std::uint64_t inLength) {
    DropReadAhead();
    if (mStore) {
        mStore->CheckWritable();
        mStore->CutStored(inLength);
    }
    DropPagesFrom(RoundUp(inLength, kPageSize));
    if (PageHeader* last = FindPage(inLength)) {
        std::memset(last->bytes + inLength % kPageSize, 0, kPageSize - inLength % kPageSize);
    }
    mLength = inLength;
}

// Reading

PageHeader& File_Aspect_Cached::LoadMissingPage(std::uint64_t inOffset, ERead inRead) {
    const bool isArriving = IsArriving(inOffset);
    // A search that reads a page and then the one after it has not begun a scan, and reads neither ahead
    // nor advises the system of the file's next stretch.
    if (isArriving || (inOffset == mNextReadOffset && inRead == ERead::kInOrder)) {
        if (isArriving) {
            PlaceReadAheadThrough(inOffset);
        }
        PageHeader& page = isArriving ? *FindPage(inOffset)
                                      : LoadPage(inOffset, ChooseReadAhead(inOffset, kMaxReadAhead), true);
        if (MayReadAhead()) {
            // Taking frames may evict, and the page is not pinned until the caller pins it.
            PageRef pin;
            Repin(pin, page, EPin::kLock);
            ReadAheadOfScan();
        }
        // The threads that read the runs ahead of a scan advise the system of each run as they begin it,
        // which spares this thread the wake of one more thread for the advice.
        const bool isAdvisedAhead = MayReadAhead() && !mReadAhead.empty();
        if (!isAdvisedAhead && mNextReadOffset > inOffset + kPageSize) {
            AdviseReadingAfter(mNextReadOffset);
        }
        return page;
    }
    const auto [start, count] = ChooseNeighbours(inOffset);
    LoadPage(start, count);
    return *FindPage(inOffset);
}

std::uint32_t File_Aspect_Cached::get_ReadAheadLimit(std::uint32_t inMost) const {
    const std::uint32_t unlocked =
        mCache->mMaxPageCount - std::min(mCache->mMaxPageCount, mCache->mLockedCount);
    return std::min(inMost, unlocked / 8);
}

std::uint32_t File_Aspect_Cached::get_ThreadReadLimit() const {
    // Each run read on a thread costs a wake of the thread, so a large cache has longer ones read than the
    // scan reads itself.
    const std::uint32_t unlocked =
        mCache->mMaxPageCount - std::min(mCache->mMaxPageCount, mCache->mLockedCount);
    return std::max(kMaxReadAhead, std::bit_floor(std::min(ReadAheadBlock::kMaxPageCount, unlocked / 32)));
}

std::uint32_t File_Aspect_Cached::ChooseReadAhead(std::uint64_t inOffset, std::uint32_t inMost) const {
    // A volume keeps a file in pieces whose size is a power of two as a rule. A run that ends on a multiple
    // of the longest run cuts none of them in two, and so takes the fewest reads.
    const auto toBoundary = static_cast<std::uint32_t>(inMost - inOffset / kPageSize % inMost);
    const std::uint32_t limit = std::min(get_ReadAheadLimit(inMost), toBoundary);
    std::uint32_t count = 1;
    for (std::uint64_t next = inOffset + kPageSize; count < limit; next += kPageSize, ++count) {
        if (next >= get_Length() || FindPage(next) || IsArriving(next)) {
            break;
        }
    }
    return count;
}

File_Aspect_Cached::Run File_Aspect_Cached::ChooseNeighbours(std::uint64_t inOffset) const {
    // A miss at random in a block of the file where another page is already in memory is taken for reading
    // that is dense there, and brings the missing neighbours in the block along, in the same call. Reading
    // that is sparse never finds such a page, so it reads no more than it asks for. Only room that no page
    // holds is filled so, so that nothing is evicted for a guess.
    constexpr std::uint64_t kBlockSize = std::uint64_t{kMaxReadAhead} * kPageSize;
    const Run alone{inOffset, 1};
    if (!mCache) {
        return alone;
    }
    const std::uint64_t blockStart = inOffset - inOffset % kBlockSize;
    const std::uint64_t blockEnd = std::min(blockStart + kBlockSize, RoundUp(get_Length(), kPageSize));
    std::uint64_t start = inOffset;
    std::uint64_t end = inOffset + kPageSize;
    while (start > blockStart && !FindPage(start - kPageSize) && !IsArriving(start - kPageSize)) {
        start -= kPageSize;
    }
    while (end < blockEnd && !FindPage(end) && !IsArriving(end)) {
        end += kPageSize;
    }
    const bool isDense = start != blockStart || end != blockEnd;
    const auto count = static_cast<std::uint32_t>((end - start) / kPageSize);
    if (!isDense || count > get_ReadAheadLimit(kMaxReadAhead) ||
        mCache->mPages.size() + count > mCache->mMaxPageCount) {
        return alone;
    }
    return {start, count};
}

bool File_Aspect_Cached::FitsCacheTwice(std::uint64_t inBytes) const {
    return !mCache || 2 * inBytes <= mCache->get_ByteSize();
}

bool File_Aspect_Cached::IsLargerThanCache() const {
    return mCache && get_Length() > mCache->get_ByteSize();
}

bool File_Aspect_Cached::IsScanBeyondCache() const {
    return IsLargerThanCache();
}

PageHeader* File_Aspect_Cached::SwapScannedPage(std::uint64_t inOffset) {
    const auto isSpare = [](const PageHeader* inPage) {
        return inPage && !inPage->IsPinned() && !inPage->isDirty;
    };
    // The ring reaches further back than the runs read ahead reach forward, so that no page is taken again
    // before the scan comes to it.
    const std::size_t ringSize = std::max<std::size_t>(kScanRingSize, 4 * get_ThreadReadLimit());
    if (!mScanned) {
        mScanned = std::make_unique<std::deque<std::uint64_t>>();
    }
    std::deque<std::uint64_t>& scanned = *mScanned;
    scanned.push_back(inOffset);
    if (scanned.size() <= ringSize) {
        // Until the ring is full, the page as far behind the scan makes room, rather than one of others.
        const std::uint64_t behind = std::uint64_t{ringSize} * kPageSize;
        PageHeader* page = inOffset >= behind ? FindPage(inOffset - behind) : nullptr;
        return isSpare(page) ? page : nullptr;
    }
    PageHeader* page = FindPage(scanned.front());
    const bool isHeld = page ? page->lockCount != 0 : IsArriving(scanned.front());
    if (isHeld && scanned.size() < kMostScannedKept) {
        // The ring grows until the scan lets go of it, so that the pages it pins ahead replace those it read
        // the longest while ago rather than those of others.
        return nullptr;
    }
    scanned.pop_front();
    return isSpare(page) ? page : nullptr;
}

PageHeader& File_Aspect_Cached::LoadPage(std::uint64_t inOffset, std::uint32_t inReadAhead, bool inIsScan) {
    CheckKey();

    // Taking a page may write others through the transfer buffer, so all are taken first.
    PageRef taken[kMaxReadAhead];
    StOnExit dropUnfilled([&] {
        for (const PageRef& page : taken) {
            if (page.IsAttached()) {
                DropPage(*page.mPage);
            }
        }
    });
    for (std::uint32_t i = 0; i < inReadAhead; ++i) {
        const std::uint64_t offset = inOffset + std::uint64_t{i} * kPageSize;
        PageHeader* spare = inIsScan && IsScanBeyondCache() ? SwapScannedPage(offset) : nullptr;
        Repin(taken[i], AddPage(offset, spare), EPin::kLock);
    }

    PageHeader* pages[kMaxReadAhead];
    for (std::uint32_t i = 0; i < inReadAhead; ++i) {
        pages[i] = taken[i].mPage;
    }
    ReadStoredInto({pages, inReadAhead}, inOffset);
    dropUnfilled.Dismiss();

    mNextReadOffset = inOffset + std::uint64_t{inReadAhead} * kPageSize;
    return *taken[0].mPage;
}

void File_Aspect_Cached::AdviseReadingAfter(std::uint64_t inOffset) {
    // A scan that started over, or elsewhere, is advised from where it is now.
    if (mAdvisedEnd < inOffset || mAdvisedEnd > inOffset + kAdviceDistance) {
        mAdvisedEnd = inOffset;
    }
    if (mAdvisedEnd - inOffset > kAdviceDistance / 2) {
        return;
    }
    const std::uint64_t end = std::min(get_Length(), inOffset + kAdviceDistance);
    if (end > mAdvisedEnd) {
        if (!AdviseAside(mAdvisedEnd, end - mAdvisedEnd)) {
            mStore->AdviseReading(mAdvisedEnd, end - mAdvisedEnd);
        }
        mAdvisedEnd = end;
    }
}

bool File_Aspect_Cached::AdviseAside(std::uint64_t inOffset, std::uint64_t inSize) {
    // The system looks up every advised page in its own cache before the call returns, even where all of
    // them are there already; a scan whose pages are read ahead on threads has a thread give the advice too.
    if (!MayReadAhead()) {
        return false;
    }
    AsideRead advice;
    if (!mStore->PlanReadAside(inOffset, inSize, advice)) {
        return false;
    }
    try {
        gpThreadPool->Push([advice = std::move(advice)] { advice.Advise(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void File_Aspect_Cached::ReadStoredPages(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) {
    const std::uint64_t stored = RoundUp(get_Length() - inOffset, kCipherBlockSize);
    mStore->ReadStored(outBytes.first(std::min<std::uint64_t>(outBytes.size(), stored)), inOffset);
    DecodeStoredPages(outBytes, inOffset);
}

void File_Aspect_Cached::DecodeStoredPages(std::span<std::uint8_t> ioBytes, std::uint64_t inOffset) {
    for (std::size_t start = 0; start < ioBytes.size(); start += kPageSize) {
        Decode(ioBytes.subspan(start).first<kPageSize>(), inOffset + start);
        ++mCache->mStatistics.diskReadCount;
    }
}

void File_Aspect_Cached::ReadStoredInto(std::span<PageHeader* const> inPages, std::uint64_t inOffset) {
    // Pages taken one after another often lie side by side, and can then be read into place.
    const std::size_t size = inPages.size() * kPageSize;
    std::size_t adjoining = 1;
    while (adjoining < inPages.size() &&
           inPages[adjoining]->bytes == inPages[0]->bytes + adjoining * kPageSize) {
        ++adjoining;
    }
    if (adjoining == inPages.size()) {
        ReadStoredPages({inPages[0]->bytes, size}, inOffset);
        return;
    }
    const std::span<std::uint8_t> transfer = mCache->get_TransferBuffer();
    if (size > transfer.size()) {
        const std::size_t most = transfer.size() / kPageSize;
        for (std::size_t first = 0; first < inPages.size(); first += most) {
            ReadStoredInto(inPages.subspan(first, std::min(most, inPages.size() - first)),
                           inOffset + first * kPageSize);
        }
        return;
    }
    const auto buffer = transfer.first(size);
    ReadStoredPages(buffer, inOffset);
    for (std::size_t i = 0; i < inPages.size(); ++i) {
        std::memcpy(inPages[i]->bytes, &buffer[i * kPageSize], kPageSize);
    }
}

// Reading ahead of a scan

bool File_Aspect_Cached::Holds(const PageHeader& inPage) const {
    if (FindPage(inPage.offset) == &inPage) {
        return true;
    }
    return std::ranges::any_of(mReadAhead, [&](const std::unique_ptr<ReadAheadBlock>& inBlock) {
        return std::ranges::find(inBlock->get_Frames(), &inPage) != inBlock->get_Frames().end();
    });
}

bool File_Aspect_Cached::IsArriving(std::uint64_t inOffset) const {
    // The blocks follow one another, with at most pages in memory between them.
    return !mReadAhead.empty() && inOffset >= mReadAhead.front()->get_Offset() &&
           inOffset < mReadAhead.back()->get_End() &&
           std::ranges::any_of(mReadAhead, [&](const std::unique_ptr<ReadAheadBlock>& inBlock) {
               return inOffset >= inBlock->get_Offset() && inOffset < inBlock->get_End();
           });
}

std::uint64_t File_Aspect_Cached::FindMissingFrom(std::uint64_t inOffset) const {
    while (inOffset < get_Length() && FindPage(inOffset)) {
        inOffset += kPageSize;
    }
    return inOffset;
}

bool File_Aspect_Cached::MayReadAhead() const {
    // A file that the cache holds whole is read once, and then found in memory.
    return get_ReadsAheadOnThreads() && gpThreadPool && mStore && IsLargerThanCache() && !LacksKey();
}

void File_Aspect_Cached::ReadAheadOfScan() {
    // Pages that the cache holds, such as the file's own pages of its map that lie among the others, are
    // passed over, so that the runs read ahead go on past them.
    if (!mReadAhead.empty() && mReadAhead.front()->get_Offset() != FindMissingFrom(mNextReadOffset)) {
        // The scan went elsewhere.
        DropReadAhead();
    }
    while (mReadAhead.size() < kBlocksAhead) {
        const std::uint64_t next =
            FindMissingFrom(mReadAhead.empty() ? mNextReadOffset : mReadAhead.back()->get_End());
        if (!StartReadAhead(PlanReadAhead(next), EReadAdvice::kFirst)) {
            return;
        }
    }
}

bool File_Aspect_Cached::StartReadAhead(std::unique_ptr<ReadAheadBlock> inBlock, EReadAdvice inAdvice) {
    if (!inBlock) {
        return false;
    }
    if (!inBlock->Start(inAdvice)) {
        DropFrames(inBlock->get_Frames());
        return false;
    }
    mReadAhead.push_back(std::move(inBlock));
    return true;
}

std::unique_ptr<ReadAheadBlock> File_Aspect_Cached::PlanReadAhead(std::uint64_t inOffset) {
    if (inOffset >= get_Length() || FindPage(inOffset)) {
        return nullptr;
    }
    return PlanBlock(inOffset, ChooseReadAhead(inOffset, get_ThreadReadLimit()));
}

std::unique_ptr<ReadAheadBlock> File_Aspect_Cached::PlanBlock(std::uint64_t inOffset, std::uint32_t inCount) {
    const std::uint32_t count = inCount;
    const std::uint64_t stored = std::min<std::uint64_t>(std::uint64_t{count} * kPageSize,
                                                         RoundUp(get_Length() - inOffset, kCipherBlockSize));
    AsideRead read;
    if (!mStore->PlanReadAside(inOffset, stored, read)) {
        return nullptr;
    }
    std::vector<PageHeader*> frames;
    frames.reserve(count);
    const auto lockFrame = [&](PageHeader& ioFrame) {
        ioFrame.aspect = this;
        ioFrame.offset = PageHeader::kDetached;
        if (++ioFrame.lockCount == 1) {
            ++mCache->mLockedCount;
        }
        frames.push_back(&ioFrame);
    };
    // The block is not yet on its way, so its own pages are among those to come.
    const std::size_t toCome = CountPagesToCome();
    const std::size_t mostAhead = toCome - std::min<std::size_t>(toCome, count) + kSlabAfterARead;
    try {
        if (IsScanBeyondCache()) {
            for (std::uint32_t i = 0; i < count; ++i) {
                lockFrame(mCache->TakePage(SwapScannedPage(inOffset + std::uint64_t{i} * kPageSize),
                                           mostAhead + (count - 1 - i)));
            }
        } else {
            mCache->TakePages(count, lockFrame, mostAhead);
        }
    } catch (const xException&) {
        // A full cache, or a page that could not be written to make room: the scan's own read meets the same
        // when it gets here, and reports it then, as it would have without reading ahead.
        DropFrames(frames);
        return nullptr;
    }
    return std::make_unique<ReadAheadBlock>(inOffset, std::move(frames), std::move(read));
}

void File_Aspect_Cached::PlaceReadAheadThrough(std::uint64_t inOffset) {
    while (IsArriving(inOffset)) {
        PlaceFirstReadAhead();
    }
}

void File_Aspect_Cached::PlaceFirstReadAhead() {
    const std::unique_ptr<ReadAheadBlock> block = std::move(mReadAhead.front());
    mReadAhead.erase(mReadAhead.begin());
    PlaceBlock(*block);
    mNextReadOffset = block->get_End();
}

void File_Aspect_Cached::PlaceBlock(ReadAheadBlock& ioBlock) {
    const std::span<PageHeader* const> frames = ioBlock.get_Frames();
    StOnExit dropUnfilled([&] {
        ioBlock.Cancel();
        DropFrames(frames);
    });
    CheckKey();
    bool isRead = false;
    if (ioBlock.get_Layout() != mStore->get_Layout()) {
        // The store has moved pieces of its files since, and the thread may have read the places that they
        // left.
        ioBlock.Cancel();
    } else {
        try {
            isRead = ioBlock.Finish();
        } catch (const xOSFileError&) {
            // As the scan's own read would have.
            mStore->NoteFailure();
            throw;
        }
    }
    if (isRead) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            DecodeStoredPages({frames[i]->bytes, kPageSize}, ioBlock.get_Offset() + i * kPageSize);
        }
    } else {
        ReadStoredInto(frames, ioBlock.get_Offset());
    }
    dropUnfilled.Dismiss();

    MakeRoomForPage(ioBlock.get_End() / kPageSize - 1);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        PageHeader& page = *frames[i];
        page.offset = ioBlock.get_Offset() + i * kPageSize;
        page.wasUsed = true;
        mPages[page.offset / kPageSize] = &page;
        ++mPresentCount;
        Unpin(page, EPin::kLock);
    }
}

void File_Aspect_Cached::DropReadAhead() noexcept {
    for (const std::unique_ptr<ReadAheadBlock>& block : mReadAhead) {
        block->Cancel();
        DropFrames(block->get_Frames());
    }
    mReadAhead.clear();
}

void File_Aspect_Cached::DropFrames(std::span<PageHeader* const> inFrames) noexcept {
    for (PageHeader* frame : inFrames) {
        mCache->RemovePage(*frame);
        frame->lockCount = 0;
        frame->aspect = nullptr;
        FreePage(*frame);
    }
}

std::uint32_t File_Aspect_Cached::get_UsedBytes(std::uint64_t inOffset) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(get_Length() - inOffset, kPageSize));
}

// The cipher block in which a file ends is always stored whole, whatever the file's length.

void File_Aspect_Cached::Decode(PageBytes ioBytes, std::uint64_t inOffset) const {
    const std::uint32_t used = get_UsedBytes(inOffset);
    if (mDecryptor) {
        mDecryptor->ProcessBuffer(ioBytes.data(),
                                  static_cast<std::uint32_t>(RoundUp(used, kCipherBlockSize)));
    }
    std::memset(ioBytes.data() + used, 0, kPageSize - used);
    if (mSwapper && inOffset >= mFirstSwappedOffset) {
        mSwapper->SwapBytesToNative(ioBytes);
    }
}

void File_Aspect_Cached::Encode(PageBytes ioBytes, std::uint64_t inOffset) const {
    if (mSwapper && inOffset >= mFirstSwappedOffset) {
        mSwapper->SwapBytesFromNative(ioBytes);
    }
    if (mEncryptor) {
        const std::uint64_t length = RoundUp(get_UsedBytes(inOffset), kCipherBlockSize);
        mEncryptor->ProcessBuffer(ioBytes.data(), static_cast<std::uint32_t>(length));
    }
}

void File_Aspect_Cached::put_ByteSwapper(smart_ptr<I_Page_ByteSwapper> inSwapper,
                                         std::uint64_t inFirstOffset) {
    const StLock lock(*this);
    FinishWriteBehind();
    mSwapper = std::move(inSwapper);
    mFirstSwappedOffset = inFirstOffset;
}

// Writing

void File_Aspect_Cached::TidyDirtyNumbers() {
    std::erase_if(mDirtyNumbers, [this](std::uint64_t inNumber) {
        const PageHeader* page = FindPage(inNumber * kPageSize);
        return !page || !page->isDirty;
    });
    // A flush tidies the numbers more than once, and pages are often first changed in the order of the file.
    if (!std::ranges::is_sorted(mDirtyNumbers)) {
        std::ranges::sort(mDirtyNumbers);
    }
    mDirtyNumbers.erase(std::unique(mDirtyNumbers.begin(), mDirtyNumbers.end()), mDirtyNumbers.end());
}

std::vector<PageHeader*> File_Aspect_Cached::CollectDirtyPages() {
    TidyDirtyNumbers();
    std::vector<PageHeader*> pages;
    pages.reserve(mDirtyNumbers.size());
    for (const std::uint32_t number : mDirtyNumbers) {
        pages.push_back(mPages[number]);
    }
    return pages;
}

void File_Aspect_Cached::PrepareFlush() {
    const StLock lock(*this);
    FinishWriteBehind();
    if (!mDirtyNumbers.empty()) {
        PrepareWrite(CollectDirtyPages());
    }
}

void File_Aspect_Cached::Flush() {
    const StLock lock(*this);
    FinishWriteBehind();
    if (mDirtyNumbers.empty()) {
        return;
    }
    const std::vector<PageHeader*> pages = CollectDirtyPages();
    PrepareWrite(pages);
    WritePages(pages);
    mDirtyNumbers.clear();
    mCache->PublishStatistics();
}

std::vector<PageHeader*> File_Aspect_Cached::PrepareFlushInPlace() {
    const StLock lock(*this);
    FinishWriteBehind();
    if (mDirtyNumbers.empty() || mEncryptor) {
        return {};
    }
    std::vector<PageHeader*> pages = CollectDirtyPages();
    if (mSwapper) {
        std::erase_if(pages,
                      [this](const PageHeader* inPage) { return inPage->offset >= mFirstSwappedOffset; });
    }
    if (!pages.empty()) {
        CheckKey();
        PrepareWrite(pages);
    }
    return pages;
}

std::vector<PageHeader*> File_Aspect_Cached::PrepareSettledInPlace(std::uint64_t inKeptNearEnd) {
    const StLock lock(*this);
    if (mDirtyNumbers.empty() || mEncryptor || mSwapper || LacksKey() || get_Length() < inKeptNearEnd) {
        return {};
    }
    const std::uint64_t end = get_Length() - inKeptNearEnd;
    TidyDirtyNumbers();
    std::vector<PageHeader*> pages;
    for (const std::uint32_t number : mDirtyNumbers) {
        PageHeader* page = mPages[number];
        if (page->offset + kPageSize > end) {
            break;
        }
        if (!page->IsPinned() && mStore->WritesFreely(page->offset)) {
            pages.push_back(page);
        }
    }
    if (!pages.empty()) {
        PrepareWrite(pages);
    }
    return pages;
}

std::vector<PageHeader*> File_Aspect_Cached::PrepareUnpinnedInPlace() {
    const StLock lock(*this);
    FinishWriteBehind();
    if (mDirtyNumbers.empty() || mEncryptor || mSwapper || LacksKey()) {
        return {};
    }
    std::vector<PageHeader*> pages = CollectDirtyPages();
    std::erase_if(pages, [](const PageHeader* inPage) { return inPage->IsPinned(); });
    if (!pages.empty()) {
        PrepareWrite(pages);
    }
    return pages;
}

void File_Aspect_Cached::HoldForWriteBehind(std::span<PageHeader* const> inPages,
                                            std::vector<PageRef>& outRefs) {
    const StLock lock(*this);
    for (PageHeader* page : inPages) {
        Repin(outRefs.emplace_back(), *page, EPin::kHold);
        page->isWrittenBehind = true;
    }
    mIsWrittenBehind = mIsWrittenBehind || !inPages.empty();
}

void File_Aspect_Cached::EndWriteBehind(std::span<PageHeader* const> inPages, bool inIsWritten) {
    const StLock lock(*this);
    mIsWrittenBehind = false;
    for (PageHeader* page : inPages) {
        page->isWrittenBehind = false;
    }
    // Nothing could change or drop the pages meanwhile.
    if (inIsWritten) {
        NoteWritten(inPages);
    }
}

void File_Aspect_Cached::NoteWritten(std::span<PageHeader* const> inPages) {
    const StLock lock(*this);
    for (PageHeader* page : inPages) {
        SetClean(*page);
    }
    mCache->mStatistics.pageOutCount += inPages.size();
    mCache->mStatistics.diskWriteCount += inPages.size();
}

void File_Aspect_Cached::FreePages() {
    const StLock lock(*this);
    FinishWriteBehind();
    DropReadAhead();
    Flush();
    for (PageHeader* page : mPages) {
        if (page && mStore && !page->IsPinned()) {
            DropPage(*page);
        }
    }
}

void File_Aspect_Cached::PrepareWrite(PageList inPages) {
    ForEachRun(inPages, inPages.size(), [this](PageList inRun) {
        mStore->PrepareWrite(inRun.front()->offset, inRun.size() * kPageSize, get_Length());
    });
}

void File_Aspect_Cached::WritePages(PageList inPages) {
    ForEachRun(inPages, mCache->get_TransferBuffer().size() / kPageSize,
               [this](PageList inRun) { WriteRun(inRun); });
}

void File_Aspect_Cached::WriteRun(PageList inRun) {
    CheckKey();
    const auto buffer = mCache->get_TransferBuffer().first(inRun.size() * kPageSize);
    for (std::size_t i = 0; i < inRun.size(); ++i) {
        const PageBytes copy = buffer.subspan(i * kPageSize).first<kPageSize>();
        std::memcpy(copy.data(), inRun[i]->bytes, kPageSize);
        Encode(copy, inRun[i]->offset);
    }
    mStore->WriteStored(buffer, inRun.front()->offset);

    for (PageHeader* page : inRun) {
        SetClean(*page);
    }
    mCache->mStatistics.pageOutCount += inRun.size();
    mCache->mStatistics.diskWriteCount += inRun.size();
}

// Encryption

bool File_Aspect_Cached::LacksKey() const {
    return mEncryptionRequired && !mEncryptor && !mDecryptor;
}

void File_Aspect_Cached::CheckKey() const {
    if (LacksKey()) {
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
}

void File_Aspect_Cached::put_EncryptionRequired(bool inRequired) {
    const StLock lock(*this);
    mEncryptionRequired = inRequired;
}

void File_Aspect_Cached::put_Encryptor(I_Encryptor* inEncryptor) {
    const StLock lock(*this);
    FinishWriteBehind();
    if (AreSame(inEncryptor, mEncryptor.get())) {
        return;
    }
    // The key may be going away for good, and changed pages could not be written without it.
    if (mEncryptor) {
        Flush();
    }
    mEncryptor = inEncryptor;
    mEncryptorsApplied = false;
}

void File_Aspect_Cached::put_Decryptor(I_Encryptor* inDecryptor) {
    const StLock lock(*this);
    FinishWriteBehind();
    if (AreSame(inDecryptor, mDecryptor.get())) {
        return;
    }
    mDecryptor = inDecryptor;
    if (!std::exchange(mEncryptorsApplied, false)) {
        RereadCleanPages();
    }
}

void File_Aspect_Cached::RereadCleanPages() {
    // The pages read other bytes from now on, so what was learnt of the old ones no longer holds.
    NoteChange();
    for (PageHeader* page : mPages) {
        if (!page || page->isDirty) {
            continue;
        }
        StOnExit drop([&] { DropPage(*page); });
        if (page->IsPinned() && !LacksKey()) {
            ReadStoredPages({page->bytes, kPageSize}, page->offset);
            drop.Dismiss();
        }
    }
}

void File_Aspect_Cached::ApplyEncryptors() {
    const StLock lock(*this);
    FinishWriteBehind();
    if (mEncryptorsApplied || (!mEncryptor && !mDecryptor)) {
        return;
    }
    DropReadAhead();

    // A page written with the new key must not be read with the old one. So the dirty pages, which
    // eviction could write at any moment, go first, and the sweep neither turns back nor reads ahead.
    TidyDirtyNumbers();
    const std::vector<std::uint32_t> written = mDirtyNumbers;
    Flush();
    for (std::uint64_t offset = 0; offset < get_Length(); offset += kPageSize) {
        if (!std::ranges::binary_search(written, offset / kPageSize)) {
            PageHeader* cached = FindPage(offset);
            SetDirty(cached ? *cached : LoadPage(offset, 1));
        }
    }
    Flush();
    mEncryptorsApplied = true;
}

}  // namespace ork
