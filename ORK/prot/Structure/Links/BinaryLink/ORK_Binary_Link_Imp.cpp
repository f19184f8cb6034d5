/*
 * Keeps the pairs of a link between two tables, each pair written twice: in the left side's store
 * under the left record and in the right side's under the right one. Depending on the side, a
 * store is a column with one partner per record or an index with a list of them. Searches choose
 * the store that answers best, while AddPair and RemovePair change both and must keep them alike.
 * Public linking and unlinking calls make their checks first and then use those two. Key-values
 * attached to the link lose their pairs along with the linked records.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_Imp.h"

#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Link/ORK_LinkConversion.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

using enum ELinkSide;

Binary_Link_Imp::Binary_Link_Imp(const LinkIdentity& inIdentity, const BinaryLinkDefinition& inDefinition)
    : Link2Ex_Imp(inIdentity, {inDefinition.onDeletion, EOnUpdate::kSetNull}, inDefinition.leftTable,
                  *inDefinition.rightTable),
      mLeftType(inDefinition.leftType),
      mRightType(inDefinition.rightType),
      mStorageType(inDefinition.storageType),
      mStorageKind(inDefinition.storageKind),
      mOwner(inDefinition.leftTable) {
    CheckDeletionRule(inDefinition.onDeletion);
}

// Settings

void Binary_Link_Imp::put_Owner(I_Table* inTable) {
    CheckSettingCanChange();
    // Null is allowed and leaves the link without an owner; any other table must be one of the
    // link's two.
    if (inTable && !GetOppositeTable(*inTable)) {
        throw xLinkError(ERR_LINK_WRONG_OWNER, inTable->get_Name(), get_Name());
    }
    mOwner = inTable;
    StoreTableID(ESchemaItem::kLinkOwner, mOwner);
}

void Binary_Link_Imp::put_OnDeletion(EOnDeletion inRule) {
    // Checked before the base class takes the rule, so a refused one changes nothing.
    CheckDeletionRule(inRule);
    Link_Imp::put_OnDeletion(inRule);
}

void Binary_Link_Imp::CheckDeletionRule(EOnDeletion inRule) const {
    // In a many-to-many link a partner may still be linked to other records, so deletion must not
    // cascade to it.
    if (inRule == EOnDeletion::kCascade && get_IsManyToMany()) {
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_Name());
    }
}

void Binary_Link_Imp::CheckHasTable(const I_Table& inTable) const {
    if (!GetOppositeTable(inTable)) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, inTable.get_Name(), get_Name());
    }
}

ELinkSide Binary_Link_Imp::SideOf(const I_Table& inTable) const {
    CheckHasTable(inTable);
    // When both sides are the same table, the left side is the answer.
    return IsTableOf(kLeft, inTable) ? kLeft : kRight;
}

PartnerStore& Binary_Link_Imp::StoreOf(ELinkSide inSide) const {
    // Every search and change that needs a store meets this test, so a closed link throws here
    // instead of following a missing store.
    if (!get_HasStores()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Name());
    }
    return *mStores[static_cast<std::size_t>(inSide)];
}

// Searches

std::uint32_t Binary_Link_Imp::get_Count() {
    // An index knows its count, where a column must be scanned once.
    return get_HasStores() ? StoreOf(HasColumn(kLeft) ? kRight : kLeft).CountPairs() : 0;
}

bool Binary_Link_Imp::IsLinked(RecordPair inPair) {
    // ID 0 stands for no record, so the answer is false without a look at the stores, even when
    // the link is closed.
    if (inPair.left == 0 || inPair.right == 0) {
        return false;
    }
    // A column is the quickest. Of two indexes it is the right one that always keeps its lists ascending.
    return HasColumn(kLeft) ? StoreOf(kLeft).Holds(inPair.left, inPair.right)
                            : StoreOf(kRight).Holds(inPair.right, inPair.left);
}

void Binary_Link_Imp::AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) {
    StoreOf(inSide).AppendPartners(inRecID, ioPartners);
}

std::uint32_t Binary_Link_Imp::CountPartners(ELinkSide inSide, RecID inRecID) {
    return StoreOf(inSide).CountPartners(inRecID);
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindAllPartners(ELinkSide inSide) {
    // Sized by the opposite table, as the bits stand for its records. A partner of several records
    // sets the same bit each time and so appears once.
    const auto partners = MakeRef<BitSet>(TableOf(Opposite(inSide))->get_PhysicalRecordCount());
    StoreOf(inSide).ForEachPair([&](RecID, RecID inPartner) { partners->Append(inPartner); });
    return NullIfEmpty(partners);
}

smart_ptr<I_RowSet> Binary_Link_Imp::FindExclusivelyLinked(RecID inRecID, const I_Table& inA,
                                                           const I_Table& inB, ERecursionDirection) {
    // The caller's direction is not used: both paths search towards the child.
    if (!get_IsManyToMany()) {
        return Link2Ex_Imp::FindExclusivelyLinked(inRecID, inA, inB, ERecursionDirection::kToChild);
    }
    const std::optional<ELinkSide> side = FindStartSide(inA, inB, ERecursionDirection::kToChild);
    if (!side) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, inB.get_Name(), get_Name());
    }
    std::vector<RecID> partners = ListPartners(*side, inRecID);
    // Keeps the partners whose only link is to this record. If partners 4, 7 and 9 have 1, 3 and 1
    // links, 4 and 9 remain.
    std::erase_if(partners, [&](RecID inPartner) { return CountPartners(Opposite(*side), inPartner) != 1; });
    return ToRowSet(std::move(partners));
}

smart_ptr<I_IndexIterator> Binary_Link_Imp::CreateSideIterator(bool inLeft) {
    const ELinkSide side = inLeft ? kLeft : kRight;
    // The opposite store lists this side's records as its partners, so it is the one to walk. The
    // casts below rest on HasColumn: false means a PartnerIndex, true a PartnerColumn.
    PartnerStore& opposite = StoreOf(Opposite(side));
    if (!HasColumn(Opposite(side))) {
        return static_cast<PartnerIndex&>(opposite).get_Storage().CreateIterator();
    }
    if (side == kRight && HasColumn(kRight)) {
        return MakeUlongIterator(&static_cast<PartnerColumn&>(opposite).get_Storage());
    }
    return CreateRecIDIterator(side);
}

// Linking

void Binary_Link_Imp::LinkRecords(RecordPair inPair) {
    CheckDatabaseIsWritable();
    // All checks come before AddPair, so a refused pair leaves both stores as they were.
    CheckPairBeforeLink(inPair);
    CheckCanTakePartner(kLeft, inPair.left);
    CheckCanTakePartner(kRight, inPair.right);
    AddPair(inPair);
    Count(Link_Statistics::kLinkRecords);
}

void Binary_Link_Imp::CheckCanTakePartner(ELinkSide inSide, RecID inRecID) const {
    // A column has room for one partner per record. If left record 5 is linked to 8 there, linking
    // it to 9 throws, whereas an index just lengthens its list.
    if (HasColumn(inSide) && StoreOf(inSide).HasPartner(inRecID)) {
        throw xLinkError(ERR_LINK_POWER_VIOLATION, get_Name(), ToString(inRecID));
    }
}

void Binary_Link_Imp::AddPair(RecordPair inPair) {
    StoreOf(kRight).Add(inPair.right, inPair.left);
    try {
        StoreOf(kLeft).Add(inPair.left, inPair.right);
    } catch (...) {
        // Undoes the first half, as a pair held by one store alone would make searches from the
        // two sides disagree.
        StoreOf(kRight).Remove(inPair.right, inPair.left);
        throw;
    }
}

void Binary_Link_Imp::LinkRecordToSet(RecID inLeft, const I_RowSet& inRight) {
    if (get_IsManyToMany()) {
        CheckDatabaseIsWritable();
        // Tests the whole set before the first pair is linked, so a bad record late in it does not
        // leave the earlier ones linked.
        for (const RecID right : inRight) {
            CheckPairBeforeLink({inLeft, right});
        }
    }
    Link2Ex_Imp::LinkRecordToSet(inLeft, inRight);
}

void Binary_Link_Imp::LinkSetToRecord(const I_RowSet& inLeft, RecID inRight) {
    if (get_IsManyToMany()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link a set of left records for M::M link");
    }
    Link2Ex_Imp::LinkSetToRecord(inLeft, inRight);
}

void Binary_Link_Imp::ConvertFromLinkPair(I_Link& inFirst, I_Link& inSecond) {
    CheckLinkConcatenation(inFirst, inSecond, *this);
    ConcatenateLinkRecords(inFirst, inSecond, *this);
}

// Unlinking

void Binary_Link_Imp::UnlinkRecords(RecordPair inPair) {
    CheckDatabaseIsWritable();
    // RemovePair makes no check of its own, so the pair must be known to be linked by now.
    CheckPairIsLinked(inPair);
    RemovePair(inPair);
}

void Binary_Link_Imp::UnlinkRecords(RecID inRecID, const I_Table& inTable) {
    const ELinkSide side = SideOf(inTable);
    // With two columns a record has at most one partner, so the single pair is unlinked. A record
    // without one then meets CheckPairIsLinked, while the path below finds nothing to remove.
    if (HasColumn(kLeft) && HasColumn(kRight)) {
        UnlinkRecords(MakePair(side, inRecID, static_cast<PartnerColumn&>(StoreOf(side)).PartnerOf(inRecID)));
        return;
    }
    CheckDatabaseIsWritable();
    RemovePairsOf(side, inRecID);
    Count(Link_Statistics::kUnlinkRecords);
}

void Binary_Link_Imp::RemovePair(RecordPair inPair) {
    // Pairs stored for either record in the link's key-values go before the link itself does.
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        store->DeletePairsOfRecords({inPair.left, inPair.right});
    }
    StoreOf(kLeft).Remove(inPair.left, inPair.right);
    StoreOf(kRight).Remove(inPair.right, inPair.left);
    Count(Link_Statistics::kUnlinkRecords);
}

// Works from a copy of the partner list, since each removal changes the store it came from.
// Partners 3, 5 and 8 are removed as 8, 5, 3.
void Binary_Link_Imp::RemovePairsOf(ELinkSide inSide, RecID inRecID) {
    // An index gives up a list most easily from its end.
    for (std::vector<RecID> partners = ListPartners(inSide, inRecID); !partners.empty();
         partners.pop_back()) {
        RemovePair(MakePair(inSide, inRecID, partners.back()));
    }
}

void Binary_Link_Imp::RemoveAllPairs() {
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        store->DeleteAll();
    }
    ForEachFile(&I_Storage::ThrowOut);
    // Must stand between the two passes: the old files are thrown out first, and Create then runs
    // on the stores made here.
    MakeStores();
    ForEachFile(&I_Storage::Create);
}

}  // namespace ork
