#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_I_Page_ByteSwapper.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ORK/publ/Storage/ORK_I_Encryptor.h"

namespace ork {

class Cache;
class PageStore;
class ReadAheadBlock;
enum class EReadAdvice : bool;
struct AsideRead;
struct CacheStatistics;

/// The pages that one file has in memory, and their way to and from its store: byte-order
/// conversion, encryption, reading ahead and writing in runs.
///
/// It knows the file's length while the file is open. Every page below that length is either
/// dirty here or valid in the store, which is why a gap always reads as zeros.
class File_Aspect_Cached {
public:
    /// For a file that lives in memory alone: its pages are never evicted or written.
    File_Aspect_Cached();

    /// inStore outlives the aspect.
    File_Aspect_Cached(PageStore& inStore, smart_ptr<Cache> inCache);

    /// Drops the pages without writing them.
    ~File_Aspect_Cached();

    File_Aspect_Cached(const File_Aspect_Cached&) = delete;

    /// Whether a scan of a file larger than the cache has its next pages read on the kernel's threads. On by
    /// default where there is more than one processor: on a single one the reading thread would only take
    /// turns with the scan.
    static bool get_ReadsAheadOnThreads();
    static void put_ReadsAheadOnThreads(bool inReadsAhead);
    File_Aspect_Cached& operator=(const File_Aspect_Cached&) = delete;

    /// Drops all pages without writing them, and starts over on a stored file of that length.
    void Reset(std::uint64_t inLength);

    std::uint64_t get_Length() const { return mLength.load(std::memory_order_relaxed); }
    void put_Length(std::uint64_t inLength);
    /// Whether the cache could hold every page of the file at once, and as much again of others.
    bool get_FitsCacheTwice() const { return FitsCacheTwice(get_Length()); }
    bool FitsCacheTwice(std::uint64_t inBytes) const;
    /// Whether the file is longer than the whole cache, which then could never hold all of it at once.
    bool get_IsLargerThanCache() const { return IsLargerThanCache(); }

    /// Makes the file reach inEnd, which lies in a dirty page that the caller has pinned. A cursor calls this
    /// after each write to such a page, so it counts as a change.
    void ExtendWithinPage(std::uint64_t inEnd) {
        NoteChange();
        if (inEnd > get_Length()) {
            mLength.store(inEnd, std::memory_order_relaxed);
        }
    }

    /// Grows with every write through a cursor, every page pinned for writing, every MarkDirty of a page
    /// (dirty already or not), every change of length or reset, and every change of decryptor that rereads
    /// the pages, so that what a reader learnt of the bytes holds while the count stays the same.
    std::uint64_t get_ChangeCount() const { return mChangeCount.load(std::memory_order_relaxed); }

    /// Answers a count that moves as soon as any page of any file changes, in any of the ways that move a
    /// file's change count, after this call. While it answers the same again, no file has changed since.
    /// A file counts its first change after each call only, so that writing costs a test and no more.
    static std::uint64_t WatchChanges() {
        sWatchCount.fetch_add(1);
        return sWatchedChanges.load();
    }
    static std::uint64_t get_WatchedChanges() { return sWatchedChanges.load(); }

    /// Throws when the file is closed.
    void CheckReadable() const;

    /// Whether the page that holds the byte at inPosition is in memory, so that pinning it reads nothing.
    bool get_IsInMemory(std::uint64_t inPosition) const;
    /// How many frames reading every page of the file would still add to the cache: its pages neither in
    /// memory nor on their way, as far as the cache has room for them.
    std::size_t CountFramesToCome() const;
    /// Reads the pages of the inCount from inOffset on that are neither in memory nor arriving, each run of
    /// them in one read, and leaves them unpinned, for a reader that is about to pin every one of them.
    void ReadMissing(std::uint64_t inOffset, std::uint32_t inCount);

    /// Points ioRef at the page that holds the byte at inPosition, which must be in the file.
    void PinForRead(PageRef& ioRef, std::uint64_t inPosition, EPin inPin, ERead inRead = ERead::kInOrder);

    /// Pins the pages that hold the bytes at inPositions, each in the file, into outRefs, one for each. Where
    /// many of them lie together and are not in memory, their runs are read on several of the kernel's
    /// threads at once, and on this one, into frames that this thread takes and places, so that a long scan's
    /// first pass does not wait for one run after another. inOnPinned, where given, is called on this thread
    /// with the number of the first of inPositions that are pinned, each time more of them are, while the
    /// runs after them are still being read: a reader of those pinned can begin before the last arrive. It is
    /// called under the storage lock, so it must not use the cache.
    void PinManyForRead(std::span<const std::uint64_t> inPositions, std::span<PageRef> outRefs, EPin inPin,
                        const std::function<void(std::size_t inPinned)>* inOnPinned = nullptr);

    /// Where in its store each page at inOffsets lies, for a reader that reads them on other threads without
    /// the cache and lets them be changed by no one meanwhile: outPositions[i] is the page's place in
    /// outRead's file, or kThroughCache for a page that must be read through the cache, which holds it, is
    /// bringing it, or clears what lies past the file's end in it. False, with nothing settled, where the
    /// store cannot be read so or its bytes are not the pages' own (encrypted, in the other byte order).
    bool PlacePagesAside(std::span<const std::uint64_t> inOffsets, std::span<std::uint64_t> outPositions,
                         AsideRead& outRead);
    static constexpr std::uint64_t kThroughCache = UINT64_MAX;
    /// Whether the store still lies as when outRead was settled, and counts its inCount pages as read.
    bool EndPagesAside(const AsideRead& inRead, std::uint64_t inCount);

    /// Starts reading every page of a file that is not in memory at all on the kernel's threads, for a
    /// caller that will soon pin them all and has other work to do first: the pins then find the pages read,
    /// or wait for the rest. Does nothing where the file is short, the cache could not hold it twice, or a
    /// page of it is in memory or on its way already.
    void ReadWholeAhead();

    /// Lets the processor fetch the place where pinning that page looks it up. Only the file's user, who
    /// calls this, resizes the table of pages, so no lock is needed to find the place. Inlined, since the
    /// compiler takes a call to a function that only fetches ahead for one without effects, and drops it.
    [[gnu::always_inline]] void Prefetch(std::uint64_t inPosition) const {
        if (const std::uint64_t number = inPosition / kPageSize; number < mPages.size()) {
            __builtin_prefetch(&mPages[number]);
        }
    }

    /// The same for a page about to be changed up to inEnd; the file grows to reach it.
    void PinForWrite(PageRef& ioRef, std::uint64_t inPosition, std::uint64_t inEnd, EPin inPin);

    /// Whether a page may be dirty: a page written since it was last counted as dirty may still be counted.
    bool get_HasDirtyPages() const { return !mDirtyNumbers.empty(); }

    /// The store hears of the first page pinned for writing or made dirty, and of the first change of length,
    /// after each call of this, so that the owner of many files can tell which of them its user changed.
    void ListenForChange() { mIsChangeHeard = false; }

    /// The user changed what it keeps in memory of the file and writes into it at its next flush: a change
    /// that the store hears of as any other.
    void NoteChangeToWrite();

    /// Announces to the store every page that Flush will write.
    void PrepareFlush();

    /// Writes the dirty pages to the store.
    void Flush();

    /// For a store that writes the pages of several files together: the dirty pages that are stored just as
    /// they are in memory, announced to the store as Flush would announce them. Once their bytes are written,
    /// NoteWritten takes them as clean, and Flush writes the rest.
    std::vector<PageHeader*> PrepareFlushInPlace();
    void NoteWritten(std::span<PageHeader* const> inPages);

    /// The same for the dirty pages that are unpinned, lie wholly in the file at least inKeptNearEnd before
    /// its end, and that the store can write without the journal saving them: those that a file that grows at
    /// its end has filled and most likely will not change again.
    std::vector<PageHeader*> PrepareSettledInPlace(std::uint64_t inKeptNearEnd);

    /// For a store that has another thread write the dirty pages of several files while their users go on:
    /// the dirty pages that nobody has pinned and that are stored just as they are in memory, announced to
    /// the store as Flush would announce them. HoldForWriteBehind pins those that the store writes, and until
    /// EndWriteBehind a pin of any of them, and every change of the file's length, flush or change of its
    /// pages' form, first has the store finish that write (PageStore::FinishWriteBehind), so that their bytes
    /// stay as they were while the other thread reads them. EndWriteBehind takes them as clean where they
    /// were written; the store then lets go of outRefs.
    std::vector<PageHeader*> PrepareUnpinnedInPlace();
    void HoldForWriteBehind(std::span<PageHeader* const> inPages, std::vector<PageRef>& outRefs);
    void EndWriteBehind(std::span<PageHeader* const> inPages, bool inIsWritten);

    /// Writes the dirty pages, then drops those that nobody has pinned.
    void FreePages();

    /// Pages from inFirstOffset on pass through inSwapper, unless that is null.
    void put_ByteSwapper(smart_ptr<I_Page_ByteSwapper> inSwapper, std::uint64_t inFirstOffset);

    /// See I_File_Embedded.
    bool get_EncryptionRequired() const { return mEncryptionRequired; }
    void put_EncryptionRequired(bool inRequired);
    I_Encryptor* get_Encryptor() const { return mEncryptor.get(); }
    I_Encryptor* get_Decryptor() const { return mDecryptor.get(); }
    void put_Encryptor(I_Encryptor* inEncryptor);
    void put_Decryptor(I_Encryptor* inDecryptor);
    void ApplyEncryptors();

private:
    friend class Cache;
    friend class PageBatchReader;
    friend class PageRef;

    /// The storage lock, for a file that shares a cache.
    class StLock;

    /// Has the store finish a write of pages of this file on another thread first.
    void FinishWriteBehind() {
        if (mIsWrittenBehind) [[unlikely]] {
            TellStoreToFinishWriteBehind();
        }
    }
    void TellStoreToFinishWriteBehind();

    void NoteChange() {
        mChangeCount.store(get_ChangeCount() + 1, std::memory_order_relaxed);
        if (const std::uint64_t watch = sWatchCount.load(); watch != mLastWatch) [[unlikely]] {
            mLastWatch = watch;
            sWatchedChanges.fetch_add(1);
        }
    }

    /// A change that the store hears of, once until ListenForChange.
    void NoteHeardChange() {
        NoteChange();
        if (!mIsChangeHeard && mStore) {
            mIsChangeHeard = true;
            TellStoreOfChange();
        }
    }
    void TellStoreOfChange();

    /// Whether inPage is one of this file's, in its table or on its way there.
    bool Holds(const PageHeader& inPage) const;

    /// Dirty pages of this file in ascending order.
    using PageList = std::span<PageHeader* const>;

    void CountRequest(std::uint64_t inPosition, std::uint64_t CacheStatistics::*inKind);
    void CountFoundPages(std::uint64_t inCount);
    /// Counts a request to read a page, for a file that shares a cache.
    void CountRead(bool inIsFound);
    PageHeader* FindPage(std::uint64_t inOffset) const {
        const std::uint64_t number = inOffset / kPageSize;
        return number < mPages.size() ? mPages[number] : nullptr;
    }
    PageHeader& GetPage(std::uint64_t inOffset);
    /// inSpare, where given, is the clean and unpinned page of this file that the new one replaces.
    PageHeader& AddPage(std::uint64_t inOffset, PageHeader* inSpare = nullptr);
    /// The file's pages that are neither in memory nor on their way, the most that reading it can still
    /// take from the cache.
    std::size_t CountPagesToCome() const;
    /// Lengthens mPages to hold that page number.
    void MakeRoomForPage(std::uint64_t inNumber);
    PageHeader& LoadMissingPage(std::uint64_t inOffset, ERead inRead = ERead::kInOrder);
    /// Reads inReadAhead pages from inOffset on, and returns the first. inIsScan tells that they continue
    /// the last read.
    PageHeader& LoadPage(std::uint64_t inOffset, std::uint32_t inReadAhead, bool inIsScan = false);
    bool IsLargerThanCache() const;
    /// Whether a scan here passes through a ring of the cache's pages, since the cache could never keep all
    /// of the file: from its start, so that the file takes no more of the cache's memory than the ring, and
    /// a first scan does not fill an empty cache with fresh frames for pages that the next scan would have to
    /// read again for the most part.
    bool IsScanBeyondCache() const;
    /// Notes that the scan reads the page at inOffset next, and answers the page that it read the longest
    /// while ago of those it still remembers, for the new one to replace; null when there is none to spare.
    PageHeader* SwapScannedPage(std::uint64_t inOffset);
    std::uint32_t get_ReadAheadLimit(std::uint32_t inMost) const;
    /// The most pages of a run that the kernel's threads read ahead of a scan, a power of two.
    std::uint32_t get_ThreadReadLimit() const;

    // A scan of a file that the cache cannot keep has the next runs of pages read on the kernel's threads.
    bool IsArriving(std::uint64_t inOffset) const;
    /// The first page from inOffset on that the cache does not hold, or the file's end.
    std::uint64_t FindMissingFrom(std::uint64_t inOffset) const;
    bool MayReadAhead() const;
    /// Starts reading the runs that follow the scan's last read, as far as the blocks allowed in flight.
    void ReadAheadOfScan();
    std::unique_ptr<ReadAheadBlock> PlanReadAhead(std::uint64_t inOffset);
    /// Starts the read of a planned block and files it after the others. False where there is no block or
    /// its read cannot start, whose frames then go back to the cache.
    bool StartReadAhead(std::unique_ptr<ReadAheadBlock> inBlock, EReadAdvice inAdvice);
    /// Takes frames for inCount pages from inOffset on, none of them in memory, and settles their read.
    /// Null where the store cannot read them aside or the cache cannot give the frames.
    std::unique_ptr<ReadAheadBlock> PlanBlock(std::uint64_t inOffset, std::uint32_t inCount);
    /// Places the blocks up to the one that holds inOffset, in order.
    void PlaceReadAheadThrough(std::uint64_t inOffset);
    void PlaceFirstReadAhead();
    /// Waits for the block's read, or reads it here where no thread has begun it, and puts its pages in the
    /// file's table, unpinned.
    void PlaceBlock(ReadAheadBlock& ioBlock);
    /// Whether PinManyForRead reads runs on the kernel's threads, so many pages of it being missing.
    bool MayReadManyAside(std::size_t inMissing) const;
    /// PinManyForRead where it does; the block's pages are pinned as each block is placed.
    void PinManyAside(std::span<const std::uint64_t> inPositions, std::span<PageRef> outRefs, EPin inPin,
                      const std::function<void(std::size_t inPinned)>* inOnPinned);
    /// PinManyForRead where every page is in memory.
    void PinManyFound(std::span<const std::uint64_t> inPositions, std::span<PageRef> outRefs, EPin inPin);
    /// Lets go of every block, read or not: their pages are left for another read to bring.
    void DropReadAhead() noexcept;
    void DropFrames(std::span<PageHeader* const> inFrames) noexcept;

    /// At most inMost pages, a power of two.
    std::uint32_t ChooseReadAhead(std::uint64_t inOffset, std::uint32_t inMost) const;
    /// The pages to read for a miss at random at inOffset.
    struct Run {
        std::uint64_t offset;
        std::uint32_t count;
    };
    Run ChooseNeighbours(std::uint64_t inOffset) const;
    void ForgetPage(PageHeader& ioPage);
    /// See PageRef::ReleaseAsRead, for a page of this file.
    void OfferRead(const PageHeader& inPage);
    void DropPage(PageHeader& ioPage);
    void DropPagesFrom(std::uint64_t inOffset);

    /// Every pin takes these two, so they are inline, for the file's own source.
    inline void Repin(PageRef& ioRef, PageHeader& ioPage, EPin inPin);
    inline static void Unpin(PageHeader& ioPage, EPin inPin);
    void CheckWritable() const;
    void SetDirty(PageHeader& ioPage);
    /// Lets the store save the stored bytes of a clean page that is about to change.
    void OfferStoredImage(const PageHeader& inPage);
    void SetClean(PageHeader& ioPage);

    void Grow(std::uint64_t inLength);
    void Cut(std::uint64_t inLength);

    bool LacksKey() const;
    void CheckKey() const;
    void RereadCleanPages();
    std::uint32_t get_UsedBytes(std::uint64_t inOffset) const;
    void ReadStoredPages(std::span<std::uint8_t> outBytes, std::uint64_t inOffset);
    /// Reads into pages that are not yet in the table, in place where they lie side by side.
    void ReadStoredInto(std::span<PageHeader* const> inPages, std::uint64_t inOffset);
    void DecodeStoredPages(std::span<std::uint8_t> ioBytes, std::uint64_t inOffset);
    void AdviseReadingAfter(std::uint64_t inOffset);
    /// Gives the advice on a kernel thread where the file is read ahead on them; false where it is not.
    bool AdviseAside(std::uint64_t inOffset, std::uint64_t inSize);
    void Decode(PageBytes ioBytes, std::uint64_t inOffset) const;
    void Encode(PageBytes ioBytes, std::uint64_t inOffset) const;

    void TidyDirtyNumbers();
    std::vector<PageHeader*> CollectDirtyPages();
    void PrepareWrite(PageList inPages);
    void WritePages(PageList inPages);
    void WriteRun(PageList inRun);

    PageStore* const mStore = nullptr;
    const smart_ptr<Cache> mCache;

    /// Atomic because eviction on another thread reads it while the owner appends to its page.
    std::atomic<std::uint64_t> mLength = 0;
    /// Written by the file's user alone, so a load and a store suffice.
    std::atomic<std::uint64_t> mChangeCount = 0;
    /// The WatchChanges whose count the file's last change moved, written by the file's user alone.
    std::uint64_t mLastWatch = 0;
    static std::atomic<std::uint64_t> sWatchCount;
    static std::atomic<std::uint64_t> sWatchedChanges;
    /// Whether the store has heard of a change since the last ListenForChange.
    bool mIsChangeHeard = false;
    /// Between HoldForWriteBehind and EndWriteBehind.
    bool mIsWrittenBehind = false;

    /// By page number; null where the page is not in memory.
    std::vector<PageHeader*> mPages;
    /// How many of mPages are not null.
    std::size_t mPresentCount = 0;

    /// Every dirty page's number, and some of pages that have been written since.
    std::vector<std::uint32_t> mDirtyNumbers;

    /// Where the last read ended: a miss there is taken for a scan.
    std::uint64_t mNextReadOffset = PageHeader::kDetached;

    /// The page that the last pin found in memory.
    std::uint64_t mLastFoundOffset = PageHeader::kDetached;

    /// The runs read ahead of a scan, in the order of the file, each following the last. Their pages are
    /// not in mPages until the scan gets there.
    std::vector<std::unique_ptr<ReadAheadBlock>> mReadAhead;

    /// Where the stretch that the store was last told a scan will read ends.
    std::uint64_t mAdvisedEnd = 0;

    /// The offsets of the pages that scans beyond the cache read last, oldest first. Such a scan takes these
    /// pages again for the next ones, so that it passes through a few pages of the cache instead of pushing
    /// out all that the cache holds for others or filling the room it has. They are at least kScanRingSize,
    /// and more while the scan still locks the oldest of them, as one that pins a window of pages ahead does;
    /// a page that its file holds as its current one does not count. Made by the first such scan: an empty
    /// deque already takes two blocks of the heap, and every file that a database opens has this aspect.
    static constexpr std::size_t kScanRingSize = 64;
    static constexpr std::size_t kMostScannedKept = std::size_t{1} << 16;
    std::unique_ptr<std::deque<std::uint64_t>> mScanned;

    smart_ptr<I_Page_ByteSwapper> mSwapper;
    std::uint64_t mFirstSwappedOffset = 0;

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mEncryptionRequired = false;
    bool mEncryptorsApplied = false;
};

}  // namespace ork
