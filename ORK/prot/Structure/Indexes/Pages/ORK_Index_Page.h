#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeySearch.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_BookMark.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_IndexFile.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_KeyPoints.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_PageSamples.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_SteppedPages.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_Page.h"
#include "ZShared/Errors/ErrorCodes.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

class I_OStream;

enum class EInsertion { kNewKey, kKnownKey, kRefused };
/// kNotHeld: the key is there, but without that record.
enum class ERemoval { kKeyRemoved, kKeyStays, kNotHeld };

/// Which end of the entries that equal a key is sought.
enum class EBound { kLower, kUpper };

/// Whether a search precedes a change of the page, which moves the entries behind the place found.
enum class EPurpose { kRead, kChange };

/// The page object of an index: a window that shows one data page at a time, in place in the cache.
///
/// Whatever its layout, a page is a run of entries in ascending key order and an array of RecIDs, of which
/// each entry owns the next few: its list. Logical pages follow key order, and none is empty. A key whose
/// list outgrows a page has a chain of consecutive pages to itself. This class reads and searches pages in
/// those terms; the layouts say where things lie and make the changes.
///
/// Numbers are read and written in the byte order of the file, so a page is never converted.
class Index_Page_imp : noncopyable {
public:
    virtual ~Index_Page_imp() = default;

    // The loaded page. Entries and RecIDs count from 0.

    /// Throws ERR_INDEX_PAGE_CORRUPTED when what the page claims to hold does not fit in it.
    void Load(std::uint32_t inPage) {
        mFile.Count(Index_Statistics::kLoadPage);
        if (inPage == mNumber) {
            mFile.Count(Index_Statistics::kLoadPageSame);
        } else {
            LoadOther(inPage);
        }
    }

    std::uint32_t get_Number() const { return mNumber; }
    std::uint32_t get_ValueCount() const { return mValueCount; }
    std::uint32_t get_RecIDCount() const { return mRecIDCount; }

    const std::byte* get_Key(std::uint32_t inEntry) const {
        return mKeys + (mKeyOffsets.empty() ? inEntry * mKeyStride : mKeyOffsets[inEntry]);
    }
    RecID get_RecID(std::uint32_t inPlace) const { return Read32(RecIDAddress(inPlace)); }
    /// The place of the entry's first RecID; for the entry after the last, the page's RecID count.
    virtual std::uint32_t get_ListOffset(std::uint32_t inEntry) const = 0;
    virtual std::uint32_t get_ListCount(std::uint32_t inEntry) const = 0;
    /// The number of records of the entry's key, as far as it is known without reading other pages.
    virtual std::uint32_t get_StatedCount(std::uint32_t inEntry) const { return get_ListCount(inEntry); }
    /// The place after the entry's last RecID, given that of its first.
    std::uint32_t get_ListEnd(std::uint32_t inEntry, std::uint32_t inListOffset) const {
        const std::uint32_t count = get_ListCount(inEntry);
        if (count == 0 || std::uint64_t{inListOffset} + count > mRecIDCount) {
            mFile.Fail(ERR_INDEX_PAGE_CORRUPTED);
        }
        return inListOffset + count;
    }

    // Chains

    /// Whether the page goes on with the key of the page before it.
    virtual bool ContinuesKey(std::uint32_t inPage) const = 0;
    std::uint32_t LastOfChain(std::uint32_t inPage) const;

    // Searches

    BookMark get_Begin() const { return {mFile.get_FirstDataPage(), 0}; }
    BookMark get_End() const { return {mFile.get_LogicalPageCount() + 1, 0}; }
    /// The place before the first entry that is not below (kLower) or is above (kUpper) what is sought.
    BookMark FindBound(const KeySearch& inSearch, EBound inBound);
    /// The entries that hold a whole key: none, one, or one on each page of a chain. The last of them
    /// is left loaded.
    EntryRange FindKey(const KeySearch& inSearch);
    /// FindKey for a search that takes all the records of the key, unless the key's page is known to be
    /// stepped (see SteppedPages): then the page is not read, the range is empty, and outRecord has the
    /// key's record if the page holds the key.
    EntryRange FindWholeKey(const KeySearch& inSearch, std::optional<RecID>& outRecord);
    /// Whether the list of a whole key, which ascends, has the record.
    bool HoldsRecord(const KeySearch& inSearch, RecID inRecID);

    // Changes. The counts in the file's header are left to the caller.
    /// For a batch in key order whose next key lies past the loaded page: loads the page that a change of
    /// the key would load, and answers true. False, loading nothing, where the loaded page is that one.
    bool MoveToPageOfKey(const KeySearch& inSearch);
    virtual EInsertion InsertKey(const KeySearch& inSearch, RecID inRecID, bool inRefuseKnownKey) = 0;
    virtual ERemoval DeleteKey(const KeySearch& inSearch, RecID inRecID) = 0;
    /// Whether the key lies above every key of the index, as it does in an empty one.
    bool IsAboveAllKeys(const KeySearch& inSearch);
    /// Stores a key that is above all others, with its RecIDs, filling pages completely.
    virtual void AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) = 0;

    // Life cycle

    virtual std::uint32_t get_ServicePageCount() const { return 1; }
    /// Forgets all that is known of the file, which has just been created or opened.
    virtual void Reset();
    /// Writes what is kept in memory and lets go of the loaded page.
    virtual void Flush() { Leave(); }
    void Leave();

    // Diagnosis. Nothing here trusts the page.

    virtual bool DiagnoseServicePages() { return true; }
    /// ioReport, unless null, receives the verdict.
    bool DiagnoseContent(std::uint32_t inPage, I_OStream* ioReport);
    /// Whether the page's key point, if it has one, is its first key.
    bool CheckKeyPoint(std::uint32_t inPage);
    virtual void Dump(I_OStream& /*ioStream*/) {}

protected:
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr std::size_t kRecIDSize = sizeof(RecID);

    using Faults = std::vector<String>;

    /// Where a whole key is, or belongs, on the loaded page.
    struct KeyPlace {
        std::uint32_t entry;
        bool isFound;
    };

    /// The file and the format outlive the page object.
    Index_Page_imp(IndexFile& inFile, const KeyFormat& inFormat);

    /// Sets the members that describe the layout from the bytes of the page; false when they do not fit.
    virtual bool Attach() = 0;
    virtual std::size_t get_FreeSpace() const = 0;
    /// The faults of the page whose bytes are loaded but not attached.
    virtual Faults FindFaults() = 0;
    /// Whether the page and the one before it may become one.
    virtual bool CanMergeIntoPrevious(std::uint32_t inPage) const = 0;
    /// Adds all that another page holds behind the entries of the loaded one.
    virtual void AppendPageImage(std::span<const std::byte> inImage) = 0;

    /// Loads the last page whose first key is not above the key, or else the first page, and searches it.
    /// There must be a data page.
    KeyPlace LocateKey(const KeySearch& inSearch, EPurpose inPurpose = EPurpose::kRead);
    /// The page that LocateKey loads.
    std::uint32_t PageOfKey(const KeySearch& inSearch) {
        return LoadedPageHolds(inSearch) ? mNumber : SearchPages(inSearch, EBound::kUpper);
    }
    /// What FindKey answers once the key has been placed on the loaded page.
    EntryRange EntriesAt(const KeySearch& inSearch, KeyPlace inPlace);
    KeyPlace PlaceOnPage(const KeySearch& inSearch);
    /// The first page of the key that the loaded page holds, found without walking its chain.
    std::uint32_t FindFirstPageOfKey(const KeySearch& inSearch);
    /// Loads the page of a chain whose ascending RecIDs cover inRecID.
    void LoadPageOfRecID(std::uint32_t inFirstPage, std::uint32_t inLastPage, RecID inRecID);
    /// The first place from inFirst, and below inEnd, whose RecID is not below inRecID.
    std::uint32_t LowerBoundOfRecID(std::uint32_t inFirst, std::uint32_t inEnd, RecID inRecID) const {
        return LowerBoundOfRecIDIn(mRecIDs, mRecIDStride, mSwap, inFirst, inEnd, inRecID);
    }
    /// The same among the RecIDs of any page, for a thread that has the bytes of a pinned page but not the
    /// page object: place n lies at inRecIDs + n * inStride.
    static std::uint32_t LowerBoundOfRecIDIn(const std::byte* inRecIDs, std::ptrdiff_t inStride, bool inSwap,
                                             std::uint32_t inFirst, std::uint32_t inEnd, RecID inRecID);

    /// Every change of the loaded page begins with this.
    void MarkDirty() {
        mStepped.Forget(mNumber);
        mIsLoadedStepped = false;
        mCachePage.MarkDirty();
    }
    /// A page with more than 80% of it free is underfull.
    static constexpr std::size_t kUnderfullFreeSpace = kPageSize * 8 / 10 + 1;
    /// Whether a page with so much free space is one that Rebalance may merge into the one before.
    static bool IsUnderfull(std::size_t inFreeSpace) { return inFreeSpace >= kUnderfullFreeSpace; }
    void OnFirstKeyChanged() { mKeyPoints.Forget(mNumber); }
    /// The loaded page has new entries from inEntry on, or has lost those from inFirst up to inEnd.
    void OnEntriesInserted(std::uint32_t inEntry, std::uint32_t inCount) {
        mSamples.OnInserted(mCachePage.get_PhysicalNumber(), inEntry, inCount);
    }
    void OnEntriesRemoved(std::uint32_t inFirst, std::uint32_t inEnd) {
        mSamples.OnRemoved(mCachePage.get_PhysicalNumber(), inFirst, inEnd);
    }
    /// Makes an empty logical page, moving the later ones up, and loads it.
    void MakePage(std::uint32_t inPage);
    /// The first step of a split: inserts a copy of the loaded page behind it, and loads the copy.
    void DuplicatePage();
    void DeletePage(std::uint32_t inPage);
    /// Deletes the loaded page when it is empty, or merges it into the one before when both are mostly
    /// free. True when the page is gone.
    bool Rebalance();
    /// False when there is no data page.
    bool LoadLastPage();
    /// Loads a page without reading it as a data page.
    std::byte* LoadBytes(std::uint32_t inPage);

    std::uint32_t Read32(const std::byte* inBytes) const { return LoadNumber<std::uint32_t>(inBytes, mSwap); }
    void Write32(std::byte* outBytes, std::uint32_t inNumber) const {
        StoreNumber<std::uint32_t>(outBytes, inNumber, mSwap);
    }
    std::byte* RecIDAddress(std::uint32_t inPlace) const { return mRecIDs + inPlace * mRecIDStride; }

    IndexFile& mFile;
    const KeyFormat& mFormat;
    bool mSwap = false;
    /// The logical page that is loaded, or 0.
    std::uint32_t mNumber = 0;
    std::byte* mBytes = nullptr;

    // What Attach sets. Keys lie at equal distances unless there is a table of their offsets.
    std::uint32_t mValueCount = 0;
    std::uint32_t mRecIDCount = 0;
    const std::byte* mKeys = nullptr;
    std::size_t mKeyStride = 0;
    std::vector<std::uint16_t> mKeyOffsets;
    std::byte* mRecIDs = nullptr;
    std::ptrdiff_t mRecIDStride = 0;

private:
    void LoadOther(std::uint32_t inPage);
    bool TryAttach(std::uint32_t inPage);
    /// The last page whose first key lies before the bound, or else the first page.
    std::uint32_t SearchPages(const KeySearch& inSearch, EBound inBound);
    template <class Comparison>
    std::uint32_t SearchPagesWith(const KeySearch& inSearch, const Comparison& inComparison, EBound inBound);
    /// Where among the pages from inFirst up to inEnd a numeric key that is sought lies if the pages' first
    /// keys spread evenly: the last page that starts before it, and the pages among which the first that
    /// does not lies.
    struct PageGuess {
        std::uint32_t page;
        PageSamples::Stretch stretch;
    };
    /// False when the key points of the first and the last page are not known, or the key lies outside
    /// them.
    bool GuessPages(const KeySearch& inSearch, std::uint32_t inFirst, std::uint32_t inEnd,
                    PageGuess& outGuess) const;
    /// Whether the page is the last before inEnd that starts before the bound, as far as the next page's
    /// key point, or the page's own keys where it is loaded, tell; false where they do not.
    template <class Comparison, class StartsBefore>
    bool IsLastPageBefore(std::uint32_t inPage, std::uint32_t inEnd, const Comparison& inComparison,
                          EBound inBound, const StartsBefore& inStartsBefore);
    bool LoadedPageHolds(const KeySearch& inSearch) const;
    /// SearchPages, for a key that lies past the loaded page: the page after it where its key point and the
    /// next one's tell that it is the one found, without a search.
    std::uint32_t SearchPagesFromLoaded(const KeySearch& inSearch, EBound inBound);
    /// Loads the page and makes its key point.
    const std::byte* ReadFirstKey(std::uint32_t inPage);
    void AddKeyPointOfLoaded();
    /// Loads the page, after asking the processor for the part of it that the search will read.
    void Approach(std::uint32_t inPage, const KeySearch& inSearch, EBound inBound, EPurpose inPurpose);
    bool get_IsSampled() const { return mSamples.get_IsOn() && mKeyStride != 0 && mKeyOffsets.empty(); }
    /// Where among a page's entries a numeric key that is sought lies if the keys from the page's first one
    /// up to the next page's spread evenly, and the stretch about that place that keys drawn at random keep
    /// to.
    struct Guess {
        std::uint32_t entry;
        PageSamples::Stretch stretch;
    };
    /// False when the keys that bound the page are not known.
    bool Interpolate(const KeySearch& inSearch, std::uint32_t inPage, std::uint32_t inEntryCount,
                     Guess& outGuess) const;
    std::uint32_t BoundOnPage(const KeySearch& inSearch, EBound inBound);
    template <class Comparison>
    std::uint32_t BoundOnSampledPage(const KeySearch& inSearch, const Comparison& inComparison,
                                     EBound inBound);
    std::uint32_t BisectPage(const KeySearch& inSearch, EBound inBound) const;
    bool MergeIntoPrevious();
    /// Tells the stepped pages whether the loaded page is one.
    void LearnSteps();
    struct PageRun {
        std::uint32_t first;
        std::uint32_t count;
    };
    /// The pages about an unknown one, within its block, that have not been looked at since they last
    /// changed, without a gap.
    PageRun FindUnknownBlock(std::uint32_t inPage) const;
    /// For a page that has not been looked at: reads the unknown block about it, each run of its pages
    /// that lie together at once, and learns the steps and the key points of all, so that searches need
    /// not read them again.
    void ReadUnknownBlock(std::uint32_t inPage);
    /// LearnSteps, and what follows from the answer.
    void LearnLoadedSteps();

    /// Where the last search of a sampled page ended. Only a hint: the page's keys confirm it before use.
    struct Finger {
        std::uint32_t page = 0;
        std::uint32_t entry = 0;
    };

    Page mCachePage;
    KeyPoints mKeyPoints;
    PageSamples mSamples;
    SteppedPages mStepped;
    /// Whether the loaded page is stepped: searches of it need it no more, so its frame is the first that
    /// the cache takes again once the page is left.
    bool mIsLoadedStepped = false;
    /// How the loads go on: a search's loads are point reads, which start no scan in the cache, while the
    /// loads of a walk over the pages in their order may.
    ERead mRead = ERead::kInOrder;
    /// Whether the last page whose steps a search learnt was stepped.
    bool mLearnsBlocks = false;
    /// Whether the search that runs reads the pages about the one it is after that have not been looked at
    /// along with it, and learns them all.
    bool mLearnsAlong = false;
    Finger mFinger;
};

}  // namespace ork
