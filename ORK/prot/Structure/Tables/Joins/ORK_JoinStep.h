#pragma once

#include "ORK/prot/Structure/Tables/Joins/ORK_JoinCondition.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_KeyRanks.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"

namespace ork {

/// One use of a join condition on a left and a right side. Keys and links are both turned into ranks, by
/// which the right rows are filed, so that each left row finds its partners without a search.
class JoinStep : noncopyable {
public:
    /// The arguments outlive the step. To filter rows, give them as both sides.
    JoinStep(std::span<const TableOrAlias> inTables, const JoinRows& inLeft, const JoinRows& inRight,
             const JoinCondition& inCondition);

    /// Whether the sides are single tables that would be merged along the index of the left key, which
    /// pays once the left side has as many records as that index has pages.
    bool SuitsMerge(EJoinType inType) const;

    /// With inInKeyOrder the rows ascend with the left key; otherwise they follow the left rows.
    JoinRows Combine(EJoinType inType, bool inInKeyOrder);
    JoinRows Filter();

private:
    struct Key {
        JoinColumn left;
        JoinColumn right;
        const I_FieldEx* collating;
    };

    /// The numbers of the two rows that make up each result row.
    struct Pairs {
        JoinRows::RowList left;
        JoinRows::RowList right;

        /// Room for inExpected pairs; inIsExact when just that many will come.
        Pairs(std::uint64_t inExpected, bool inIsExact);
        void Add(std::uint32_t inLeft, std::uint32_t inRight);
        /// inLeft with each of inRights, which are not empty.
        void AddRun(std::uint32_t inLeft, std::span<const std::uint32_t> inRights);
    };

    /// The records that the link gives for each left row, one list after the other.
    struct LinkedRecords {
        std::vector<RecID> recIDs;
        std::vector<std::size_t> starts{0};
    };

    void AddKey(const JoinKey& inKey);
    void TakeLink(JoinLink inLink);
    I_TableEx& TableAt(std::uint32_t inPosition) const { return *mTables[inPosition - 1].table; }

    void FollowLink();
    void NarrowRightSide();
    std::optional<std::vector<RecID>> ProbeIndex(const Key& inKey) const;
    /// Memory for the lists that matching by keys is about to make.
    LargeBlocksAhead PrepareLists() const;
    KeyRanks RankKeys() const;

    template <class LeftRows, class ForEachCandidate>
    Pairs Match(const LeftRows& inLeftRows, bool inKeepsLeft, std::uint64_t inCandidateCount,
                const ForEachCandidate& inForEachCandidate);
    /// Pairs each left row with the right rows of its rank, without tests.
    template <class LeftRows>
    Pairs PairRuns(const LeftRows& inLeftRows, bool inKeepsLeft, std::uint64_t inCount,
                   std::span<const std::uint32_t> inLeftRanks, RowsByRank&& ioRightRows);
    Pairs MatchAll(bool inKeepsLeft);
    Pairs MatchByKeys(bool inKeepsLeft, bool inInKeyOrder);
    Pairs MatchByLink(bool inKeepsLeft, bool inInKeyOrder);
    void AddUnmatchedRight(Pairs& ioPairs) const;

    void PrepareTests();
    bool IsLinked(std::uint32_t inLeft, RecID inRecID) const;
    bool PassesTests(std::uint32_t inLeft, std::uint32_t inRight);

    std::span<const TableOrAlias> mTables;
    const JoinRows& mLeft;
    /// The right side as given, or mNarrowedRight.
    const JoinRows* mRight;
    JoinRows mNarrowedRight;
    std::vector<Key> mKeys;
    /// Leads from the left side to the right one. A link on values has become keys instead.
    JoinLink mLink;
    LinkedRecords mLinked;

    // What is tested pair by pair: the filter, and a link that does not drive the step.

    struct RowSource {
        std::uint32_t table;
        bool isLeft;
        std::span<const RecID> recIDs;
    };

    const std::function<bool(std::span<const RecID>)>& mFilter;
    bool mTestsLink = false;
    std::vector<RowSource> mRowSources;
    std::vector<RecID> mRow;
};

}  // namespace ork
