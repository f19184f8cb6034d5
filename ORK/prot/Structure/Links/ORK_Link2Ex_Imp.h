#pragma once

#include <optional>

#include "ORK/prot/Structure/Links/ORK_Link_Imp.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ZShared/Errors/ErrorCodes.h"

namespace ork {

enum class ELinkSide { kLeft, kRight };

constexpr ELinkSide Opposite(ELinkSide inSide) {
    return inSide == ELinkSide::kLeft ? ELinkSide::kRight : ELinkSide::kLeft;
}

/// The pair of a record of that side and its partner.
constexpr RecordPair MakePair(ELinkSide inSide, RecID inRecID, RecID inPartner) {
    return inSide == ELinkSide::kLeft ? RecordPair{inRecID, inPartner} : RecordPair{inPartner, inRecID};
}

/// A link between a left and a right table, which may be the same one. It works out which side a question
/// is about, and answers searches, walks and conversions from a few primitives of the kind of link.
///
/// The partners of a record are the records of the other side that are linked to it.
class Link2Ex_Imp : public RefCounted<Link_Imp, I_Link2Ex> {
public:
    /// Enters the link in the lists of its tables. The caller holds a reference.
    void JoinTables();

    std::uint16_t get_BranchCount() const final { return 2; }
    I_Table* GetTable(std::uint16_t inBranch) const final;
    bool IsLinkBetween(const I_Table& inA, const I_Table& inB) const final;
    bool get_HasTwoTables() const final { return mLeftTable != mRightTable; }
    ELinkDirection GetDirection(const I_Table& inA, const I_Table& inB) const final;
    I_Table* GetOppositeTable(const I_Table& inTable) const final;

    std::uint32_t CountLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                              ERecursionDirection inDirection) final;
    smart_ptr<I_RowSet> FindLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                   ERecursionDirection inDirection) final;
    smart_ptr<I_RowSet> FindLinked(const I_RowSet& inRecords, const I_Table& inA, const I_Table& inB,
                                   ERecursionDirection inDirection) final;
    smart_ptr<I_RowSet> FindExclusivelyLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                              ERecursionDirection inDirection) override;
    smart_ptr<I_RowSet> FindAllLinked(const I_Table& inA, const I_Table& inB,
                                      ERecursionDirection inDirection) final;

    std::uint32_t CountLinkedFromLeft(RecID inLeft) final { return CountPartners(ELinkSide::kLeft, inLeft); }
    std::uint32_t CountLinkedFromRight(RecID inRight) final {
        return CountPartners(ELinkSide::kRight, inRight);
    }
    smart_ptr<I_RowSet> FindLinkedFromLeft(RecID inLeft) final {
        return FindPartners(ELinkSide::kLeft, inLeft);
    }
    smart_ptr<I_RowSet> FindLinkedFromRight(RecID inRight) final {
        return FindPartners(ELinkSide::kRight, inRight);
    }
    smart_ptr<I_RowSet> FindAllLinkedFromLeft() final { return FindAllPartners(ELinkSide::kLeft); }
    smart_ptr<I_RowSet> FindAllLinkedFromRight() final { return FindAllPartners(ELinkSide::kRight); }
    void AppendLinked(RecID inRecID, bool inFromLeft, std::vector<RecID>& ioLinked) final;

    void LinkPair(RecID inLeft, RecID inRight) final { LinkRecords({inLeft, inRight}); }
    void UnlinkPair(RecID inLeft, RecID inRight) final { UnlinkRecords({inLeft, inRight}); }
    void LinkRecordToSet(RecID inLeft, const I_RowSet& inRight) override;
    void LinkSetToRecord(const I_RowSet& inLeft, RecID inRight) override;

    smart_ptr<I_RowSet> FindAncestors(RecID inStart, const LinkWalk& inWalk) final;
    smart_ptr<I_RowSet> FindAncestors(const I_RowSet& inStart, const LinkWalk& inWalk) final;
    smart_ptr<I_RowSet> FindBrothers(RecID inStart, const LinkWalk& inWalk) final;
    smart_ptr<I_RowSet> FindBrothers(const I_RowSet& inStart, const LinkWalk& inWalk) final;
    smart_ptr<I_RowSet> FindDescendants(RecID inStart, const LinkWalk& inWalk) final;
    smart_ptr<I_RowSet> FindDescendants(const I_RowSet& inStart, const LinkWalk& inWalk) final;
    void AppendWalk(ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk,
                    std::vector<WalkStep>& ioSteps) final;

    void ConvertFromLink(I_Link& inSource) override;
    void ConvertFromLinkPair(I_Link& inFirst, I_Link& inSecond) override;
    void SplitIntoLinkPair(I_Link& ioFirst, I_Link& ioSecond) final;

protected:
    /// Only an object pointer may be without a left table.
    Link2Ex_Imp(const LinkIdentity& inIdentity, LinkRules inRules, I_TableEx* inLeft, I_TableEx& inRight);

    virtual void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) = 0;
    virtual std::uint32_t CountPartners(ELinkSide inSide, RecID inRecID);
    /// The partners of all the records of a side; null when there are none.
    virtual smart_ptr<I_RowSet> FindAllPartners(ELinkSide inSide) = 0;

    std::vector<RecID> ListPartners(ELinkSide inSide, RecID inRecID);
    smart_ptr<I_RowSet> FindPartners(ELinkSide inSide, RecID inRecID);

    I_TableEx* TableOf(ELinkSide inSide) const {
        return inSide == ELinkSide::kLeft ? mLeftTable : mRightTable;
    }
    bool IsTableOf(ELinkSide inSide, const I_Table& inTable) const;
    /// The side of table A in a search from A to B; nothing when the link does not join them.
    std::optional<ELinkSide> FindStartSide(const I_Table& inA, const I_Table& inB,
                                           ERecursionDirection inDirection) const;
    /// Walks the records of a side by their RecIDs.
    smart_ptr<I_IndexIterator> CreateRecIDIterator(ELinkSide inSide) const;

    /// Throws unless both records exist and are not linked to each other yet.
    void CheckPairBeforeLink(RecordPair inPair);
    void CheckPairIsLinked(RecordPair inPair);
    [[noreturn]] void ThrowAboutPair(ErrorCode inCode, RecordPair inPair) const;
    [[noreturn]] void ThrowRestricted() const;

    /// Deletes those of the records that still exist, one by one and with all that a deletion entails.
    static void DeleteRecordsOfSet(const I_RowSet* inRecords, I_TableEx& ioTable);
    /// An ArraySet of the records, or null for none.
    static smart_ptr<I_RowSet> ToRowSet(std::vector<RecID> inRecords);
    static smart_ptr<I_RowSet> NullIfEmpty(smart_ptr<I_RowSet> inRecords);

    I_TableEx* mLeftTable;
    I_TableEx* const mRightTable;

private:
    void CheckIsRecursive() const;
    smart_ptr<I_RowSet> Walk(ELinkWalkKind inKind, const I_RowSet& inStarts, const LinkWalk& inWalk);
    smart_ptr<I_RowSet> Walk(ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk);
};

}  // namespace ork
