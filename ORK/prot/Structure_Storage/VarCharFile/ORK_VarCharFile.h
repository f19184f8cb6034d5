#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_PageFile.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharPage.h"
#include "ZShared/Objects/Types.h"

namespace ork {

/// What a check of a var-char file needs to know of the table that the values belong to.
struct LiveRecords {
    std::uint32_t physicalCount = 0;
    std::function<bool(RecID)> isLive;
};

/// One short byte string for each RecID from 1 to the record count. Each page holds the values of
/// a run of RecIDs, and a second file, the RefFile, lists the first RecID of every page.
/// The file converts its own pages in a volume of the other byte order.
class VarCharFile final : public PageFile {
public:
    static constexpr std::uint32_t kMaxValueLength = 4088;

    /// The owner creates, opens, flushes, closes and throws out inRefFile along with this file.
    VarCharFile(smart_ptr<I_File> inFile, smart_ptr<LogicalFile_Imp> inRefFile);

    const smart_ptr<LogicalFile_Imp>& get_RefFile() const { return mRefFile; }
    /// Tells this file from every other of the process, also one made later at the same address.
    std::uint64_t get_Identity() const { return mIdentity; }

    /// The value in place, unaligned, valid until the file's next use. Empty for RecID 0 and past
    /// the last value; a file without any value fails with ERR_INTERNAL_VARCHAR_CORRUPTED.
    std::span<const std::uint8_t> ViewValue(RecID inRecID) {
        CloseRoom();
        if (!IsOnCurrentPage(inRecID) && !FindValue(inRecID)) [[unlikely]] {
            return {};
        }
        return get_CurrentPage().get_Value(inRecID - mFirstRecID);
    }

    /// See I_FldStorage.
    void Prefetch(std::span<const RecID> inRecIDs);

    /// Every page of the file, pinned, so that other threads may view its values without the cache, which
    /// they must not touch. Valid while it lives and the file does not change; made and dropped by the thread
    /// that uses the file.
    class PinnedValues {
    public:
        PinnedValues() = default;
        PinnedValues(PinnedValues&&) = default;
        PinnedValues& operator=(PinnedValues&&) = default;
        ~PinnedValues();

        /// Unpins the pages and offers them to the cache as the first to take for others, for a reader that
        /// will not read them again; nothing may be viewed after.
        void LetGo();

        /// Where one thread's views stand: its last page, so that records in order find theirs at once.
        struct Place {
            std::uint32_t page = 0;
        };

        /// The value as ViewValue gives it, for a RecID among those pinned, and the end of its page.
        std::span<const std::uint8_t> View(RecID inRecID, Place& ioPlace,
                                           const std::uint8_t*& outPageEnd) const {
            if (inRecID - mFirstRecIDs[ioPlace.page] >= mCounts[ioPlace.page]) [[unlikely]] {
                ioPlace.page = FindPage(inRecID);
            }
            std::uint8_t* const bytes = mBytes[ioPlace.page];
            outPageEnd = bytes + kPageSize;
            const std::uint32_t index = inRecID - mFirstRecIDs[ioPlace.page];
            return index < mCounts[ioPlace.page] ? VarCharPage(bytes).get_Value(index)
                                                 : std::span<const std::uint8_t>();
        }

        /// Calls inVisit(k, value, isReadablePast) for the RecIDs inFirst + k, k from 0 below inCount, in
        /// order, each value as View gives it: isReadablePast where at least inPast more bytes of its page
        /// follow it. RecIDs past the last value give empty values.
        template <class Visit>
        void ForEachValue(RecID inFirst, std::uint32_t inCount, std::uint32_t inPast, Place& ioPlace,
                          Visit&& inVisit) const {
            std::uint32_t done = 0;
            while (done < inCount) {
                const RecID recID = inFirst + done;
                if (recID - mFirstRecIDs[ioPlace.page] >= mCounts[ioPlace.page]) {
                    ioPlace.page = FindPage(recID);
                }
                const std::uint32_t index = recID - mFirstRecIDs[ioPlace.page];
                const std::uint32_t count = mCounts[ioPlace.page];
                if (index >= count) {
                    for (; done < inCount; ++done) {
                        inVisit(done, std::span<const std::uint8_t>(), false);
                    }
                    return;
                }
                const std::uint32_t run = std::min(inCount - done, count - index);
                if (done + run < inCount && ioPlace.page + 1 < mBytes.size()) {
                    PrefetchPage(mBytes[ioPlace.page + 1]);
                }
                VarCharPage(mBytes[ioPlace.page])
                    .ForEachValue(
                        index, run, inPast,
                        [&](std::uint32_t inK, std::span<const std::uint8_t> inValue, bool inIsReadablePast) {
                            inVisit(done + inK, inValue, inIsReadablePast);
                        });
                done += run;
            }
        }

    private:
        friend class VarCharFile;
        /// A page of the cache lies anywhere in memory, and the processor learns to fetch a page's lines
        /// ahead only after waiting for a few of them: asked for while the page before is read, its lines
        /// come meanwhile. Inlined, since the compiler takes a call to a function that only fetches ahead
        /// for one without effects, and drops it.
        [[gnu::always_inline]] static void PrefetchPage(const std::uint8_t* inBytes) {
            constexpr std::size_t kLineSize = 64;
            for (std::size_t line = 0; line < kPageSize; line += kLineSize) {
                __builtin_prefetch(inBytes + line);
            }
        }
        /// Past the last page's values, the last page; throws where no page should hold the RecID.
        std::uint32_t FindPage(RecID inRecID) const;

        std::vector<PageRef> mPins;
        std::vector<std::uint8_t*> mBytes;
        /// Those of the pinned pages.
        std::vector<RecID> mFirstRecIDs;
        std::vector<std::uint32_t> mCounts;
        bool mHoldsLastPage = false;
    };

    /// The pages of values from one RecID to another, for other threads to read each of them once straight
    /// from the file's store into memory of their own, so that a reader that goes through them once takes
    /// none of the cache's memory. Pages that the cache holds are pinned and read there. Valid while it lives
    /// and the file does not change; made and ended by the thread that uses the file.
    class AsideValues {
    public:
        AsideValues() = default;
        AsideValues(AsideValues&&) = default;
        AsideValues& operator=(AsideValues&&) = default;
        ~AsideValues();

        /// As PinnedValues::ForEachValue, for RecIDs among these, on any thread; throws the store's failure
        /// to read. False where a page read turned out not sound, which PinValues would have refused: the
        /// caller then uses no value of this call.
        template <class Visit>
        bool ForEachValue(RecID inFirst, std::uint32_t inCount, std::uint32_t inPast, Visit&& inVisit) const {
            // The pages that lie side by side in the store are read a run at a time.
            alignas(64) std::uint8_t buffer[kMostPagesReadAtOnce * kPageSize];
            std::uint32_t bufferFirst = 0;
            std::uint32_t bufferEnd = 0;
            std::uint32_t done = 0;
            std::uint32_t page = FindPage(inFirst);
            const std::uint32_t lastPage = inCount == 0 ? page : FindPage(inFirst + inCount - 1);
            while (done < inCount) {
                const std::uint8_t* bytes = mPinnedBytes[page];
                if (!bytes) {
                    if (page < bufferFirst || page >= bufferEnd) {
                        bufferFirst = page;
                        bufferEnd = ReadRun(page, lastPage, buffer);
                    }
                    bytes = buffer + std::size_t{page - bufferFirst} * kPageSize;
                }
                const VarCharPage view(const_cast<std::uint8_t*>(bytes));
                if (!view.IsSound()) {
                    return false;
                }
                const RecID recID = inFirst + done;
                const std::uint32_t index = recID - mFirstRecIDs[page];
                const std::uint32_t count = view.get_ItemCount();
                if (index >= count) {
                    // Past the last value of the file; elsewhere, RecIDs that no page holds.
                    if (page + 1 != mFirstRecIDs.size() || !mHoldsLastPage) {
                        VarCharPage::ThrowCorrupted();
                    }
                    for (; done < inCount; ++done) {
                        inVisit(done, std::span<const std::uint8_t>(), false);
                    }
                    return true;
                }
                const std::uint32_t run = std::min(inCount - done, count - index);
                view.ForEachValue(
                    index, run, inPast,
                    [&](std::uint32_t inK, std::span<const std::uint8_t> inValue, bool inIsReadablePast) {
                        inVisit(done + inK, inValue, inIsReadablePast);
                    });
                done += run;
                if (done < inCount && page + 1 < mFirstRecIDs.size() &&
                    mFirstRecIDs[page + 1] == inFirst + done) {
                    ++page;
                } else if (done < inCount && page + 1 < mFirstRecIDs.size()) {
                    VarCharPage::ThrowCorrupted();
                }
            }
            return true;
        }

    private:
        friend class VarCharFile;
        /// The last page whose first RecID is at most inRecID; throws where there is none.
        std::uint32_t FindPage(RecID inRecID) const;
        static constexpr std::uint32_t kMostPagesReadAtOnce = 8;
        /// Reads the pages from inPage, which the cache does not hold, on to those that follow it in the
        /// store, up to inLast and kMostPagesReadAtOnce of them, into outBytes; answers the page after the
        /// last read.
        std::uint32_t ReadRun(std::uint32_t inPage, std::uint32_t inLast, std::uint8_t* outBytes) const;

        AsideRead mRead;
        /// mRead's file, which other threads use without counting a reference.
        I_File* mFile = nullptr;
        /// Those of the pages: where each lies in mFile, and the bytes of those pinned instead.
        std::vector<RecID> mFirstRecIDs;
        std::vector<std::uint64_t> mPositions;
        std::vector<const std::uint8_t*> mPinnedBytes;
        std::vector<PageRef> mPins;
        bool mHoldsLastPage = false;
    };

    /// Settles AsideValues for the values from inLeast to inGreatest, RecIDs other than 0. False, and nothing
    /// settled, where the file holds no page, a page that the cache holds is not sound, or the store cannot
    /// be read so; PinValues is then the way.
    bool PlaceValuesAside(RecID inLeast, RecID inGreatest, AsideValues& outValues);
    /// Counts the pages that the threads read, and unpins the others. False where the store has moved the
    /// file's bytes since, so that the values read may not have been the file's.
    bool EndValuesAside(AsideValues& ioValues);

    /// At most how many frames pinning the pages that hold the values from inLeast to inGreatest, RecIDs
    /// other than 0, would add to the cache: no more than there are such pages, nor than the file's pages
    /// that are not in memory.
    std::size_t CountFramesToPinValues(RecID inLeast, RecID inGreatest);
    /// Pins the pages that hold the values from inLeast to inGreatest, RecIDs other than 0. False, and
    /// nothing pinned, where the file holds no page, one of them is not sound, or the cache could not hold
    /// them beside as much of others.
    bool PinValues(RecID inLeast, RecID inGreatest, PinnedValues& outValues);

    /// Copies at most inSize bytes of the value and answers how many.
    std::uint32_t ReadValue(RecID inRecID, void* outBytes, std::uint32_t inSize);

    /// Answers inLength, or 0 for RecID 0. A RecID past the last value adds empty values up to it.
    /// inBytes must not point into this file.
    std::uint32_t WriteValue(RecID inRecID, const void* inBytes, std::uint32_t inLength);

    /// WriteValue of an empty value for each record in turn, a page at a time where the records ascend.
    void WriteEmptyValues(std::span<const RecID> inRecIDs);

    /// Adds empty values or drops the last ones.
    std::uint32_t get_RecordCount();
    void put_RecordCount(std::uint32_t inCount);

    /// Empties the values of records that are not live, on every sound page.
    void ClearDeletedValues(const LiveRecords& inRecords, std::uint32_t inMaxLength);
    /// Reads the list of pages, which ClearDeletedValues needs whole, and throws where it cannot.
    void LoadPageList() { LoadRefs(); }

    /// Checks the pages, the RefFile and, unless inRecords is null, the table's records.
    bool DiagnoseValues(I_OStream* outReport, EVerboseLevel inLevel, const LiveRecords* inRecords,
                        std::uint32_t inMaxLength);

    void Flush() override;

protected:
    bool Diagnose_CatalogPages(I_OStream* outReport, EVerboseLevel inLevel) override;

private:
    bool IsOnCurrentPage(RecID inRecID) const {
        return mPage.get_IsLoaded() && inRecID - mFirstRecID < get_CurrentPage().get_ItemCount();
    }
    VarCharPage get_CurrentPage() const { return VarCharPage(mPage.get_Buffer()); }
    bool IsOnLastPage() const;
    /// True when the RecID comes right after the last value of the last page, which is current.
    bool IsNextOnLastPage(RecID inRecID) const;
    VarCharPage EditCurrentPage();

    void ForgetContent() override;
    void LoadRefs();
    void StoreRefsFrom(std::uint32_t inPage);
    void GoToPage(std::uint32_t inPage);
    std::uint32_t BinarySearch(RecID inRecID) const;
    /// The logical pages, counted from 1, from the one that holds inLeast to the one that holds inGreatest;
    /// nothing where the file holds no such page.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FindValuePages(RecID inLeast, RecID inGreatest);
    /// Whatever changes mFirstRecIDs calls it first.
    void ForgetSearch() { mSoughtRecID = 0; }
    bool FindValue(RecID inRecID);

    void AddPage(std::uint32_t inPage, RecID inFirstRecID);
    void AppendValue(RecID inRecID, VarCharPage::Value inValue);
    void RemoveValuesAfter(RecID inRecID);
    void SplitCurrentPage(RecID inRecID, std::uint32_t inLength);
    /// Makes room for value inIndex of the current page to grow to inLength by moving the values after it
    /// to the next page, where they fit; the page that then holds the value becomes current.
    bool ShareWithNextPage(std::uint32_t inIndex, std::uint32_t inLength);

    /// Empties the values of the first records that lie on one page in ascending order, as WriteValue would,
    /// and answers how many; 0, having changed nothing, where WriteValue is to take the first.
    std::size_t EmptyValuesOfPage(std::span<const RecID> inRecIDs);
    /// Replaces a value of the current page, which must fit, and opens the room after it when the values
    /// of the page are being written in RecID order.
    void ReplaceOnCurrentPage(std::uint32_t inIndex, VarCharPage::Value inValue);
    /// False when the value is not at or after the open room of the current page or does not fit there.
    bool WriteBeforeRoom(RecID inRecID, VarCharPage::Value inValue);
    /// Leaves the current page in the stored form. Whatever else reads or changes a page, or lets it
    /// reach the disk, calls it first.
    void CloseRoom() {
        if (mRoom != 0) [[unlikely]] {
            CloseOpenRoom();
        }
    }
    void CloseOpenRoom();

    const smart_ptr<LogicalFile_Imp> mRefFile;
    const std::uint64_t mIdentity;

    /// The RefFile's content, read at first need.
    std::vector<RecID> mFirstRecIDs;
    bool mAreRefsLoaded = false;

    /// The answer of the last search, for its RecID (0 when none is kept): a record's page is sought when
    /// its fetch is started and again when it is read.
    mutable RecID mSoughtRecID = 0;
    mutable std::uint32_t mFoundPage = 0;

    /// The current page, which is sound whenever one is loaded, and the RecID of its first value.
    Page mPage;
    RecID mFirstRecID = 0;

    /// The bytes of room open on the current page after value mRoomIndex, 0 when none is.
    std::uint32_t mRoom = 0;
    std::uint32_t mRoomIndex = 0;

    /// The last value replaced, by logical page and place, which tells writes in RecID order.
    std::uint32_t mLastWritePage = 0;
    std::uint32_t mLastWriteIndex = 0;
};

}  // namespace ork
