/*
 * Records which RecIDs of a table are in use and carries file operations on to the storages of its
 * fields, compound indexes and key-value stores. Open reads the two counts, and Live() fetches the
 * bits on first use. GetNewRecID finds a number, AddRecord marks it as used, and the delete
 * methods clear it again. When records at the end disappear, CutAfter shortens the bits, the
 * locks, the file and the field storages together, and its caller then writes the header.
 */
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableStorage_Separate.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_RecordLocker.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Storage/ORK_I_Volume.h"
#include "ORK/publ/Storage/ORK_StoredDamage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Streams/I_OStream.h"

namespace ork {

namespace {

constexpr std::uint64_t kRecCountOffset = 0;
constexpr std::uint64_t kPhysicalRecCountOffset = 4;
/// Eight reserved bytes end the header.
constexpr std::uint64_t kHeaderSize = 16;

constexpr std::uint64_t BytesForBits(std::uint64_t inBits) {
    // Rounds up to whole bytes: 8 bits give 1, 9 bits give 2, and 0 bits give 0.
    return (inBits + 7) / 8;
}

}  // namespace

TableStorage_Separate::TableStorage_Separate(I_TableEx& inTable, RecordLocker& ioLocker, ETableKind inKind,
                                             EStorageType inType)
    : mTable(inTable), mLocker(ioLocker), mKind(inKind), mStorageType(inType) {}

TableStorage_Separate::~TableStorage_Separate() = default;

template <class Action>
void TableStorage_Separate::ForEachFieldStorage(Action inAction) const {
    for (const auto& field : mTable.get_Fields()) {
        // A column that shows another table's field has no files of its own.
        if (I_FldStorage* storage = field->get_FldStorage(); storage && storage->get_Field() == field.get()) {
            inAction(*storage);
        }
    }
}

template <class Action>
void TableStorage_Separate::ForEachIndexAndStore(Action inAction) const {
    for (std::uint16_t position = 1; position <= mTable.get_CompoundIndexCount(); ++position) {
        if (I_Index* index = mTable.get_CompoundIndex(position); index->get_IsOpen()) {
            inAction(*index);
        }
    }
    for (const auto& store : mTable.get_KeyValues()) {
        inAction(*store);
    }
}

// The files

EStorageType TableStorage_Separate::get_StorageType() const {
    if (mStorageType != EStorageType::kDefault) {
        return mStorageType;
    }
    return mTable.get_DatabasePtr()->get_Storage()->get_StorageType();
}

smart_ptr<I_File> TableStorage_Separate::CreateFile(EFileKind inKind, std::uint16_t inNumber,
                                                    EStorageType inType, bool inIsIndex, bool inTemporary) {
    // The type asked for wins over the table's own. When both are kDefault, the volume of the
    // database makes the file.
    if ((inType != EStorageType::kDefault ? inType : mStorageType) == EStorageType::kRAM) {
        return CreateMemoryFile();
    }
    const I_DatabaseStorage* storage = mTable.get_DatabasePtr()->get_Storage();
    const smart_ptr<I_Volume> volume =
        storage ? storage->get_Volume(ChooseVolume(inKind, inTemporary), inIsIndex) : nullptr;
    if (!volume) {
        return nullptr;
    }
    return volume->MakeFile(MakeFileIdentity(static_cast<std::uint32_t>(mTable.get_ID()), inKind, inNumber));
}

EVolumeRole TableStorage_Separate::ChooseVolume(EFileKind inKind, bool inTemporary) const {
    const bool isIndex =
        inKind == EFileKind::kIndex || inKind == EFileKind::kSortMap || inKind == EFileKind::kCompoundIndex;
    if (mKind == ETableKind::kSystem) {
        return isIndex ? EVolumeRole::kIndex : EVolumeRole::kMain;
    }
    // The order of the tests matters: a system table has returned already, even for a temporary
    // file, while an index of a temporary table goes to kTemporary rather than kIndex. A negative
    // table ID counts as temporary.
    if (inTemporary || mTable.get_ID() < 0) {
        return EVolumeRole::kTemporary;
    }
    if (isIndex) {
        return EVolumeRole::kIndex;
    }
    return inKind == EFileKind::kSegments ? EVolumeRole::kBlob : EVolumeRole::kData;
}

LogicalFile_Imp& TableStorage_Separate::GetFile() {
    if (!mFile) {
        mFile = CreateLogicalFile(CreateFile(EFileKind::kData, 0, EStorageType::kDefault, false, false));
    }
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mTable.get_DatabasePtr()->get_Name());
    }
    return *mFile;
}

bool TableStorage_Separate::get_Exists() const {
    if (mFile) {
        return mFile->get_Exists();
    }
    // Asks through a separate file object, so the question leaves mFile unset.
    const smart_ptr<I_File> file = mTable.get_Storage()->CreateFile(EFileKind::kData, 0);
    return file && file->get_Exists();
}

bool TableStorage_Separate::get_IsReadOnly() const {
    if (!mFile) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited table");
    }
    return mFile->get_IsReadOnly();
}

void TableStorage_Separate::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular table");
}

std::uint64_t TableStorage_Separate::get_Size() const {
    // An open storage has its mFile, so the flag also guards the pointer.
    std::uint64_t size = mIsOpen ? mFile->get_Size() : 0;
    const auto add = [&](const I_Storage& inPart) { size += inPart.get_Size(); };
    ForEachFieldStorage(add);
    ForEachIndexAndStore(add);
    return size;
}

void TableStorage_Separate::Create() {
    LogicalFile_Imp& file = GetFile();
    file.Create();
    file.put_Length(kHeaderSize);
    // Leaves an empty bitmap that is marked as read. WriteHeader goes through Live(), and so
    // writes two zeros instead of trying to read bits from the new file.
    ForgetRecords();
    WriteHeader();
    mIsOpen = true;
    ForEachFieldStorage([](I_FldStorage& ioStorage) { ioStorage.Create(); });
}

void TableStorage_Separate::Open() {
    GetFile().Open();
    ReadFile();
    // Set before the fields are opened, so that after a failure there Close() still closes this
    // file.
    mIsOpen = true;
    // A field whose files cannot be opened, as damage to its volume leaves them, does not keep the table's
    // other fields closed, and the first such failure still ends the open of the table.
    StoredDamageFailures failures;
    ForEachFieldStorage([&](I_FldStorage& ioStorage) { failures.Run([&] { ioStorage.Open(); }); });
    failures.Finish();
}

void TableStorage_Separate::Close() {
    mTable.CloseCompoundIndexes();
    ForEachFieldStorage([](I_FldStorage& ioStorage) { ioStorage.Close(); });
    ForEachIndexAndStore([](I_Storage& ioPart) { ioPart.Close(); });
    // The flag is cleared before the call, so an exception from the file does not leave the
    // storage marked as open.
    if (std::exchange(mIsOpen, false)) {
        mFile->Close();
    }
    // The next GetFile() makes a new file object and chooses its volume again.
    mFile.reset();
    ForgetRecords();
}

void TableStorage_Separate::Flush() {
    if (!mIsOpen) {
        return;
    }
    mFile->Flush();
    const auto flush = [](I_Storage& ioPart) { ioPart.Flush(); };
    ForEachFieldStorage(flush);
    ForEachIndexAndStore(flush);
}

void TableStorage_Separate::ThrowOut() {
    ForEachFieldStorage([](I_FldStorage& ioStorage) { ioStorage.ThrowOut(); });
    ThrowOutOwnFile();
}

void TableStorage_Separate::ThrowOutFiles() {
    // Differs from ThrowOut() in what it asks of the field storages; the table's own file is
    // treated alike.
    ForEachFieldStorage([](I_FldStorage& ioStorage) { ioStorage.DeleteFiles(); });
    ThrowOutOwnFile();
}

void TableStorage_Separate::ThrowOutOwnFile() {
    ForgetRecords();
    if (std::exchange(mIsOpen, false)) {
        mFile->ThrowOut();
    }
}

void TableStorage_Separate::ForgetRecords() {
    mLive.put_MaxValue(0);
    // An empty bitmap needs no reading. ReadFile clears the flag again when the file holds bits.
    mHasReadLive.store(true, std::memory_order_release);
    mRecCount = mFullUpTo = mPosition = 0;
    // Trimming to 0 drops all record locks of the table, so closing or reopening it does not keep
    // them.
    mLocker.TrimToRecords(0);
}

void TableStorage_Separate::ReadFile() {
    ForgetRecords();
    mRecCount = mFile->ReadNumber<std::uint32_t>(kRecCountOffset);
    // A count beyond the stored bits is damage, which Diagnose reports; no record can lie there.
    const std::uint64_t storedBits = (std::max(mFile->get_Length(), kHeaderSize) - kHeaderSize) * 8;
    const std::uint64_t physicalCount = mFile->ReadNumber<std::uint32_t>(kPhysicalRecCountOffset);
    // An 18-byte file has 2 bytes of bits, so 16 RecIDs: a physical count of 12 is kept, and one
    // of 40 becomes 16. The std::max above keeps a file shorter than its header from wrapping the
    // subtraction.
    mStoredBitCount = static_cast<std::uint32_t>(std::min(physicalCount, storedBits));
    mHasReadLive.store(mStoredBitCount == 0, std::memory_order_release);
}

void TableStorage_Separate::ReadLive() const {
    // Threads that ask at once must not read twice; the lock is the one that reading the file takes anyway.
    const StStorageLock lock;
    // Another thread may have read the bits while this one waited for the lock.
    if (mHasReadLive.load(std::memory_order_relaxed)) {
        return;
    }
    mLive.put_MaxValue(mStoredBitCount);
    const std::span<std::byte> bits = mLive.get_Bytes();
    mFile->Read(bits.data(), kHeaderSize, static_cast<std::uint32_t>(bits.size()));
    // The bytes were filled in directly, so the set has to count its ones anew.
    mLive.RefreshCount_1();
    // Must stay last: a thread that sees true in ReadLiveOnce uses mLive without the lock, and the
    // release makes the finished bits visible to it.
    mHasReadLive.store(true, std::memory_order_release);
}

void TableStorage_Separate::WriteHeader() {
    // The two counts stand side by side, so every added or deleted record takes their page once.
    static_assert(kPhysicalRecCountOffset == kRecCountOffset + sizeof(std::uint32_t));
    const std::uint32_t counts[] = {mRecCount, Live().get_MaxValue()};
    mFile->WriteNumberRun(kRecCountOffset, counts);
}

void TableStorage_Separate::WriteBitOf(RecID inRecID) {
    // RecIDs 1 to 8 share byte 0, and RecID 9 is in byte 1, at file offset 17. The whole byte is
    // written, neighbours included.
    const std::size_t byte = (inRecID - 1) / 8;
    mFile->Write(&Live().get_Bytes()[byte], kHeaderSize + byte, 1);
}

// The records

RecID TableStorage_Separate::GetNewRecID() {
    const BitSet& live = Live();
    // With records 1, 2 and 4 and mFullUpTo at 2, the hole is 3. Without a hole the number after
    // the physical count is given, here 5 once 3 is filled. Nothing is reserved: asking again
    // before AddRecord gives the same RecID.
    const RecID hole = live.get_IsFull() ? 0 : live.NextBit_0(mFullUpTo);
    mFullUpTo = hole != 0 ? hole - 1 : live.get_MaxValue();
    // One more would wrap to 0, which stands for no record.
    if (mFullUpTo == std::numeric_limits<RecID>::max()) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    return mFullUpTo + 1;
}

void TableStorage_Separate::AddRecord(RecID inRecID) {
    Live().Append(inRecID);
    ++mRecCount;
    mPosition = inRecID;
    // A reused RecID must not inherit a lock from the record that had it before.
    mLocker.ClearLock(inRecID);
    WriteBitOf(inRecID);
    WriteHeader();
}

RecID TableStorage_Separate::DeleteRecord(RecID inRecID) {
    for (const auto& field : mTable.get_Fields()) {
        field->SetBlank(inRecID);
    }
    BitSet& live = Live();
    live.Remove(inRecID);
    // The stored count can be too low in a damaged table, so it is kept from wrapping below 0.
    mRecCount -= mRecCount != 0 ? 1 : 0;
    // The freed RecID is open for reuse, so the next search for a hole must start before it.
    mFullUpTo = std::min(mFullUpTo, inRecID - 1);
    WriteBitOf(inRecID);

    RecID next = live.NextBit_1(inRecID);
    // No record follows, so the table ends at the one before. With records 1, 3 and 7, deleting 7
    // cuts the table to 3 and returns 3, while deleting 3 returns 7 and keeps the size. When no
    // record is left, 0 is returned and mPosition stays as it was.
    if (next == 0) {
        next = live.PrevBit_1(inRecID);
        CutAfter(next);
    }
    WriteHeader();
    return MoveTo(next);
}

void TableStorage_Separate::DeleteRecords(std::span<const RecID> inRecIDs) {
    if (inRecIDs.empty()) {
        return;
    }
    // A large DELETE gives its records in ascending order, which need no copy to find the greatest.
    RecID greatest = inRecIDs.back();
    RecID least = inRecIDs.front();
    // Looks for neighbours that do not ascend strictly, such as 5, 3 or 5, 5. If there are none,
    // the first and last entries are already the least and the greatest.
    if (std::ranges::adjacent_find(inRecIDs, std::greater_equal<>()) != inRecIDs.end()) {
        std::vector<RecID> ascending(inRecIDs.begin(), inRecIDs.end());
        std::ranges::sort(ascending);
        if (std::ranges::adjacent_find(ascending) != ascending.end()) {
            // A RecID given twice would lower mRecCount twice below, so such a list goes to the
            // base class.
            I_TableStorage::DeleteRecords(inRecIDs);
            return;
        }
        greatest = ascending.back();
        least = ascending.front();
    }
    // Each field frees its values of all the records at once, in the order given; the values of different
    // fields lie in different files, so what each file holds is what the records one by one would leave. The
    // table's end is cut once, where the deletions one by one cut it at each greatest record: a cut takes off
    // only records whose values are freed already.
    for (const auto& field : mTable.get_Fields()) {
        field->SetBlanks(inRecIDs);
    }
    BitSet& live = Live();
    for (const RecID recID : inRecIDs) {
        live.Remove(recID);
        mRecCount -= mRecCount != 0 ? 1 : 0;
        WriteBitOf(recID);
    }
    mFullUpTo = std::min(mFullUpTo, least - 1);
    // If 9, 10 and 4 are deleted from records 1 to 10, nothing follows 10 and the cut is made
    // after 8. The position is then looked for from 4, the last one given, and becomes 5.
    if (live.NextBit_1(greatest) == 0) {
        CutAfter(live.PrevBit_1(greatest));
    }
    const RecID last = inRecIDs.back();
    RecID next = live.NextBit_1(last);
    if (next == 0) {
        next = live.PrevBit_1(last);
    }
    WriteHeader();
    MoveTo(next);
}

void TableStorage_Separate::put_PhysicalRecCount(std::uint32_t inCount) {
    // The count can only be lowered here; an equal or greater one changes nothing.
    if (inCount >= Live().get_MaxValue()) {
        return;
    }
    // The cut falls on the last record within inCount, which may be lower: with records 1, 2, 4
    // and 9, a count of 6 leaves a physical count of 4.
    CutAfter(mLive.PrevBit_1(inCount + 1));
    // Counted from the bits, as the cut may have taken off any number of records.
    mRecCount = mLive.get_Count();
    WriteHeader();
}

void TableStorage_Separate::CutAfter(RecID inLast) {
    Live().put_MaxValue(inLast);
    mFullUpTo = std::min(mFullUpTo, inLast);
    mLocker.TrimToRecords(inLast);
    mFile->put_Length(kHeaderSize + BytesForBits(inLast));
    if (inLast != 0) {
        // The last byte can also hold bits of RecIDs that were cut off, so it is written again
        // from memory.
        WriteBitOf(inLast);
    }
    ForEachFieldStorage([&](I_FldStorage& ioStorage) { ioStorage.put_RecordCount(inLast); });
}

void TableStorage_Separate::InitRecords(std::uint32_t inCount) {
    Live().put_MaxValue(inCount);
    mLive.SetAll();
    // All RecIDs up to inCount are in use, so the next new one is inCount + 1.
    mRecCount = mFullUpTo = inCount;
    const std::span<const std::byte> bits = mLive.get_Bytes();
    mFile->put_Length(kHeaderSize + bits.size());
    if (!bits.empty()) {
        mFile->Write(bits.data(), kHeaderSize, static_cast<std::uint32_t>(bits.size()));
    }
    WriteHeader();
}

void TableStorage_Separate::SetRecCount(std::uint32_t inCount) {
    // Changes the stored count alone; the bits stay as they are.
    mRecCount = inCount;
    WriteHeader();
}

bool TableStorage_Separate::Diagnose(I_OStream* ioReport) const {
    if (!mIsOpen) {
        return true;
    }
    // Read from the file, because the size of mLive was limited to the bits that the file holds
    // and would hide a count that is too high.
    const auto physicalCount = mFile->ReadNumber<std::uint32_t>(kPhysicalRecCountOffset);
    const std::uint64_t needed = kHeaderSize + BytesForBits(physicalCount);
    const std::uint64_t length = mFile->get_Length();
    if (length != needed && ioReport) {
        *ioReport << "Error. BitMap should have bytes corresponding to TableHeader.physicalRecCount.\n"
                  << " We have TableHeader.physicalRecCount = " << physicalCount << "\n"
                  << " Bytes needed 16 + " << BytesForBits(physicalCount) << " = " << needed << "\n"
                  << " but we have " << length << "\n\n";
    }
    // A file that is too long fails as well: 20 RecIDs need 3 bytes of bits, so exactly 19 bytes
    // in all. The result is the same without a report stream.
    return length == needed;
}

}  // namespace ork
