// How a database's storage commits, and recovers from a crash.

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <utility>

#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RecoveredVolumeFile.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Threads/AheadJob.h"

namespace ork {

namespace {

std::atomic<bool> gWritesPagesAhead = true;

}  // namespace

bool DbStorage::get_WritesPagesAhead() {
    return gWritesPagesAhead.load(std::memory_order_relaxed);
}

void DbStorage::put_WritesPagesAhead(bool inWrites) {
    gWritesPagesAhead.store(inWrites, std::memory_order_relaxed);
}

void DbStorage::FlushVolumes() {
    const StStorageLock lock;
    const VolumeList volumes = get_StoredVolumes();
    for (VolumeOnFile* volume : volumes) {
        volume->PrepareFlush();
    }
    // The index volume keeps no images: a crash amid its writes has the next open build it anew, wherever
    // the journal on the disk says that it is in use. When it says so already, as after the sync of the
    // journal's room, the index volume is written while the journal's own sync runs.
    VolumeOnFile* index = FindOwnVolume(EVolumeRole::kIndex);
    const bool isIndexAhead = index && index->get_HasChanges() && mJournal && mJournal->StartFlush();
    if (isIndexAhead) {
        try {
            index->Flush();
        } catch (...) {
            try {
                mJournal->EndFlush();
            } catch (const std::exception&) {
                // The index volume's failure is the one to report; the journal syncs again at its next use.
            }
            throw;
        }
        mJournal->EndFlush();
    }
    for (VolumeOnFile* volume : volumes) {
        if (!isIndexAhead || volume != index) {
            volume->Flush();
        }
    }
}

void DbStorage::Flush() {
    Commit(true);
}

void DbStorage::WriteChangesAhead() {
    const StStorageLock lock;
    if (mJournal && (!get_WritesPagesAhead() || !WritePagesAhead())) {
        mJournal->SyncAhead();
    }
}

bool DbStorage::WritePagesAhead() {
    // Fewer pages cost less to write at the commit than a thread's wake, and the pages of the indexes are
    // about to change.
    constexpr std::uint64_t kLeastSize = 1024 * 1024;
    VolumeList started;
    std::vector<std::shared_ptr<VolumeOnFile::PagesAside>> writes;
    std::uint64_t size = 0;
    const StOnExit release([&] { std::ranges::for_each(started, &VolumeOnFile::FinishWriteBehind); });
    try {
        for (VolumeOnFile* volume : get_StoredVolumes()) {
            if (volume == get_IndexHolder()) {
                continue;
            }
            if (std::shared_ptr<VolumeOnFile::PagesAside> pages = volume->StartWriteBehind()) {
                started.push_back(volume);
                size += pages->get_Size();
                writes.push_back(std::move(pages));
            }
        }
        if (size < kLeastSize || !mJournal->StartFlushThen([writes] {
                std::ranges::for_each(writes, &VolumeOnFile::PagesAside::Write);
            })) {
            return false;
        }
    } catch (const xOSFileError&) {
        // What failed, an image saved or a batch of the journal written, fails again in the commit's flush.
        return false;
    }
    started.clear();
    return true;
}

std::vector<std::uint64_t> DbStorage::TakeChangedFiles() {
    std::vector<std::uint64_t> identities;
    for (VolumeOnFile* volume : get_AllVolumes()) {
        std::ranges::copy(volume->TakeChangedIdentities(), std::back_inserter(identities));
    }
    return identities;
}

void DbStorage::RelistChangedFiles(std::span<const std::uint64_t> inIdentities) {
    get_MainVolume().RelistChanged(inIdentities);
}

void DbStorage::CheckNoFailure() const {
    std::ranges::for_each(get_StoredVolumes(), &VolumeOnFile::CheckNoFailure);
}

void DbStorage::Commit(bool inKeepsJournal) {
    if (!get_IsOpen() || get_IsReadOnly()) {
        return;
    }
    ReplaceRecoveredJournal();
    ForgetRefusedJournal();
    if (mJournal) {
        CheckNoFailure();
    }
    const VolumeList volumes = get_StoredVolumes();
    const StOnExit allowRepeat([&] { std::ranges::for_each(volumes, &VolumeOnFile::ForgetFailure); });
    FlushVolumes();

    // No page of this database is dirty now, so no other thread has reason to touch its files, and
    // the slow part can run without the storage lock.
    SyncVolumes(volumes);
    if (mJournal && (inKeepsJournal || mJournal->get_HasChanges())) {
        mJournal->Reset();
    }
    if (std::exchange(mIsJournalLent, false)) {
        StopJournal();
    }
    mAreIndexesLost = false;
    mMadeByOpen.clear();

    for (VolumeOnFile* volume : volumes) {
        volume->TruncateFreeTail();
    }
}

void DbStorage::SyncVolumes(std::span<VolumeOnFile* const> inVolumes) {
    std::vector<I_File*> written;
    for (VolumeOnFile* volume : inVolumes) {
        if (volume->get_File().get_HasUnsynced()) {
            written.push_back(&volume->get_File());
        }
    }
    // Waking a thread costs more than a sync with nothing to wait for, and most commits write one volume
    // or none: those sync here, one after the other.
    if (written.size() < 2) {
        for (VolumeOnFile* volume : inVolumes) {
            volume->get_File().Sync();
        }
        return;
    }
    // Each written file waits on the disk by itself, and the disk takes several at once: all but the first
    // are synced on the kernel's threads while this one syncs the first and those with nothing to sync.
    std::vector<AheadJob> others(written.size() - 1);
    for (std::size_t i = 1; i < written.size(); ++i) {
        others[i - 1].Start([file = written[i]] { file->Sync(); });
    }
    // Every sync ends before the commit goes on or fails. A file keeps its own failure for its next sync, so
    // only the first is thrown here.
    std::exception_ptr failure;
    const auto syncing = [&](const auto& inSync) {
        try {
            inSync();
        } catch (const std::exception&) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    syncing([&] { written.front()->Sync(); });
    for (VolumeOnFile* volume : inVolumes) {
        I_File& file = volume->get_File();
        if (std::ranges::find(written, &file) == written.end()) {
            syncing([&] { file.Sync(); });
        }
    }
    for (AheadJob& job : others) {
        syncing([&] { job.Finish(); });
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool DbStorage::HasPendingRollback() const {
    if (mType != EStorageType::kDisk || get_IsOpen() || !get_Exists()) {
        return false;
    }
    const smart_ptr<I_File> mainFile = CreateFileA(get_Location());
    mainFile->put_IsReadOnly(true);
    mainFile->Open();
    return MakeJournal(VolumeHeader::ReadFrom(*mainFile).isOtherByteOrder)->WasInterrupted();
}

void DbStorage::Recover(bool inNeedSwap) {
    mIsRolledBack = false;
    mAreIndexesLost = false;
    if (mType != EStorageType::kDisk) {
        return;
    }
    const std::unique_ptr<RollbackJournal> journal = MakeJournal(inNeedSwap);
    if (!journal->WasInterrupted()) {
        return;
    }
    if (get_IsReadOnly()) {
        // The volumes may hold half of a change, and only a writer can take that back.
        throw xOSFileError(ERR_OS_FILE_BUSY, get_Location()->get_Path());
    }

    // The recovery is first made in memory, and each volume mounted as it would leave it: one that is then
    // refused is refused before any file has been written, and the user's next try, or a tool that
    // salvages what it can, finds the files and the journal as they were.
    std::array<smart_ptr<RecoveredVolumeFile>, RollbackJournal::kJournaledVolumeCount> recovered;
    RollbackJournal::VolumeFiles files = {};
    for (std::size_t number = 0; number < files.size(); ++number) {
        VolumeOnFile* volume = FindOwnVolume(static_cast<EVolumeRole>(number));
        if (volume && volume->get_File().get_IsOpen()) {
            recovered[number] = MakeRef<RecoveredVolumeFile>(volume->get_File());
            files[number] = recovered[number].get();
        }
    }
    const bool isRestored = journal->Rollback(files);
    for (std::size_t number = 0; number < files.size(); ++number) {
        if (recovered[number]) {
            const auto trial =
                MakeRef<VolumeOnFile>(static_cast<EVolumeRole>(number), recovered[number], mCaches.data);
            trial->Mount();
            trial->Abandon();
        }
    }
    for (const smart_ptr<RecoveredVolumeFile>& file : recovered) {
        if (file) {
            file->WriteBack();
        }
    }
    mAreIndexesLost = FindOwnVolume(EVolumeRole::kIndex) != nullptr;
    mIsRolledBack = isRestored || mAreIndexesLost;
}

bool DbStorage::CanBeJournaled() const {
    return mType == EStorageType::kDisk && get_IsOpen() && !get_IsReadOnly();
}

std::unique_ptr<RollbackJournal> DbStorage::MakeJournal(bool inNeedSwap) const {
    return std::make_unique<RollbackJournal>(*get_Location(), inNeedSwap);
}

void DbStorage::put_Journaled(bool inJournaled) {
    Flush();
    mIsJournalLent = false;
    ForgetRefusedJournal();
    if (!inJournaled) {
        StopJournal();
    } else if (!mJournal && CanBeJournaled()) {
        StartJournal();
    }
}

void DbStorage::StartJournal() {
    mJournal = MakeJournal(get_MainVolume().get_NeedSwap());
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        volume->put_RollbackJournal(mJournal.get());
    }
    mKeepsRecoveredJournal = mIsRolledBack || mAreIndexesLost;
}

void DbStorage::ReplaceRecoveredJournal() {
    if (!std::exchange(mKeepsRecoveredJournal, false) || !mJournal || mJournal->get_IsStarted()) {
        return;
    }
    try {
        // The file must tell a later Open at once that the indexes are lost, and the journal that was rolled
        // back must not be met again.
        mJournal->OpenForWrite(mAreIndexesLost);
    } catch (const xException& error) {
        LogWarning("Unable to create rollback journal ",
                   mJournal->get_Name() + ". Error: " + error.get_ErrorString());
        // After a crash the file still has to tell the next Open that the indexes are lost.
        if (mAreIndexesLost) {
            throw;
        }
        mJournal->Remove();
        // Where no file may be made there never is a journal. A full or failing disk is tried again before
        // the first write, which must not go unprotected.
        if (error.get_ErrorCode() == ERR_OS_FILE_READ_ONLY) {
            DetachJournal();
        }
    }
}

void DbStorage::ForgetRefusedJournal() {
    if (mJournal && mJournal->get_IsRefused()) {
        DetachJournal();
    }
}

void DbStorage::StopJournal() {
    if (const std::unique_ptr<RollbackJournal> journal = DetachJournal()) {
        journal->Remove();
    }
}

std::unique_ptr<RollbackJournal> DbStorage::DetachJournal() {
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        volume->put_RollbackJournal(nullptr);
    }
    return std::move(mJournal);
}

}  // namespace ork
