#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_PinnedReads.h"
#include "ORK/publ/Storage/ORK_I_FileIterator.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Files/File_RAM.h"
#include "ZShared/Threads/ThreadPool.h"
#include "tests/Storage/StorageTest.h"
#include "tests/Support/KernelTest.h"
#include "tests/Support/PoolStandIn.h"

namespace ork::test {
namespace {

using enum I_Encryptor::EDirection;

/// Notes, in order, the pages of the disk's files that are read and those that the system is told will be,
/// and whether the thread that made the disk did so.
class AdvisedDisk final : public FailingDisk {
public:
    struct Event {
        bool isAdvice;
        std::uint64_t firstPage;
        std::uint64_t endPage;
        bool isOnMaker;
    };

    std::vector<Event> mEvents;

private:
    void OnRead(const std::string&, std::uint64_t inPosition, std::uint64_t inCount) override {
        mEvents.push_back({false, inPosition / kPageSize,
                           RoundUp(inPosition + inCount, kPageSize) / kPageSize,
                           std::this_thread::get_id() == mMaker});
    }

    void OnAdvised(const std::string&, std::uint64_t inPosition, std::uint64_t inCount) override {
        mEvents.push_back({true, inPosition / kPageSize, RoundUp(inPosition + inCount, kPageSize) / kPageSize,
                           std::this_thread::get_id() == mMaker});
    }

    const std::thread::id mMaker = std::this_thread::get_id();
};

class CacheTest : public StorageTest {
protected:
    // The tests of scans read ahead on the kernel's threads whatever the machine, as it does where it has
    // processors to spare.
    CacheTest() { File_Aspect_Cached::put_ReadsAheadOnThreads(true); }
    ~CacheTest() override { File_Aspect_Cached::put_ReadsAheadOnThreads(mReadsAheadBefore); }

    /// Writes inPages pages of random bytes into file 7 and closes it; gives what it wrote.
    std::string WriteRandomPages(std::uint32_t inPages) {
        std::string content = Dice().Bytes(std::size_t{inPages} * kPageSize);
        const auto written = OpenFile(MakeFile(7));
        WriteText(*written, 0, content);
        written->Close();
        return content;
    }

    /// Writes inContent into file 7 and a little into file 8, a page of each in turn, so that their pieces
    /// take turns in the volume and neither lies in one piece. Then reads file 7 whole behind ioDisk, which
    /// holds the events of that read alone.
    void ScanAfterWritingInTurns(std::string_view inContent, AdvisedDisk& ioDisk) {
        {
            const auto scanned = OpenFile(MakeFile(7));
            const auto other = OpenFile(MakeFile(8));
            for (std::uint64_t offset = 0; offset < inContent.size(); offset += kPageSize) {
                WriteText(*scanned, offset, inContent.substr(offset, kPageSize));
                WriteText(*other, offset, "other");
            }
            scanned->Close();
            other->Close();
        }
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        ioDisk.mEvents.clear();
        EXPECT_TRUE(ReadAll(*file) == inContent);
    }

    /// More pages than the cache holds, each starting with its number plus one.
    static constexpr std::uint32_t kPageCount = 4 * kCachePages;
    const bool mReadsAheadBefore = File_Aspect_Cached::get_ReadsAheadOnThreads();
    static void WriteNumberedPages(LogicalFile_Imp& ioFile) {
        for (std::uint32_t page = 0; page < kPageCount; ++page) {
            ioFile.Write_uchar(page * kPageSize, static_cast<std::uint8_t>(page + 1));
        }
    }
};

using EncryptionTest = StorageTest;
using FileIteratorTest = StorageTest;

TEST_F(CacheTest, RefusesOnlyWhenEveryPageIsLocked) {
    EXPECT_EQ(MakeRef<Cache>(0x100000)->get_MaxPageCount(), 257U);
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    file->put_Length(100 * kPageSize);

    std::vector<PageRef> locks;
    while (locks.size() < mCache->get_MaxPageCount()) {
        locks.push_back(file->PinPage(locks.size() * kPageSize));
    }
    const PageRef secondLock = file->PinPage(0);
    locks.front().Release();
    EXPECT_ERROR(ERR_INSUFFICIENT_CACHE, file->PinPage(50 * kPageSize));
    locks.pop_back();
    EXPECT_NO_THROW(file->PinPage(50 * kPageSize));

    file->ThrowOut();
    EXPECT_FALSE(secondLock.IsAttached());
    EXPECT_TRUE(mCache->get_IsEmpty());
    EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
}

TEST_F(CacheTest, MoreOpenFilesThanPages) {
    CreateStorage();
    std::vector<smart_ptr<LogicalFile_Imp>> files;
    for (std::uint32_t identity = 1; identity <= 4 * kCachePages; ++identity) {
        files.push_back(OpenFile(MakeFile(identity)));
        files.back()->Write_ulong(0, identity);
        files.back()->Write_ulong(kPageSize, identity);
    }
    for (std::uint32_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(files[index]->Read_ulong(0), index + 1);
    }
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, HeaderAndBodyWritesTakingTurnsAgreeWithAString) {
    CreateStorage();
    auto file = OpenFile(MakeFile(7));
    std::string model;
    Dice dice;
    for (int step = 0; step < 3000; ++step) {
        // A count in the first page changes with each record written far behind it.
        const std::size_t end = model.size() + 1;
        const std::uint64_t position =
            dice.Below(dice.Below(3) == 0 ? std::min<std::size_t>(end, kPageSize) : end);
        const std::string bytes = dice.Bytes(1 + dice.Below(step % 7 == 0 ? 2 * kPageSize : 12));
        const auto size = static_cast<std::uint32_t>(bytes.size());
        switch (dice.Below(10)) {
            case 0:
                model.resize(dice.Below(model.size() + 1));
                file->put_Length(model.size());
                break;
            case 1: file->Flush(); break;
            case 2: ASSERT_TRUE(ReadAll(*file) == model) << step; break;
            default:
                WriteText(*file, position, bytes);
                model.resize(std::max<std::size_t>(model.size(), position + size));
                model.replace(position, size, bytes);
        }
    }
    file->Flush();
    file = nullptr;
    ReopenStorage();
    EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7))) == model);
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, ABatchReachesMorePagesThanTheCacheHolds) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    WriteNumberedPages(*file);
    {
        Dice dice;
        PageBatchReader pages = file->BeginBatch();
        for (int step = 0; step < 1000; ++step) {
            const std::uint32_t page = dice.Below(kPageCount + 2);
            ASSERT_EQ(pages.View(page)[0], static_cast<std::uint8_t>(page < kPageCount ? page + 1 : 0));
        }
    }
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, FetchesStartedTogetherSurvivePagesDroppedBeforeTheyStart) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    WriteNumberedPages(*file);
    {
        // More places than the scope holds at once, on pages that the reads between evict, and on pages that
        // the file then loses.
        const StPrefetchTogether together;
        Dice dice;
        {
            PageBatchReader pages = file->BeginBatch();
            for (int step = 0; step < 1000; ++step) {
                pages.Prefetch(dice.Below(kPageCount) * kPageSize + dice.Below(kPageSize));
                const std::uint32_t page = dice.Below(kPageCount);
                ASSERT_EQ(pages.View(page)[0], static_cast<std::uint8_t>(page + 1));
            }
        }
        file->put_Length(kPageSize);
    }
    EXPECT_EQ(file->Read_uchar(0), 1);
    EXPECT_TRUE(mCache->Diagnose());
}

TEST(PagePoolTest, NoTwoLivePagesShareTheirBytes) {
    // Its threads clear slabs ahead.
    const StartedKernel kernel;
    Dice dice;
    std::vector<PageHeader*> pages;
    // Enough pages, and room for more, that slabs are cleared ahead and the first slab is mapped ahead while
    // its pages are written; taken one at a time and in runs of any length up to past a slab's pages.
    for (const std::size_t wanted : {9000, 100, 2000, 0}) {
        while (pages.size() < wanted) {
            const std::size_t run = std::min<std::size_t>(
                wanted - pages.size(), dice.Below(2) ? 1 : 1 + dice.Below(SlabLayout::kPageCount + 9));
            pages.resize(pages.size() + run);
            const std::span<PageHeader*> taken = std::span(pages).last(run);
            if (run == 1) {
                taken.front() = &AllocatePage(10000);
            } else {
                AllocatePages(taken, 10000);
            }
            for (PageHeader* page : taken) {
                page->offset = dice.Below(UINT32_MAX);
                StoreNumber<std::uint64_t>(page->bytes, page->offset);
                ASSERT_EQ(FindPinPlace(page->bytes + kPageSize - 1), page);
                ASSERT_EQ(FindBytes(*page), page->bytes);
            }
        }
        for (; pages.size() > wanted; pages.pop_back()) {
            std::swap(pages.back(), pages[dice.Below(pages.size())]);
            ASSERT_EQ(LoadNumber<std::uint64_t>(pages.back()->bytes), pages.back()->offset);
            FreePage(*pages.back());
        }
    }
}

/// What the pool holds once its threads have stopped clearing.
PagePoolCounts SettledPoolCounts() {
    for (int wait = 0; wait < 10000 && CountPoolSlabs().clearingThreads != 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const PagePoolCounts counts = CountPoolSlabs();
    EXPECT_EQ(counts.clearingThreads, 0U);
    return counts;
}

/// Takes the pages of the slabs that earlier cases left ready, and of one more, with no room ahead, so that
/// the pool has none ready.
void TakeTheReadySlabs(std::vector<PageHeader*>& ioPages) {
    for (std::size_t left = SettledPoolCounts().slabsReady + 1; left > 0; --left) {
        for (std::size_t page = 0; page < SlabLayout::kPageCount; ++page) {
            ioPages.push_back(&AllocatePage());
        }
    }
}

TEST(PagePoolTest, ClearsNoSlabsAheadBeyondThePagesAnnounced) {
    const StartedKernel kernel;
    const auto settled = [] {
        const PagePoolCounts counts = SettledPoolCounts();
        return counts.slabsInUse + counts.slabsReady;
    };
    const std::size_t heldBefore = settled();
    // Past the first slabs, so that the pool would take a caller who goes on taking pages to be filling it.
    constexpr std::size_t kAnnounced = 6 * SlabLayout::kPageCount;
    std::vector<PageHeader*> pages;
    ExpectPages(kAnnounced);
    // Cleared ahead before they are taken, as they are when each page waits for its read.
    settled();
    while (pages.size() < kAnnounced) {
        pages.push_back(&AllocatePage(100 * kAnnounced));
    }
    ExpectPages(0);
    // The slabs that the pages fill, one begun as the last of them is taken, and none cleared beyond.
    EXPECT_LE(settled(), heldBefore + kAnnounced / SlabLayout::kPageCount + 1);
    for (PageHeader* page : pages) {
        FreePage(*page);
    }
}

TEST(PagePoolTest, PagesExpectedOverSeveralReadsAreClearedAheadBetweenThem) {
    const StartedKernel kernel;
    std::vector<PageHeader*> pages;
    // Past the slabs that earlier cases left ready, so that only this expectation clears any.
    TakeTheReadySlabs(pages);
    ASSERT_EQ(SettledPoolCounts().slabsReady, 0U);
    const std::size_t heldBefore = pages.size();
    // More than the pool clears ahead at once, read as a scan pins its windows: each read announces its own
    // few pages and withdraws them, which alone would have the pool clear nothing more.
    constexpr std::size_t kSlabs = 32;
    constexpr std::size_t kExpected = kSlabs * SlabLayout::kPageCount;
    constexpr std::size_t kRead = SlabLayout::kPageCount / 2;
    {
        const StPagesExpected expected(kExpected);
        while (pages.size() - heldBefore < kExpected) {
            ExpectPages(kRead);
            for (std::size_t page = 0; page < kRead; ++page) {
                pages.push_back(&AllocatePage(100 * kExpected));
            }
            ExpectPages(0);
            // The slabs taken since were cleared again for the rest.
            const std::size_t taken = pages.size() - heldBefore;
            if (taken + 16 * SlabLayout::kPageCount <= kExpected) {
                EXPECT_GE(SettledPoolCounts().slabsReady, 12U) << taken << " pages taken";
            }
        }
    }
    // None cleared beyond what was expected and the slab that its last pages began.
    EXPECT_LE(SettledPoolCounts().slabsReady, 1U);
    for (PageHeader* page : pages) {
        FreePage(*page);
    }
}

TEST(PagePoolTest, ClearsAtMostOneSlabAheadOnItsGuessWhileFewAreWanted) {
    const StartedKernel kernel;
    // Past the slabs that earlier cases left ready, so that each slab after them is begun afresh,
    // unannounced, by a caller with room for many more.
    const std::size_t wanted = (SettledPoolCounts().slabsReady + 3) * SlabLayout::kPageCount;
    std::vector<PageHeader*> pages;
    {
        const StFewSlabsAhead fewAhead;
        while (pages.size() < wanted) {
            pages.push_back(&AllocatePage(100 * wanted));
        }
        EXPECT_LE(SettledPoolCounts().slabsReady, 1U);
    }
    for (PageHeader* page : pages) {
        FreePage(*page);
    }
}

TEST(PagePoolTest, ClearsItsOneSlabAheadWhileFewAreWantedOnlyOnceHalfOfTheSlabBegunIsTaken) {
    const StartedKernel kernel;
    std::vector<PageHeader*> pages;
    // Past the slabs that earlier cases left ready, with no room ahead, so that none is cleared meanwhile.
    TakeTheReadySlabs(pages);
    ASSERT_EQ(SettledPoolCounts().slabsReady, 0U);
    {
        const StFewSlabsAhead fewAhead;
        // Up to the first page of a slab begun afresh, by a caller with room for many more.
        constexpr std::size_t kRoom = 100 * SlabLayout::kPageCount;
        const std::size_t slabsBefore = CountPoolSlabs().slabsInUse;
        while (CountPoolSlabs().slabsInUse == slabsBefore) {
            pages.push_back(&AllocatePage(kRoom));
        }
        // A commit that files a thousand new stored properties stops within the first half of its slab.
        constexpr std::size_t kHalf = SlabLayout::kPageCount / 2;
        for (std::size_t taken = 1; taken < kHalf - 4; ++taken) {
            pages.push_back(&AllocatePage(kRoom));
        }
        EXPECT_EQ(SettledPoolCounts().slabsReady, 0U);
        // One that goes on has the next slab ready before it needs it.
        for (std::size_t taken = 0; taken < 8; ++taken) {
            pages.push_back(&AllocatePage(kRoom));
        }
        EXPECT_EQ(SettledPoolCounts().slabsReady, 1U);
    }
    for (PageHeader* page : pages) {
        FreePage(*page);
    }
}

TEST_F(CacheTest, AReadOfAFileClearsNoSlabsAheadForPagesThatItDoesNotHave) {
    mCache = MakeRef<Cache>(16384 * kPageSize);
    CreateStorage();
    // Past the slabs that earlier cases and the writes leave ready, so that the read begins slabs of its own
    // and the pool, taking it for a caller that fills the cache, would clear more ahead than the file has
    // pages for.
    const std::size_t readyBefore = SettledPoolCounts().slabsReady;
    const auto pages = static_cast<std::uint32_t>((readyBefore + 8) * SlabLayout::kPageCount);
    const std::string content = WriteRandomPages(pages);
    ReopenStorage();
    const auto file = OpenFile(MakeFile(7));
    const std::size_t readyForTheRead = SettledPoolCounts().slabsReady;
    ASSERT_LT(readyForTheRead, readyBefore + 8);
    // Every page once, in an order of no pattern, as a sum reads its column in the order of a join's pairs.
    std::vector<std::uint32_t> order(pages);
    std::iota(order.begin(), order.end(), 0U);
    std::mt19937 engine(7);
    std::ranges::shuffle(order, engine);
    for (std::size_t i = 0; i < order.size(); ++i) {
        char byte = 0;
        file->Read(&byte, std::uint64_t{order[i]} * kPageSize + 9, 1);
        ASSERT_EQ(byte, content[std::size_t{order[i]} * kPageSize + 9]) << "page " << order[i];
        // Threads still clearing a slab that was wanted when they began finish it, however slow they are; a
        // pause now and then keeps a loaded machine from leaving more of those than a quiet one.
        if (i % 64 == 0) {
            SettledPoolCounts();
        }
    }
    // The ready slabs went first, then new ones as the read needed them, and at most one more for what a
    // statement would read next.
    EXPECT_LE(SettledPoolCounts().slabsReady, 1U);
    EXPECT_TRUE(ReadAll(*file) == content);
}

/// The memory that the process holds, in KiB.
std::size_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * (static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024);
}

TEST(PagePoolTest, SlabsGivenBackGiveTheirMemoryBackAndAreTakenAgain) {
    const StartedKernel kernel;
    constexpr std::size_t kSlabs = 40;
    std::vector<PageHeader*> pages;
    pages.reserve(kSlabs * SlabLayout::kPageCount);
    for (int round = 0; round < 2; ++round) {
        while (pages.size() < kSlabs * SlabLayout::kPageCount) {
            PageHeader& page = AllocatePage();
            page.bytes[kPageSize - 1] = static_cast<std::uint8_t>(round + 1);
            pages.push_back(&page);
        }
        const std::size_t filled = ResidentKiB();
        for (PageHeader* page : pages) {
            ASSERT_EQ(page->bytes[kPageSize - 1], round + 1);
            FreePage(*page);
        }
        pages.clear();
        // All but the slab that keeps room go back, whether they were mapped for the pool or reserved.
        EXPECT_LE(ResidentKiB(), filled - (kSlabs - 4) * kHugePageSize / 1024);
    }
}

/// The process's memory mapped in huge pages, in KiB.
std::size_t HugeResidentKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string word;
    while (rollup >> word) {
        if (word == "AnonHugePages:") {
            std::size_t kib = 0;
            rollup >> kib;
            return kib;
        }
    }
    return 0;
}

TEST(PagePoolTest, SlabsMadeWhileSmallPagesAreAskedForHoldTheirPagesInSmallPages) {
    // Its threads clear slabs ahead, which must make small ones too.
    const StartedKernel kernel;
    constexpr std::size_t kSlabs = 12;
    std::vector<PageHeader*> pages;
    const std::size_t hugeBefore = HugeResidentKiB();
    {
        const StSmallPageSlabs smallPages;
        // Past the slabs that earlier cases left ready, which were made huge and stay so.
        const std::size_t wanted = (SettledPoolCounts().slabsReady + kSlabs) * SlabLayout::kPageCount;
        while (pages.size() < wanted) {
            PageHeader& page = AllocatePage(wanted - pages.size());
            StoreNumber<std::uint64_t>(page.bytes + kPageSize - 8, pages.size());
            pages.push_back(&page);
        }
        SettledPoolCounts();
    }
    EXPECT_LT(HugeResidentKiB(), hugeBefore + (kSlabs / 2) * kHugePageSize / 1024);
    for (std::size_t number = 0; number < pages.size(); ++number) {
        ASSERT_EQ(LoadNumber<std::uint64_t>(pages[number]->bytes + kPageSize - 8), number);
        FreePage(*pages[number]);
    }
}

TEST(SmallPagesTest, BlocksAdvisedWhileSmallPagesAreAskedForStayInSmallPages) {
    // A block of huge pages and one advised for them, each written whole, within the scope.
    constexpr std::size_t kSize = 16 * kHugePageSize;
    const std::size_t hugeBefore = HugeResidentKiB();
    void* allocated = nullptr;
    void* advised = nullptr;
    {
        const StSmallPages smallPages;
        allocated = AllocateHugePages(kSize);
        advised = AllocateHugeAlignedPages(kSize);
        PreferHugePages(advised, kSize);
        std::memset(allocated, 1, kSize);
        std::memset(advised, 2, kSize);
    }
    // Other tests' threads may still be making huge pages of their own meanwhile.
    EXPECT_LT(HugeResidentKiB(), hugeBefore + 4 * kHugePageSize / 1024);
    EXPECT_EQ(static_cast<const std::uint8_t*>(allocated)[kSize - 1], 1);
    EXPECT_EQ(static_cast<const std::uint8_t*>(advised)[kSize - 1], 2);
    FreeHugePages(allocated, kSize);
    FreeHugePages(advised, kSize);
}

TEST(StorageLockTest, TakenAtFirstUseIsKeptToTheEndOfItsScope) {
    std::atomic<bool> isTaken = false;
    std::thread other;
    {
        const StStorageLockAtFirstUse deferred;
        // Nothing within has taken it, so a thread that takes it does not wait.
        std::thread([] { const StStorageLock lock; }).join();
        { const StStorageLock first; }
        other = std::thread([&] {
            const StStorageLock lock;
            isTaken = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(isTaken);
    }
    other.join();
    EXPECT_TRUE(isTaken);
    {
        // Inside a lock already held, and around another scope of its kind, it changes nothing.
        const StStorageLock outer;
        const StStorageLockAtFirstUse deferred;
        const StStorageLockAtFirstUse inner;
        const StStorageLock lock;
    }
    std::thread([] { const StStorageLock lock; }).join();
}

TEST_F(CacheTest, AFailedTransferLosesNothing) {
    CreateStorage();
    const std::string content = Dice().Bytes(60 * kPageSize);
    const auto file = OpenFile(MakeFile(7));
    for (std::size_t offset = 0; offset < content.size();) {
        mDisk.FailOnce(1, {EDiskCall::kWrite});
        try {
            WriteText(*file, offset, content.substr(offset, kPageSize));
        } catch (const xOSFileError&) {
            WriteText(*file, offset, content.substr(offset, kPageSize));
        }
        offset += kPageSize;
    }
    mDisk.FailOnce(1, {EDiskCall::kRead});
    EXPECT_ERROR(ERR_OS_FILE, ReadAll(*file));
    EXPECT_TRUE(ReadAll(*file) == content);
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, DatabasesOnDifferentThreadsShareIt) {
    const auto work = [this](std::uint32_t inSeed) {
        const smart_ptr<DbStorage> storage = MakeStorage("db" + std::to_string(inSeed));
        storage->Create();
        const auto file = OpenFile(storage->get_Volume(EVolumeRole::kData)->MakeFile(7));
        std::vector<std::uint32_t> model(30000);
        Dice dice(inSeed);
        for (std::uint32_t step = 1; step <= 5000; ++step) {
            const std::size_t index = dice.Below(model.size());
            ASSERT_EQ(file->Read_ulong(index * 4), model[index]);
            file->Write_ulong(index * 4, model[index] = step);
            if (step % 500 == 0) {
                storage->Flush();
            }
        }
    };
    std::vector<std::jthread> threads;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        threads.emplace_back(work, seed);
    }
}

TEST_F(CacheTest, FilesOutsideVolumesWorkAlike) {
    const std::string content = Dice().Bytes(400001);
    for (const smart_ptr<I_File>& inner : {CreateMemoryFile(), smart_ptr<I_File>(MakeRef<File_RAM>()),
                                           CreateFileA(mFolder.LocationOf("plain"))}) {
        const auto file = OpenFile(inner);
        WriteText(*file, 10, content);
        file->put_Length(300000);
        file->FillBy(300005, 2, 7);
        file->Close();
        EXPECT_EQ(inner->get_Length(), 300007U);
        EXPECT_TRUE(ReadAll(*OpenFile(inner)) ==
                    std::string(10, '\0') + content.substr(0, 299990) + std::string(5, '\0') + "\xFF\xFF");
    }
}

TEST_F(CacheTest, AScanTellsTheSystemWhichPiecesOfTheVolumeComeNext) {
    // Where the pages are read ahead on threads, a thread gives the advice too, and it may come after the
    // calling thread's next read; given by the calling thread, it comes in a fixed order with the reads.
    File_Aspect_Cached::put_ReadsAheadOnThreads(false);
    CreateStorage();
    constexpr std::uint32_t kPages = 1500;
    AdvisedDisk disk;
    ScanAfterWritingInTurns(Dice().Bytes(std::size_t{kPages} * kPageSize), disk);
    std::set<std::uint64_t> advised;
    std::uint64_t pagesBeforeAdvice = 0;
    std::uint64_t pagesRead = 0;
    for (const auto& [isAdvice, firstPage, endPage, isOnMaker] : disk.mEvents) {
        for (std::uint64_t page = firstPage; page < endPage; ++page) {
            if (isAdvice) {
                EXPECT_TRUE(advised.insert(page).second) << "page " << page << " is advised twice";
            } else {
                ++pagesRead;
                EXPECT_TRUE(advised.empty() || advised.contains(page))
                    << "page " << page << " came unannounced";
            }
        }
        pagesBeforeAdvice += advised.empty() && !isAdvice ? endPage - firstPage : 0;
    }
    // The scan is recognised by its second read, of at most 16 pages, and the system is told of all the rest.
    EXPECT_LE(pagesBeforeAdvice, 1U + 16);
    EXPECT_EQ(pagesRead, kPages);
    EXPECT_GE(advised.size(), kPages - 2 * 16);
    EXPECT_LE(advised.size(), kPages);
}

TEST_F(CacheTest, AScanReadAheadOnThreadsHasEachRunAdvisedBeforeItIsRead) {
    // A file that the cache cannot hold, so that its runs are read ahead on the kernel's threads, each of
    // which tells the system of its run before it reads it, so that pieces not in the system's cache come in
    // at once. The cache is large enough for runs longer than the calling thread reads itself, whose advice
    // may come after its next read.
    constexpr std::uint32_t kCachePageCount = 1024;
    mCache = MakeRef<Cache>(kCachePageCount * kPageSize);
    CreateStorage();
    const std::uint32_t pages = 3 * kCachePageCount;
    AdvisedDisk disk;
    ScanAfterWritingInTurns(Dice().Bytes(std::size_t{pages} * kPageSize), disk);
    std::set<std::uint64_t> advised;
    std::set<std::uint64_t> read;
    std::uint64_t readOnThreads = 0;
    for (const auto& [isAdvice, firstPage, endPage, isOnMaker] : disk.mEvents) {
        for (std::uint64_t page = firstPage; page < endPage; ++page) {
            if (isAdvice) {
                advised.insert(page);
            } else {
                EXPECT_TRUE(read.insert(page).second) << "page " << page << " is read twice";
                EXPECT_TRUE(isOnMaker || advised.contains(page)) << "page " << page << " came unannounced";
                readOnThreads += isOnMaker ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(read.size(), pages);
    // A run that no thread has begun when the scan comes to it is read by the calling thread instead.
    EXPECT_GT(readOnThreads, 0U);
}

TEST_F(CacheTest, AScanReadsEachPieceOfTheVolumeInOneCall) {
    // Pieces of eight pages, and a cache large enough for the longest runs that it reads ahead.
    constexpr std::uint32_t kPiecePages = 8;
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage({.segmentSize = kPiecePages * kPageSize});
    constexpr std::uint32_t kPages = 400;
    AdvisedDisk disk;
    ScanAfterWritingInTurns(std::string(std::size_t{kPages} * kPageSize, 's'), disk);
    // The first page is read alone, and no run that is read ahead may cut a piece in two.
    EXPECT_LE(std::ranges::count(disk.mEvents, false, &AdvisedDisk::Event::isAdvice),
              kPages / kPiecePages + 2);
}

TEST_F(CacheTest, AScanOfAFileLargerThanTheCacheKeepsWhatTheCacheHeld) {
    constexpr std::uint32_t kCachePageCount = 512;
    mCache = MakeRef<Cache>(kCachePageCount * kPageSize);
    CreateStorage();
    Dice dice;
    const std::string large = dice.Bytes(std::size_t{3} * kCachePageCount * kPageSize);
    const std::string small = dice.Bytes(std::size_t{100} * kPageSize);
    for (const auto& [identity, content] : {std::pair(7, &large), std::pair(8, &small)}) {
        const auto file = OpenFile(MakeFile(identity));
        WriteText(*file, 0, *content);
        file->Close();
    }
    // A scan may also hold the pages of two windows at once, more than it passes through, as one that pins
    // the pages of its next records while others work on those before does. Its third page stays held once
    // read, as an open file's current page is, which the scan does not wait for.
    PageRef current;
    const auto readInWindows = [&current](LogicalFile_Imp& inFile) {
        constexpr std::size_t kWindowPages = 48;
        std::string bytes;
        std::vector<PageRef> before;
        std::vector<PageRef> window;
        for (std::uint64_t offset = 0; offset < inFile.get_Length(); offset += kPageSize) {
            const PageRef& pin = window.emplace_back(inFile.PinPage(offset));
            if (offset == 2 * kPageSize && !current.IsAttached()) {
                current = inFile.PinPage(offset, EPin::kHold);
            }
            bytes.append(reinterpret_cast<const char*>(pin.get_Bytes()),
                         std::min<std::uint64_t>(kPageSize, inFile.get_Length() - offset));
            if (window.size() == kWindowPages) {
                before = std::exchange(window, {});
            }
        }
        return bytes;
    };
    for (const bool pinsWindows : {false, true}) {
        SCOPED_TRACE(pinsWindows ? "in windows" : "page by page");
        AdvisedDisk disk;
        ReopenStorage();
        const auto countPagesRead = [&] {
            std::uint64_t count = 0;
            for (const auto& [isAdvice, firstPage, endPage, isOnMaker] : std::exchange(disk.mEvents, {})) {
                count += isAdvice ? 0 : endPage - firstPage;
            }
            return count;
        };
        const auto other = OpenFile(MakeFile(8));
        const auto scanned = OpenFile(MakeFile(7));
        EXPECT_TRUE(ReadAll(*other) == small);
        countPagesRead();
        // The scan passes through a few pages of the cache from its start, even while the cache has room:
        // a file that the cache could never keep whole takes no more of its memory than that, and the other
        // file stays.
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_TRUE((pinsWindows ? readInWindows(*scanned) : ReadAll(*scanned)) == large);
            EXPECT_LE(countPagesRead(), 3U * kCachePageCount) << "pass " << pass;
            const std::uint32_t used = kCachePageCount - mCache->get_FreePageCount();
            EXPECT_LE(used, small.size() / kPageSize + kCachePageCount / 2) << "pass " << pass;
            EXPECT_TRUE(ReadAll(*other) == small);
            EXPECT_EQ(countPagesRead(), 0U) << "pass " << pass;
        }
        current = PageRef();
        scanned->Close();
        other->Close();
    }
}

/// Notes whether a read of the disk ran on a thread other than the one that made the disk.
class ThreadWatchingDisk final : public FailingDisk {
public:
    bool get_HasReadElsewhere() const { return mHasReadElsewhere; }

private:
    void OnRead(const std::string&, std::uint64_t, std::uint64_t) override {
        mHasReadElsewhere = mHasReadElsewhere || std::this_thread::get_id() != mOwner;
    }

    const std::thread::id mOwner = std::this_thread::get_id();
    std::atomic<bool> mHasReadElsewhere = false;
};

TEST_F(CacheTest, AScanOfAFileLargerThanTheCacheReadsAheadOnAnotherThreadUnlessSwitchedOff) {
    for (const bool readsAhead : {true, false}) {
        SCOPED_TRACE(readsAhead ? "on" : "off");
        File_Aspect_Cached::put_ReadsAheadOnThreads(readsAhead);
        ThreadWatchingDisk disk;
        CreateStorage();
        const auto file = OpenFile(MakeFile(7));
        WriteNumberedPages(*file);
        ReopenStorage();
        const auto scanned = OpenFile(MakeFile(7));
        for (std::uint32_t page = 0; page < kPageCount; ++page) {
            ASSERT_EQ(scanned->Read_uchar(page * kPageSize), static_cast<std::uint8_t>(page + 1));
            // A scan that comes to a run before any thread has begun to read it reads the run itself. This
            // one takes its time, as a scan that works on its pages would.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(disk.get_HasReadElsewhere(), readsAhead);
        EXPECT_TRUE(mCache->Diagnose());
    }
}

TEST_F(CacheTest, AFailedReadAheadReachesTheScanAndPlacesNothing) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    WriteNumberedPages(*file);
    ReopenStorage();
    const auto scanned = OpenFile(MakeFile(7));
    const auto readPage = [&](std::uint32_t inPage) {
        ASSERT_EQ(scanned->Read_uchar(inPage * kPageSize), static_cast<std::uint8_t>(inPage + 1)) << inPage;
    };
    constexpr std::uint32_t kFailingFrom = kPageCount / 2;
    for (std::uint32_t page = 0; page < kFailingFrom; ++page) {
        readPage(page);
    }
    // The runs ahead of the scan may have been read already, or be read now and fail, or not have started.
    mDisk.FailFrom(1, {EDiskCall::kRead});
    std::uint32_t page = kFailingFrom;
    for (; page < kPageCount; ++page) {
        try {
            readPage(page);
        } catch (const xOSFileError& error) {
            EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE);
            break;
        }
    }
    EXPECT_LT(page, kPageCount);
    EXPECT_TRUE(mCache->Diagnose());
    mDisk.StopFailing();
    for (page = 0; page < kPageCount; ++page) {
        readPage(page);
    }
    EXPECT_TRUE(mCache->Diagnose());
    EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
}

/// Pins the pages of ioFile from inFirst to inEnd but those inSkipped says, at once, and checks their bytes.
void PinAtOnceAgainstAModel(LogicalFile_Imp& ioFile, const std::string& inModel, std::uint32_t inFirst,
                            std::uint32_t inEnd, const std::function<bool(std::uint32_t)>& inSkipped) {
    // The pages marked among all those up to inEnd, most of them not in memory yet: each pin and its bytes
    // lie in their page's place, and the places of the others stay empty. Told as they arrive, the pages
    // before each point told hold their bytes already, and the points only grow, up to the end.
    std::vector<bool> isNeeded(inEnd);
    for (std::uint32_t page = inFirst; page < inEnd; ++page) {
        isNeeded[page] = !inSkipped(page);
    }
    PagePins placed;
    PinnedPages bytes;
    std::size_t told = 0;
    const PagesPinnedBefore onPinned = [&](std::size_t inPage) {
        ASSERT_GE(inPage, told);
        ASSERT_LE(inPage, inEnd);
        for (; told < inPage; ++told) {
            if (isNeeded[told]) {
                const std::uint64_t start = told * std::uint64_t{kPageSize};
                const std::size_t used = std::min<std::size_t>(kPageSize, inModel.size() - start);
                ASSERT_NE(bytes[told], nullptr) << told;
                ASSERT_TRUE(std::string_view(reinterpret_cast<const char*>(bytes[told]), used) ==
                            std::string_view(inModel).substr(start, used))
                    << told;
            }
        }
    };
    PinPages(ioFile, isNeeded, placed, bytes, &onPinned);
    EXPECT_EQ(told, inEnd);
    ASSERT_EQ(placed.size(), inEnd);
    ASSERT_EQ(bytes.size(), inEnd);
    for (std::uint32_t page = 0; page < inEnd; ++page) {
        if (!isNeeded[page]) {
            ASSERT_FALSE(placed[page].IsAttached()) << page;
            ASSERT_EQ(bytes[page], nullptr) << page;
            continue;
        }
        const std::uint64_t start = page * std::uint64_t{kPageSize};
        ASSERT_EQ(placed[page].get_Offset(), start);
        ASSERT_EQ(bytes[page], placed[page].get_Bytes());
        const std::size_t used = std::min<std::size_t>(kPageSize, inModel.size() - start);
        ASSERT_TRUE(std::string_view(reinterpret_cast<const char*>(bytes[page]), used) ==
                    std::string_view(inModel).substr(start, used))
            << page;
    }
    UnpinPages(placed);
    // Then the same pages pinned by their offsets.
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t page = inFirst; page < inEnd; ++page) {
        if (!inSkipped(page)) {
            // Anywhere in the page.
            offsets.push_back(page * std::uint64_t{kPageSize} + page % 7);
        }
    }
    std::vector<PageRef> pins(offsets.size());
    ioFile.PinPages(offsets, pins);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint64_t start = StartOfPage(offsets[i]);
        ASSERT_EQ(pins[i].get_Offset(), start);
        const std::size_t used = std::min<std::size_t>(kPageSize, inModel.size() - start);
        ASSERT_TRUE(std::string_view(reinterpret_cast<const char*>(pins[i].get_Bytes()), used) ==
                    std::string_view(inModel).substr(start, used))
            << start / kPageSize;
    }
}

TEST_F(CacheTest, PagesPinnedAtOnceAgreeWithAStringWhereverTheyAreRead) {
    // A file that the cache holds whole, and one that it cannot, whose pages are then read in place of
    // those that the pinning read before.
    struct Case {
        std::uint32_t cachePages;
        Layout layout;
    };
    constexpr std::uint32_t kFilePages = 1500;
    for (const Case& test : {Case{4096, {}}, Case{4096, {.isEncrypted = true}}, Case{1024, {}}}) {
        SCOPED_TRACE(testing::Message() << test.cachePages << " " << test.layout);
        // A pin that comes to a run before any thread has begun it reads the run itself, as a loaded machine
        // may have it do with every run of a pass: the pass is made again, on a storage made anew, until some
        // read has run on another thread.
        bool hasReadElsewhere = false;
        for (std::uint32_t pass = 0; pass < 20 && !hasReadElsewhere; ++pass) {
            ThreadWatchingDisk disk;
            mCache = MakeRef<Cache>(test.cachePages * std::uint64_t{kPageSize});
            CreateStorage(test.layout);
            Dice dice(test.cachePages + pass);
            // Not a whole number of pages, so that the last one ends in zeros.
            std::string model = dice.Bytes(kFilePages * std::size_t{kPageSize} - 100);
            {
                // Written in turns with another file, so that the file lies in many pieces.
                const auto file = OpenFile(MakeFile(7));
                const auto other = OpenFile(MakeFile(8));
                for (std::uint64_t offset = 0; offset < model.size(); offset += 8 * kPageSize) {
                    WriteText(*file, offset, std::string_view(model).substr(offset, 8 * kPageSize));
                    WriteText(*other, offset / 8, "other");
                }
            }
            ReopenStorage();
            const auto file = OpenFile(MakeFile(7));
            for (int round = 0; round < 12; ++round) {
                // Some pages are in memory already, some of them changed.
                for (int read = 0; read < 20; ++read) {
                    const std::uint64_t offset = dice.Below(model.size() - 7);
                    if (dice.Below(3) == 0) {
                        WriteText(*file, offset, "changed");
                        model.replace(offset, 7, "changed");
                    } else {
                        EXPECT_EQ(file->Read_uchar(offset), static_cast<std::uint8_t>(model[offset]));
                    }
                }
                const std::uint32_t first = dice.Below(kFilePages / 2);
                const std::uint32_t end = std::min(kFilePages, first + 300 + dice.Below(test.cachePages / 2));
                const std::uint32_t gapStart = first + dice.Below(end - first);
                const std::uint32_t gapEnd = gapStart + dice.Below(40);
                PinAtOnceAgainstAModel(*file, model, first, end, [&](std::uint32_t inPage) {
                    return inPage >= gapStart && inPage < gapEnd;
                });
                ASSERT_TRUE(mCache->Diagnose()) << round;
                if (round % 4 == 3) {
                    file->Close();
                    // Nothing stays locked, not even runs that a scan of the file had on their way.
                    ASSERT_EQ(mCache->get_LockedPageCount(), 0U) << round;
                    file->Open();
                }
            }
            EXPECT_TRUE(ReadAll(*file) == model);
            hasReadElsewhere = disk.get_HasReadElsewhere();
        }
        EXPECT_TRUE(hasReadElsewhere);
    }
}

TEST_F(CacheTest, PagesLetGoAfterAReadAreTakenForOthersBeforeTheCacheGrows) {
    // A reader done with the pages of a file offers them, and the pages of other files then take those frames
    // rather than fresh memory: all but one that is still pinned and one that was changed, which stay as they
    // are. What a file offered is forgotten when it goes.
    constexpr std::uint32_t kFilePages = 200;
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage();
    Dice dice;
    std::string read = dice.Bytes(kFilePages * std::size_t{kPageSize});
    const std::string next = dice.Bytes(kFilePages * std::size_t{kPageSize});
    WriteText(*OpenFile(MakeFile(7)), 0, read);
    WriteText(*OpenFile(MakeFile(8)), 0, next);
    WriteText(*OpenFile(MakeFile(9)), 0, next);
    ReopenStorage();
    const auto readOnce = OpenFile(MakeFile(7));
    const auto readNext = OpenFile(MakeFile(8));
    const auto gone = OpenFile(MakeFile(9));
    const auto pagesInUse = [&] { return mCache->get_MaxPageCount() - mCache->get_FreePageCount(); };
    const auto letGo = [](LogicalFile_Imp& ioFile, std::uint32_t inPages) {
        std::vector<PageRef> pins;
        for (std::uint32_t page = 0; page < inPages; ++page) {
            pins.push_back(ioFile.PinPage(std::uint64_t{page} * kPageSize));
        }
        for (PageRef& pin : pins) {
            pin.ReleaseAsRead();
        }
    };
    PageRef stillPinned = readOnce->PinPage(0);
    letGo(*readOnce, kFilePages);
    WriteText(*readOnce, kPageSize, "changed");
    read.replace(kPageSize, 7, "changed");
    const std::uint32_t before = pagesInUse();
    EXPECT_TRUE(ReadAll(*readNext) == next);
    EXPECT_EQ(pagesInUse(), before + 2);
    EXPECT_TRUE(mCache->Diagnose());
    stillPinned.Release();
    EXPECT_TRUE(ReadAll(*readOnce) == read);
    letGo(*gone, kFilePages);
    gone->Close();
    EXPECT_TRUE(ReadAll(*readNext) == next);
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, AFailedReadOfPagesPinnedAtOnceLeavesNothingPinned) {
    mCache = MakeRef<Cache>(4096 * kPageSize);
    Dice dice;
    const std::string model = dice.Bytes(1200 * std::size_t{kPageSize});
    const auto never = [](std::uint32_t) { return false; };
    // The first read fails, or one on a thread while others are under way.
    for (const std::size_t failing : {1, 3, 8}) {
        SCOPED_TRACE(failing);
        CreateStorage();
        WriteText(*OpenFile(MakeFile(7)), 0, model);
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        mDisk.FailFrom(failing, {EDiskCall::kRead});
        EXPECT_THROW(PinAtOnceAgainstAModel(*file, model, 0, 1200, never), xOSFileError);
        EXPECT_TRUE(mCache->Diagnose());
        EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
        mDisk.StopFailing();
        PinAtOnceAgainstAModel(*file, model, 0, 1200, never);
        EXPECT_TRUE(mCache->Diagnose());
    }
}

TEST_F(CacheTest, ChangesUnderRunsReadAheadOfAScanKeepTheirBytes) {
    // Each change lands in the runs that a scan that stopped at kStop has on their way, read or not.
    constexpr std::uint32_t kStop = kPageCount / 2;
    using Change = std::function<void(LogicalFile_Imp&, I_File&, std::string&)>;
    const std::pair<const char*, Change> changes[] = {
        {"write",
         [](LogicalFile_Imp& ioFile, I_File&, std::string& ioModel) {
             WriteText(ioFile, (kStop + 2) * kPageSize - 3, "written");
             ioModel.replace((kStop + 2) * kPageSize - 3, 7, "written");
         }},
        {"cut and grow",
         [](LogicalFile_Imp& ioFile, I_File&, std::string& ioModel) {
             const std::uint64_t cut = kStop * kPageSize + 100;
             ioFile.put_Length(cut);
             ioFile.put_Length(ioModel.size());
             std::fill(ioModel.begin() + cut, ioModel.end(), '\0');
         }},
        {"flush",
         [](LogicalFile_Imp& ioFile, I_File&, std::string& ioModel) {
             WriteText(ioFile, 0, "first");
             ioModel.replace(0, 5, "first");
             ioFile.Flush();
         }},
        {"free pages", [](LogicalFile_Imp&, I_File& ioStored,
                          std::string&) { QueryAs<I_File_Embedded>(&ioStored)->FreeCachedPages(); }},
    };
    for (const auto& [name, change] : changes) {
        CreateStorage();
        std::string model = Dice().Bytes(std::size_t{kPageCount} * kPageSize);
        WriteText(*OpenFile(MakeFile(7)), 0, model);
        ReopenStorage();
        const smart_ptr<I_File> stored = MakeFile(7);
        const auto file = OpenFile(stored);
        for (std::uint32_t page = 0; page < kStop; ++page) {
            file->Read_uchar(page * kPageSize);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        change(*file, *stored, model);
        EXPECT_TRUE(mCache->Diagnose()) << name;
        EXPECT_TRUE(ReadAll(*file) == model) << name;
        EXPECT_TRUE(mCache->Diagnose()) << name;
        file->Close();
        EXPECT_EQ(mCache->get_LockedPageCount(), 0U) << name;
        ReopenStorage();
        EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7))) == model) << name;
    }
}

TEST_F(CacheTest, ClosingUnderRunsReadAheadOfAScanLeavesNothingBehind) {
    CreateStorage();
    const std::string model = Dice().Bytes(std::size_t{kPageCount} * kPageSize);
    WriteText(*OpenFile(MakeFile(7)), 0, model);
    for (const bool isStorageClosed : {false, true}) {
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        for (std::uint32_t page = 0; page < kPageCount / 2; ++page) {
            file->Read_uchar(page * kPageSize);
        }
        isStorageClosed ? mStorage->Close() : file->Close();
        EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
        EXPECT_TRUE(mCache->Diagnose());
        if (isStorageClosed) {
            EXPECT_TRUE(mCache->get_IsEmpty());
            mStorage->Open();
        }
        EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7))) == model);
    }
}

TEST_F(CacheTest, AFileReadWholeAheadKeepsItsBytesWhateverComesBeforeItsPins) {
    // Between the start of the whole read and the reads of the pages, some of which are still on their way.
    constexpr std::uint32_t kFilePages = 600;
    constexpr std::uint64_t kLate = std::uint64_t{kFilePages - 20} * kPageSize;
    using Change = std::function<void(LogicalFile_Imp&, std::string&)>;
    const std::pair<const char*, Change> changes[] = {
        {"nothing", [](LogicalFile_Imp&, std::string&) {}},
        {"a write into the last run",
         [](LogicalFile_Imp& ioFile, std::string& ioModel) {
             WriteText(ioFile, kLate - 3, "written");
             ioModel.replace(kLate - 3, 7, "written");
         }},
        {"a read in the middle",
         [](LogicalFile_Imp& ioFile, std::string& ioModel) {
             EXPECT_EQ(ioFile.Read_uchar(kLate / 2), static_cast<std::uint8_t>(ioModel[kLate / 2]));
         }},
        {"cut and grow",
         [](LogicalFile_Imp& ioFile, std::string& ioModel) {
             ioFile.put_Length(kLate);
             ioFile.put_Length(ioModel.size());
             std::fill(ioModel.begin() + kLate, ioModel.end(), '\0');
         }},
        {"a close",
         [](LogicalFile_Imp& ioFile, std::string&) {
             ioFile.Close();
             ioFile.Open();
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        mCache = MakeRef<Cache>(4 * kFilePages * std::uint64_t{kPageSize});
        CreateStorage();
        std::string model = Dice().Bytes(std::size_t{kFilePages} * kPageSize);
        WriteText(*OpenFile(MakeFile(7)), 0, model);
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        file->ReadWholeAhead();
        change(*file, model);
        EXPECT_TRUE(mCache->Diagnose());
        EXPECT_TRUE(ReadAll(*file) == model);
        EXPECT_TRUE(mCache->Diagnose());
        file->Close();
        EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
        ReopenStorage();
        EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7))) == model);
    }
}

TEST_F(CacheTest, AFileIsReadWholeAheadOnlyWhereNoneOfItIsInMemoryAndTheCacheHoldsItTwice) {
    // The cache holds each file whole, so the calling thread reads whatever the whole read leaves.
    constexpr std::uint32_t kFilePages = 600;
    struct Case {
        const char* name;
        std::uint64_t cachePages;
        bool isOnePageRead;
        bool readsElsewhere;
    };
    for (const Case& test : {Case{"read ahead", 4 * kFilePages, false, true},
                             Case{"a page in memory", 4 * kFilePages, true, false},
                             Case{"a cache that holds it once", 3 * kFilePages / 2, false, false}}) {
        SCOPED_TRACE(test.name);
        ThreadWatchingDisk disk;
        mCache = MakeRef<Cache>(test.cachePages * kPageSize);
        CreateStorage();
        const std::string model = Dice().Bytes(std::size_t{kFilePages} * kPageSize);
        WriteText(*OpenFile(MakeFile(7)), 0, model);
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        if (test.isOnePageRead) {
            file->Read_uchar(kPageSize);
        }
        file->ReadWholeAhead();
        if (test.readsElsewhere) {
            // A read that comes to a run before any thread has begun it reads the run itself, as a loaded
            // machine may have it do with all of them: the file is read once the threads have begun.
            for (int wait = 0; wait < 10'000 && !disk.get_HasReadElsewhere(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_TRUE(ReadAll(*file) == model);
        EXPECT_EQ(disk.get_HasReadElsewhere(), test.readsElsewhere);
    }
}

TEST_F(CacheTest, RunsReadAheadOfAScanReadTheirPagesWhereTheVolumeHasMovedThem) {
    // File 8 lies before file 7 in the volume, so that a compaction moves every piece of file 7 once it is
    // gone.
    CreateStorage();
    WriteText(*OpenFile(MakeFile(8)), 0, std::string(8 * kPageSize, '#'));
    const std::string model = Dice().Bytes(std::size_t{kPageCount} * kPageSize);
    WriteText(*OpenFile(MakeFile(7)), 0, model);
    ReopenStorage();
    MakeFile(8)->ThrowOut();
    const auto file = OpenFile(MakeFile(7));
    constexpr std::uint32_t kStop = kPageCount / 2;
    {
        StPoolStandIn pool(1, StPoolStandIn::EKind::kHeld);
        for (std::uint32_t page = 0; page < kStop; ++page) {
            file->Read_uchar(page * kPageSize);
        }
        mStorage->Compact();
        pool.Release();
    }
    for (std::uint32_t page = kStop; page < kPageCount; ++page) {
        std::string bytes(kPageSize, '?');
        file->Read(bytes.data(), page * std::uint64_t{kPageSize}, kPageSize);
        ASSERT_TRUE(bytes == model.substr(page * std::size_t{kPageSize}, kPageSize)) << "page " << page;
    }
    EXPECT_TRUE(mCache->Diagnose());
}

TEST_F(CacheTest, ScansWithChangesAndClosesBetweenThemAgreeWithAString) {
    // Every change lands where a scan may have runs of pages on their way: before them, in them and past
    // them, and the file is cut, grown, flushed and closed under them.
    CreateStorage();
    Dice dice;
    std::string model = dice.Bytes(std::size_t{kPageCount} * kPageSize);
    auto file = OpenFile(MakeFile(7));
    WriteText(*file, 0, model);
    ReopenStorage();
    file = OpenFile(MakeFile(7));
    std::uint32_t end = 0;
    for (int step = 0; step < 300; ++step) {
        // Half of the scans go on where the last one ended, and meet what it read ahead.
        const auto pages = static_cast<std::uint32_t>(RoundUp(model.size(), kPageSize) / kPageSize);
        const std::uint32_t first = dice.Below(2) == 0 && end < pages ? end : dice.Below(pages);
        end = std::min(pages, first + 1 + dice.Below(3 * kCachePages));
        for (std::uint32_t page = first; page < end; ++page) {
            const std::uint64_t offset = page * std::uint64_t{kPageSize};
            std::string bytes(std::min<std::size_t>(kPageSize, model.size() - offset), '?');
            file->Read(bytes.data(), offset, static_cast<std::uint32_t>(bytes.size()));
            ASSERT_TRUE(bytes == model.substr(offset, bytes.size())) << step << " " << page;
        }
        const std::uint64_t near = std::min<std::uint64_t>(
            end * std::uint64_t{kPageSize} + dice.Below(8 * kPageSize), model.size() - 1);
        switch (dice.Below(6)) {
            case 0: {
                const std::string bytes = dice.Bytes(1 + dice.Below(2 * kPageSize));
                WriteText(*file, near, bytes);
                model.resize(std::max<std::size_t>(model.size(), near + bytes.size()), '\0');
                model.replace(near, bytes.size(), bytes);
                break;
            }
            case 1: {
                const std::uint64_t length = std::max<std::uint64_t>(near, kPageSize);
                file->put_Length(length);
                model.resize(length, '\0');
                break;
            }
            case 2: {
                const std::uint64_t length =
                    model.size() + dice.Below(4 * kCachePages) * std::uint64_t{kPageSize};
                file->put_Length(length);
                model.resize(length, '\0');
                break;
            }
            case 3: file->Flush(); break;
            case 4:
                file->Close();
                file = OpenFile(MakeFile(7));
                break;
            default: break;
        }
        ASSERT_TRUE(mCache->Diagnose()) << step;
    }
    EXPECT_TRUE(ReadAll(*file) == model);
    ReopenStorage();
    file = OpenFile(MakeFile(7));
    EXPECT_TRUE(ReadAll(*file) == model);
    EXPECT_EQ(mCache->get_LockedPageCount(), 0U);
}

TEST_F(CacheTest, AFlushWritesThePiecesOfFilesThatTakeTurnsInLongRuns) {
    constexpr std::uint32_t kPiecePages = 8;
    constexpr std::size_t kSize = 200 * kPageSize;
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage({.segmentSize = kPiecePages * kPageSize});
    Dice dice;
    const std::string first = dice.Bytes(kSize);
    const std::string second = dice.Bytes(kSize);
    {
        const auto one = OpenFile(MakeFile(7));
        const auto two = OpenFile(MakeFile(8));
        for (std::size_t offset = 0; offset < kSize; offset += kPageSize) {
            WriteText(*one, offset, first.substr(offset, kPageSize));
            WriteText(*two, offset, second.substr(offset, kPageSize));
        }
        const std::size_t before = mDisk.CountCalls({EDiskCall::kWrite});
        mStorage->Flush();
        // Fifty pieces of each file, where a call for each would take a hundred.
        EXPECT_LE(mDisk.CountCalls({EDiskCall::kWrite}) - before, 12U);
    }
    ReopenStorage();
    EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7))) == first);
    EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(8))) == second);
}

TEST_F(CacheTest, ReadingAtRandomBringsTheNeighboursAlongWhereItIsDense) {
    // Pieces of sixteen pages, so that a block of the file lies in one.
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage({.segmentSize = 16 * kPageSize});
    AdvisedDisk disk;
    const std::string content = WriteRandomPages(64);
    ReopenStorage();
    const auto file = OpenFile(MakeFile(7));

    // The first miss in a block reads its page alone; a later one reads the missing pages around it up to
    // those in memory, in one call. The system is told of no scan.
    struct Case {
        std::uint32_t page;
        std::uint64_t pagesRead;
    };
    for (const auto [page, pagesRead] : {Case{3, 1}, Case{35, 1}, Case{10, 12}, Case{1, 3}, Case{8, 0}}) {
        disk.mEvents.clear();
        char byte = 0;
        file->Read(&byte, std::uint64_t{page} * kPageSize + 5, 1);
        EXPECT_EQ(byte, content[std::size_t{page} * kPageSize + 5]) << "page " << page;
        ASSERT_EQ(disk.mEvents.size(), pagesRead == 0 ? 0U : 1U) << "page " << page;
        if (pagesRead != 0) {
            EXPECT_FALSE(disk.mEvents[0].isAdvice);
            EXPECT_EQ(disk.mEvents[0].endPage - disk.mEvents[0].firstPage, pagesRead) << "page " << page;
        }
    }
    EXPECT_TRUE(ReadAll(*file) == content);
}

/// Reaches the pages of a file, as the files built on it do.
struct PagesOfFile : LogicalFile_Imp {
    static File_Aspect_Cached& Of(const LogicalFile_Imp& inFile) {
        return (inFile.*&PagesOfFile::get_Pages)();
    }
};

TEST_F(CacheTest, APointReadWhereTheLastReadEndedStartsNoScan) {
    // Pieces of sixteen pages, so that a block of the file lies in one.
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage({.segmentSize = 16 * kPageSize});
    AdvisedDisk disk;
    const std::string content = WriteRandomPages(64);
    // Page 20 and then the page after it: read in order, the second starts a scan, which tells the system of
    // the stretch after what it read; as a search's point reads, the second reads the same pages around it
    // and tells the system of nothing.
    std::vector<AdvisedDisk::Event> inOrderReads;
    for (const ERead read : {ERead::kInOrder, ERead::kAlone}) {
        ReopenStorage();
        const auto file = OpenFile(MakeFile(7));
        disk.mEvents.clear();
        PageRef pin;
        for (const std::uint32_t page : {20U, 21U}) {
            PagesOfFile::Of(*file).PinForRead(pin, std::uint64_t{page} * kPageSize, EPin::kLock, read);
            EXPECT_EQ(std::memcmp(pin.get_Bytes(), content.data() + std::size_t{page} * kPageSize, kPageSize),
                      0);
        }
        pin.Release();
        std::vector<AdvisedDisk::Event> reads;
        std::ranges::copy_if(disk.mEvents, std::back_inserter(reads),
                             [](const AdvisedDisk::Event& inEvent) { return !inEvent.isAdvice; });
        EXPECT_EQ(std::ranges::any_of(disk.mEvents, &AdvisedDisk::Event::isAdvice), read == ERead::kInOrder);
        if (read == ERead::kInOrder) {
            inOrderReads = reads;
        } else {
            ASSERT_EQ(reads.size(), inOrderReads.size());
            for (std::size_t i = 0; i < reads.size(); ++i) {
                EXPECT_EQ(reads[i].firstPage, inOrderReads[i].firstPage);
                EXPECT_EQ(reads[i].endPage, inOrderReads[i].endPage);
            }
        }
        EXPECT_TRUE(ReadAll(*file) == content);
    }
}

TEST_F(CacheTest, MissingPagesAreReadARunAtATime) {
    // One piece for the whole file, so that its pages lie one after the other in the volume.
    mCache = MakeRef<Cache>(1024 * kPageSize);
    CreateStorage({.segmentSize = 64 * kPageSize});
    AdvisedDisk disk;
    const std::string content = WriteRandomPages(64);
    ReopenStorage();
    const auto file = OpenFile(MakeFile(7));
    File_Aspect_Cached& pages = PagesOfFile::Of(*file);
    const auto readSizes = [&](std::uint64_t inFirst, std::uint32_t inCount) {
        disk.mEvents.clear();
        pages.ReadMissing(inFirst * kPageSize, inCount);
        std::vector<std::uint64_t> sizes;
        for (const AdvisedDisk::Event& event : disk.mEvents) {
            if (!event.isAdvice) {
                sizes.push_back(event.endPage - event.firstPage);
            }
        }
        return sizes;
    };
    // Each alone in its block, so that neither brings its neighbours along.
    PageRef pin;
    for (const std::uint64_t page : {3U, 20U}) {
        pages.PinForRead(pin, page * kPageSize, EPin::kHold, ERead::kAlone);
    }
    pin.Release();
    // The pages in memory split the runs, and a run is read no longer than the cache reads at once.
    EXPECT_EQ(readSizes(0, 24), (std::vector<std::uint64_t>{3, 16, 3}));
    EXPECT_EQ(readSizes(0, 24), std::vector<std::uint64_t>());
    for (std::uint64_t page = 0; page < 64; ++page) {
        EXPECT_EQ(pages.get_IsInMemory(page * kPageSize), page < 24) << page;
    }
    EXPECT_TRUE(ReadAll(*file) == content);
}

std::string FromHex(std::u16string_view inDigits) {
    const std::vector<std::uint8_t> bytes = DataFromHexString(inDigits);
    return {bytes.begin(), bytes.end()};
}

TEST_F(EncryptionTest, BlowfishMatchesItsPublishedVectors) {
    const char16_t* kVectors[][3] = {
        {u"0000000000000000", u"0000000000000000", u"4EF997456198DD78"},
        {u"FFFFFFFFFFFFFFFF", u"FFFFFFFFFFFFFFFF", u"51866FD5B85ECB8A"},
        {u"3000000000000000", u"1000000000000001", u"7D856F9A613063F2"},
        {u"0123456789ABCDEF", u"1111111111111111", u"61F9C3802281B096"},
        {u"F0", u"FEDCBA9876543210", u"F9AD597C49DB005E"},
    };
    for (const auto& [key, plain, cipher] : kVectors) {
        std::string bytes = FromHex(plain) + "tail";
        MakeEncryptor(FromHex(key), kEncrypt)->ProcessBuffer(bytes.data(), 12);
        EXPECT_EQ(bytes, FromHex(cipher) + "tail");
        MakeEncryptor(FromHex(key), kDecrypt)->ProcessBuffer(bytes.data(), 12);
        EXPECT_EQ(bytes, FromHex(plain) + "tail");
    }
    EXPECT_FALSE(MakeEncryptor("", kEncrypt));
    EXPECT_TRUE(MakeEncryptor("k", kEncrypt)->IsEqual(*MakeEncryptor(std::string(72, 'k') + "x", kEncrypt)));
    EXPECT_FALSE(MakeEncryptor("k", kEncrypt)->IsEqual(*MakeEncryptor("k", kDecrypt)));
    EXPECT_STRNE(MakeEncryptor("k", kEncrypt)->get_Example(), MakeEncryptor("l", kEncrypt)->get_Example());
}

TEST_F(EncryptionTest, AFileLargerThanTheCacheChangesItsKey) {
    CreateStorage();
    std::string content;
    while (content.size() < 300000) {
        content += "in the clear ";
    }
    const smart_ptr<I_File> inner = MakeFile(7);
    const auto file = OpenFile(inner);
    I_File_Embedded& embedded = *QueryAs<I_File_Embedded>(inner);
    WriteText(*file, 0, content);

    for (const std::string_view key : {"first", "second", ""}) {
        WriteText(*file, 200000, content.substr(200000, 30000));
        embedded.SetEncryptor(MakeEncryptor(key, kEncrypt).get(), kEncrypt);
        embedded.ApplyEncryptors();
        embedded.SetEncryptor(MakeEncryptor(key, kDecrypt).get(), kDecrypt);
        mStorage->Flush();
        EXPECT_EQ(mFolder.ReadFile("db.dat").find("the clear") != std::string::npos, key.empty());
        EXPECT_TRUE(ReadAll(*file) == content) << key;
    }
}

TEST_F(EncryptionTest, NeedsItsKeyAndAcceptsItLate) {
    CreateStorage({.isEncrypted = true});
    WriteText(*OpenFile(MakeFile(7)), 0, "thirteen byte");
    ReopenStorage();

    const smart_ptr<I_File> inner = mStorage->get_Volume(EVolumeRole::kData)->MakeFile(7);
    QueryAs<I_File_Embedded>(inner)->put_EncryptionRequired(true);
    const auto file = OpenFile(inner);
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, ReadAll(*file));
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, WriteText(*file, kPageSize, "more"));
    SetKey(inner, "wrong");
    EXPECT_NE(ReadAll(*file), "thirteen byte");
    SetKey(inner, "secret");
    EXPECT_EQ(ReadAll(*file), "thirteen byte");
    SetKey(inner, "");
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, ReadAll(*file));
}

TEST_F(FileIteratorTest, EveryKindAgreesWithAString) {
    CreateStorage();
    for (const smart_ptr<I_File>& file :
         {MakeFile(7), smart_ptr<I_File>(MakeRef<File_RAM>()), CreateFileA(mFolder.LocationOf("plain"))}) {
        file->Create();
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file);
        std::string model;
        Dice dice;
        for (int step = 0; step < 1000; ++step) {
            const std::size_t position = dice.Below(std::min<std::size_t>(model.size() + 100, 20000));
            std::string bytes = dice.Bytes(1 + dice.Below(step % 5 == 0 ? 6000 : 50));
            const auto size = static_cast<std::uint32_t>(bytes.size());
            iterator->put_Pos(position);
            if (dice.Below(2) == 0) {
                iterator->Write(bytes.data(), size);
                model.resize(std::max(model.size(), position + size));
                model.replace(position, size, bytes);
            } else {
                bytes.resize(iterator->Read(bytes.data(), size));
                ASSERT_TRUE(bytes == model.substr(std::min(position, model.size()), size)) << step;
            }
        }

        std::string scanned = model.substr(0, 7);
        iterator->Clone()->ScanItems(
            7, 2, [&](std::uint32_t, const std::uint8_t* inItem) { scanned.append(inItem, inItem + 7); });
        EXPECT_TRUE(scanned == model.substr(0, model.size() / 7 * 7));
    }
}

TEST_F(FileIteratorTest, SmallWritesCostOneCallForEachPage) {
    const smart_ptr<I_File> file = CreateFileA(mFolder.LocationOf("text"));
    file->Create();
    const smart_ptr<I_FileIterator> iterator = CreateFileIterator(file);
    EXPECT_EQ(WriteFileSignature("latin1", *iterator), 0U);
    EXPECT_EQ(WriteFileSignature("utf-8", *iterator), 3U);
    const std::size_t callsBefore = mDisk.CountCalls();
    for (int line = 0; line < 4000; ++line) {
        iterator->Write("123456789\n", 10);
    }
    iterator->Flush();
    EXPECT_LE(mDisk.CountCalls() - callsBefore, 11U);
    EXPECT_EQ(mFolder.ReadFile("text").substr(0, 5),
              "\xEF\xBB\xBF"
              "12");
    EXPECT_EQ(file->get_Length(), 40003U);
}

}  // namespace
}  // namespace ork::test
