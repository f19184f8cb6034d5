#pragma once

#include <functional>
#include <optional>

#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"

// The kinds of index that are told apart by their page layout.

namespace ork {

/// For one-byte values that any number of records may share.
class Index_Byte final : public Index_Imp {
public:
    explicit Index_Byte(const IndexDefinition& inDefinition);
};

/// For values of one size that no two records share.
class Index_Unique final : public Index_Imp {
public:
    explicit Index_Unique(const IndexDefinition& inDefinition);

    void DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                 std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) override;
    /// A run of one record whose key lies above all the index holds goes behind the last key at once, as
    /// AddRecord would file it; any other run goes by AddRecordRun.
    void AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                           const BatchValue& inValueOf, std::span<const std::uint64_t> inOrdinals,
                           std::size_t& outAt) override;

private:
    /// Whether the loaded page takes the removal of the record from the key at once, which is then counted;
    /// else nothing is changed. Null for a value without a single key.
    bool GatherRemoval(const KeyBytes* inKey, RecID inRecID);
};

/// Keeps each key once, with the list of its records. It also serves unique keys that vary in size.
class Index_NotUnique : public Index_Imp {
public:
    Index_NotUnique(const IndexDefinition& inDefinition, std::unique_ptr<KeyFormat> inFormat,
                    EListOrder inListOrder = EListOrder::kAscending);

    /// Refuses an empty set.
    void AddRecords(const I_Value& inValue, const I_RowSet& inRecords) final;
    void DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                 std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) final;
    void AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                           const BatchValue& inValueOf, std::span<const std::uint64_t> inOrdinals,
                           std::size_t& outAt) final;

protected:
    /// Stores a key that the index does not hold, and counts it and its records.
    void InsertList(const KeySearch& inSearch, std::span<const RecID> inRecIDs);
    bool InsertRunOfNewKey(const KeySearch& inSearch, std::span<const RecID> inRecIDs) final;
    Index_NotUnique_Page& get_ListPage() { return static_cast<Index_NotUnique_Page&>(get_Page()); }

private:
    /// Whether the loaded page takes the change under the key at once, which is then counted; else nothing
    /// is changed. Null for a value without a single key.
    bool GatherRemoval(const KeyBytes* inKey, RecID inRecID);
    bool GatherRun(const KeyBytes* inKey, std::span<const RecID> inRecIDs);
    /// GatherRun once the gathered changes are applied, on the page of the key, splitting it where the
    /// insertions one by one would split it: the records that a full page has room for are filed before
    /// the split, and the rest after it. Answers how many of the records are filed, from the first on.
    std::size_t GatherRunOnPageOfKey(const KeyBytes* inKey, std::span<const RecID> inRecIDs);
    /// Gathers the removals of the batch from inFrom on that follow, on the loaded page, those gathered
    /// already, as GatherRemoval would each, and counts them; answers how many. With inAhead, what a worker
    /// gathered there is taken over where it is what the gathering here would be.
    std::size_t GatherMoreRemovals(std::span<const RecID> inRecIDs, std::span<const std::uint64_t> inOrdinals,
                                   std::size_t inFrom,
                                   const Index_NotUnique_Page::RemovalsAhead* inAhead = nullptr,
                                   std::span<const Index_NotUnique_Page::GatheredChange> inChanges = {});
    /// The last data page whose first key is not above the key of inOrdinal, or else the first data page, as
    /// a change of the key finds it; none where a page on the way does not hold together.
    template <class ComparisonOf>
    std::optional<std::uint32_t> PageOfOrdinal(const Index_NotUnique_Page::EvenLayout& inLayout,
                                               const ComparisonOf& inComparisonOf, std::uint64_t inOrdinal);
    /// The removals of a batch in key order from ioAt on, as the loop of DeleteRecordsInKeyOrder makes them
    /// with inGather, inGatherThere and inApply, while the kernel's workers gather ahead on the pages that
    /// follow, pinned for them a few thousand at a time: each page that only a worker has read yet keeps its
    /// changes until that worker is done. Stops before the first removal one by one, since that may merge
    /// or delete pages, and answers whether one waits at ioAt; the batch goes on there with no worker.
    bool RemoveSharing(const Index_NotUnique_Page::EvenLayout& inLayout, std::span<const RecID> inRecIDs,
                       std::span<const std::uint64_t> inOrdinals, std::size_t& ioAt,
                       const std::function<bool(std::size_t)>& inGather,
                       const std::function<bool(std::size_t)>& inGatherThere,
                       const std::function<void()>& inApply);
    /// The same for the runs of additions from inFrom on, of which there must be one before it.
    std::size_t GatherMoreRuns(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                               std::span<const std::uint64_t> inOrdinals, std::size_t inFrom,
                               const Index_NotUnique_Page::InsertionsAhead* inAhead = nullptr,
                               std::span<const Index_NotUnique_Page::GatheredChange> inChanges = {});

    /// A batch of additions in key order, as AddRunsInKeyOrder takes it; no ordinals where the keys are not
    /// made from them.
    struct RunBatch {
        std::span<const RecID> recIDs;
        std::span<const std::size_t> runEnds;
        const BatchValue& valueOf;
        std::span<const std::uint64_t> ordinals;
    };
    /// The steps of a run's addition, each a point where the batch may stop and go on as if it had not.
    enum class EAddStep { kGather, kApply, kGatherThere, kAddOne };
    /// Where a batch of additions stands: the run, its next step, and the records of the run filed before
    /// it goes on one by one.
    struct AddCursor {
        std::size_t at = 0;
        EAddStep step = EAddStep::kGather;
        std::size_t filed = 0;
    };
    /// What a batch shared out with the workers asks before its steps.
    struct AddChecks {
        std::function<bool()> mayApply;
        /// With the records of the run, whose gathering on the page of its key may split pages.
        std::function<bool(std::size_t inRecords)> mayGatherThere;
        /// With the records of the run, which goes on one by one.
        std::function<bool(std::size_t inRecords)> mayAddOne;
        /// GatherMoreRuns from the run given on.
        std::function<std::size_t(std::size_t inFrom)> gatherOn;
    };
    /// The loop of AddRunsInKeyOrder from ioAt up to the run inEnd: each run gathered on the loaded page,
    /// else, once what is gathered is applied, on the page of its key, else added one by one. With inChecks,
    /// it stops before any of the three that they refuse, and answers false; called again, it goes on as if
    /// it had not stopped.
    bool AddGatheringUpTo(const RunBatch& inBatch, std::size_t inEnd, AddCursor& ioAt,
                          const AddChecks* inChecks);
    /// The additions of a batch in key order from ioAt on, while the kernel's workers gather ahead on the
    /// pages that follow, pinned for them a few hundred at a time, as RemoveSharing does for removals. A page
    /// that only a worker has read yet is not changed until that worker is done. Where a run added one by one
    /// may change a page that a worker reads, or a split could move one, the workers finish first and that
    /// run goes on alone; the sharing then begins again after it. Stops where the pages no longer hold
    /// together as the sharing needs, leaving the rest to the one thread.
    void AddSharing(const Index_NotUnique_Page::EvenLayout& inLayout, const RunBatch& inBatch,
                    AddCursor& ioAt);
};

/// Keeps the records of a key in the order in which AddOrderedRecords got them.
class Index_NotUnique_WithOrder final : public Index_NotUnique {
public:
    explicit Index_NotUnique_WithOrder(const IndexDefinition& inDefinition);

    void AddOrderedRecords(const I_Value& inValue, std::span<const RecID> inRecords) override;
};

/// Keeps a 32-bit hash of each value, so that long values cost four bytes a key.
class Index_Hash final : public Index_NotUnique {
public:
    explicit Index_Hash(const IndexDefinition& inDefinition);

    bool get_IsHashed() const override { return true; }
    bool get_HashesCollationKeys() override;
    void HashUnitsWhenCreated() override;
    const I_Value& get_KeyValue() const override { return mFormat->get_Pattern(); }

private:
    void RequireOrder(const char* inOperation) const override;
};

}  // namespace ork
