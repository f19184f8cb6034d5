#pragma once

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page.h"

namespace ork {

/// Whether the RecIDs of one key ascend or stay in an order that the caller gave.
enum class EListOrder { kAscending, kGiven };

/// The layout for keys with any number of records, and for all keys of variable size.
///
/// After two 16-bit counts, of keys and of RecIDs, come the entries: each a key and the 32-bit length of
/// its list. The RecIDs grow towards them from the end of the page. The pages of a chain are called big
/// pages and are marked in the file's inventory; each repeats the key as its only entry.
class Index_NotUnique_Page final : public Index_Page_imp {
public:
    Index_NotUnique_Page(IndexFile& inFile, const KeyFormat& inFormat, EListOrder inListOrder);

    std::uint32_t get_ListOffset(std::uint32_t inEntry) const override;
    std::uint32_t get_ListCount(std::uint32_t inEntry) const override {
        return Read32(CountAddress(inEntry));
    }
    bool ContinuesKey(std::uint32_t inPage) const override;

    EInsertion InsertKey(const KeySearch& inSearch, RecID inRecID, bool inRefuseKnownKey) override;
    ERemoval DeleteKey(const KeySearch& inSearch, RecID inRecID) override;
    void AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) override;

    /// Stores a key that the index does not hold yet, with its whole list.
    void InsertList(const KeySearch& inSearch, std::span<const RecID> inRecIDs);
    /// Removes a key with its whole list, and answers the length of that list: 0 when there is no such key.
    std::uint32_t RemoveList(const KeySearch& inSearch);

    // A batch of changes in key order. Those that fall on the loaded page are gathered, and made at once by
    // ApplyGathered, as long as each would leave the page as DeleteKey or InsertKey alone leaves it: no
    // other page is read, split, merged or deleted on the way. The bytes are those that the changes one by
    // one would give. Nothing but these three may touch the page while changes are gathered.

    /// Gathers the removal of a record from the list of a key of the loaded page: true, with outRemovesKey
    /// telling whether it empties the list; false, gathering nothing, when DeleteKey must make it once the
    /// gathered changes are applied.
    bool GatherRemoval(const KeySearch& inSearch, RecID inRecID, bool& outRemovesKey);
    /// Gathers on where removals of the loaded page are gathered already: the removal of each of inRecIDs in
    /// turn from the list of the key of the ordinal beside it (KeyFormat::WriteOrdinal), as long as
    /// GatherRemoval would gather it, and at most inMost of them. Answers how many it gathered and adds the
    /// lists that they empty to ioRemovedKeys; gathers none where KeySearch::WithSettledOrdinals settles no
    /// comparison for the keys.
    std::size_t GatherMoreRemovals(std::span<const std::uint64_t> inOrdinals, std::span<const RecID> inRecIDs,
                                   std::size_t inMost, std::uint32_t& ioRemovedKeys);
    /// Gathers the insertion of ascending records, above those gathered for the key, into the list of a key
    /// of the loaded page, or as the list of a key that it lacks; false, gathering nothing, when InsertKey
    /// must make them once the gathered changes are applied.
    bool GatherInsertions(const KeySearch& inSearch, std::span<const RecID> inRecIDs);
    /// Gathers on where insertions into the loaded page are gathered already: each run of inRecIDs in turn,
    /// the first from inFirst up to the first of inRunEnds, into the list of the key of the ordinal beside
    /// its end, as long as GatherInsertions would gather it. Answers how many runs it gathered; none where
    /// KeySearch::WithSettledOrdinals settles no comparison for the keys.
    std::size_t GatherMoreInsertions(std::span<const std::uint64_t> inOrdinals,
                                     std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                                     std::size_t inFirst);
    /// How many keys that the page lacks the gathered insertions bring.
    std::size_t get_GatheredKeyCount() const { return mNewKeys.size(); }
    /// How many RecIDs the loaded page has room for, where nothing is gathered; else 0.
    std::size_t get_RoomForRecIDs() const {
        return mGathered.empty() && mNumber != 0 ? get_FreeSpace() / kRecIDSize : 0;
    }
    /// Where nothing is gathered and the loaded page holds the key but has no room for one more record,
    /// splits the page as InsertKey would before inserting a record of that key, and loads the half that
    /// holds the key, so that insertions can be gathered there. False, changing nothing, elsewhere.
    bool SplitForInsertions(const KeySearch& inSearch);
    void ApplyGathered();

    /// A change gathered for the loaded page, at the entry and the place of the list as the page stands. A
    /// key that the page lacks is one change, at the place of the list of the entry before which it goes,
    /// with the number of its records, which wait in mNewKeyRecIDs; its recID is its last.
    struct GatheredChange {
        std::uint32_t entry;
        std::uint32_t place;
        RecID recID;
        std::uint32_t newKeyRecords = 0;

        bool operator==(const GatheredChange&) const = default;
    };

    // A batch's removals gathered ahead on the kernel's workers. The calling thread pins the pages and hands
    // over their bytes; a worker gathers on each, from those bytes alone, what GatherRemoval and then
    // GatherMoreRemovals would gather there from a given change of the batch on, into lists of its own. The
    // calling thread, once its own gathering on the page has begun with that change, takes over the rest
    // with AdoptRemovals where its state is the one that the worker began with, so that what is gathered,
    // and so every byte, is what it would have gathered itself.

    /// Where a gathering of removals stands on a page: the last change gathered, the entry whose list was
    /// found last and where that list begins, the removals of that list, the bytes freed and the changes
    /// gathered.
    struct RemovalState {
        GatheredChange last;
        std::uint32_t listEntry;
        std::uint32_t listOffset;
        std::uint32_t removedFromEntry;
        std::size_t freedBytes;
        std::size_t size;

        bool operator==(const RemovalState&) const = default;
    };
    /// What a worker gathered on one page, its changes after the first lying in a list of the worker's.
    struct RemovalsAhead {
        /// The page's bytes, and the change of the batch that the gathering began with.
        const std::byte* bytes = nullptr;
        std::size_t first = 0;
        /// After that first change, and after the last.
        RemovalState begun{};
        RemovalState ended{};
        /// The changes after the first lie from here in the list, and the keys that they empty.
        std::size_t changesFrom = 0;
        std::uint32_t removedKeys = 0;
    };
    /// What a worker needs of the index to gather on a page's bytes: the layout that the page object
    /// settles, and the format.
    struct EvenLayout {
        const KeyFormat* format;
        std::size_t keyStride;
        bool swap;
    };
    /// The layout, where removals may be gathered ahead on this index's pages; none where the keys vary in
    /// size, the lists keep a given order or the keys are not compared by their ordinals.
    std::optional<EvenLayout> get_EvenLayout() const;
    /// The first key of a pinned page, where its header holds together as Attach checks it; else null.
    static const std::byte* FirstKeyOf(const EvenLayout& inLayout, const std::byte* inBytes);
    /// Gathers ahead, on any thread, the removals of inRecIDs from the lists of the keys of the ordinals
    /// beside them on the page of inBytes, from the first on, for as long as the gathering on the page object
    /// would: false, with nothing gathered, where it would not gather the first. The changes after the first
    /// are appended to ioChanges, and outAhead.first is left to the caller.
    static bool GatherRemovalsAhead(const EvenLayout& inLayout, const std::byte* inBytes,
                                    std::span<const std::uint64_t> inOrdinals,
                                    std::span<const RecID> inRecIDs, std::vector<GatheredChange>& ioChanges,
                                    RemovalsAhead& outAhead);
    /// Takes over what a worker gathered, where the loaded page is the one of inAhead and its gathering has
    /// just begun with inAhead's first change as the worker's did: answers how many of the changes after
    /// that GatherMoreRemovals would have gathered (at most inMost), and adds the lists that they empty to
    /// ioRemovedKeys. None, taking nothing, otherwise.
    std::optional<std::size_t> AdoptRemovals(const RemovalsAhead& inAhead,
                                             std::span<const GatheredChange> inChanges, std::size_t inMost,
                                             std::uint32_t& ioRemovedKeys);
    // A batch's insertions gathered ahead the same way: a worker gathers on a page's bytes what
    // GatherInsertions and then GatherMoreInsertions would gather there from a given run on, where that run's
    // key is one of the page's, and the calling thread takes over what follows the run with AdoptInsertions.

    /// Where a gathering of insertions stands on a page: the last change gathered, the entry whose list was
    /// found last and where that list begins, the records and the changes gathered.
    struct InsertionState {
        GatheredChange last;
        std::uint32_t listEntry;
        std::uint32_t listOffset;
        std::size_t records;
        std::size_t size;

        bool operator==(const InsertionState&) const = default;
    };
    /// What a worker gathered on one page, the changes of the runs after the first lying in a list of the
    /// worker's.
    struct InsertionsAhead {
        /// The page's bytes and its counts as the worker read them, and the run that the gathering began
        /// with.
        const std::byte* bytes = nullptr;
        std::uint32_t valueCount = 0;
        std::uint32_t recIDCount = 0;
        std::size_t first = 0;
        /// After that first run, and after the last.
        InsertionState begun{};
        InsertionState ended{};
        /// The changes after the first run lie from here in the list; the runs that they make.
        std::size_t changesFrom = 0;
        std::size_t runs = 0;
    };
    /// Gathers ahead, on any thread, the insertions of the runs of inRecIDs, the first from inFirst up to the
    /// first of inRunEnds, into the lists of the keys of the ordinals beside their ends on the page of
    /// inBytes, for as long as the gathering on the page object would: false, with nothing gathered, where it
    /// would not gather the first run into a list that the page holds. The changes of the runs after the
    /// first are appended to ioChanges, and outAhead.first is left to the caller.
    static bool GatherInsertionsAhead(const EvenLayout& inLayout, const std::byte* inBytes,
                                      std::span<const std::uint64_t> inOrdinals,
                                      std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                                      std::size_t inFirst, std::vector<GatheredChange>& ioChanges,
                                      InsertionsAhead& outAhead);
    /// Takes over what a worker gathered, where the loaded page is the one of inAhead, unchanged since, and
    /// its gathering has just begun with inAhead's first run as the worker's did: answers how many runs after
    /// that GatherMoreInsertions would have gathered. None, taking nothing, otherwise.
    std::optional<std::size_t> AdoptInsertions(const InsertionsAhead& inAhead,
                                               std::span<const GatheredChange> inChanges);
    /// The bytes of the page whose changes are gathered, where it is the loaded one; null where nothing is
    /// gathered. Where another page is loaded, the address of this object, which is no page's.
    const void* get_GatheringBytes() const {
        if (mGathered.empty()) {
            return nullptr;
        }
        return mNumber == mGatheredPage ? static_cast<const void*>(mBytes) : this;
    }

    void Dump(I_OStream& ioStream) override;

private:
    static constexpr std::size_t kValueCountOffset = 0;
    static constexpr std::size_t kRecIDCountOffset = 2;
    static constexpr std::size_t kCountSize = 4;

    // One page (ORK_Index_NotUnique_Page.cpp)

    bool Attach() override;
    bool RebuildOffsets();
    std::size_t get_FreeSpace() const override {
        return static_cast<std::size_t>(BelowRecIDs(mRecIDCount) - EntryAddress(mValueCount));
    }
    void AppendPageImage(std::span<const std::byte> inImage) override;

    static std::size_t SpaceFor(std::size_t inKeySize, std::size_t inRecIDCount) {
        return inKeySize + kCountSize + inRecIDCount * kRecIDSize;
    }
    static std::size_t MaxListCount(std::size_t inKeySize) {
        return (kPageSize - kHeaderSize - SpaceFor(inKeySize, 0)) / kRecIDSize;
    }
    /// Also defined for the entry after the last.
    std::byte* EntryAddress(std::uint32_t inEntry) const {
        return mBytes + kHeaderSize + (mKeyOffsets.empty() ? inEntry * mKeyStride : mKeyOffsets[inEntry]);
    }
    std::byte* CountAddress(std::uint32_t inEntry) const { return EntryAddress(inEntry + 1) - kCountSize; }
    /// CountAddress on a page whose keys lie at equal distances, as those of a page whose changes are
    /// gathered.
    std::byte* EvenCountAddress(std::uint32_t inEntry) const {
        return mBytes + kHeaderSize + (inEntry + 1) * mKeyStride - kCountSize;
    }
    /// The boundary below the first inCount RecIDs.
    std::byte* BelowRecIDs(std::uint32_t inCount) const { return mBytes + kPageSize - inCount * kRecIDSize; }
    std::uint16_t Read16(const std::byte* inBytes) const { return LoadNumber<std::uint16_t>(inBytes, mSwap); }
    void put_Counts(std::uint32_t inValueCount, std::uint32_t inRecIDCount);

    void InsertEntry(std::uint32_t inEntry, std::span<const std::byte> inKey,
                     std::span<const RecID> inRecIDs);
    void RemoveEntries(std::uint32_t inFirst, std::uint32_t inEnd);
    void InsertIntoList(std::uint32_t inEntry, std::uint32_t inPlace, RecID inRecID);
    void RemoveFromList(std::uint32_t inEntry, std::uint32_t inFirstPlace, std::uint32_t inEndPlace);
    /// These two move RecIDs and leave all counts to the caller.
    void OpenRecIDGap(std::uint32_t inPlace, std::span<const RecID> inRecIDs);
    void CloseRecIDGap(std::uint32_t inFirstPlace, std::uint32_t inEndPlace);

    // Changes that may span pages (ORK_Index_NotUnique_Page_Changes.cpp)

    bool CanMergeIntoPrevious(std::uint32_t inPage) const override;
    bool get_IsBig() const { return mFile.get_Marks().IsBig(mNumber); }

    void InsertNewKey(std::span<const std::byte> inKey, std::uint32_t inEntry,
                      std::span<const RecID> inRecIDs);
    void InsertBesidePage(std::uint32_t inEntry, std::span<const std::byte> inKey,
                          std::span<const RecID> inRecIDs);
    void InsertOnOrdinaryPage(std::span<const std::byte> inKey, std::uint32_t inEntry, RecID inRecID);
    void InsertIntoChain(std::span<const std::byte> inKey, RecID inRecID);
    void WriteOnNewPages(std::uint32_t inPage, std::span<const std::byte> inKey,
                         std::span<const RecID> inRecIDs);
    /// The number of entries that make up about half of the page; at least one, and not all.
    std::uint32_t FindMiddleEntry() const;
    /// Moves the entries from inEntry on to a new page, and leaves the old one loaded.
    void SplitAt(std::uint32_t inEntry);
    /// Splits the page in the middle, loads the half where inEntry went and answers its number there.
    std::uint32_t SplitAround(std::uint32_t inEntry);
    /// Splits the list of the page's only key, which makes or lengthens a chain, and leaves the lower
    /// half loaded.
    void SplitList();
    /// The place of the RecID between two others of the loaded page; inEnd when it is not there.
    std::uint32_t FindInList(std::uint32_t inFirst, std::uint32_t inEnd, RecID inRecID) const;
    void DeleteFromChain(const KeySearch& inSearch, RecID inRecID);
    void DeleteAt(std::uint32_t inEntry, std::uint32_t inPlace);

    // Diagnosis (ORK_Index_NotUnique_Page_Diagnosis.cpp)

    Faults FindFaults() override;
    Faults FindHeaderFaults() const;
    Faults FindEntryFaults() const;
    bool ListsAscend() const;
    void DumpList(I_OStream& ioStream, std::uint32_t inFirstPlace, std::uint32_t inEndPlace) const;

    /// Where the list of one entry of the loaded page starts, as get_ListOffset last found it, so that the
    /// next change of a batch in key order sums the counts from there rather than from an end of the page.
    /// A page number of 0 for none.
    struct KnownList {
        std::uint32_t page = 0;
        std::uint32_t entry = 0;
        std::uint32_t offset = 0;
    };
    /// A change of the lists from inEntry on leaves the place of each list before it where it was.
    void KeepKnownListUpTo(std::uint32_t inEntry) {
        if (mKnownList.entry > inEntry) {
            mKnownList.page = 0;
        }
    }

    /// A key that gathered insertions bring to the loaded page, before the entry that it precedes there.
    struct GatheredKey {
        std::uint32_t entry;
        std::uint32_t count;
    };
    /// Whether gathered changes of the other kind wait, or the page is not one whose changes are gathered.
    bool CannotGather(bool inIsRemoval) const;
    /// The entry of the loaded page that holds the key, searched from the entry of the last gathered change;
    /// false when there is none from there.
    bool FindGatheredEntry(const KeySearch& inSearch, std::uint32_t& outEntry);
    /// The entry of the loaded page that holds the key that inComparison seeks, searched from ioEntry on.
    template <class Comparison>
    bool FindEntryFrom(const Comparison& inComparison, std::uint32_t& ioEntry) const {
        return FindEntryAmong(mKeys, mKeyStride, mValueCount, inComparison, ioEntry);
    }
    /// The same among the inCount keys that lie inStride apart from inKeys.
    template <class Comparison>
    static bool FindEntryAmong(const std::byte* inKeys, std::size_t inStride, std::uint32_t inCount,
                               const Comparison& inComparison, std::uint32_t& ioEntry);
    /// What the gathering of removals reads of a page whose keys lie at equal distances, as Attach sets it.
    struct EvenPage {
        const std::byte* bytes;
        std::uint32_t valueCount;
        std::uint32_t recIDCount;
        std::size_t keyStride;
        const std::byte* recIDs;
        std::ptrdiff_t recIDStride;
        std::size_t freeSpace;
        /// Whether the page is the index's first, which no removal merges into another: only its last record
        /// stops a gathering of removals, where any other page's stops before the page is underfull.
        bool isFirst = false;
    };
    /// The even page that inBytes hold, which FirstKeyOf has found to hold together.
    static EvenPage EvenPageOf(const EvenLayout& inLayout, const std::byte* inBytes);
    /// An entry and the records of its list, from first up to end.
    struct EntryList {
        std::uint32_t entry;
        std::uint32_t first;
        std::uint32_t end;
    };
    /// The entry of the key that inComparison seeks on a page with nothing gathered, found among all of the
    /// page's, and its list summed from the first; none where the key has no entry or its list is empty or
    /// runs past the page's records.
    template <class Comparison, class Swap>
    static std::optional<EntryList> FirstListOf(const EvenPage& inPage, const Comparison& inComparison,
                                                Swap inSwap);
    /// Where inRecID stands among the records of a list from inFrom up to inEnd, or would stand: the first
    /// that is not below it.
    template <class Swap>
    static std::uint32_t PlaceOfRecIDIn(const EvenPage& inPage, Swap inSwap, std::uint32_t inFrom,
                                        std::uint32_t inEnd, RecID inRecID);
    /// The loop of GatherRemovalsInLoop, on any page's bytes, the changes appended to ioGathered.
    template <class ComparisonOf, class Swap>
    static std::size_t GatherRemovalsOn(const EvenPage& inPage, const ComparisonOf& inComparisonOf,
                                        Swap inSwap, std::span<const std::uint64_t> inOrdinals,
                                        std::span<const RecID> inRecIDs, RemovalState& ioState,
                                        std::vector<GatheredChange>& ioGathered,
                                        std::uint32_t& ioRemovedKeys);
    /// The loop of GatherMoreRemovals, for the page's byte order: GatherRemovalAt for each in turn, the
    /// gathering's state held in locals. Its checks must stay those of GatherRemovalAt.
    template <class ComparisonOf, class Swap>
    std::size_t GatherRemovalsInLoop(const ComparisonOf& inComparisonOf, Swap inSwap,
                                     std::span<const std::uint64_t> inOrdinals,
                                     std::span<const RecID> inRecIDs, std::uint32_t& ioRemovedKeys);
    /// The loop of GatherInsertionsInLoop, on any page's bytes, the changes appended to ioGathered;
    /// inNewEntryBytes is the room that the new keys gathered already take.
    template <class ComparisonOf, class Swap>
    static std::size_t GatherInsertionsOn(const EvenPage& inPage, const ComparisonOf& inComparisonOf,
                                          Swap inSwap, std::span<const std::uint64_t> inOrdinals,
                                          std::span<const RecID> inRecIDs,
                                          std::span<const std::size_t> inRunEnds, std::size_t inFirst,
                                          std::size_t inNewEntryBytes, InsertionState& ioState,
                                          std::vector<GatheredChange>& ioGathered);
    /// The loop of GatherMoreInsertions, for the page's byte order: MayGatherInsertions and
    /// GatherInsertionsAt for each run in turn, the same way. Its checks must stay theirs.
    template <class ComparisonOf, class Swap>
    std::size_t GatherInsertionsInLoop(const ComparisonOf& inComparisonOf, Swap inSwap,
                                       std::span<const std::uint64_t> inOrdinals,
                                       std::span<const RecID> inRecIDs,
                                       std::span<const std::size_t> inRunEnds, std::size_t inFirst);
    /// GatherRemoval once the entry that holds the key is found.
    bool GatherRemovalAt(std::uint32_t inEntry, RecID inRecID, bool& outRemovesKey);
    /// Whether GatherInsertions may take the records, whichever entry holds their key.
    bool MayGatherInsertions(std::span<const RecID> inRecIDs) const;
    /// GatherInsertions once the entry that holds the key is found.
    bool GatherInsertionsAt(std::uint32_t inEntry, std::span<const RecID> inRecIDs);
    /// GatherInsertions of a key that the page lacks, which would go before inEntry; false where InsertKey
    /// would put it on another page, or the page has no room for its entry and records.
    bool GatherNewKeyAt(std::uint32_t inEntry, std::span<const std::byte> inKey,
                        std::span<const RecID> inRecIDs);
    /// LowerBoundOfRecID, for the list of inEntry on a page whose changes are gathered.
    std::uint32_t PlaceInGatheredList(std::uint32_t inEntry, std::uint32_t inFirst, std::uint32_t inEnd,
                                      RecID inRecID) const;
    /// The place of the entry's list as the page stands, counted on from the last that was asked for.
    std::uint32_t GatheredListOffset(std::uint32_t inEntry);
    void ApplyRemovals();
    void ApplyInsertions();
    /// The entries of the gathered new keys put in among the page's own, whose counts are counted already.
    void InsertGatheredKeys();

    EListOrder mListOrder;
    mutable KnownList mKnownList;
    std::vector<GatheredChange> mGathered;
    std::uint32_t mGatheredPage = 0;
    bool mGathersRemovals = false;
    /// The entry whose list GatheredListOffset found last, and where that list begins.
    std::uint32_t mGatheredEntry = 0;
    std::uint32_t mGatheredOffset = 0;
    /// The keys that the gathered insertions bring, in key order, their bytes one after another, and the
    /// bytes that their entries take.
    std::vector<GatheredKey> mNewKeys;
    std::vector<std::byte> mNewKeyBytes;
    std::vector<RecID> mNewKeyRecIDs;
    std::size_t mNewEntryBytes = 0;
    /// The records of the gathered insertions.
    std::size_t mGatheredRecords = 0;
    /// Removals gathered from the list of mGatheredEntry, and the bytes that those gathered free.
    std::uint32_t mRemovedFromEntry = 0;
    std::size_t mFreedBytes = 0;
};

}  // namespace ork
