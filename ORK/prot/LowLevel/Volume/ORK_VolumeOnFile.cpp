/*
 * Keeps a volume's segments, its segment map and its table of embedded files in step with the file
 * on disk. Mounting reads the header, then the map whose size the header gives, then the table
 * whose segments the map leads to. A flush first announces the ranges it will write, then writes
 * the files' pages, the table, the map and the header. Attached file objects are bound while the
 * volume is mounted and unbound before the table's records go. Methods that hold the storage lock
 * call others that take it again, so the lock has to be re-entrant.
 */
#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"

#include <algorithm>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/LowLevel/Volume/ORK_File_Embedded_OnFile.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

namespace {

/// A segment must hold a record of the table of files, and is moved through one buffer.
constexpr std::uint32_t kMinSegmentSize = 64;
constexpr std::uint32_t kMaxSegmentSize = 1U << 30;

}  // namespace

VolumeOnFile::VolumeOnFile(EVolumeRole inNumber, smart_ptr<I_File> inFile, smart_ptr<Cache> inCache)
    : mFile(inNumber, std::move(inFile)), mCache(std::move(inCache)) {}

// A failed close is only logged, since an exception must not leave a destructor. The attached
// files are detached in either case, because they were made with a reference to this volume and
// can outlive it.
VolumeOnFile::~VolumeOnFile() {
    const StStorageLock lock;
    try {
        if (mIsMounted) {
            Close();
        }
    } catch (const std::exception& error) {
        LogWarning("Volume was not closed cleanly", error.what());
    }
    for (File_Embedded_OnFile* file : mAttachedFiles) {
        file->DetachFromVolume();
    }
}

void VolumeOnFile::CheckOpen() const {
    if (!mIsMounted) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_File().get_Path());
    }
}

void VolumeOnFile::CheckClosed() const {
    if (mIsMounted) {
        throw xOSFileError(ERR_OS_FILE_OPEN, get_File().get_Path());
    }
}

void VolumeOnFile::CheckWritable() const {
    if (get_IsReadOnly()) {
        throw xOSFileError(ERR_OS_FILE_READ_ONLY, get_File().get_Path());
    }
}

// Rethrows the first failure that mFile noted. It stays until ForgetFailure or Abandon clears it,
// so repeated calls throw the same exception.
void VolumeOnFile::CheckNoFailure() const {
    const StStorageLock lock;
    if (mFile.get_Failure()) {
        std::rethrow_exception(mFile.get_Failure());
    }
}

void VolumeOnFile::ForgetFailure() {
    const StStorageLock lock;
    mFile.ForgetFailure();
}

// Settings

void VolumeOnFile::put_RollbackJournal(I_RollbackJournal* inJournal) {
    const StStorageLock lock;
    FinishWriteBehind();
    mFile.put_Journal(inJournal);
}

void VolumeOnFile::put_IsReadOnly(bool inReadOnly) {
    const StStorageLock lock;
    // The flush has to come before the flag is set: once the file is read-only, Flush returns
    // without writing.
    if (inReadOnly) {
        Flush();
    }
    get_File().put_IsReadOnly(inReadOnly);
}

void VolumeOnFile::put_Location(smart_ptr<I_Location> inLocation) {
    get_File().put_Location(std::move(inLocation));
}

// Ignored while mounted, when the size already determines where each segment lies. Otherwise the
// size is brought into range: 10 becomes 64, for example.
void VolumeOnFile::put_SegmentSize(std::uint32_t inSize) {
    if (!mIsMounted) {
        mHeader.segmentSize = std::clamp(inSize, kMinSegmentSize, kMaxSegmentSize);
    }
}

void VolumeOnFile::put_IsOtherByteOrder(bool inIsOther) {
    if (!mIsMounted) {
        mHeader.isOtherByteOrder = inIsOther;
    }
}

std::uint64_t VolumeOnFile::get_Size() const {
    const StStorageLock lock;
    // Segments count from 1, so the start of the one after the last is the end of the volume. This
    // can differ from the file's length until a flush has adjusted it.
    return mIsMounted ? BeginOfSegment(mSegmentCount + 1) : get_File().get_Size();
}

std::uint32_t VolumeOnFile::get_SegmentCount() const {
    const StStorageLock lock;
    return mSegmentCount;
}

// Creating, opening and closing

void VolumeOnFile::Create() {
    const StStorageLock lock;
    CheckClosed();
    get_File().Create();
    StOnExit undo([this] { Abandon(); });

    // Only the two settings chosen beforehand survive. The other fields return to their defaults,
    // with one map segment and the table in segment 2, which is what the next steps build.
    mHeader = {.isOtherByteOrder = mHeader.isOtherByteOrder, .segmentSize = mHeader.segmentSize};
    mMap.get_File().StartEmpty(get_NeedSwap());
    mMap.get_File().Grow(mHeader.segmentSize);
    CountUsedSegments();
    // The table's own record must be the first one added, because get_OwnFile answers the front of
    // the list.
    put_FileLength(mFiles.AddRecord(FilesTableEmb::kIdentity), EmbeddedFileRecord::kStoredSize);

    // Mounting has to be finished before the flush, which does nothing on a volume that is not
    // mounted.
    FinishMounting();
    Flush();
    undo.Dismiss();
}

void VolumeOnFile::Open() {
    CheckClosed();
    get_File().Open();
    Mount();
}

// Expects the file to be open already. Until the undo is dismissed, any failure runs Abandon,
// which also closes the file.
void VolumeOnFile::Mount() {
    const StStorageLock lock;
    CheckClosed();
    StOnExit undo([this] { Abandon(); });

    const VolumeHeader header = VolumeHeader::ReadFrom(get_File());
    CheckHeader(header);
    // With both copies equal, IsHeaderChanged sees no change in these fields until one of them
    // differs from what the file holds.
    mStoredHeader = mHeader = header;
    if (mCustomHeader) {
        mCustomHeader->Read(get_File(), get_NeedSwap());
    }
    mMap.get_File().Load(mFile, std::uint64_t{mHeader.mapSegmentCount} * mHeader.segmentSize, get_NeedSwap());
    CountUsedSegments();
    LoadFilesTable();
    FinishMounting();
    undo.Dismiss();

    if (mHeader.segmentSize % kPageSize != 0) {
        LogWarning("Incorrect volume segment size",
                   "Volume " + ToString(static_cast<int>(get_VolumeNumber())) + " segment size " +
                       ToString(mHeader.segmentSize) + ". Please clone database.");
    }
}

// Rejects a header before its numbers are used for sizes and offsets. The segment size is checked
// first, since the later steps divide by it.
void VolumeOnFile::CheckHeader(const VolumeHeader& inHeader) const {
    const std::uint64_t length = get_File().get_Length();
    if (inHeader.segmentSize < kMinSegmentSize || inHeader.segmentSize > kMaxSegmentSize ||
        length < kPageSize) {
        ThrowNotADatabase(get_File());
    }
    // Only whole segments behind the header page count. With the map in segment 1 and the table in
    // segment 2, a file that holds just one segment is refused.
    const std::uint64_t storedCount = (length - kPageSize) / inHeader.segmentSize;
    const std::uint64_t largestMap =
        RoundUp(kMaxSegmentCount, inHeader.segmentSize / SegmentMapFile::kNodeSize);
    const std::uint64_t mapCapacity =
        std::uint64_t{inHeader.mapSegmentCount} * (inHeader.segmentSize / SegmentMapFile::kNodeSize);
    // The table must begin behind the map and within the file, which also means that the map's
    // segments lie within the file.
    if (mapCapacity == 0 || mapCapacity > largestMap ||
        inHeader.filesTableSegment <= inHeader.mapSegmentCount || inHeader.filesTableSegment > storedCount) {
        ThrowNotADatabase(get_File());
    }
}

// Reads the table in two steps, since its length and segments are known only from a record inside
// it. A temporary StoredFile carries that first record until mFiles has loaded the whole.
void VolumeOnFile::LoadFilesTable() {
    // The table's own record, which leads to the rest of it, is the first thing in its first segment.
    std::uint8_t ownRecord[EmbeddedFileRecord::kStoredSize];
    mFile.Read(ownRecord, BeginOfSegment(mHeader.filesTableSegment));
    StoredFile table;
    table.record = EmbeddedFileRecord::Load(ownRecord, get_NeedSwap());
    if (table.record.identity != FilesTableEmb::kIdentity) {
        ThrowNotADatabase(get_File());
    }
    // The table's segments are the volume's own structure, as its header is, and the map finds a tree of
    // them that cannot be walked as it finds any file's: for the volume that is a damaged file.
    try {
        LoadSegments(table);
    } catch (const xInternalError& error) {
        if (error.get_ErrorCode() != ERR_INTERNAL_SEGMENTMAP_CORRUPTED) {
            throw;
        }
        ThrowNotADatabase(get_File());
    }

    // These bytes are kept after loading: AddTableWrites compares against them to find the pages
    // that changed.
    mStoredTable.resize(table.record.length);
    ReadData(table, mStoredTable, 0);
    if (table.segments.front() != mHeader.filesTableSegment || !mFiles.Load(mStoredTable, get_NeedSwap())) {
        ThrowNotADatabase(get_File());
    }
    // Load makes records without segments, so the list already walked is handed to the table's own
    // record.
    mFiles.get_OwnFile().segments = std::move(table.segments);
}

void VolumeOnFile::FinishMounting() {
    mIsMounted = true;
    for (File_Embedded_OnFile* file : mAttachedFiles) {
        file->Rebind();
    }
}

void VolumeOnFile::Close() {
    const StStorageLock lock;
    CheckOpen();
    // Runs whether or not the flush succeeds, so a failing Close still leaves the volume closed,
    // and what was not written is dropped.
    const StOnExit close([this] { Abandon(); });
    Flush();
}

// Drops the mounted state without writing the changes listed, and serves as the undo of Create and
// Mount too. The files are unbound first, while the records they use still exist. mHeader is kept,
// so the segment size and byte order remain for a later Create.
void VolumeOnFile::Abandon() {
    const StStorageLock lock;
    FinishWriteBehind();
    for (File_Embedded_OnFile* file : mAttachedFiles) {
        file->Unbind();
    }
    TakeChangedIdentities();
    mIsMounted = false;
    mFiles = {};
    mMap = {};
    mStoredHeader.reset();
    mStoredTable = {};
    mSegmentCount = 0;
    mLostWrite = nullptr;
    mFile.ForgetFailure();
    if (get_File().get_IsOpen()) {
        get_File().Close();
    }
}

void VolumeOnFile::ThrowOut() {
    if (!mIsMounted && get_Exists()) {
        get_File().ThrowOut();
    }
}

// Changed files

void VolumeOnFile::ListChangedFile(File_Embedded_OnFile& ioFile) {
    if (ioFile.mChangedPlace == File_Embedded_OnFile::kNotListed) {
        ioFile.mChangedPlace = mChangedFiles.size();
        mChangedFiles.push_back({&ioFile, ioFile.mIdentity});
    }
}

void VolumeOnFile::ForgetChangedFile(File_Embedded_OnFile& ioFile) {
    if (ioFile.mChangedPlace != File_Embedded_OnFile::kNotListed) {
        ChangedFile& listed = mChangedFiles[ioFile.mChangedPlace];
        // The entry is blanked, not erased, because the files behind it hold their own indexes.
        // With files at 0, 1 and 2, forgetting the second leaves its identity at 1, and the third
        // is still found at 2.
        listed = {nullptr, ioFile.mIdentity};
        ioFile.LeaveChangedList();
    }
}

std::vector<std::uint64_t> VolumeOnFile::TakeChangedIdentities() {
    const StStorageLock lock;
    std::vector<std::uint64_t> identities;
    identities.reserve(mChangedFiles.size());
    for (const ChangedFile& changed : mChangedFiles) {
        // A file renamed since it changed is known by its new identity.
        identities.push_back(changed.file ? changed.file->mIdentity : changed.identity);
        if (changed.file) {
            changed.file->LeaveChangedList();
        }
    }
    mChangedFiles.clear();
    return identities;
}

// Puts back identities without their file objects. A file that changes again gets an entry of its
// own, so an identity can then be listed twice.
void VolumeOnFile::RelistChanged(std::span<const std::uint64_t> inIdentities) {
    const StStorageLock lock;
    for (const std::uint64_t identity : inIdentities) {
        mChangedFiles.push_back({nullptr, identity});
    }
}

// Flushing

void VolumeOnFile::PrepareFlush() {
    const StStorageLock lock;
    FinishWriteBehind();
    if (mIsMounted && !get_IsReadOnly()) {
        PrepareWrites(mFiles.get_Touched());
    }
}

std::vector<VolumeOnFile::PendingWrite> VolumeOnFile::PrepareWrites(std::span<const std::size_t> inTouched) {
    // A write that was lost fails each later flush as well, until Abandon clears it.
    if (mLostWrite) {
        std::rethrow_exception(mLostWrite);
    }

    for (const auto& [file, pages] : ListTouchedUsers(inTouched)) {
        pages->PrepareFlush();
    }
    std::vector<PendingWrite> writes;
    for (const std::size_t place : inTouched) {
        StoredFile* file = place < mFiles.get_Records().size() ? mFiles.get_Records()[place] : nullptr;
        if (!file) {
            continue;
        }
        // Zeros cover the whole pages between the file's end and the end of its segments. With
        // segments of 8 pages, a file of 2.5 pages in one segment has end at page 3, so 5 pages
        // are cleared.
        const std::uint64_t end = RoundUp(file->record.length, kPageSize);
        const std::uint64_t capacity = std::uint64_t{file->record.segmentCount} * mHeader.segmentSize;
        if (file->hasStaleTail && end < capacity) {
            writes.push_back({file, end, std::vector<std::uint8_t>(capacity - end)});
        }
    }
    AddTableWrites(inTouched, writes);
    for (const PendingWrite& write : writes) {
        PrepareWrite(*write.file, write.offset, write.bytes.size());
    }
    mMap.get_File().PrepareFlush(mFile);

    // These two fields are brought up to date only here, so they must be set before the header is
    // compared.
    mHeader.filesCount = mFiles.get_FileCount();
    mHeader.filesTableSegment = mFiles.get_OwnFile().segments.front();
    if (IsHeaderChanged()) {
        mFile.PrepareWrite(0, kPageSize);
    }
    return writes;
}

void VolumeOnFile::AddTableWrites(std::span<const std::size_t> inTouched,
                                  std::vector<PendingWrite>& ioWrites) {
    const std::uint64_t length = mFiles.get_Length();
    const std::uint64_t storedLength = mStoredTable.size();
    // Only the pages of the records listed can differ, and those that the table grew or shrank into; with
    // nothing known of what the file holds, every page.
    std::vector<std::uint64_t> offsets;
    const auto addPageOf = [&](std::uint64_t inOffset) {
        if (inOffset < length) {
            offsets.push_back(StartOfPage(inOffset));
        }
    };
    for (const std::size_t place : inTouched) {
        addPageOf(place * EmbeddedFileRecord::kStoredSize);
        // A record may straddle a page boundary, so the page of its last byte is listed along with
        // that of its first.
        addPageOf((place + 1) * EmbeddedFileRecord::kStoredSize - 1);
    }
    if (length != storedLength) {
        // Growing from 2.5 pages to 4 lists the pages from page 2 on, the one that was partly
        // filled included. A stored length of 0 lists all pages.
        const std::uint64_t same = storedLength == 0 ? 0 : std::min(length, storedLength);
        for (std::uint64_t offset = StartOfPage(same); offset < length; offset += kPageSize) {
            offsets.push_back(offset);
        }
    }
    std::ranges::sort(offsets);
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    // Most flushes find no page of the table that may differ, and make no page to compare.
    if (offsets.empty()) {
        return;
    }

    std::vector<std::uint8_t> page(kPageSize);
    for (const std::uint64_t offset : offsets) {
        mFiles.StoreRange(page, offset, get_NeedSwap());
        const std::size_t used =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, kPageSize));
        const std::size_t stored = static_cast<std::size_t>(
            std::min<std::uint64_t>(storedLength - std::min(offset, storedLength), kPageSize));
        // A differing count of used bytes is enough to write the page. After shrinking from 4
        // pages to 2.5, page 2 is written even if its remaining records are the same.
        if (used != stored || !std::equal(page.begin(), page.begin() + used, mStoredTable.begin() + offset)) {
            ioWrites.push_back({&mFiles.get_OwnFile(), offset, page});
        }
    }
}

void VolumeOnFile::Flush() {
    const StStorageLock lock;
    FinishWriteBehind();
    if (!mIsMounted || get_IsReadOnly()) {
        return;
    }
    // A flush that fails leaves the files listed for the next one.
    const std::vector<std::size_t> touched = mFiles.TakeTouched();
    StOnExit retouch([&] { mFiles.Retouch(touched); });
    const std::vector<PendingWrite> writes = PrepareWrites(touched);

    // From here on the file may hold any mix of the old table and the new one.
    std::vector<std::uint8_t> table = std::exchange(mStoredTable, {});
    WriteFilePages(touched);
    for (const PendingWrite& write : writes) {
        WriteData(*write.file, write.bytes, write.offset);
    }
    // The flags are cleared only after all writes have returned, so a failed flush clears the
    // tails again next time.
    for (const PendingWrite& write : writes) {
        write.file->hasStaleTail = false;
    }
    const std::uint64_t length = mFiles.get_Length();
    table.resize(length);
    for (const PendingWrite& write : writes) {
        // The offset test leaves out the zeros for the table's own stale tail, which begin at or
        // behind its length and are no part of the image.
        if (write.file == &mFiles.get_OwnFile() && write.offset < length) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(length - write.offset, kPageSize));
            std::copy_n(write.bytes.begin(), size, table.begin() + static_cast<std::ptrdiff_t>(write.offset));
        }
    }
    mStoredTable = std::move(table);
    mMap.get_File().Flush(mFile);
    WriteHeaders();
    retouch.Dismiss();

    if (get_File().get_Length() < get_Size()) {
        // The range is empty, so no page needs saving, but the journal still notes the old length
        // before the file grows.
        mFile.Protect(get_File().get_Length(), 0);
        get_File().put_Length(get_Size());
    } else if (!mFile.get_Journal()) {
        // TruncateFreeTail shortens the file without announcing it to the journal, so while one is
        // attached the cut is left to a separate call.
        TruncateFreeTail();
    }
}

bool VolumeOnFile::IsHeaderChanged() const {
    return mStoredHeader != mHeader || (mCustomHeader && mCustomHeader->get_IsDirty());
}

void VolumeOnFile::WriteHeaders() {
    if (!IsHeaderChanged()) {
        return;
    }
    // WriteTo and the custom header write to the file directly, past VolumeFile::Write, so the
    // page must be protected here. It is protected whole because both share it.
    mFile.Protect(0, kPageSize);
    mHeader.WriteTo(get_File());
    if (mCustomHeader) {
        mCustomHeader->Write(get_File(), get_NeedSwap());
    }
    // Set only after both parts are written, so a failure leaves the header counted as changed.
    mStoredHeader = mHeader;
}

void VolumeOnFile::TruncateFreeTail() {
    const StStorageLock lock;
    FinishWriteBehind();
    if (!mIsMounted || get_File().get_Length() <= get_Size()) {
        return;
    }
    // Nothing reads the index volume's free tail, nor that file by its path, which a backup leaves out: so
    // the system may let go of its blocks while the commit's caller goes on. The other volumes are copied by
    // path once a flush has returned, and must have their length by then.
    if (get_VolumeNumber() == EVolumeRole::kIndex) {
        get_File().CutBehind(get_Size());
    } else {
        get_File().put_Length(get_Size());
    }
}

// Embedded files

smart_ptr<I_File> VolumeOnFile::MakeFile(std::uint64_t inIdentity) {
    return MakeRef<File_Embedded_OnFile>(*this, mCache, inIdentity);
}

// Collects the files under the lock and visits them after releasing it, so files added meanwhile
// are not visited. The table's own file is left out.
void VolumeOnFile::ForEachStoredFile(const std::function<void(I_File&)>& inVisit) {
    std::vector<smart_ptr<I_File>> files;
    {
        const StStorageLock lock;
        for (const auto& file : mFiles.get_Records()) {
            if (file && file != &mFiles.get_OwnFile()) {
                files.push_back(MakeFile(file->record.identity));
            }
        }
    }
    for (const smart_ptr<I_File>& file : files) {
        file->Open();
        inVisit(*file);
        file->Close();
    }
}

bool VolumeOnFile::Diagnose(I_OStream* outReport, EVerboseLevel inLevel) {
    const StStorageLock lock;
    DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage,
                             "VolumeOnFile: " + get_File().get_Name());
    bool isSound = true;
    std::uint64_t ownedCount = 0;
    for (const auto& file : mFiles.get_Records()) {
        // Without a report, checking stops at the first fault; with one, it goes on so that the
        // report covers the remaining files.
        if (file && (isSound || outReport)) {
            isSound &=
                mMap.Diagnose(file->record, mHeader.mapSegmentCount + 1, mSegmentCount, outReport, inLevel);
            isSound &= CountSegmentsFor(file->record.length) <= file->record.segmentCount;
            ownedCount += file->record.segmentCount;
        }
    }
    // The totals are compared only on a mounted volume whose files all passed. If the records own
    // 3 and 2 segments, mUsedCount must be 5; a higher count means segments in use that no record
    // owns.
    return section.put_Result(isSound && (!mIsMounted || ownedCount == mUsedCount));
}

}  // namespace ork
