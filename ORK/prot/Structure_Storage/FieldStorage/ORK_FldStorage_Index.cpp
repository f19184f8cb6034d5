#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Threads/Threads.h"

namespace ork {
namespace {

/// Whether the index hashes the units of texts, as every hash index written before sort keys did. An index
/// whose header cannot be read, damaged or in a volume made anew, keeps nothing worth keeping: the reindex is
/// there to mend it.
bool HashesUnitsOfTexts(I_Index* inIndex) {
    if (!inIndex || !inIndex->get_IsHashed() || !inIndex->get_IsOpen()) {
        return false;
    }
    try {
        return !inIndex->get_HashesCollationKeys();
    } catch (const xException&) {
        return false;
    }
}

}  // namespace

I_DatabaseEx* FldStorage::get_Database() const {
    const I_TableEx* table = mField ? mField->get_TablePtr() : nullptr;
    return table ? table->get_DatabasePtr() : nullptr;
}

bool FldStorage::get_WantsIndex() const {
    if (!HasFlags(kFieldIndexed) || mIsFillingIndex) {
        return false;
    }
    const I_TableStorage* table = get_TableStorage();
    const bool hasValues = mDataFile || mMethod;
    return table && hasValues && get_Database() &&
           (mIndexIsTemporary || (mField->get_ID() != kTemporaryFieldID && table->get_IsOpen()));
}

bool FldStorage::get_IsKeyMissing() const {
    const auto* file = QueryAs<I_File_Embedded>(mIndexFile);
    return file && file->get_EncryptionRequired() && !QueryAs<I_Encryptable>(mField)->get_IsEncrypted();
}

I_Index* FldStorage::get_Index(bool inBuild) {
    if (mAwaitsDeferredAdds) [[unlikely]] {
        SettleDeferredAdds();
    }
    if (mIndexAwaitsKey) [[unlikely]] {
        if (get_IsKeyMissing()) {
            throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
        }
        OpenIndexFile();
    }
    if (!mIndex && inBuild && get_HasIndexFile()) {
        RebuildIndex();
    }
    return mIndex.get();
}

// Making and opening

void FldStorage::NameIndex() {
    I_DatabaseEx& database = *get_Database();
    const I_TableEx& table = *mField->get_TablePtr();
    if (mIndexID == 0 && get_HasIndexFile()) {
        mIndexID = database.get_NextIndexID(mIndexIsTemporary || HasFlags(kFieldTemporary) ||
                                            table.get_IsTemporary());
    }
    if (mIndexIsTemporary || !mField->get_IndexName().isEmpty() || get_TableStorage()->get_IsReadOnly()) {
        return;
    }
    const String name = table.get_Name() + "_" + mField->get_Name() + "_idx";
    mField->put_IndexName(database.FindIndex(name) ? MakeUniqueIndexName(database, mIndexID) : name);
}

smart_ptr<I_Index> FldStorage::MakeIndexObject(bool inForWrite) {
    const StDiagnoseLock lock;
    NameIndex();
    if (!get_HasIndexFile()) {
        return nullptr;
    }
    mIndexFile = get_TableStorage()->CreateFile(EFileKind::kIndex, mField->get_ID(), EStorageType::kDefault,
                                                inForWrite, mIndexIsTemporary || HasFlags(kFieldTemporary));
    if (!mIndexFile) {
        return nullptr;
    }
    mField->ApplyEncryptionTo(*mIndexFile);
    const String name = mIndexIsTemporary ? "tmp_index_" + ToString(mIndexID) : mField->get_IndexName();
    return CreateIndex(mField->GetIndexType(false), mField, *mField->get_Value(), mIndexFile, mIndexID, name,
                       mField->get_IndexStyle().get());
}

void FldStorage::AdoptIndex(smart_ptr<I_Index> inIndex) {
    mIndex = std::move(inIndex);
    if (!mIndexIsTemporary) {
        const StDiagnoseLock lock;
        get_Database()->RegisterIndex(*mIndex);
    }
}

void FldStorage::FillNewIndex(bool inHashesUnits) {
    smart_ptr<I_Index> index = MakeIndexObject(true);
    if (!index) {
        return;
    }
    if (inHashesUnits) {
        index->HashUnitsWhenCreated();
    }
    try {
        // Until it is complete nobody sees the index, not even the searches that filling it may run.
        const StValue filling(mIsFillingIndex, true);
        if (mField->get_TablePtr()->get_RecordCount() == 0) {
            index->Create();
        } else {
            BuildIndex(*mField, *index);
        }
    } catch (const std::exception&) {
        if (index->get_Exists()) {
            index->ThrowOut();
        }
        throw;
    }
    AdoptIndex(std::move(index));
}

void FldStorage::OpenIndex() {
    if (mIndex || !get_HasIndexFile() || !get_WantsIndex()) {
        return;
    }
    smart_ptr<I_Index> index = MakeIndexObject(false);
    if (index && index->get_Exists()) {
        AdoptIndex(std::move(index));
        mIndexAwaitsKey = get_IsKeyMissing();
        if (!mIndexAwaitsKey) {
            OpenIndexFile();
        }
    } else if (!mMethod && !get_IsKeyMissing()) {
        // A method may read fields that are not open yet, so its index waits until it is asked for.
        Reindex();
    }
}

void FldStorage::OpenIndexFile() {
    mIndexAwaitsKey = false;
    try {
        mIndex->Open();
    } catch (const xException& error) {
        LogWarning("Index will be rebuilt", get_QualifiedName() + ": " + error.get_ErrorString());
        try {
            DropIndex();
        } catch (const xException&) {
            // Where the volume's map of segments is damaged the file cannot even be thrown out: the index
            // is forgotten, the table's other fields still open, and REINDEX makes the index anew.
            ForgetIndex();
        }
    }
}

// Dropping and rebuilding

void FldStorage::SettleDeferredAdds() {
    // The table clears the mark before it adds, so the adds reach the index without coming back here.
    if (I_TableEx* table = mField ? mField->get_TablePtr() : nullptr) {
        table->EndDeferredAdds();
    }
    mAwaitsDeferredAdds = false;
}

void FldStorage::ForgetIndex() {
    // The table holds the index until its deferred adds end.
    if (mAwaitsDeferredAdds) [[unlikely]] {
        SettleDeferredAdds();
    }
    if (I_DatabaseEx* database = get_Database(); database && mIndex && !mIndexIsTemporary) {
        database->UnRegisterIndex(*mIndex);
    }
    mIndex = nullptr;
    mIndexFile = nullptr;
    mIndexAwaitsKey = false;
}

void FldStorage::DropIndex() {
    if (!mIndex) {
        return;
    }
    const StDiagnoseLock lock;
    const smart_ptr<I_Index> index = mIndex;
    const bool isRemovable = !mIndexFile->get_IsReadOnly();
    ForgetIndex();
    if (isRemovable && index->get_Exists()) {
        index->ThrowOut();
    }
}

void FldStorage::RebuildIndex() {
    DropIndex();
    if (get_WantsIndex()) {
        FillNewIndex();
    }
}

void FldStorage::Reindex() {
    if (!HasFlags(kFieldIndexed) || !mField) {
        return;
    }
    LogWarning("Reindex of", mField->get_Name());
    // A unique hash index written before may hold texts that its collation takes for equal, under hashes
    // of their units, which an index made now refuses.
    const bool keepsUnits = HasFlags(kFieldUnique) && HashesUnitsOfTexts(mIndex.get());
    try {
        RebuildIndex();
    } catch (const xException& error) {
        LogWarning("Unexpected Exception on Reindex of", mField->get_Name());
        if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION || !HasFlags(kFieldUnique)) {
            return;
        }
        // The field goes on holding, finding and refusing what it did, and the caller learns why its
        // index is not the one a reindex makes.
        if (keepsUnits && get_WantsIndex()) {
            FillNewIndex(/*inHashesUnits=*/true);
        }
        throw;
    }
}

// Changing the flags

void FldStorage::ChangeFlags(FieldFlags inFlags) {
    if (inFlags != mFlags) {
        mFlags = inFlags;
        TableShape::NoteChange();
    }
}

void FldStorage::ChangeIndexFlag(FieldFlags inMask, bool inOn) {
    const FieldFlags oldFlags = mFlags;
    inOn ? SetFlags(inMask) : ClearFlags(inMask);
    StOnExit restoreFlags([&] { ChangeFlags(oldFlags); });
    RebuildIndex();
    restoreFlags.Dismiss();
}

void FldStorage::MakeIndex() {
    if (mIndexIsTemporary) {
        DropTemporaryIndex();
    }
    if (!mIndex) {
        ChangeIndexFlag(kFieldIndexed, true);
    } else if (mField->get_IndexName() != mIndex->get_Name()) {
        mField->put_IndexName(mIndex->get_Name());
    }
}

void FldStorage::RemoveIndex() {
    mField->put_IndexName({});
    ClearFlags(kFieldIndexed);
    DropIndex();
    mIndexID = 0;
}

void FldStorage::MakeTemporaryIndex() {
    if (HasFlags(kFieldIndexed)) {
        get_Index(true);
        return;
    }
    mIndexIsTemporary = true;
    StOnExit undo([this] { mIndexIsTemporary = false; });
    ChangeIndexFlag(kFieldIndexed, true);
    undo.Dismiss();
}

void FldStorage::DropTemporaryIndex() {
    if (!mIndexIsTemporary) {
        return;
    }
    ClearFlags(kFieldIndexed);
    DropIndex();
    mIndexIsTemporary = false;
    mIndexID = 0;
}

void FldStorage::MakeUnique() {
    if (mIndexIsTemporary) {
        DropTemporaryIndex();
    }
    if (mIndex && mIndex->get_IsUnique()) {
        SetFlags(kFieldIndexed | kFieldUnique);
    } else {
        ChangeIndexFlag(kFieldIndexed | kFieldUnique, true);
    }
}

void FldStorage::MakeNotUnique() {
    if (mIndex && mIndex->get_IsUnique()) {
        ChangeIndexFlag(kFieldUnique, false);
    } else {
        ClearFlags(kFieldUnique);
    }
}

}  // namespace ork
