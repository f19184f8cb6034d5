#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_Imp.h"

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

using enum ELinkSide;

bool Binary_Link_Imp::IsOwnerSide(ELinkSide inSide, const I_Table& inTable) const {
    if (mOwner != &inTable || !IsTableOf(inSide, inTable)) {
        return false;
    }
    // Within one table the parents are on the "one" side, and on the left when both sides are that.
    const ELinkSide parents = mLeftType == ELinkType::kOne ? kLeft : kRight;
    return get_HasTwoTables() || get_IsManyToMany() || inSide == parents;
}

/// CASCADE and RESTRICT mean nothing without an owner, and then no record may be deleted.
void Binary_Link_Imp::CheckCanApplyRule(const I_Table& inTable) const {
    CheckHasTable(inTable);
    if (!mOwner && get_OnDeletion() == EOnDeletion::kCascade) {
        throw xLinkError(ERR_LINK_WRONG_OWNER, "NULL", get_Name());
    }
    if (!mOwner && get_OnDeletion() == EOnDeletion::kRestrict) {
        ThrowRestricted();
    }
}

bool Binary_Link_Imp::IsDeletionAllowedFor(const I_Table& inTable, RecID inRecID) {
    const auto isHeld = [&](ELinkSide inSide) {
        return IsOwnerSide(inSide, inTable) && StoreOf(inSide).HasPartner(inRecID);
    };
    return get_OnDeletion() != EOnDeletion::kRestrict || (!isHeld(kLeft) && !isHeld(kRight));
}

void Binary_Link_Imp::DeleteLinkedRecords(RecID inRecID, const I_Table& inTable) {
    CheckCanApplyRule(inTable);
    if (!IsDeletionAllowedFor(inTable, inRecID)) {
        ThrowRestricted();
    }
    for (const ELinkSide side : {kLeft, kRight}) {
        if (get_OnDeletion() == EOnDeletion::kCascade && IsOwnerSide(side, inTable)) {
            // Each partner takes its pair along, so one whose deletion is refused stays linked.
            DeleteRecordsOfSet(FindPartners(side, inRecID).get(), *TableOf(Opposite(side)));
        }
    }
}

void Binary_Link_Imp::DetachRecord(RecID inRecID, const I_Table& inTable) {
    for (const ELinkSide side : {kLeft, kRight}) {
        if (IsTableOf(side, inTable)) {
            RemovePairsOf(side, inRecID);
        }
    }
}

void Binary_Link_Imp::DeleteAllLinkedRecords(const I_Table& inTable) {
    CheckCanApplyRule(inTable);
    if (mOwner == &inTable && get_OnDeletion() == EOnDeletion::kRestrict && get_Count() != 0) {
        ThrowRestricted();
    }
    if (mOwner == &inTable && get_OnDeletion() == EOnDeletion::kCascade && get_HasTwoTables()) {
        const ELinkSide side = SideOf(inTable);
        DeleteRecordsOfSet(FindAllPartners(side).get(), *TableOf(Opposite(side)));
    }
    RemoveAllPairs();
}

}  // namespace ork
