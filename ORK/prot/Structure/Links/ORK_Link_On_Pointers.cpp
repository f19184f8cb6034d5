/*
 * Carries out unlinking and ON DELETE for links whose pointers lie in the right records. The work
 * starts from a left record, or from the whole left table, collects the right records that point
 * there, and then clears, releases or deletes them. Derived classes supply how pointers are found
 * and written. RESTRICT is tested both when a deletion is asked about and when it is carried out.
 */
#include "ORK/prot/Structure/Links/ORK_Link_On_Pointers.h"

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

using enum ELinkSide;

void Link_On_Pointers::put_Owner(I_Table* inTable) {
    if (inTable != get_Owner()) {
        throw xLinkError(ERR_LINK_WRONG_OWNER, inTable ? inTable->get_Name() : String("NULL"), get_Name());
    }
}

std::uint32_t Link_On_Pointers::get_Count() {
    return mRightTable->get_RecordCount() != 0 ? CountOf(FindAllPartners(kLeft)) : 0;
}

void Link_On_Pointers::UnlinkRecords(RecordPair inPair) {
    CheckDatabaseIsWritable();
    CheckPairIsLinked(inPair);
    ClearPointers({&inPair.right, 1});
    Count(Link_Statistics::kUnlinkRecords);
}

void Link_On_Pointers::UnlinkRecords(RecID inRecID, const I_Table& inTable) {
    if (!IsTableOf(kLeft, inTable)) {
        return;
    }
    // The list is complete before the first pointer is cleared, because the partners are found by
    // those very pointers.
    if (const std::vector<RecID> partners = ListPartners(kLeft, inRecID); !partners.empty()) {
        ClearPointers(partners);
    }
    Count(Link_Statistics::kUnlinkRecords);
}

bool Link_On_Pointers::IsDeletionAllowedFor(const I_Table& inTable, RecID inRecID) {
    if (inRecID == 0) {
        return false;
    }
    if (!IsTableOf(kLeft, inTable)) {
        return IsTableOf(kRight, inTable);
    }
    if (get_OnDeletion() == EOnDeletion::kRestrict) {
        return !IsReferenced(inRecID);
    }
    // CASCADE deletes the partners instead of releasing them. Under the other rules
    // CheckCanRelease may throw here, where no record has been changed yet.
    if (get_OnDeletion() != EOnDeletion::kCascade) {
        CheckCanRelease(inRecID);
    }
    return true;
}

void Link_On_Pointers::DeleteLinkedRecords(RecID inRecID, const I_Table& inTable) {
    if (!IsTableOf(kLeft, inTable)) {
        return;
    }
    if (get_OnDeletion() == EOnDeletion::kCascade) {
        DeleteRecordsOfSet(FindPartners(kLeft, inRecID).get(), *mRightTable);
    } else if (get_OnDeletion() == EOnDeletion::kRestrict && IsReferenced(inRecID)) {
        ThrowRestricted();
    }
}

void Link_On_Pointers::DetachRecord(RecID inRecID, const I_Table& inTable) {
    if (!IsTableOf(kLeft, inTable) || get_OnDeletion() == EOnDeletion::kRestrict) {
        return;
    }
    std::vector<RecID> partners = ListPartners(kLeft, inRecID);
    // A record may point at itself, and that pointer goes with it: if records 5 and 8 point at 5,
    // deleting 5 releases only 8.
    if (!get_HasTwoTables()) {
        std::erase(partners, inRecID);
    }
    if (!partners.empty()) {
        ReleasePointers(partners);
    }
}

void Link_On_Pointers::DeleteAllLinkedRecords(const I_Table& inTable) {
    if (!IsTableOf(kLeft, inTable)) {
        return;
    }
    if (get_OnDeletion() == EOnDeletion::kRestrict) {
        // DeleteLinkedRecords throws at the first record that is still referenced, so the loop
        // ends normally only if none is.
        const smart_ptr<I_RowSet> records = inTable.SelectAllRecords();
        for (const RecID recID : *records) {
            DeleteLinkedRecords(recID, inTable);
        }
        return;
    }
    // Within one table the pointers go with their records.
    if (!get_HasTwoTables()) {
        return;
    }
    if (get_OnDeletion() == EOnDeletion::kCascade) {
        DeleteRecordsOfSet(FindAllPartners(kLeft).get(), *mRightTable);
    }
    // Searched anew, so that after a cascade only the right records that still exist are released.
    if (const smart_ptr<I_RowSet> partners = FindAllPartners(kLeft)) {
        ReleasePointers(ArraySet(*partners).get_Items());
    }
}

}  // namespace ork
