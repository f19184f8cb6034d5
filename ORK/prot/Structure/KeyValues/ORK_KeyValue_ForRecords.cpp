/*
 * Implements stores whose keys begin with the RecIDs of a table's record or of a linked pair. The
 * shared base builds the key structure from the number of RecIDs, judges masks and deletes all
 * pairs of given records through one mask that it keeps. The two final classes add the owner and
 * check a key's RecIDs against it.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_ForRecords.h"

#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

// Positions count from 1, and the RecIDs come before the text.
RecID RecIDAt(const I_ValueCompound& inKey, std::uint32_t inPosition) {
    return inKey.get_SubValue(inPosition)->get_ULong();
}

}  // namespace

KeyStructure MakeRecordKeyStructure(std::uint32_t inRecIDCount) {
    KeyStructure structure(inRecIDCount, EValueType::kULong);
    structure.push_back(EValueType::kVarChar);
    return structure;
}

// KeyValue_ForRecords

KeyValue_ForRecords::KeyValue_ForRecords(KeyValueIdentity inIdentity, std::uint32_t inRecIDCount)
    : KeyValue_WithKey(std::move(inIdentity), MakeRecordKeyStructure(inRecIDCount)),
      mRecIDCount(inRecIDCount),
      mMask(MakeKeyTemplate(get_KeyStructure())) {}

// With one RecID, (7, "") is a valid mask, while (0, "") and (7, "color") are not.
bool KeyValue_ForRecords::IsValidMask(const I_ValueCompound& inMask) const {
    for (std::uint32_t position = 1; position <= mRecIDCount; ++position) {
        if (RecIDAt(inMask, position) == 0) {
            return false;
        }
    }
    return inMask.get_SubValue(mRecIDCount + 1)->get_Length() == 0;
}

void KeyValue_ForRecords::DeletePairsOfRecords(std::initializer_list<RecID> inRecIDs) {
    // A list of the wrong length is ignored without an error, since it could not fill the mask.
    if (get_Count() == 0 || inRecIDs.size() != mRecIDCount) {
        return;
    }
    std::uint32_t position = 0;
    for (const RecID recID : inRecIDs) {
        // The mask is reused, so each call overwrites the RecIDs of the last. Its text is never
        // set here and stays empty, as IsValidMask demands.
        mMask->get_SubValue(++position)->put_ULong(recID);
    }
    DeleteByMask(*mMask);
}

// KeyValue_ForTable

KeyValue_ForTable::KeyValue_ForTable(KeyValueIdentity inIdentity, I_TableEx& inTable)
    : RefCounted(std::move(inIdentity), /*inRecIDCount=*/1), mTable(inTable) {}

smart_ptr<I_TableEx> KeyValue_ForTable::get_Table() const {
    // The store holds the table by plain reference, so the table must outlive it.
    return &mTable;
}

void KeyValue_ForTable::CheckKeyTarget(const I_ValueCompound& inKey) const {
    mTable.CheckRecordExists(RecIDAt(inKey, 1));
}

// KeyValue_ForLink

KeyValue_ForLink::KeyValue_ForLink(KeyValueIdentity inIdentity, I_Link& inLink)
    : RefCounted(std::move(inIdentity), /*inRecIDCount=*/2), mLink(inLink) {}

smart_ptr<I_Link> KeyValue_ForLink::get_Link() const {
    return &mLink;
}

void KeyValue_ForLink::CheckKeyTarget(const I_ValueCompound& inKey) const {
    // The first RecID of the key is the left side of the link and the second the right; swapped,
    // they would name another pair.
    const RecordPair pair{RecIDAt(inKey, 1), RecIDAt(inKey, 2)};
    if (!mLink.IsLinked(pair)) {
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mLink.get_Name(), ToString(pair.left),
                         ToString(pair.right));
    }
}

}  // namespace ork
