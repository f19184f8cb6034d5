#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"

#include <algorithm>

#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

constexpr ESchemaItem kCounter = ESchemaItem::kDatabaseSchemaChangesCounter;

}  // namespace

Schema_OnSysTables::Schema_OnSysTables(I_DatabaseEx& ioDatabase)
    : mDatabase(ioDatabase), mDescriptions(ioDatabase), mItems(ioDatabase, mDescriptions) {}

void Schema_OnSysTables::Create() {
    mDescriptions.Create();
    mItems.Create();
    mIsOpen = true;
}

void Schema_OnSysTables::Open() {
    mItems.UseStored([this] {
        mDescriptions.Open();
        mItems.Open();
    });
    mIsOpen = true;
}

bool Schema_OnSysTables::IsOpenedSound() const {
    return std::ranges::all_of(
               Tables(),
               [](I_TableEx* inTable) { return inTable->Diagnose(nullptr, EVerboseLevel::kNone); }) &&
           mItems.IsOpenedTreeSound();
}

void Schema_OnSysTables::Flush() {
    if (!mIsOpen) {
        return;
    }
    if (mGatheredChanges != 0 && CanWrite(kDatabaseItem)) {
        StoreChanges(mGatheredChanges);
        mGatheredChanges = 0;
    }
    {
        // The entries go in one at a time, each loading the page that takes it: a thousand new stored
        // properties load some four hundred pages, less than a slab, where the guess would clear four.
        const StFewSlabsAhead fewAhead;
        mItems.EndDeferredIndexes();
    }
    for (I_TableEx* table : Tables()) {
        table->get_Storage()->Flush();
    }
}

void Schema_OnSysTables::Close() {
    mItems.EndReadingAhead();
    // Closed whatever fails: the database lets go of its objects after this, and a trigger let go of by a
    // schema still open would store its change there, on files that are closed, from the database's
    // destructor.
    const StOnExit closed([this] {
        mIsOpen = false;
        mGatheredChanges = 0;
    });
    if (mIsOpen) {
        mItems.EndDeferredIndexes();
    }
    for (I_TableEx* table : Tables()) {
        table->get_Storage()->Close();
    }
}

bool Schema_OnSysTables::get_IsReadOnly() const {
    return mIsOpen && mDatabase.get_IsReadOnly();
}

std::uint64_t Schema_OnSysTables::get_Size() const {
    return mIsOpen ? mDescriptions.get_Table().get_Size() + mItems.get_Table().get_Size() : 0;
}

RecID Schema_OnSysTables::CreateItem(I_SchemaStorable& ioObject) {
    if (mIsOpen && !get_IsReadOnly()) {
        const I_SchemaStorable* owner = ioObject.get_SchemaOwner();
        ioObject.put_ItemID(mItems.AddItem(owner ? owner->get_ItemID() : 0, ioObject.get_SchemaKind()));
        NoteSchemaChange();
    } else {
        CountUnstoredChange();
    }
    return ioObject.get_ItemID();
}

void Schema_OnSysTables::DeleteItem(I_SchemaStorable& ioObject) {
    if (CanWrite(ioObject)) {
        mItems.DeleteItem(ioObject.get_ItemID());
        ioObject.put_ItemID(0);
        NoteSchemaChange();
    } else {
        CountUnstoredChange();
    }
}

std::vector<RecID> Schema_OnSysTables::FindItems(SchemaItemRef inParent, ESchemaItem inKind) const {
    return mIsOpen && inParent.mItemID != 0 ? mItems.FindItems(inParent.mItemID, inKind)
                                            : std::vector<RecID>();
}

std::optional<String> Schema_OnSysTables::FindValue(SchemaItemRef inObject, ESchemaItem inSetting) const {
    const RecID item =
        mIsOpen && inObject.mItemID != 0 ? mItems.FindFirstItem(inObject.mItemID, inSetting) : 0;
    if (item == 0) {
        return std::nullopt;
    }
    return mItems.ReadItem(item);
}

void Schema_OnSysTables::PutStringValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                                        bool inCountChange) {
    Write(inObject, inSetting, inText, SysItem::EColumn::kValue, inCountChange);
}

void Schema_OnSysTables::PutTextValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                                      bool inCountChange) {
    Write(inObject, inSetting, inText, SysItem::EColumn::kTextValue, inCountChange);
}

void Schema_OnSysTables::DeleteValue(SchemaItemRef inObject, ESchemaItem inSetting) {
    if (CanWrite(inObject)) {
        mItems.DeleteItem(mItems.FindFirstItem(inObject.mItemID, inSetting));
        NoteSchemaChange();
    } else {
        CountUnstoredChange();
    }
}

bool Schema_OnSysTables::CanWrite(SchemaItemRef inObject) const {
    return mIsOpen && !get_IsReadOnly() && inObject.mItemID != 0;
}

void Schema_OnSysTables::Write(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                               SysItem::EColumn inColumn, bool inCountChange) {
    const bool isChange = inCountChange && !mBatchMode;
    if (CanWrite(inObject)) {
        mItems.SetValue(inObject.mItemID, inSetting, inText, inColumn);
        if (isChange) {
            NoteSchemaChange();
        }
    } else if (isChange) {
        CountUnstoredChange();
    }
}

void Schema_OnSysTables::CountUnstoredChange() {
    // A temporary object, or any object of a database that is read-only but for its tables in memory, has
    // changed all the same: the prepared statements and bodies that hold its old parts must notice.
    if (mIsOpen) {
        IncrementChangesCounter();
    }
}

void Schema_OnSysTables::NoteSchemaChange() {
    IncrementChangesCounter();
    // The count's item is made where the first change puts it, so only a count that is already stored can
    // wait until the flush: its record is rewritten in place, and the items of the changes keep their places.
    if (IsCounterStored()) {
        ++mGatheredChanges;
        return;
    }
    StoreChanges(1);
}

bool Schema_OnSysTables::IsCounterStored() {
    // Every stored setting notes a change, and the database's item has an item under it for each table.
    const std::uint64_t removals = mItems.get_Removals();
    if (mCounterFoundAt != removals) {
        if (mItems.FindFirstItem(kDatabaseItem, kCounter) == 0) {
            return false;
        }
        mCounterFoundAt = removals;
    }
    return true;
}

std::uint64_t Schema_OnSysTables::get_StoredChangesCounter() const {
    return static_cast<std::uint64_t>(GetLLongValue(kDatabaseItem, kCounter)) + mGatheredChanges;
}

void Schema_OnSysTables::BeginBulk() {
    if (mBulkDepth++ == 0 && mIsOpen && !get_IsReadOnly()) {
        mItems.BeginDeferredIndexes();
    }
    BeginGatheringChanges();
}

void Schema_OnSysTables::EndBulk() {
    if (mBulkDepth == 0) {
        return;
    }
    if (--mBulkDepth == 0 && mIsOpen) {
        try {
            mItems.EndDeferredIndexes();
        } catch (const xException&) {
            // The changes gathered wait for the next gathering to be stored; the failure is the caller's.
            --mGatherings;
            throw;
        }
    }
    EndGatheringChanges();
}

void Schema_OnSysTables::EndGatheringChanges() {
    // The changes gathered are stored at the next flush.
    if (mGatherings > 0) {
        --mGatherings;
    }
}

void Schema_OnSysTables::StoreChanges(std::uint64_t inChanges) {
    const std::uint64_t stored = GetStringValue(kDatabaseItem, kCounter).parseULLong();
    mItems.SetValue(kDatabaseItem, kCounter, ToString(stored + inChanges), SysItem::EColumn::kValue);
}

void Schema_OnSysTables::SetEncryptors(smart_ptr<I_Encryptor> inEncryptor,
                                       smart_ptr<I_Encryptor> inDecryptor) {
    mItems.EndReadingAhead();
    for (I_TableEx* table : Tables()) {
        QueryAs<I_EncryptableEx>(table)->put_Encryptors(inEncryptor, inDecryptor);
    }
}

void Schema_OnSysTables::ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor,
                                          smart_ptr<I_Encryptor> inDecryptor) {
    mItems.EndReadingAhead();
    for (I_TableEx* table : Tables()) {
        QueryAs<I_EncryptableEx>(table)->ChangeEncryptors(inEncryptor, inDecryptor);
    }
}

}  // namespace ork
