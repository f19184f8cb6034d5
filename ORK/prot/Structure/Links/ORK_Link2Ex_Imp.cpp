/*
 * Turns a question about two tables into one about a side, left or right, and answers it from the
 * few primitives that a kind of link supplies. Each search lets FindStartSide map the tables and
 * the recursion direction to a side, and gives 0 or null when there is none. Single-record
 * searches then rest on AppendPartners, and linking a set goes through LinkRecords pair by pair.
 * Walks demand that both sides are the same table. Conversions run their checks before they move a
 * pair.
 */
#include "ORK/prot/Structure/Links/ORK_Link2Ex_Imp.h"

#include "ORK/prot/Structure/Links/ORK_LinkWalker.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Link/ORK_LinkConversion.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

using enum ELinkSide;

Link2Ex_Imp::Link2Ex_Imp(const LinkIdentity& inIdentity, LinkRules inRules, I_TableEx* inLeft,
                         I_TableEx& inRight)
    : RefCounted(inIdentity, inRules), mLeftTable(inLeft), mRightTable(&inRight) {}

// The tables

void Link2Ex_Imp::JoinTables() {
    // An object pointer may have no left table, so that side is optional. A recursive link hands
    // itself to the same table twice here.
    if (mLeftTable) {
        mLeftTable->AddLink(*this);
    }
    mRightTable->AddLink(*this);
}

I_Table* Link2Ex_Imp::GetTable(std::uint16_t inBranch) const {
    // Branches count from 1, left before right. Any other number gives null, and so does 1 when
    // the link has no left table.
    switch (inBranch) {
        case 1: return mLeftTable;
        case 2: return mRightTable;
        default: return nullptr;
    }
}

bool Link2Ex_Imp::IsTableOf(ELinkSide inSide, const I_Table& inTable) const {
    // Compares addresses. A missing left table equals no address of a reference, so it needs no
    // test of its own.
    return TableOf(inSide) == &inTable;
}

bool Link2Ex_Imp::IsLinkBetween(const I_Table& inA, const I_Table& inB) const {
    // A table that is on neither side has a null opposite, which cannot equal &inB, so the answer
    // is false without a separate check. For a recursive link it is true when both arguments are
    // its one table.
    return GetOppositeTable(inA) == &inB;
}

I_Table* Link2Ex_Imp::GetOppositeTable(const I_Table& inTable) const {
    // Left is tested first, which makes no difference for a recursive link: its opposite table is
    // the same one either way.
    if (IsTableOf(kLeft, inTable)) {
        return mRightTable;
    }
    return IsTableOf(kRight, inTable) ? mLeftTable : nullptr;
}

ELinkDirection Link2Ex_Imp::GetDirection(const I_Table& inA, const I_Table& inB) const {
    // When one table is on both sides, the tables cannot tell which way a search goes. kRecursive
    // passes that choice on to the ERecursionDirection of the caller.
    if (!get_HasTwoTables()) {
        return IsTableOf(kLeft, inB) ? ELinkDirection::kRecursive : ELinkDirection::kNotLinked;
    }
    if (!IsLinkBetween(inA, inB)) {
        return ELinkDirection::kNotLinked;
    }
    return IsTableOf(kLeft, inA) ? ELinkDirection::kLeftToRight : ELinkDirection::kRightToLeft;
}

std::optional<ELinkSide> Link2Ex_Imp::FindStartSide(const I_Table& inA, const I_Table& inB,
                                                    ERecursionDirection inDirection) const {
    // The recursion direction matters for a recursive link alone; between two tables it is
    // ignored. Left records act as the parents: a search to the children of record 4 starts at
    // kLeft and yields right records, and a search for its parents starts at kRight.
    switch (GetDirection(inA, inB)) {
        case ELinkDirection::kLeftToRight: return kLeft;
        case ELinkDirection::kRightToLeft: return kRight;
        case ELinkDirection::kRecursive: return inDirection == ERecursionDirection::kToChild ? kLeft : kRight;
        default: return std::nullopt;
    }
}

// Searches

std::uint32_t Link2Ex_Imp::CountLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                       ERecursionDirection inDirection) {
    // Counted before the tables are matched, so a call that finds no side and returns 0 is in the
    // statistics too.
    Count(Link_Statistics::kCountLinked);
    const std::optional<ELinkSide> side = FindStartSide(inA, inB, inDirection);
    return side ? CountPartners(*side, inRecID) : 0;
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                            ERecursionDirection inDirection) {
    Count(Link_Statistics::kFindLinked);
    const std::optional<ELinkSide> side = FindStartSide(inA, inB, inDirection);
    return side ? FindPartners(*side, inRecID) : nullptr;
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindLinked(const I_RowSet& inRecords, const I_Table& inA, const I_Table& inB,
                                            ERecursionDirection inDirection) {
    // Adds one search per start record, not one per call: a set of 5 records adds 5.
    get_Statistics().Add(Link_Statistics::kFindLinked, inRecords.get_Count());
    const std::optional<ELinkSide> side = FindStartSide(inA, inB, inDirection);
    if (!side) {
        return nullptr;
    }
    // The bits are numbered by the records of inB, the table the partners belong to. A partner
    // that several start records share is in the result once.
    const auto found = MakeRef<BitSet>(inB.get_PhysicalRecordCount());
    std::vector<RecID> partners;
    for (const RecID recID : inRecords) {
        partners.clear();
        AppendPartners(*side, recID, partners);
        found->AppendItems(partners);
    }
    return NullIfEmpty(found);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindExclusivelyLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                                       ERecursionDirection inDirection) {
    Count(Link_Statistics::kFindExclusivelyLinked);
    // Answers as the plain search does, which also adds to the kFindLinked counter. A kind of link
    // that must tell shared partners from exclusive ones overrides this.
    return FindLinked(inRecID, inA, inB, inDirection);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAllLinked(const I_Table& inA, const I_Table& inB,
                                               ERecursionDirection inDirection) {
    Count(Link_Statistics::kFindAllLinked);
    const std::optional<ELinkSide> side = FindStartSide(inA, inB, inDirection);
    return side ? FindAllPartners(*side) : nullptr;
}

void Link2Ex_Imp::AppendLinked(RecID inRecID, bool inFromLeft, std::vector<RecID>& ioLinked) {
    // The side is given outright, so there are no tables to match and no answer of "not linked".
    AppendPartners(inFromLeft ? kLeft : kRight, inRecID, ioLinked);
}

std::uint32_t Link2Ex_Imp::CountPartners(ELinkSide inSide, RecID inRecID) {
    // Builds the whole list just to take its size. A kind of link that can count without listing
    // may override this.
    return static_cast<std::uint32_t>(ListPartners(inSide, inRecID).size());
}

std::vector<RecID> Link2Ex_Imp::ListPartners(ELinkSide inSide, RecID inRecID) {
    std::vector<RecID> partners;
    AppendPartners(inSide, inRecID, partners);
    return partners;
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindPartners(ELinkSide inSide, RecID inRecID) {
    return ToRowSet(ListPartners(inSide, inRecID));
}

smart_ptr<I_IndexIterator> Link2Ex_Imp::CreateRecIDIterator(ELinkSide inSide) const {
    // Null when that side has no table or its table yields no RecID field, so the result needs a
    // test.
    I_FieldEx* field = TableOf(inSide) ? TableOf(inSide)->FindField("RecID") : nullptr;
    return field ? MakeRecIDIterator(*field) : nullptr;
}

smart_ptr<I_RowSet> Link2Ex_Imp::ToRowSet(std::vector<RecID> inRecords) {
    return inRecords.empty() ? nullptr : MakeRef<ArraySet>(std::move(inRecords));
}

smart_ptr<I_RowSet> Link2Ex_Imp::NullIfEmpty(smart_ptr<I_RowSet> inRecords) {
    return CountOf(inRecords) != 0 ? inRecords : nullptr;
}

// Linking and deleting

void Link2Ex_Imp::LinkRecordToSet(RecID inLeft, const I_RowSet& inRight) {
    // Stands ahead of the loop, so the check is made even when the set is empty.
    CheckDatabaseIsWritable();
    for (const RecID right : inRight) {
        LinkRecords({inLeft, right});
    }
}

void Link2Ex_Imp::LinkSetToRecord(const I_RowSet& inLeft, RecID inRight) {
    // Pairs are linked one at a time. If one throws, the loop ends there and does not undo the
    // pairs before it.
    for (const RecID left : inLeft) {
        LinkRecords({left, inRight});
    }
}

void Link2Ex_Imp::CheckPairBeforeLink(RecordPair inPair) {
    // Needs a left table. Both records are checked before IsLinked is asked, so a missing record
    // is reported as such and not as a matter of the link.
    mLeftTable->CheckRecordExists(inPair.left);
    mRightTable->CheckRecordExists(inPair.right);
    if (IsLinked(inPair)) {
        ThrowAboutPair(ERR_LINKED_RECORDS_ALREADY_LINKED, inPair);
    }
}

void Link2Ex_Imp::CheckPairIsLinked(RecordPair inPair) {
    if (!IsLinked(inPair)) {
        ThrowAboutPair(ERR_LINKED_RECORDS_NOT_LINKED, inPair);
    }
}

void Link2Ex_Imp::ThrowAboutPair(ErrorCode inCode, RecordPair inPair) const {
    throw xLinkError(inCode, get_Name(), ToString(inPair.left), ToString(inPair.right));
}

void Link2Ex_Imp::ThrowRestricted() const {
    throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, get_Name());
}

void Link2Ex_Imp::DeleteRecordsOfSet(const I_RowSet* inRecords, I_TableEx& ioTable) {
    // Null stands for no records, which is how ToRowSet and NullIfEmpty report an empty result.
    if (!inRecords) {
        return;
    }
    // A trigger of a record may close the database, which lets go of a temporary table: it stays whole while
    // it is held.
    const smart_ptr<I_TableEx> keepAlive = &ioTable;
    for (const RecID recID : *inRecords) {
        if (ioTable.get_RecordExists(recID)) {
            ioTable.DeleteRecord(recID);
        } else {
            // The cascade of an earlier record may have taken this one along, or its trigger have closed the
            // database, whose records are then not found.
            ioTable.CheckCanChangeRecords();
        }
    }
}

// Walks

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(RecID inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kAncestors, inStart, inWalk);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(const I_RowSet& inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kAncestors, inStart, inWalk);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(RecID inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kBrothers, inStart, inWalk);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(const I_RowSet& inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kBrothers, inStart, inWalk);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(RecID inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kDescendants, inStart, inWalk);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(const I_RowSet& inStart, const LinkWalk& inWalk) {
    return Walk(ELinkWalkKind::kDescendants, inStart, inWalk);
}

void Link2Ex_Imp::AppendWalk(ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk,
                             std::vector<WalkStep>& ioSteps) {
    // Comes first, so ioSteps is left as it was when the link is refused.
    CheckIsRecursive();
    AppendRelativeSteps(*this, inKind, inStart, inWalk, ioSteps);
}

smart_ptr<I_RowSet> Link2Ex_Imp::Walk(ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk) {
    CheckIsRecursive();
    return ToRowSet(FindRelatives(*this, inKind, inStart, inWalk));
}

smart_ptr<I_RowSet> Link2Ex_Imp::Walk(ELinkWalkKind inKind, const I_RowSet& inStarts,
                                      const LinkWalk& inWalk) {
    CheckIsRecursive();
    // The bit set only tells whether a relative was met before, while the vector keeps the order
    // of first finding. Starts that yield {5, 7} and {7, 4} give 5, 7, 4. A start record that is a
    // relative of another start stays in the result.
    BitSet seen;
    std::vector<RecID> relatives;
    for (const RecID start : inStarts) {
        for (const RecID relative : FindRelatives(*this, inKind, start, inWalk)) {
            if (!seen.Include(relative)) {
                seen.Append(relative);
                relatives.push_back(relative);
            }
        }
    }
    return ToRowSet(std::move(relatives));
}

void Link2Ex_Imp::CheckIsRecursive() const {
    // A walk feeds partners back in as the next records to search from, which works only when both
    // sides number the same records.
    if (get_HasTwoTables()) {
        throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, get_Name());
    }
}

// Conversions

void Link2Ex_Imp::ConvertFromLink(I_Link& inSource) {
    // Throws on a refusal, so the fill below meets an empty target over the same tables in the
    // same order.
    CheckLinkConversion(inSource, *this);
    FillLinkFromLink(inSource, *this);
}

void Link2Ex_Imp::ConvertFromLinkPair(I_Link&, I_Link&) {
    // Refused whatever the arguments are. A kind of link that can take the pairs of two links has
    // to override this.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Convert M::1, 1::M or 1::1 from link-pair");
}

void Link2Ex_Imp::SplitIntoLinkPair(I_Link& ioFirst, I_Link& ioSecond) {
    // The check must pass before middle records are added. The split reads the pairs of this link
    // and does not unlink them.
    CheckLinkSplit(*this, ioFirst, ioSecond);
    SplitLinkRecords(*this, ioFirst, ioSecond);
}

}  // namespace ork
