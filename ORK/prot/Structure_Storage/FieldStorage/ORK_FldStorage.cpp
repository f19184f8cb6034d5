/*
 * Stores the values of one table field in up to four files (values, references, segments and a
 * null map) with an index beside them. InitFiles makes the file objects, Create or Open brings
 * their files to life, and Close or DeleteFiles lets the objects go again. The life cycle methods
 * walk whatever get_Files lists, so a file the field lacks is simply passed over. A record is
 * found by its slot, at an offset that depends on mSlotSize, and the null map has to follow each
 * change of the record count. Bool fields replace the slots with bits, and StoredValuesStamp tells
 * whether values read earlier still match the files.
 */
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"

#include <algorithm>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"
#include "ORK/publ/Storage/ORK_StoredDamage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

FldStorage::FldStorage(I_FieldEx& inField, FieldFlags inFlags) : mField(&inField), mFlags(inFlags) {
    // The field may be taking this storage in place of another.
    TableShape::NoteChange();
}

FldStorage::~FldStorage() = default;

void FldStorage::put_Method(smart_ptr<I_Method> inMethod) {
    mMethod = std::move(inMethod);
}

// Cuts the storage loose from its field without removing any file. With mField null,
// get_TableStorage gives null, so a later Create or Open returns without making anything.
void FldStorage::Detach() {
    // The kept bounds hold the files; they let go of them with the storage.
    put_KeptKeyBounds(nullptr);
    if (mMethod) {
        mMethod->SetField(nullptr);
    }
    ForgetIndex();
    ForgetFiles();
    mMethod = nullptr;
    mField = nullptr;
}

// The life cycle

bool FldStorage::get_Exists() const {
    // Files the field does not have are not in the list and do not count, but a single listed file
    // that stayed closed makes the whole storage count as absent.
    const auto isOpen = [](const LabelledFile& inFile) { return inFile.file->get_IsOpen(); };
    return mDataFile && std::ranges::all_of(get_Files(), isOpen);
}

bool FldStorage::get_IsReadOnly() const {
    if (!mDataFile) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited field-storage");
    }
    return mDataFile->get_IsReadOnly();
}

void FldStorage::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular field");
}

std::uint64_t FldStorage::get_Size() const {
    std::uint64_t size = mIndex ? mIndex->get_Size() : 0;
    for (const auto& [kind, file] : get_Files()) {
        size += file->get_Size();
    }
    return size;
}

void FldStorage::Create() {
    // A field made again after ThrowOut must report a closed file as such, and no longer as a
    // field that was not found.
    mThrownOutName.reset();
    const I_TableStorage* table = get_TableStorage();
    if (!table) {
        return;
    }
    mField->InitStorage(true);
    for (const auto& [kind, file] : get_Files()) {
        file->Create();
    }
    // The new files are empty while the table may already have records: this gives each its slot,
    // marked null where there is a null map. The index is rebuilt from these values, so it comes
    // after.
    put_RecordCount(table->get_PhysicalRecCount());
    RebuildIndex();
}

void FldStorage::Open() {
    if (!get_TableStorage()) {
        return;
    }
    mField->InitStorage(false);
    if (mRefFile && !mRefFile->get_Exists() && !mSegmentFile) {
        // The values are in an older format, and out of reach until ConvertDataFile has run.
        ForgetFiles();
        // With mDataFile null, get_Exists answers false and put_RecordCount does nothing, until
        // ConvertDataFile has put new files in place and called Open again.
        return;
    }
    // A file that damage keeps closed leaves the field's others open, so that a read of the field fails as
    // that file's open did, whichever of them it reads first.
    StoredDamageFailures failures;
    for (const auto& [kind, file] : get_Files()) {
        if (!file->get_IsOpen()) {
            failures.Run([&] { file->Open(); });
        }
    }
    failures.Finish();
    OpenIndex();
}

// Drops the file objects as well as closing them: InitFiles acts only where mDataFile is null, so
// the next use starts from new objects.
void FldStorage::Close() {
    put_KeptKeyBounds(nullptr);
    for (const auto& [kind, file] : get_Files()) {
        if (file->get_IsOpen()) {
            file->Close();
        }
    }
    if (mIndex && mIndex->get_IsOpen()) {
        mIndex->Close();
    }
    ForgetIndex();
    ForgetFiles();
}

void FldStorage::Flush() {
    for (const auto& [kind, file] : get_Files()) {
        file->Flush();
    }
    if (mIndex && !mIndexAwaitsKey) {
        mIndex->Flush();
    }
}

void FldStorage::ThrowOut() {
    // Taken while the field still knows its table. ThrowNotOpen can then name the field even after
    // Detach has cleared mField.
    mThrownOutName = get_QualifiedName();
    if (auto* consumer = QueryAs<I_Consumer>(mField)) {
        consumer->ReleaseGoods();
    }
    DeleteFiles();
}

// Also serves TakeFilesFrom, where the field lives on: unlike ThrowOut, it neither notes the field
// as thrown out nor releases its goods.
void FldStorage::DeleteFiles() {
    put_KeptKeyBounds(nullptr);
    DropIndex();
    for (const auto& [kind, file] : get_Files()) {
        if (file->get_Exists()) {
            file->ThrowOut();
        }
    }
    ForgetFiles();
}

// The files

I_TableStorage* FldStorage::get_TableStorage() const {
    const I_TableEx* table = mField ? mField->get_TablePtr() : nullptr;
    return table ? table->get_Storage() : nullptr;
}

String FldStorage::get_QualifiedName() const {
    const I_TableEx* table = mField ? mField->get_TablePtr() : nullptr;
    return table ? table->get_Name() + "." + mField->get_Name() : String();
}

void FldStorage::ThrowNotOpen() const {
    if (mThrownOutName) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, *mThrownOutName);
    }
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_QualifiedName());
}

FldStorage::Files FldStorage::get_Files() const {
    // The RefFile comes before the data file, which may read it when it is opened.
    const LabelledFile all[] = {{EFileKind::kVarCharRefs, mRefFile.get()},
                                {EFileKind::kData, mDataFile.get()},
                                {EFileKind::kSegments, mSegmentFile.get()},
                                {EFileKind::kNullMap, mNullFile.get()}};
    Files files;
    for (const LabelledFile& file : all) {
        if (file.file) {
            files.items[files.count++] = file;
        }
    }
    return files;
}

// The null map is left out because InitNullFile makes it with MakeFile, which applies no
// encryption.
std::vector<smart_ptr<I_File>> FldStorage::get_EncryptedFiles() const {
    std::vector<smart_ptr<I_File>> files;
    if (mDataFile && get_IsDataFileEncrypted()) {
        files.push_back(mDataFile->get_FileStorage());
    }
    if (mSegmentFile) {
        files.push_back(mSegmentFile->get_FileStorage());
    }
    if (mIndex) {
        files.push_back(mIndexFile);
    }
    return files;
}

// Needs a field that belongs to a table with a storage; InitFiles tests for that before it comes
// here.
smart_ptr<I_File> FldStorage::MakeFile(EFileKind inKind) const {
    return get_TableStorage()->CreateFile(inKind, mField->get_ID(), EStorageType::kDefault, false,
                                          HasFlags(kFieldTemporary));
}

smart_ptr<I_File> FldStorage::MakeEncryptedFile(EFileKind inKind) const {
    smart_ptr<I_File> file = MakeFile(inKind);
    if (file) {
        mField->ApplyEncryptionTo(*file);
    }
    return file;
}

void FldStorage::InitFiles() {
    // An existing data file means that the files were made before, so repeated calls change
    // nothing. The value files come first, since InitNullFile gives up without a data file.
    if (!mDataFile && !HasFlags(kFieldMethod) && get_TableStorage()) {
        InitValueFiles();
        InitNullFile();
    }
}

void FldStorage::InitValueFiles() {
    mDataFile = CreateLogicalFile(MakeEncryptedFile(EFileKind::kData));
}

void FldStorage::InitNullFile() {
    if (!mDataFile || !HasFlags(kFieldNullable) || !get_HasNullMap()) {
        return;
    }
    if (smart_ptr<I_File> file = MakeFile(EFileKind::kNullMap)) {
        mNullFile = MakeRef<FileOfBits>(std::move(file));
    }
}

void FldStorage::ForgetFiles() {
    mDataFile = nullptr;
    mRefFile = nullptr;
    mSegmentFile = nullptr;
    mNullFile = nullptr;
}

// A file's identity is built from the table, the kind of file and the field. Files taken over from
// another storage still carry the old one and are relabelled here; files that are not embedded are
// left alone.
void FldStorage::IdentifyFiles() {
    const auto relabel = [this](EFileKind inKind, const smart_ptr<I_File>& inFile) {
        auto* embedded = QueryAs<I_File_Embedded>(inFile);
        const std::uint64_t identity =
            MakeFileIdentity(mField->get_TablePtr()->get_ID(), inKind, mField->get_ID());
        if (embedded && embedded->get_Identity() != identity && !embedded->put_Identity(identity)) {
            ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, get_QualifiedName());
        }
    };
    for (const auto& [kind, file] : get_Files()) {
        relabel(kind, file->get_FileStorage());
    }
    if (mIndex) {
        relabel(EFileKind::kIndex, mIndexFile);
    }
}

// DeleteFiles has set the four members to null, so the swaps leave ioOther without files and
// nothing it does later can reach these. The slot size comes along because every offset in the
// data file depends on it.
void FldStorage::TakeFilesFrom(FldStorage& ioOther) {
    DeleteFiles();
    mDataFile.swap(ioOther.mDataFile);
    mRefFile.swap(ioOther.mRefFile);
    mSegmentFile.swap(ioOther.mSegmentFile);
    mNullFile.swap(ioOther.mNullFile);
    mSlotSize = ioOther.mSlotSize;
    IdentifyFiles();
}

void FldStorage::ConvertDataFile(FldStorage& ioOther, const std::function<void(LogicalFile_Imp&)>& inCopy) {
    Close();
    const smart_ptr<LogicalFile_Imp> oldFile = CreateLogicalFile(MakeEncryptedFile(EFileKind::kData));
    oldFile->Open();
    inCopy(*oldFile);

    // Close has dropped the file objects, so the DeleteFiles in TakeFilesFrom would not find the
    // old files. They are removed here, before the new ones take over their identities, and only
    // after the copy: if inCopy throws, they are still there.
    oldFile->ThrowOut();
    if (const smart_ptr<I_File> oldRefs = MakeFile(EFileKind::kVarCharRefs); oldRefs->get_Exists()) {
        oldRefs->ThrowOut();
    }
    TakeFilesFrom(ioOther);
    // Close let go of the null map's object but left its file, so the field gets a new object for
    // it, which Open then opens.
    InitNullFile();
    Open();
}

// The records

bool FldStorage::ReadNulls(std::span<const RecID> inRecIDs, std::span<std::uint8_t> outNulls) const {
    // False tells the caller that no record is null. Without a null map, the records 7, 0 and 9
    // give 0, 1, 0 and the result true, because record 0 always counts as null.
    bool mayHaveNull = false;
    if (mNullFile) {
        mayHaveNull = mNullFile->ReadBits(inRecIDs, outNulls);
    } else {
        std::fill_n(outNulls.begin(), inRecIDs.size(), 0);
    }
    // RecID 0, which a row of a join without a record has, is rare: a search for it costs less than a test
    // and a mark for each.
    if (!HoldsRecordZero(inRecIDs)) {
        return mayHaveNull;
    }
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        if (inRecIDs[i] == 0) {
            outNulls[i] = 1;
        }
    }
    return true;
}

void FldStorage::Prefetch(std::span<const RecID> inRecIDs) {
    if (mNullFile) {
        mNullFile->Prefetch(inRecIDs);
    }
    if (mDataFile) {
        const PageBatchReader pages = mDataFile->BeginBatch();
        for (const RecID recID : inRecIDs) {
            pages.Prefetch(get_SlotOffset(recID));
        }
    }
}

void FldStorage::put_RecordCount(std::uint32_t inCount) {
    if (!mDataFile) {
        return;
    }
    // Must be read before ResizeValueFiles, as it is worked out from the length of the data file.
    const std::uint32_t oldCount = get_StoredCount();
    ResizeValueFiles(inCount);
    if (mNullFile) {
        // Growing from 100 to 130 records marks those from 100 on as null, as their slots hold no
        // value yet. Shrinking from 130 to 100 starts the fill at 100, the new end, so no mark
        // changes.
        mNullFile->SetBitCountFill(std::min(oldCount, inCount), inCount, true);
    }
}

std::uint32_t FldStorage::get_StoredCount() {
    // A partial slot at the end is not counted: 4002 bytes with slots of 4 make 1000 records.
    return static_cast<std::uint32_t>(mDataFile->get_Length() / mSlotSize);
}

void FldStorage::ResizeValueFiles(std::uint32_t inCount) {
    // Widened before the multiplication: 2,000,000,000 records of 8 bytes need 16,000,000,000
    // bytes, more than 32 bits can hold.
    const std::uint64_t length = std::uint64_t{inCount} * mSlotSize;
    if (length != mDataFile->get_Length()) {
        mDataFile->put_Length(length);
    }
}

StoredBytes FldStorage::ViewEntry(RecID inRecID) {
    LogicalFile_Imp& file = get_DataFile();
    // Usually the slot can be viewed in place. When fewer bytes are in reach than the slot needs,
    // say 3 of 8, it is put together in mSlotBuffer, and that view holds only until the next
    // ViewEntry or WriteEntry uses the buffer.
    const StoredBytes rest = file.ViewBytes(get_SlotOffset(inRecID));
    if (rest.size() >= mSlotSize) [[likely]] {
        return rest.first(mSlotSize);
    }
    mSlotBuffer.resize(mSlotSize);
    file.Read(mSlotBuffer.data(), get_SlotOffset(inRecID), mSlotSize);
    return mSlotBuffer;
}

void FldStorage::WriteEntry(RecID inRecID, StoredBytes inBytes) {
    mSlotBuffer.assign(inBytes.begin(), inBytes.end());
    // Always writes a whole slot: 3 bytes in a slot of 8 are followed by five zeros, so nothing of
    // the old value remains, and longer input is cut to the slot.
    mSlotBuffer.resize(mSlotSize);
    get_DataFile().Write(mSlotBuffer.data(), get_SlotOffset(inRecID), mSlotSize);
}

void FldStorage::WriteEmptyEntries(std::span<const RecID> inRecIDs) {
    for (const RecID recID : inRecIDs) {
        WriteEntry(recID, {});
    }
}

void FldStorage::MakeNullable() {
    // InitNullFile tests this flag, so it has to be set first.
    SetFlags(kFieldNullable);
    if (mNullFile) {
        return;
    }
    InitNullFile();
    if (mNullFile) {
        mNullFile->Create();
        // Unlike put_RecordCount, this asks for no fill with true: the records already there have
        // values and must not turn null.
        mNullFile->SetBitCount(get_TableStorage()->get_PhysicalRecCount());
    }
}

// The null marks go with the file, so ReadNulls then reports only record 0 as null.
void FldStorage::MakeNotNullable() {
    ClearFlags(kFieldNullable);
    if (mNullFile) {
        mNullFile->ThrowOut();
        mNullFile = nullptr;
    }
}

// Hands out a shared pointer, so a reader can go on using its bounds after another thread has
// replaced or cleared them.
std::shared_ptr<const KeptKeyBounds> FldStorage::get_KeptKeyBounds() const {
    const std::scoped_lock lock(mKeptKeyBoundsLock);
    return mKeptKeyBounds;
}

void FldStorage::put_KeptKeyBounds(std::shared_ptr<const KeptKeyBounds> inBounds) {
    const std::scoped_lock lock(mKeptKeyBoundsLock);
    mKeptKeyBounds = std::move(inBounds);
}

// FldStorage_Bool

void FldStorage_Bool::InitValueFiles() {
    if (smart_ptr<I_File> file = MakeEncryptedFile(EFileKind::kData)) {
        mDataFile = MakeRef<FileOfBits>(std::move(file));
    }
}

std::uint32_t FldStorage_Bool::get_StoredCount() {
    // The length counts whole bytes: 10 records take 2 bytes, which would read as 16, so the
    // table's own count is the limit.
    const std::uint64_t bitCount = mDataFile->get_Length() * 8;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bitCount, get_TableStorage()->get_PhysicalRecCount()));
}

void FldStorage_Bool::ResizeValueFiles(std::uint32_t inCount) {
    get_Bits().SetBitCount(inCount);
}

// StoredValuesStamp

StoredValuesStamp::StoredValuesStamp(const FldStorage& inStorage)
    : mDataFile(&inStorage.get_DataFile()),
      mNullFile(inStorage.get_NullFile()),
      mDataChanges(mDataFile->get_ChangeCount()),
      mNullChanges(mNullFile ? mNullFile->get_ChangeCount() : 0) {}

// The stamp holds on to its files, so a new file cannot turn up at the address of an old one and
// pass for it. A null map that was added or removed since makes the stamp stale as well, even if
// no value was written.
bool StoredValuesStamp::IsCurrent(const FldStorage& inStorage) const {
    return inStorage.get_HasFiles() && &inStorage.get_DataFile() == mDataFile.get() &&
           inStorage.get_NullFile() == mNullFile.get() && mDataFile->get_ChangeCount() == mDataChanges &&
           (!mNullFile || mNullFile->get_ChangeCount() == mNullChanges);
}

}  // namespace ork
