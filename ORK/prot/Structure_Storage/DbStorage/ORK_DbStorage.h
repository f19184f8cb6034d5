#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DatabaseHeader.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ZShared/Containers/InPlaceList.h"

namespace ork {

class RollbackJournal;
class VolumeOnFile;

/// The storage of one database: its volumes, its header and its journal.
class DbStorage final : public I_DatabaseStorage {
public:
    /// kDefault stands for a storage on disk.
    explicit DbStorage(EStorageType inType, CacheSet inCaches = GetProcessCaches());

    /// Closes an open storage; a failure to commit is logged.
    ~DbStorage() override;

    DatabaseHeader& get_Header() { return mHeader; }
    const DatabaseHeader& get_Header() const { return mHeader; }
    /// Refuses the open database as a damaged file, naming the main file: for what its header holds that no
    /// sound header holds, and for what damage to the header would make the open meet.
    [[noreturn]] void RefuseMainFileAsDamaged() const;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool inReadOnly) override;
    std::uint64_t get_Size() const override;

    /// Both leave the storage closed when they fail.
    void Create() override;
    void Open() override;

    /// With a journal, both refuse to commit once CheckNoFailure throws. A commit that has only failed to
    /// write can be repeated.
    void Close() override;
    void Flush() override;

    /// Throws again a disk failure that was met outside a commit. It may have stopped a change or a load
    /// half-way, and may have been swallowed since, so what is in memory is unsound until the next Open.
    void CheckNoFailure() const;

    /// Removes the files of a closed database, its journal included.
    void ThrowOut() override;

    /// Whether the storage is closed and its journal holds an unfinished write.
    bool HasPendingRollback() const;

    smart_ptr<I_Volume> get_Volume(EVolumeRole inRole, bool inForWrite = false) const override;
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> inLocation) override;
    EStorageType get_StorageType() const override { return mType; }
    std::uint32_t get_SegmentSize() const override;
    void put_SegmentSize(std::uint32_t inSize) override { mSegmentSize = inSize; }
    DbMode get_Mode() const override { return mHeader.get_Mode(); }
    void put_Mode(DbMode inMode) override;
    bool get_IsOtherByteOrder() const override { return mIsOtherByteOrder; }
    void put_IsOtherByteOrder(bool inIsOther) override { mIsOtherByteOrder = inIsOther; }
    bool get_Journaled() const override { return mJournal != nullptr; }
    void put_Journaled(bool inJournaled) override;
    bool get_IsRolledBack() const override { return mIsRolledBack; }
    /// After a recovery, the journal that was rolled back stays on the disk until the database has read what
    /// the open checks, so that an open refused there leaves it for the next: this puts an empty journal in
    /// its place. The first change, or commit, does so too.
    void ReplaceRecoveredJournal();
    void FlushVolumes() override;
    void WriteChangesAhead() override;
    /// Whether WriteChangesAhead writes pages too, or only syncs the journal; on by default.
    static bool get_WritesPagesAhead();
    static void put_WritesPagesAhead(bool inWrites);

    /// The identities of the files of every volume that have changed since the last call, in no order and
    /// with repeats: what the owner of a file keeps in memory for it can only differ from what the file holds
    /// where the file has changed. RelistChangedFiles hands them back when a commit that took them fails.
    std::vector<std::uint64_t> TakeChangedFiles();
    void RelistChangedFiles(std::span<const std::uint64_t> inIdentities);
    void CloseWithoutCommit() override;
    void Compact() override;
    void SetTolerateMissingRecords(bool inTolerate) override;
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel) override;
    bool DiagnoseRecordVolumes() override;
    /// Makes the index volume of its own anew, empty, where it fails its diagnosis: it holds nothing that
    /// the records do not say, and the caller rebuilds every index. The index files open in it are left
    /// closed and without content. True when it was made anew. Where the journal is switched off, one is
    /// started until the next commit, so the caller must have committed what came before. Where no journal
    /// can be made, fails with ERR_DB_ERROR, or the journal's own error, before the volume is touched.
    bool RenewDamagedIndexVolume();

    /// Removes the files of the volumes that the last Open made where they were missing, once the storage
    /// is closed, unless a commit has been made since: an open that fails leaves the files as it found them.
    void ThrowOutVolumesMadeByOpen() noexcept;

private:
    static constexpr std::size_t kRoleCount = 5;

    VolumeOnFile& get_MainVolume() const;

    /// Null when the role shares the volume of another.
    VolumeOnFile* FindOwnVolume(EVolumeRole inRole) const;

    /// Each role's volume at most once: asked for at every commit, so kept off the heap.
    using VolumeList = InPlaceList<VolumeOnFile*, kRoleCount>;

    /// The volumes that hold stored data, each once, in role order.
    VolumeList get_StoredVolumes() const;

    /// The same and the temporary volume.
    VolumeList get_AllVolumes() const;

    void CheckLocation() const;
    void CheckClosed() const;
    /// Throws where the files beside the main file may be another database's (AreDbFilesOfAnother).
    void RefuseFilesOfAnotherDatabase() const;
    smart_ptr<VolumeOnFile> MakeVolume(EVolumeRole inRole) const;
    void MakeVolumes();
    void CreateVolume(VolumeOnFile& ioVolume, std::uint64_t inSegmentSize) const;
    void MountOrCreate(VolumeOnFile& ioVolume);
    /// An opened database makes its temporary volume when it first asks for it, so that a session that
    /// needs none writes no file for it.
    void StartTemporaryVolume() const;

    /// Closes all files as they are. A journal's file stays, for the next Open to recover from.
    void AbandonVolumes() noexcept;

    /// The volume that holds the indexes, own or shared.
    VolumeOnFile* get_IndexHolder() const;
    /// The part of WriteChangesAhead that writes the pages: false where no volume has enough of them.
    bool WritePagesAhead();

    void Recover(bool inNeedSwap);
    void Commit(bool inKeepsJournal);
    /// Syncs the files of all inVolumes. When two or more have something to sync, all but one of those are
    /// synced on the kernel's threads, and the first failure is thrown once every sync has ended.
    static void SyncVolumes(std::span<VolumeOnFile* const> inVolumes);
    bool CanBeJournaled() const;
    std::unique_ptr<RollbackJournal> MakeJournal(bool inNeedSwap) const;
    /// Makes the journal. Its file is made at the first change, so that a session that changes nothing
    /// makes none; after a recovery, see ReplaceRecoveredJournal.
    void StartJournal();
    /// A journal that was refused its file is as none.
    void ForgetRefusedJournal();
    std::unique_ptr<RollbackJournal> DetachJournal();
    void StopJournal();
    /// Has the journal on the disk say that it is in use before inVolume, the index volume, is emptied, and
    /// throws where it cannot, having changed nothing.
    void MarkIndexVolumeRenewed(VolumeOnFile& ioVolume);
    /// Takes away the journal that MarkIndexVolumeRenewed started and could not use.
    void GiveBackLentJournal();

    const EStorageType mType;
    const CacheSet mCaches;
    smart_ptr<I_Location> mLocation;
    std::uint32_t mSegmentSize = kDefaultSegmentSize;
    bool mIsOtherByteOrder = false;
    bool mIsRolledBack = false;
    bool mAreIndexesLost = false;  ///< Recovered from a crash, and not committed since.
    /// The journal on the disk is still the one that the recovery rolled back.
    bool mKeepsRecoveredJournal = false;
    /// The journal was switched off, and RenewDamagedIndexVolume started one until the next commit.
    bool mIsJournalLent = false;
    /// The volumes that Open made where their files were missing, until the next commit.
    std::vector<VolumeOnFile*> mMadeByOpen;
    DatabaseHeader mHeader;

    /// By role. Several roles may share one volume.
    std::array<smart_ptr<VolumeOnFile>, kRoleCount> mVolumes;
    std::unique_ptr<RollbackJournal> mJournal;
};

}  // namespace ork
