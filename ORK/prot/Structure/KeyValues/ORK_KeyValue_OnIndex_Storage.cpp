/*
 * Handles the life of a store's files and its settings in the schema. MakeFiles joins the index
 * from the subclass with the value files, and Create and Open put the result in mFiles, whose
 * being null is what marks the store as closed. Reads reach the files through get_Files and
 * changes through get_FilesToChange, which also refuses a read-only database. FinishLoad runs last
 * in a load, once the settings are known.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr int kStoreIDBits = 16;
constexpr int kFileNumberBits = 3;

// Unsigned subtraction is defined for every input: -5 gives 5, and -2147483648 gives 2147483648,
// which a signed negation could not hold.
std::uint32_t Magnitude(std::int32_t inID) {
    const auto bits = static_cast<std::uint32_t>(inID);
    return inID < 0 ? 0 - bits : bits;
}

/// Temporary stores have a volume to themselves, so the sign of an ID can go.
std::uint64_t MakeStoreFileIdentity(const KeyValueIdentity& inStore, EKeyValueFile inFile) {
    const EFileKind kind = inStore.kind == EKeyValueKind::kForTable  ? EFileKind::kTableKeyValue
                           : inStore.kind == EKeyValueKind::kForLink ? EFileKind::kLinkKeyValue
                                                                     : EFileKind::kKeyValue;
    // Owner 65537, store 5 and file number 1 show the packing. The shift by 16 leaves 65536 of the
    // owner, which with the store makes 65541; the lost upper part, 1, is shifted by 3 to 8 and
    // joined with the file number to make 9.
    const std::uint32_t owner = Magnitude(inStore.ownerID);
    // What the file's ID has no room for of the owner's goes above the file number.
    const std::uint32_t number = static_cast<std::uint32_t>(inFile) | owner >> kStoreIDBits
                                                                                   << kFileNumberBits;
    return MakeFileIdentity(owner << kStoreIDBits | Magnitude(inStore.id), kind,
                            static_cast<std::uint16_t>(number));
}

}  // namespace

// The files

/// Nothing could rebuild the index, so it too goes to a volume that is journalled.
smart_ptr<I_File> KeyValue_OnIndex_imp::MakeFile(EKeyValueFile inFile) const {
    if (mIdentity.isInRam) {
        return CreateMemoryFile();
    }
    const I_DatabaseEx& database = get_DatabaseEx();
    const smart_ptr<I_Volume> volume =
        database.get_Storage()->get_Volume(get_IsTemporary() ? EVolumeRole::kTemporary : EVolumeRole::kData);
    if (!volume) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, database.get_Name());
    }
    return volume->MakeFile(MakeStoreFileIdentity(mIdentity, inFile));
}

std::unique_ptr<KeyValueFiles> KeyValue_OnIndex_imp::MakeFiles() const {
    // The index file is made at once, the others when KeyValueFiles calls back. The callback
    // captures this, so the files must not outlive the store.
    return std::make_unique<KeyValueFiles>(
        [this](EKeyValueFile inFile) { return MakeFile(inFile); },
        MakeIndex(MakeFile(EKeyValueFile::kIndex), get_DatabaseEx().get_NextIndexID(false)), get_Name());
}

KeyValueFiles& KeyValue_OnIndex_imp::get_Files() const {
    if (!mFiles) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Name());
    }
    return *mFiles;
}

KeyValueFiles& KeyValue_OnIndex_imp::get_FilesToChange() const {
    // Asked for first, so a closed store reports that it is not open even when the database is
    // read-only.
    KeyValueFiles& files = get_Files();
    if (get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
    return files;
}

bool KeyValue_OnIndex_imp::get_Exists() const {
    // A store in RAM exists only while it is open, as there is no file to look for. For others the
    // index file stands for the whole store.
    return mFiles || (!mIdentity.isInRam && MakeFile(EKeyValueFile::kIndex)->get_Exists());
}

bool KeyValue_OnIndex_imp::get_IsReadOnly() const {
    return get_DatabaseEx().get_IsReadOnly();
}

void KeyValue_OnIndex_imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular KeyVaule");
}

void KeyValue_OnIndex_imp::Create() {
    // The old files are let go before new ones are made under the same identities.
    Close();
    std::unique_ptr<KeyValueFiles> files = MakeFiles();
    files->Create();
    // Set only after success, so a Create that throws leaves the store closed.
    mFiles = std::move(files);
}

void KeyValue_OnIndex_imp::Open() {
    if (!mFiles) {
        std::unique_ptr<KeyValueFiles> files = MakeFiles();
        files->Open();
        mFiles = std::move(files);
    }
}

void KeyValue_OnIndex_imp::Close() {
    // Moving the files out first leaves mFiles null, so the store counts as closed even if closing
    // them throws.
    if (const std::unique_ptr<KeyValueFiles> files = std::move(mFiles)) {
        files->Close();
    }
}

void KeyValue_OnIndex_imp::Flush() {
    if (mFiles && !get_IsTemporary()) {
        mFiles->Flush();
    }
}

void KeyValue_OnIndex_imp::ThrowOut() {
    // A closed store builds its files object just to throw the files out, which needs an open
    // database. An open one gives up mFiles first and so ends closed.
    if (mFiles || get_DatabaseEx().get_IsOpen()) {
        (mFiles ? std::exchange(mFiles, nullptr) : MakeFiles())->ThrowOut();
    }
}

// Settings

smart_ptr<I_Database> KeyValue_OnIndex_imp::get_Database() const {
    return &mIdentity.database;
}

void KeyValue_OnIndex_imp::put_Compressed(bool inCompressed) {
    // Comes before the early return, so its check also applies when the setting would not change.
    const bool mustStore = CheckWriteThrough();
    if (inCompressed == mIsCompressed) {
        return;
    }
    if (mFiles) {
        // Converts before the flag changes: if this throws, the flag keeps its old value.
        mFiles->ConvertLongValues(inCompressed);
    }
    mIsCompressed = inCompressed;
    if (mustStore && !get_IsTemporary()) {
        get_Schema()->PutIntValue(*this, ESchemaItem::kKeyValueCompressed, mIsCompressed);
    }
}

// The schema

void KeyValue_OnIndex_imp::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kKeyValueID, get_ID());
    schema.PutStringValue(*this, ESchemaItem::kKeyValueName, get_Name());
    schema.PutIntValue(*this, ESchemaItem::kKeyValueKind, static_cast<std::int64_t>(get_Kind()));
    schema.PutStringValue(*this, ESchemaItem::kKeyValueKeyStructure,
                          KeyStructureToString(mKeyStructure, /*inByName=*/false));
    schema.PutIntValue(*this, ESchemaItem::kKeyValueCompressed, mIsCompressed);
}

void KeyValue_OnIndex_imp::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    // A structure given to the constructor wins over the one in the schema. The text must be
    // parsed with the same inByName as StoreOwnValues used to write it.
    if (mKeyStructure.empty()) {
        mKeyStructure = ParseKeyStructure(schema.GetStringValue(*this, ESchemaItem::kKeyValueKeyStructure),
                                          /*inByName=*/false, /*inCheck=*/false);
    }
    mIsCompressed = schema.GetIntValue(*this, ESchemaItem::kKeyValueCompressed) != 0;
}

void KeyValue_OnIndex_imp::FinishLoad() {
    // A store that the schema knows but whose index file is absent starts out empty, as does one
    // in RAM.
    if (get_Exists()) {
        Open();
    } else {
        Create();
    }
}

}  // namespace ork
