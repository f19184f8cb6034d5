#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ORK/prot/LowLevel/Volume/ORK_I_RollbackJournal.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournalFormat.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Threads/AheadJob.h"

namespace ork {

/// Keeps the old image of every page of the main, data and BLOB volumes that was overwritten since
/// the last commit, and their old lengths, so that an interrupted write can be undone when the
/// database is next opened. Of the index volume it notes only that it may have changed.
///
/// Between two commits a block is written once, so what has been synced is never endangered by what comes
/// later. A journal keeps its room through a commit, and a long one all its blocks; a commit empties the
/// block of the first service page, and the header takes in no later service page written over an earlier
/// block before that block is synced.
///
/// The file is made at the first change of a session, and its room written and synced, with its name, on one
/// of the kernel's threads while the changes go on, so that a commit whose images fit there waits for no more
/// than its own blocks.
///
/// Full batches of entries are written, with their images and their checksums, on the kernel's threads while
/// the owner goes on, two at a time: the checksums of one are worked out while the other is written, and
/// their writes take turns on the file. The batch after next, the header and every other use of the file wait
/// for them. A write that fails there is reported by the batch that waits for it, as one of its own would be,
/// and is tried again after.
class RollbackJournal final : public I_RollbackJournal {
public:
    static constexpr std::size_t kJournaledVolumeCount = 3;

    /// A commit cuts the file back to its room when it is no longer than this, and otherwise keeps the
    /// blocks for the next commit to write over.
    static constexpr std::uint64_t kMaxCutLength = 256 * 1024;

    /// The blocks that a journal writes as it is made, and that a commit never cuts away. A commit whose
    /// images fit there writes over blocks that are already the file's, so that its syncs have only data to
    /// wait for, not the file system's own records of a file that grew or shrank.
    static constexpr std::uint64_t kRoomLength = 128 * 1024;

    /// The open files of the journaled volumes, by number; null for one that the database lacks.
    using VolumeFiles = std::array<I_File*, kJournaledVolumeCount>;

    /// The journal that lies beside a database's main file. Its file is not touched.
    RollbackJournal(const I_Location& inMainFile, bool inNeedSwap);

    const String& get_Name() const { return mName; }

    /// True when a file was left by a run that ended with changes it had not committed, or of
    /// which that cannot be told.
    bool WasInterrupted() const;

    /// Restores and syncs the volumes from the file that was left, which stays as it is.
    /// False when it held nothing to restore.
    bool Rollback(const VolumeFiles& ioVolumes) const;

    /// Starts an empty journal in place of any old one. It counts as in use until the first Reset.
    /// When it fails, SavePages tries again. Unless inSyncsNow, the empty journal is synced only
    /// before the first volume is written, or with its room, and not at all when neither is.
    void OpenForWrite(bool inSyncsNow);

    /// True when the first change found that no file may be made where the journal lies. Such a journal
    /// takes nothing, and the volumes are written as if there were none.
    bool get_IsRefused() const { return mIsRefused; }

    /// True once this object has put a journal of its own in place of the file that it found.
    bool get_IsStarted() const { return mIsStarted; }

    /// True when a volume may have been written since the last commit.
    bool get_HasChanges() const { return mHasChanges; }

    void SavePages(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                   std::uint64_t inSize) override;
    bool NeedsImage(EVolumeRole inVolume, std::uint64_t inOffset) const override;
    bool SavesNoImage(EVolumeRole inVolume, const I_File& inFile, std::uint64_t inOffset) const override;
    void SaveImage(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                   std::span<const std::uint8_t, kPageSize> inImage) override;
    void Flush(EVolumeRole inVolume) override;
    /// Makes all that was saved durable.
    void Flush();

    /// Flush with its sync handed to one of the kernel's threads, where the header on the disk already says
    /// that the journal is in use: until EndFlush, a volume that keeps no images may be written, since a
    /// crash then has the open build it anew, while any other use of the journal waits for the sync. False,
    /// with nothing done, where the header does not say so or nothing is to be synced.
    bool StartFlush();
    /// Waits for the sync that StartFlush or StartFlushThen handed on, and throws its failure, which the next
    /// Flush meets again. Does nothing when none was.
    void EndFlush();

    /// Flush with its wait for the batches still being written, its header and its sync handed to a thread
    /// of its own, which then runs inAfter, for writes of the journaled volumes' pages whose images were
    /// saved before, while the owner goes on: inAfter runs there only once the sync has
    /// succeeded, and must not throw. It need not wait for the header to be on the disk already: a volume
    /// that keeps no images may be written only once the sync has ended. Images saved meanwhile stay to be
    /// synced by the next Flush, and any other use of the file waits for the job. False, with nothing done,
    /// where the journal takes nothing or holds no change.
    bool StartFlushThen(std::function<void()> inAfter);
    void FinishSyncAhead() noexcept override;

    /// Has the disk take the images of the full batches on a thread of its own, so that the Flush after a
    /// change that goes on with other work for a while, as a column rewritten before its index changes,
    /// finds most of them on the disk. It adds a sync and takes the place of none; a failure it meets is
    /// the next Flush's. The batch being filled stays in memory, so the file's layout is that of before;
    /// and where no full batch was handed on since the last sync, it does nothing.
    void SyncAhead() noexcept;

    /// The moment of commit. The volumes must have been synced.
    void Reset();

    /// Closes and removes the file, if there is one.
    void Remove();

private:
    /// The images of a batch, in the room for a full batch's that the journal lends it for good. An image
    /// is always filled before it is used, so the room is left unset.
    class BatchImages {
    public:
        bool get_HasRoom() const { return mRoom != nullptr; }
        void Lend(JournalBlock* inRoom) { mRoom = inRoom; }
        std::size_t size() const { return mCount; }
        JournalBlock* data() const { return mRoom; }
        JournalBlock& operator[](std::size_t inAt) const { return mRoom[inAt]; }
        JournalBlock& Add() { return mRoom[mCount++]; }
        /// The room holds RollbackJournalServicePage::kMaxEntryCount images, as many as a batch has entries.
        void Resize(std::size_t inCount) { mCount = inCount; }
        void Clear() { mCount = 0; }

    private:
        JournalBlock* mRoom = nullptr;
        std::size_t mCount = 0;
    };

    /// The whole pages of a volume that have their image, a bit for each by its number. Each look-up is a bit
    /// test, which a large change makes several times for each page; the bits come in blocks, each made when
    /// the first page of its stretch is saved, so a change far into a large volume takes little room. Every
    /// offset handed to it is the start of a whole page of the volume.
    class SavedPages {
    public:
        bool Has(std::uint64_t inOffset) const {
            const std::uint64_t page = inOffset / kPageSize;
            const std::uint64_t block = page / kPagesPerBlock;
            return block < mBlocks.size() && mBlocks[block] &&
                   ((*mBlocks[block])[page % kPagesPerBlock / 64] >> (page % 64) & 1) != 0;
        }
        void Add(std::uint64_t inOffset);

    private:
        /// 128 MiB of a volume in 4 KiB of bits.
        static constexpr std::uint64_t kPagesPerBlock = 32768;
        using Block = std::array<std::uint64_t, kPagesPerBlock / 64>;
        std::vector<std::unique_ptr<Block>> mBlocks;
    };

    struct VolumeState {
        std::optional<std::uint64_t> committedLength;
        SavedPages savedPages;
    };

    std::optional<RollbackJournalHeader> ReadHeader(I_File& inFile) const;
    void WriteHeader();
    /// Empties the block where the next commit's first service page goes, so that no crash can leave an
    /// earlier one there, sound, for the recovery to follow.
    void ClearFirstServicePage();
    /// Cuts the file of a commit that has taken place back to inLength, or leaves it as it is when that
    /// fails: the cut only saves room.
    void CutBack(std::uint64_t inLength);
    /// Makes the journal ready to take the images of a volume, and answers its state, or null for a volume
    /// that is not journaled.
    VolumeState* BeginChange(EVolumeRole inVolume, I_File& inFile);
    /// Makes the file at the first change of a journal that was not opened before. False when it is refused.
    bool Start();
    /// Writes the room of a journal just made, and syncs the file and its name, while the changes go on.
    void MakeRoom();
    void AddLength(std::uint16_t inVolume, std::uint64_t inLength);
    void AddImage(std::uint16_t inVolume, std::uint64_t inOffset, std::size_t inImage);
    /// Saves, with one read, the unsaved page at inStart and those that adjoin it below inLimit, as far
    /// as the batch has room. Answers where the run ends.
    std::uint64_t SaveRun(std::uint16_t inVolume, I_File& inFile, std::uint64_t inStart,
                          std::uint64_t inLimit);
    void MakeRoomForEntry();
    /// Lends the list of images its room at its first use.
    void MakeRoomForImages();
    void WriteBatch();
    /// Waits for the jobs that are not batches: the room's, and a sync that StartFlush handed on.
    void FinishOtherJobs();
    /// What Flush writes before its sync: the batch, and the header that takes it in.
    void WriteForSync();
    /// What Flush notes once the file is synced.
    void NoteSynced();
    /// Waits for the batches being written, and throws the first failure once none is still being written;
    /// a batch whose write failed before is written here.
    void FinishWriting();
    /// The part of FinishWriting that waits for the batches alone.
    void FinishBatches();
    /// The same where the batches are no longer wanted: what has not been written stays so.
    void DropWriting() noexcept;

    const String mName;
    const smart_ptr<I_File> mFile;
    const bool mNeedSwap;

    RollbackJournalHeader mHeader;
    std::array<VolumeState, kJournaledVolumeCount> mVolumes;

    /// The rooms of the lists of images, the one being filled and those of the batches in writing, lent a
    /// room at a time; they outlive the batches' jobs, which read their rooms. The first, made at the first
    /// image, is a block of the heap's, in small pages, each mapped as an image first fills it: most commits
    /// save a few images, and the first touch of a huge page, which clears all of it, took them milliseconds
    /// where the host had taken the memory back. The others, which only a change of more than a batch fills,
    /// come in one block in huge pages, where fresh memory in small pages would take a fault of the system
    /// for each image.
    LargeVector<JournalBlock> mFirstImageRoom;
    LargeVector<JournalBlock> mImageRooms;
    std::size_t mImageRoomsLent = 0;
    /// The entries not yet written, and their images.
    RollbackJournalServicePage mBatch;
    BatchImages mImages;

    /// The blocks before this offset may hold what an earlier commit wrote.
    std::uint64_t mStaleEnd = 0;

    /// The length in use that the header on the disk gives.
    std::uint64_t mSyncedLength = kPageSize;

    bool mIsStarted = false;
    bool mIsRefused = false;
    bool mHasChanges = false;
    bool mNeedsSync = false;
    /// The header on the disk says in use: a crash leaves a journal to roll back, and the indexes lost.
    bool mIsInUseOnDisk = false;
    /// StartFlush or StartFlushThen handed the sync to the job.
    bool mIsSyncingAhead = false;
    /// Set by that job once its sync has succeeded.
    std::atomic<bool> mIsSyncedAhead = false;

    /// The full batches handed on since the file was last synced, or synced ahead.
    std::uint32_t mBatchesSinceSync = 0;

    /// A Reset failed half-way, so the file must be emptied before it can take entries again.
    bool mIsResetPending = false;

    /// A batch handed on to be written, which only its job touches until it has finished.
    struct WrittenBatch {
        /// ioFileInUse is held while the file is written, since a file takes one writer at a time.
        void Write(I_File& ioFile, bool inNeedSwap, std::mutex& ioFileInUse);
        /// Waits for the job, throws its failure, and writes the batch here where that failed before.
        void Finish(I_File& ioFile, bool inNeedSwap, std::mutex& ioFileInUse);

        RollbackJournalServicePage page;
        BatchImages images;
        std::uint64_t offset = 0;
        bool isWritten = true;
        /// Last, so that it waits for a running write before the rest goes.
        AheadJob job;
    };
    /// A large change fills batches faster than the file takes them, and the flush ahead leaves what is
    /// still being written to its thread.
    static constexpr std::size_t kBatchesInWriting = 8;
    /// Held by a batch's write while the owner may use the file only after every batch's job has ended.
    std::mutex mFileInUse;
    std::array<WrittenBatch, kBatchesInWriting> mWriting;
    /// The place of the next batch to hand on, which holds the one handed on longest ago.
    std::size_t mNextWriting = 0;
    /// Set once the owner waits for the job that makes the room.
    std::atomic<bool> mIsRoomAwaited = false;
    /// Set by the job that makes the room once its sync, which takes the header in use, has succeeded.
    std::atomic<bool> mIsRoomSynced = false;
    /// The room's job and the sync that StartFlush hands on. Last, so that it waits for a running one before
    /// the rest goes.
    AheadJob mWrite;
};

}  // namespace ork
