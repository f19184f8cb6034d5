#include "ORK/prot/Structure/Tables/Joins/ORK_JoinStep.h"

#include <algorithm>
#include <numeric>
#include <ranges>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_RowsByRank.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

using enum EJoinType;

/// A probe of an index costs about as much as reading this many keys in a row.
constexpr std::uint64_t kProbeCost = 64;
/// The order of a join must not depend on whether an index happens to be built, so its size is estimated.
constexpr std::uint32_t kKeysPerIndexPage = 400;

void CheckRowCount(std::uint64_t inCount) {
    if (inCount >= UINT32_MAX) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
}

/// Orders the pairs by the right record, keeping equal ones as they are. Pairs without one come last.
template <class Pairs>
void SortByRightRecord(Pairs& ioPairs, std::span<const RecID> inRightRecIDs) {
    auto items = MakeLargeVector<KeyedItem>(ioPairs.right.size());
    for (std::uint32_t place = 0; place < items.size(); ++place) {
        const std::uint32_t right = ioPairs.right[place];
        items[place] = {right != 0 ? inRightRecIDs[right - 1] : UINT32_MAX, place};
    }
    RadixSort(items);
    Pairs sorted(items.size(), true);
    for (const KeyedItem& item : items) {
        sorted.Add(ioPairs.left[item.item], ioPairs.right[item.item]);
    }
    ioPairs = std::move(sorted);
}

auto AllRowsOf(const JoinRows& inRows) {
    return std::views::iota(std::uint32_t{1}, inRows.get_Count() + 1);
}

/// Whether the link's own left side is that of inFrom.
bool LeadsFromLeft(const JoinLink& inLink, const I_TableEx& inFrom) {
    const I_Table* left = inLink.link->GetTable(1);
    return left == inLink.link->GetTable(2) ? inLink.direction == ERecursionDirection::kToChild
                                            : left == &inFrom;
}

/// Whether the index of inSought finds just the records whose key equals one of inProbe.
bool CanProbe(const I_FieldEx& inProbe, const I_FieldEx& inSought) {
    const EValueCategory probe = GetTypeCategory(inProbe.get_Type());
    const EValueCategory sought = GetTypeCategory(inSought.get_Type());
    if (!inSought.get_FldStorage() || !inSought.get_Indexed() || inSought.HasFlags(kFieldIndexByWords)) {
        return false;
    }
    if (probe == EValueCategory::kString && sought == probe) {
        return inProbe.get_Value()->get_Collator() == inSought.get_Value()->get_Collator();
    }
    return (IsInteger(probe) && IsInteger(sought)) || (IsTemporal(probe) && probe == sought);
}

/// The column's values at each row of the side. Rows that are still the set of one table are read from the
/// set, so that a large table's records are not listed only to be read in their order.
KeyColumn KeyColumnOf(const JoinRows& inSide, const JoinColumn& inColumn) {
    if (const I_RowSet* records = inSide.get_Records()) {
        return {*inColumn.field, {}, records};
    }
    return {*inColumn.field, inSide.get_RecIDs(inColumn.table)};
}

}  // namespace

JoinStep::Pairs::Pairs(std::uint64_t inExpected, bool inIsExact) {
    CheckRowCount(inExpected);
    // Only memory that will surely be filled is faulted in ahead: an estimate may lie far above what comes.
    for (JoinRows::RowList* list : {&left, &right}) {
        inIsExact ? ReserveLargeToFill(*list, inExpected) : ReserveLarge(*list, inExpected);
    }
}

inline void JoinStep::Pairs::Add(std::uint32_t inLeft, std::uint32_t inRight) {
    CheckRowCount(left.size());
    left.push_back(inLeft);
    right.push_back(inRight);
}

void JoinStep::Pairs::AddRun(std::uint32_t inLeft, std::span<const std::uint32_t> inRights) {
    CheckRowCount(left.size() + inRights.size() - 1);
    left.resize(left.size() + inRights.size(), inLeft);
    right.insert(right.end(), inRights.begin(), inRights.end());
}

// The condition, seen from the left side

JoinStep::JoinStep(std::span<const TableOrAlias> inTables, const JoinRows& inLeft, const JoinRows& inRight,
                   const JoinCondition& inCondition)
    : mTables(inTables), mLeft(inLeft), mRight(&inRight), mFilter(inCondition.filter) {
    for (const JoinKey& key : inCondition.keys) {
        AddKey(key);
    }
    if (inCondition.link.link) {
        TakeLink(inCondition.link);
    }
}

void JoinStep::AddKey(const JoinKey& inKey) {
    const bool isTurned = !mLeft.HasTable(inKey.first.table);
    mKeys.push_back(
        {isTurned ? inKey.second : inKey.first, isTurned ? inKey.first : inKey.second, inKey.first.field});
}

void JoinStep::TakeLink(JoinLink inLink) {
    if (!mLeft.HasTable(inLink.from)) {
        std::swap(inLink.from, inLink.to);
        inLink.direction = Opposite(inLink.direction);
    }
    const I_LinkOnValues* onValues = QueryAs<I_LinkOnValues>(inLink.link);
    if (!onValues || inLink.link->get_Kind() != ELinkKind::kOnValues ||
        !inLink.link->IsLinkBetween(TableAt(inLink.from), TableAt(inLink.to))) {
        mLink = inLink;
        return;
    }
    const bool fromKeys = LeadsFromLeft(inLink, TableAt(inLink.from));
    for (std::uint16_t position = 1; position <= onValues->get_FieldCount(); ++position) {
        const JoinColumn key{fromKeys ? inLink.from : inLink.to, onValues->get_KeyField(position)};
        const JoinColumn pointer{fromKeys ? inLink.to : inLink.from, onValues->get_PtrField(position)};
        mKeys.push_back({fromKeys ? key : pointer, fromKeys ? pointer : key, key.field});
    }
}

bool JoinStep::SuitsMerge(EJoinType inType) const {
    if (mLeft.get_TableCount() != 1 || mRight->get_TableCount() != 1 ||
        mKeys.size() + bool(mLink.link) != 1) {
        return false;
    }
    const I_TableEx& left = TableAt(mLeft.get_Tables().front());
    if (&left == &TableAt(mRight->get_Tables().front()) || inType == kFullOuterJoin) {
        return false;
    }
    if (!mLink.link) {
        return mLeft.get_Count() > left.get_RecordCount() / kKeysPerIndexPage;
    }
    I_Link2Ex* link = QueryAs<I_Link2Ex>(mLink.link);
    if (!link || (inType != kInnerJoin && mLink.link->get_Kind() == ELinkKind::kBinary)) {
        return false;
    }
    const smart_ptr<I_IndexIterator> keys = link->CreateSideIterator(LeadsFromLeft(mLink, left));
    return keys && keys->get_Index() && mLeft.get_Count() >= keys->get_Index()->get_DataPageCount();
}

// Finding the candidates

void JoinStep::FollowLink() {
    const I_TableEx& from = TableAt(mLink.from);
    const I_TableEx& to = TableAt(mLink.to);
    I_Link2Ex* direct = mLink.link->IsLinkBetween(from, to) ? QueryAs<I_Link2Ex>(mLink.link) : nullptr;
    const bool fromLeft = direct && LeadsFromLeft(mLink, from);
    for (const RecID recID : mLeft.get_RecIDs(mLink.from)) {
        if (recID != 0 && direct) {
            direct->AppendLinked(recID, fromLeft, mLinked.recIDs);
        } else if (recID != 0) {
            if (const auto linked = toArraySet(mLink.link->FindLinked(recID, from, to, mLink.direction))) {
                mLinked.recIDs.insert(mLinked.recIDs.end(), linked->begin(), linked->end());
            }
        }
        mLinked.starts.push_back(mLinked.recIDs.size());
    }
}

std::optional<std::vector<RecID>> JoinStep::ProbeIndex(const Key& inKey) const {
    I_FieldEx& probe = *inKey.left.field;
    I_FieldEx& sought = *inKey.right.field;
    const bool seeksRecID =
        sought.get_Type() == EValueType::kRecID && IsInteger(GetTypeCategory(probe.get_Type()));
    if (!seeksRecID && !CanProbe(probe, sought)) {
        return std::nullopt;
    }
    std::vector<RecID> found;
    const smart_ptr<I_Value> value = probe.get_Value()->Clone(false);
    for (const RecID recID : mLeft.get_RecIDs(inKey.left.table)) {
        if (recID == 0) {
            continue;
        }
        probe.ReadValue(recID, *value);
        seeksRecID ? found.push_back(value->get_ULong()) : sought.AppendRecordsOfValue(*value, found);
        if (found.size() > mRight->get_Count()) {
            return std::nullopt;
        }
    }
    return found;
}

/// A few left rows need not read the keys of a large table: its index, or the link, tells which records can
/// have a partner at all.
void JoinStep::NarrowRightSide() {
    const I_RowSet* records = mRight->get_Records();
    if (!records || !records->get_IsSorted() || mLeft.get_Count() * kProbeCost > mRight->get_Count()) {
        return;
    }
    std::optional<std::vector<RecID>> candidates;
    if (mLink.link) {
        candidates = mLinked.recIDs;
    }
    for (auto key = mKeys.begin(); key != mKeys.end() && !candidates; ++key) {
        candidates = ProbeIndex(*key);
    }
    if (candidates) {
        std::erase_if(*candidates, [&](RecID inRecID) { return !records->Include(inRecID); });
        mNarrowedRight = JoinRows(mRight->get_Tables().front(), MakeSetOf(std::move(*candidates)));
        mRight = &mNarrowedRight;
    }
}

LargeBlocksAhead JoinStep::PrepareLists() const {
    // A first run finds the memory for its lists new to the process, and its clearing can take longer than
    // the work done in it: the kernel's threads fault it in while the keys are read. In the order that they
    // are made: each side's ranks, the right rows filed, and the ranks beside them where they are filed in
    // parts. A side that is still a set is read from it and never listed. The right side's ranks, and the
    // ranks beside filed rows, are given back once the rows are filed, before the pairs' left rows are taken,
    // which then take that memory instead of a block of their own.
    const std::size_t left = LargeBlockSize<std::uint32_t>(mLeft.get_Count());
    const std::size_t right = LargeBlockSize<std::uint32_t>(mRight->get_Count());
    const bool filesInParts = mRight->get_Count() >= RowsByRank::kRowsToFileInParts;
    const std::size_t sizes[] = {left, right, right, filesInParts ? right : 0};
    return LargeBlocksAhead(sizes);
}

KeyRanks JoinStep::RankKeys() const {
    const auto rank = [&](const Key& inKey) {
        return RankValues(KeyColumnOf(mLeft, inKey.left), KeyColumnOf(*mRight, inKey.right),
                          *inKey.collating);
    };
    KeyRanks ranks = rank(mKeys.front());
    for (const Key& key : std::span(mKeys).subspan(1)) {
        ranks = RankPairs(ranks, rank(key));
    }
    return ranks;
}

// Testing a pair

void JoinStep::PrepareTests() {
    if (!mFilter && !mTestsLink) {
        return;
    }
    mRow.resize(mTables.size());
    for (const JoinRows* side : {&mLeft, mRight}) {
        for (const std::uint32_t table : side->get_Tables()) {
            mRowSources.push_back({table, side == &mLeft, side->get_RecIDs(table)});
        }
    }
}

bool JoinStep::IsLinked(std::uint32_t inLeft, RecID inRecID) const {
    const auto first = mLinked.recIDs.begin() + static_cast<std::ptrdiff_t>(mLinked.starts[inLeft - 1]);
    const auto last = mLinked.recIDs.begin() + static_cast<std::ptrdiff_t>(mLinked.starts[inLeft]);
    return std::find(first, last, inRecID) != last;
}

bool JoinStep::PassesTests(std::uint32_t inLeft, std::uint32_t inRight) {
    for (const RowSource& source : mRowSources) {
        mRow[source.table - 1] = source.recIDs[(source.isLeft ? inLeft : inRight) - 1];
    }
    return (!mTestsLink || IsLinked(inLeft, mRow[mLink.to - 1])) && (!mFilter || mFilter(mRow));
}

// Pairing the rows

/// inForEachCandidate hands a visitor the right rows that a left row may pair with: inCandidateCount in all.
template <class LeftRows, class ForEachCandidate>
JoinStep::Pairs JoinStep::Match(const LeftRows& inLeftRows, bool inKeepsLeft, std::uint64_t inCandidateCount,
                                const ForEachCandidate& inForEachCandidate) {
    const bool hasTests = !mRowSources.empty();
    // Without tests every candidate is a pair; a kept left row without any adds one more.
    Pairs pairs((hasTests ? 0 : inCandidateCount) + (inKeepsLeft ? mLeft.get_Count() : 0),
                !hasTests && !inKeepsLeft);
    for (const std::uint32_t left : inLeftRows) {
        const std::size_t before = pairs.left.size();
        inForEachCandidate(left, [&](std::uint32_t inRight) {
            if (!hasTests || PassesTests(left, inRight)) {
                pairs.Add(left, inRight);
            }
        });
        if (inKeepsLeft && pairs.left.size() == before) {
            pairs.Add(left, 0);
        }
    }
    return pairs;
}

JoinStep::Pairs JoinStep::MatchAll(bool inKeepsLeft) {
    const auto visitAll = [&](std::uint32_t, const auto& inVisit) {
        std::ranges::for_each(AllRowsOf(*mRight), inVisit);
    };
    return Match(AllRowsOf(mLeft), inKeepsLeft, std::uint64_t{mLeft.get_Count()} * mRight->get_Count(),
                 visitAll);
}

template <class LeftRows>
JoinStep::Pairs JoinStep::PairRuns(const LeftRows& inLeftRows, bool inKeepsLeft, std::uint64_t inCount,
                                   std::span<const std::uint32_t> inLeftRanks, RowsByRank&& ioRightRows) {
    // Where the left rows take the runs of their ranks one after the other from the start of the filed list,
    // each once and all of it, as a key that is unique on the left side does, the right rows of the pairs
    // are that list as it stands, and only the left ones are written.
    const std::span<const std::uint32_t> filed = ioRightRows.get_Rows();
    bool isWhole = !inKeepsLeft && inCount == filed.size();
    const std::uint32_t* next = filed.data();
    for (auto left = inLeftRows.begin(); isWhole && left != inLeftRows.end(); ++left) {
        const std::span<const std::uint32_t> run = ioRightRows[inLeftRanks[*left - 1]];
        if (!run.empty()) {
            isWhole = run.data() == next;
            next = run.data() + run.size();
        }
    }
    if (isWhole) {
        // Each left row's run lies where its right rows lie in the filed list, so that ranges of left rows
        // write their own places. The runs are short, and written in place they cost less than the vector's
        // general insertion would for each.
        Pairs pairs(0, true);
        pairs.left = MakeUnsetLargeVector<std::uint32_t>(inCount);
        // The ranges are of left rows, as many as the pairs would make.
        ShareOutRanges(std::ranges::size(inLeftRows), CountRangesToShareOut(inCount),
                       [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
                           for (const std::uint32_t left :
                                std::views::counted(inLeftRows.begin() + inFirst, inEnd - inFirst)) {
                               const std::span<const std::uint32_t> run = ioRightRows[inLeftRanks[left - 1]];
                               std::fill_n(pairs.left.data() + (run.data() - filed.data()), run.size(), left);
                           }
                       });
        pairs.right = std::move(ioRightRows).TakeRows();
        return pairs;
    }
    Pairs pairs(inCount + (inKeepsLeft ? mLeft.get_Count() : 0), !inKeepsLeft);
    for (const std::uint32_t left : inLeftRows) {
        const std::span<const std::uint32_t> run = ioRightRows[inLeftRanks[left - 1]];
        if (!run.empty()) {
            pairs.AddRun(left, run);
        } else if (inKeepsLeft) {
            pairs.Add(left, 0);
        }
    }
    return pairs;
}

JoinStep::Pairs JoinStep::MatchByKeys(bool inKeepsLeft, bool inInKeyOrder) {
    const LargeBlocksAhead lists = PrepareLists();
    KeyRanks ranks = RankKeys();
    // Only the list of the left rows outlives their filing. They are filed before the right rows, so that
    // their arrays come from what the ranking gave back, and not from the right rows' ranks beside them
    // once those are given back: the pairs' left rows take that memory whole.
    JoinRows::RowList leftRows;
    if (inInKeyOrder) {
        leftRows = RowsByRank(ranks.left, ranks.highest).TakeRows();
    }
    RowsByRank rightRows(ranks.right, ranks.highest);
    // Filed, the right rows no longer need their ranks, whose memory the pairs' lists take instead of fresh
    // memory of their own.
    JoinRows::RowList().swap(ranks.right);
    const std::uint64_t count = rightRows.CountRowsOf(ranks.left);
    const auto visitEqual = [&](std::uint32_t inLeft, const auto& inVisit) {
        std::ranges::for_each(rightRows[ranks.left[inLeft - 1]], inVisit);
    };
    if (!inInKeyOrder) {
        return mRowSources.empty()
                   ? PairRuns(AllRowsOf(mLeft), inKeepsLeft, count, ranks.left, std::move(rightRows))
                   : Match(AllRowsOf(mLeft), inKeepsLeft, count, visitEqual);
    }
    return mRowSources.empty() ? PairRuns(leftRows, inKeepsLeft, count, ranks.left, std::move(rightRows))
                               : Match(leftRows, inKeepsLeft, count, visitEqual);
}

JoinStep::Pairs JoinStep::MatchByLink(bool inKeepsLeft, bool inInKeyOrder) {
    const std::span<const RecID> rightRecIDs = mRight->get_RecIDs(mLink.to);
    const KeyRanks ranks = RankRecIDs(mLinked.recIDs, rightRecIDs);
    const RowsByRank rightRows(ranks.right, ranks.highest);
    const auto visitLinked = [&](std::uint32_t inLeft, const auto& inVisit) {
        for (std::size_t linked = mLinked.starts[inLeft - 1]; linked < mLinked.starts[inLeft]; ++linked) {
            std::ranges::for_each(rightRows[ranks.left[linked]], inVisit);
        }
    };
    Pairs pairs = Match(AllRowsOf(mLeft), inKeepsLeft, rightRows.CountRowsOf(ranks.left), visitLinked);
    // The key under which a link files a record is the RecID of its partner.
    if (inInKeyOrder) {
        SortByRightRecord(pairs, rightRecIDs);
    }
    return pairs;
}

void JoinStep::AddUnmatchedRight(Pairs& ioPairs) const {
    BitSet unmatched(mRight->get_Count());
    unmatched.AppendItems(ioPairs.right);
    unmatched.Invert();
    for (const std::uint32_t right : unmatched) {
        ioPairs.Add(0, right);
    }
}

JoinRows JoinStep::Combine(EJoinType inType, bool inInKeyOrder) {
    const bool keepsLeft = KeepsLeft(inType);
    if (mLink.link) {
        FollowLink();
    }
    if (!KeepsRight(inType)) {
        NarrowRightSide();
    }
    mTestsLink = mLink.link && !mKeys.empty();
    PrepareTests();

    Pairs pairs = !mKeys.empty() ? MatchByKeys(keepsLeft, inInKeyOrder)
                  : mLink.link   ? MatchByLink(keepsLeft, inInKeyOrder)
                                 : MatchAll(keepsLeft);
    if (KeepsRight(inType)) {
        AddUnmatchedRight(pairs);
    }
    JoinRows rows;
    rows.AddTablesFrom(mLeft, std::move(pairs.left));
    rows.AddTablesFrom(*mRight, std::move(pairs.right));
    return rows;
}

JoinRows JoinStep::Filter() {
    if (mLink.link) {
        FollowLink();
    }
    mTestsLink = mLink.link != nullptr;
    PrepareTests();
    const KeyRanks ranks = mKeys.empty() ? KeyRanks() : RankKeys();
    const auto visitItself = [&](std::uint32_t inRow, const auto& inVisit) {
        if (mKeys.empty() ||
            (ranks.left[inRow - 1] != 0 && ranks.left[inRow - 1] == ranks.right[inRow - 1])) {
            inVisit(inRow);
        }
    };
    const Pairs pairs = Match(AllRowsOf(mLeft), /*inKeepsLeft=*/false, mLeft.get_Count(), visitItself);
    JoinRows rows;
    rows.AddTablesFrom(mLeft, pairs.left);
    return rows;
}

}  // namespace ork
