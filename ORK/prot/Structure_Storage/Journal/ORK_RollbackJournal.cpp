#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

RollbackJournal::RollbackJournal(const I_Location& inMainFile, bool inNeedSwap)
    : mName(inMainFile.get_Name() + ".journal"),
      mFile(CreateFileA(inMainFile.get_Parent()->get_Child(mName))),
      mNeedSwap(inNeedSwap) {}

void RollbackJournal::OpenForWrite(bool inSyncsNow) {
    DropWriting();
    if (mFile->get_IsOpen()) {
        mFile->Close();
    }
    // A file that an earlier run left keeps its blocks on the disk until a sync makes the new length
    // durable: sound service pages of its last commit, the first among them where a crash tore its header.
    // The header must not take in any of them, so that file is emptied for good before anything is written.
    const bool isLeft = mFile->get_Exists();
    mFile->Create();
    mStaleEnd = 0;
    mSyncedLength = kPageSize;
    mBatchesSinceSync = 0;
    mIsInUseOnDisk = false;
    mIsRoomSynced.store(false, std::memory_order_relaxed);
    mHeader = {.isInUse = true};
    WriteHeader();
    // Otherwise the header reaches the disk with the first Flush, which comes before any volume is written.
    mNeedsSync = true;
    if (inSyncsNow || isLeft) {
        mFile->Sync();
        mNeedsSync = false;
        mIsInUseOnDisk = true;
    }
    mIsStarted = true;
}

void RollbackJournal::Remove() {
    DropWriting();
    if (mFile->get_IsOpen() || mFile->get_Exists()) {
        mFile->ThrowOut();
    }
}

void RollbackJournal::WriteHeader() {
    mFile->Write(mHeader.Store(mName, mNeedSwap).data(), 0, kPageSize);
}

void RollbackJournal::ClearFirstServicePage() {
    const JournalBlock empty = {};
    mFile->Write(empty.data(), kPageSize, kPageSize);
}

bool RollbackJournal::Start() {
    try {
        OpenForWrite(false);
        MakeRoom();
        return true;
    } catch (const xException& error) {
        // Where no file may be made there never is a journal. A full or failing disk fails the change, which
        // must not go unprotected, and is tried again at the next.
        if (error.get_ErrorCode() != ERR_OS_FILE_READ_ONLY) {
            throw;
        }
        LogWarning("Unable to create rollback journal ", mName + ". Error: " + error.get_ErrorString());
        Remove();
        mIsRefused = true;
        return false;
    }
}

void RollbackJournal::MakeRoom() {
    // The first commit waits for this job before it writes a batch, and so before any volume is written.
    // Once something waits for it, a sync of its own would only come before the one that the journal's next
    // use makes anyway.
    mIsRoomAwaited.store(false, std::memory_order_relaxed);
    mWrite.Start([this] {
        const std::vector<std::uint8_t> zeros(kRoomLength - kPageSize);
        try {
            mFile->Write(zeros.data(), kPageSize, static_cast<std::uint32_t>(zeros.size()));
            if (!mIsRoomAwaited.load(std::memory_order_relaxed)) {
                mFile->Sync();
                mIsRoomSynced.store(true, std::memory_order_relaxed);
            }
        } catch (const xOSFileError&) {
            // The room is only a help: a write that fails leaves blocks past the header's length, which no
            // rollback reads, and a file keeps a failed sync for its next one, which the commit makes.
        }
    });
}

RollbackJournal::VolumeState* RollbackJournal::BeginChange(EVolumeRole inVolume, I_File& inFile) {
    if (mIsRefused) {
        return nullptr;
    }
    if (!mIsStarted) {
        if (!Start()) {
            return nullptr;
        }
    } else if (mIsResetPending) {
        Reset();
    }
    mHasChanges = true;
    if (!mHeader.isInUse) {
        mHeader.isInUse = true;
        mNeedsSync = true;
    }

    const auto number = static_cast<std::uint16_t>(inVolume);
    if (number >= kJournaledVolumeCount) {
        return nullptr;
    }
    VolumeState& volume = mVolumes[number];
    if (!volume.committedLength) {
        AddLength(number, inFile.get_Length());
        volume.committedLength = inFile.get_Length();
    }
    return &volume;
}

void RollbackJournal::SavePages(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                                std::uint64_t inSize) {
    VolumeState* volume = BeginChange(inVolume, inFile);
    if (!volume) {
        return;
    }
    // What lies past the committed length needs no image: the rollback cuts it off.
    const std::uint64_t end = std::min(inOffset + inSize, *volume->committedLength);
    const auto number = static_cast<std::uint16_t>(inVolume);
    for (std::uint64_t page = StartOfPage(inOffset); page < end;) {
        page = volume->savedPages.Has(page) ? page + kPageSize : SaveRun(number, inFile, page, end);
    }
}

bool RollbackJournal::NeedsImage(EVolumeRole inVolume, std::uint64_t inOffset) const {
    const auto number = static_cast<std::size_t>(inVolume);
    // A journal that is not started yet starts with the image that it is handed.
    if (mIsRefused || mIsResetPending || number >= kJournaledVolumeCount) {
        return false;
    }
    const VolumeState& volume = mVolumes[number];
    return (!volume.committedLength || inOffset < *volume.committedLength) &&
           !volume.savedPages.Has(inOffset);
}

bool RollbackJournal::SavesNoImage(EVolumeRole inVolume, const I_File& inFile, std::uint64_t inOffset) const {
    const auto number = static_cast<std::size_t>(inVolume);
    if (mIsRefused || number >= kJournaledVolumeCount) {
        return true;
    }
    // Until the first change of a commit, the volume's file is as that commit left it.
    const VolumeState& volume = mVolumes[number];
    if (!mIsStarted || mIsResetPending || !volume.committedLength) {
        return inOffset >= inFile.get_Length();
    }
    return inOffset >= *volume.committedLength || volume.savedPages.Has(inOffset);
}

void RollbackJournal::SaveImage(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                                std::span<const std::uint8_t, kPageSize> inImage) {
    VolumeState* volume = BeginChange(inVolume, inFile);
    if (!volume || inOffset >= *volume->committedLength || volume->savedPages.Has(inOffset)) {
        return;
    }
    MakeRoomForEntry();
    MakeRoomForImages();
    const std::size_t image = mImages.size();
    std::memcpy(mImages.Add().data(), inImage.data(), kPageSize);
    AddImage(static_cast<std::uint16_t>(inVolume), inOffset, image);
}

void RollbackJournal::MakeRoomForEntry() {
    if (mBatch.entries.size() == RollbackJournalServicePage::kMaxEntryCount) {
        WriteBatch();
    }
    mNeedsSync = true;
}

void RollbackJournal::MakeRoomForImages() {
    // The batch swaps its list with that of the place it is handed on to, so each of those lists is lent a
    // room once, when it first comes to be filled. A journal that saves no image, as one started at an open
    // and stopped at once, takes none.
    if (mImages.get_HasRoom()) {
        return;
    }
    constexpr std::size_t kRoomSize = RollbackJournalServicePage::kMaxEntryCount;
    if (mFirstImageRoom.empty()) {
        // Less than half a huge page, which the heap gives in small pages.
        static_assert(LargeBlockSize<JournalBlock>(kRoomSize) == 0);
        ResizeUnset(mFirstImageRoom, kRoomSize);
        mImages.Lend(mFirstImageRoom.data());
        return;
    }
    if (mImageRooms.empty()) {
        mImageRooms = MakeUnsetLargeVector<JournalBlock>(kBatchesInWriting * kRoomSize);
    }
    mImages.Lend(&mImageRooms[mImageRoomsLent++ * kRoomSize]);
}

void RollbackJournal::AddLength(std::uint16_t inVolume, std::uint64_t inLength) {
    MakeRoomForEntry();
    mBatch.entries.push_back(
        {.kind = RBJ_PageDesc::EKind::kVolumeLength, .volume = inVolume, .volumeOffset = inLength});
}

std::uint64_t RollbackJournal::SaveRun(std::uint16_t inVolume, I_File& inFile, std::uint64_t inStart,
                                       std::uint64_t inLimit) {
    MakeRoomForEntry();
    const auto& savedPages = mVolumes[inVolume].savedPages;
    const std::size_t room = RollbackJournalServicePage::kMaxEntryCount - mBatch.entries.size();
    const std::uint64_t limit = std::min(inLimit, inStart + room * kPageSize);
    std::uint64_t end = inStart + kPageSize;
    while (end < limit && !savedPages.Has(end)) {
        end += kPageSize;
    }

    MakeRoomForImages();
    std::size_t image = mImages.size();
    mImages.Resize(image + (end - inStart) / kPageSize);
    StOnExit dropUnlisted([&] { mImages.Resize(image); });
    inFile.Read(&mImages[image], inStart, static_cast<std::uint32_t>(end - inStart));

    for (std::uint64_t page = inStart; page < end; page += kPageSize) {
        AddImage(inVolume, page, image++);
    }
    return end;
}

void RollbackJournal::SavedPages::Add(std::uint64_t inOffset) {
    const std::uint64_t page = inOffset / kPageSize;
    const std::uint64_t block = page / kPagesPerBlock;
    if (block >= mBlocks.size()) {
        mBlocks.resize(block + 1);
    }
    if (!mBlocks[block]) {
        mBlocks[block] = std::make_unique<Block>();
    }
    (*mBlocks[block])[page % kPagesPerBlock / 64] |= std::uint64_t{1} << (page % 64);
}

void RollbackJournal::AddImage(std::uint16_t inVolume, std::uint64_t inOffset, std::size_t inImage) {
    // The checksum is worked out as the batch is written.
    mBatch.entries.push_back({.kind = RBJ_PageDesc::EKind::kPageImage,
                              .volume = inVolume,
                              .volumeOffset = inOffset,
                              .journalOffset = mHeader.length + (inImage + 1) * kPageSize});
    mVolumes[inVolume].savedPages.Add(inOffset);
}

void RollbackJournal::WriteBatch() {
    // The room's zeros go where the first batches go, so no batch is written before them.
    FinishOtherJobs();
    WrittenBatch& writing = mWriting[mNextWriting];
    writing.Finish(*mFile, mNeedSwap, mFileInUse);
    // The link names the place of the next service page in advance, so this one is never rewritten.
    const std::uint64_t offset = mHeader.length;
    mBatch.previous = mHeader.lastServicePage;
    mBatch.next = offset + kPageSize + mImages.size() * kPageSize;
    std::swap(writing.page, mBatch);
    std::swap(writing.images, mImages);
    writing.offset = offset;
    writing.isWritten = false;

    mHeader.length = writing.page.next;
    mHeader.lastServicePage = offset;
    ++mHeader.servicePageCount;
    ++mBatchesSinceSync;
    mBatch.entries.clear();
    mImages.Clear();
    mNextWriting = (mNextWriting + 1) % kBatchesInWriting;
    writing.job.Start([this, &writing] { writing.Write(*mFile, mNeedSwap, mFileInUse); });
}

void RollbackJournal::WrittenBatch::Write(I_File& ioFile, bool inNeedSwap, std::mutex& ioFileInUse) {
    for (RBJ_PageDesc& entry : page.entries) {
        if (entry.kind == RBJ_PageDesc::EKind::kPageImage) {
            const std::uint64_t image = (entry.journalOffset - offset) / kPageSize - 1;
            entry.checksum = CRC32(images[image].data(), kPageSize);
        }
    }
    const auto imagesSize = static_cast<std::uint32_t>(images.size() * kPageSize);
    const auto stored = page.Store(inNeedSwap);
    // The other batches may be written meanwhile, in any order: nothing past the length in use that the
    // header gives is read, and the header takes them in only once all are written.
    const std::lock_guard lock(ioFileInUse);
    ioFile.Write(stored.data(), offset, kPageSize);
    if (imagesSize != 0) {
        ioFile.Write(images.data(), offset + kPageSize, imagesSize);
    }
    // The next sync then finds most of the journal on the disk already.
    ioFile.StartSync(offset, kPageSize + imagesSize);
    isWritten = true;
}

void RollbackJournal::WrittenBatch::Finish(I_File& ioFile, bool inNeedSwap, std::mutex& ioFileInUse) {
    job.Finish();
    if (!isWritten) {
        Write(ioFile, inNeedSwap, ioFileInUse);
    }
}

void RollbackJournal::FinishOtherJobs() {
    EndFlush();
    mIsRoomAwaited.store(true, std::memory_order_relaxed);
    mWrite.Finish();
}

void RollbackJournal::FinishWriting() {
    FinishOtherJobs();
    FinishBatches();
}

void RollbackJournal::FinishBatches() {
    // Every job ends before a failure is thrown, since the owner may then use the file.
    std::exception_ptr failure;
    for (WrittenBatch& writing : mWriting) {
        try {
            writing.job.Finish();
        } catch (const std::exception&) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The oldest first, so that the file grows in its order.
    for (std::size_t place = 0; place < kBatchesInWriting; ++place) {
        mWriting[(mNextWriting + place) % kBatchesInWriting].Finish(*mFile, mNeedSwap, mFileInUse);
    }
}

void RollbackJournal::DropWriting() noexcept {
    mIsSyncingAhead = false;
    mIsRoomAwaited.store(true, std::memory_order_relaxed);
    try {
        mWrite.Finish();
    } catch (const std::exception&) {
        // What the batches hold is no longer wanted, written or not.
    }
    for (WrittenBatch& writing : mWriting) {
        try {
            writing.job.Finish();
        } catch (const std::exception&) {
            // As above.
        }
        writing.isWritten = true;
    }
}

void RollbackJournal::Flush(EVolumeRole inVolume) {
    // The header that says the journal is in use must be on the disk before such a volume is written.
    if (mIsSyncingAhead && static_cast<std::uint16_t>(inVolume) >= kJournaledVolumeCount &&
        (mIsInUseOnDisk || mIsSyncedAhead.load(std::memory_order_acquire))) {
        return;
    }
    Flush();
}

void RollbackJournal::Flush() {
    EndFlush();
    if (!mNeedsSync) {
        return;
    }
    WriteForSync();
    mFile->Sync();
    NoteSynced();
}

bool RollbackJournal::StartFlush() {
    if (!mNeedsSync || !mHeader.isInUse) {
        return false;
    }
    // The job that made the room has ended once a batch has been waited for.
    FinishWriting();
    if (mIsRoomSynced.exchange(false, std::memory_order_relaxed)) {
        mIsInUseOnDisk = true;
    }
    if (!mIsInUseOnDisk) {
        return false;
    }
    WriteForSync();
    mIsSyncedAhead.store(false, std::memory_order_relaxed);
    mWrite.Start([this] { mFile->Sync(); });
    mIsSyncingAhead = true;
    return true;
}

bool RollbackJournal::StartFlushThen(std::function<void()> inAfter) {
    if (!mIsStarted || mIsRefused || mIsResetPending || !mHeader.isInUse) {
        return false;
    }
    FinishOtherJobs();
    const bool isToSync = mNeedsSync;
    if (isToSync && !mBatch.entries.empty()) {
        WriteBatch();
    }
    // As WriteForSync, but the batches still being written are waited for by the job, while the owner
    // goes on: it hands on no batch and writes no header before the job has ended.
    const bool isStaleToSync = isToSync && mHeader.length > mSyncedLength && mSyncedLength < mStaleEnd &&
                               mHeader.servicePageCount > 1;
    const JournalBlock header = mHeader.Store(mName, mNeedSwap);
    if (mIsRoomSynced.exchange(false, std::memory_order_relaxed)) {
        mIsInUseOnDisk = true;
    }
    mIsSyncedAhead.store(false, std::memory_order_relaxed);
    // The sync waits for the disk, and the writes after it mostly too: they take no worker from the
    // statement.
    mWrite.StartOnOwnThread([this, isToSync, isStaleToSync, header, after = std::move(inAfter)] {
        if (isToSync) {
            FinishBatches();
            if (isStaleToSync) {
                mFile->Sync();
            }
            mFile->Write(header.data(), 0, kPageSize);
            mFile->Sync();
        }
        mIsSyncedAhead.store(true, std::memory_order_release);
        after();
    });
    mIsSyncingAhead = true;
    return true;
}

void RollbackJournal::FinishSyncAhead() noexcept {
    try {
        EndFlush();
    } catch (const std::exception&) {
        // The file keeps the failure of its sync for the next one, which every later Flush makes.
    }
}

void RollbackJournal::EndFlush() {
    if (!mIsSyncingAhead) {
        return;
    }
    mIsSyncingAhead = false;
    mWrite.Finish();
    NoteSynced();
    // What was saved while the sync ran has yet to reach the disk; nothing else changed meanwhile, since a
    // batch handed on or a header written waits for this first.
    if (!mBatch.entries.empty()) {
        mNeedsSync = true;
    }
}

void RollbackJournal::WriteForSync() {
    if (!mBatch.entries.empty()) {
        WriteBatch();
    }
    FinishWriting();
    // Blocks of an earlier commit that were written over must be on the disk before the header takes them
    // in: a crash could otherwise leave some of them as they were, sound, and the recovery would write
    // back images older than the last commit. The first service page is safe without: the commit emptied
    // its block, and each image is held to its checksum there.
    if (mHeader.length > mSyncedLength && mSyncedLength < mStaleEnd && mHeader.servicePageCount > 1) {
        mFile->Sync();
    }
    WriteHeader();
}

void RollbackJournal::NoteSynced() {
    mSyncedLength = mHeader.length;
    mNeedsSync = false;
    mBatchesSinceSync = 0;
    mIsInUseOnDisk = mHeader.isInUse;
}

void RollbackJournal::SyncAhead() noexcept {
    // A change of a few pages would only add a sync to the commit's.
    if (!mIsStarted || mIsRefused || mIsResetPending || mBatchesSinceSync == 0) {
        return;
    }
    try {
        FinishWriting();
    } catch (const std::exception&) {
        // The batch stays unwritten, and the next wait for it writes it again and reports what fails.
        return;
    }
    mBatchesSinceSync = 0;
    mFile->SyncAhead();
}

void RollbackJournal::Reset() {
    if (!mIsStarted || (!mHeader.isInUse && !mIsResetPending)) {
        return;
    }
    // A journal that has taken nothing since it was made has nothing to commit, and its flag may not even
    // have reached the disk.
    if (!mHasChanges && mNeedsSync && !mIsResetPending) {
        return;
    }
    DropWriting();
    mIsResetPending = true;
    // From the header below on, a crash finds nothing to roll back.
    mIsInUseOnDisk = false;
    mIsRoomSynced.store(false, std::memory_order_relaxed);
    // What this commit wrote stays on the disk until a later one writes over it.
    mStaleEnd = std::max(mStaleEnd, mHeader.length);
    mHeader = {};
    mVolumes = {};
    mBatch.entries.clear();
    mImages.Clear();
    mNeedsSync = false;
    mBatchesSinceSync = 0;

    // Cutting a long journal costs more than the sync that writing over its blocks will take, and the room
    // stays whatever the length.
    const std::uint64_t length = mFile->get_Length();
    const std::uint64_t keptLength = length > kMaxCutLength ? length : std::min(length, kRoomLength);
    WriteHeader();
    if (mStaleEnd > kPageSize) {
        ClearFirstServicePage();
    }
    mFile->Sync();
    // Nothing past the file's length is left on the disk once it has been synced.
    mStaleEnd = std::min(mStaleEnd, length);
    mSyncedLength = kPageSize;
    mIsResetPending = false;
    mHasChanges = false;
    if (keptLength < length) {
        CutBack(keptLength);
    }
}

void RollbackJournal::CutBack(std::uint64_t inLength) {
    // Only once the header that is not in use is on the disk: a crash could otherwise keep the cut without
    // it, and the recovery would write back the images that lie before the cut alone, over volumes that
    // hold all of the commit. The cut needs no sync of its own: the blocks that a lost cut leaves behind are
    // stale ones, as those that a long journal keeps, and the next sync, which comes before any of them is
    // taken in, makes the cut durable. A cut that fails leaves the commit whole, and its blocks stale ones.
    try {
        mFile->put_Length(inLength);
    } catch (const xOSFileError&) {
        return;
    }
    mStaleEnd = std::min(mStaleEnd, inLength);
}

}  // namespace ork
