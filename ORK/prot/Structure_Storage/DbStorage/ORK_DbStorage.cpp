#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"

#include <algorithm>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Files/FileWin.h"
#include "ZShared/Files/File_RAM.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

namespace {

using enum EVolumeRole;

constexpr std::size_t SlotOf(EVolumeRole inRole) {
    return static_cast<std::size_t>(inRole);
}

/// For each mode, the volume that serves each role.
constexpr EVolumeRole kVolumesOfModes[][5] = {
    {kMain, kMain, kMain, kMain, kTemporary},   // kDscDatBlbInd
    {kMain, kData, kData, kData, kTemporary},   // kDsc_DatBlbInd
    {kMain, kData, kData, kIndex, kTemporary},  // kDsc_DatBlb_Ind
    {kMain, kData, kBlob, kIndex, kTemporary},  // kDsc_Dat_Blb_Ind
    {kMain, kMain, kMain, kIndex, kTemporary},  // kDscDatBlb_Ind
    {kMain, kMain, kBlob, kIndex, kTemporary},  // kDscDat_Blb_Ind
    {kMain, kMain, kBlob, kMain, kTemporary},   // kDscDatInd_Blb
    {kMain, kData, kBlob, kData, kTemporary},   // kDsc_DatInd_Blb
};

DbMode ValidMode(DbMode inMode) {
    return static_cast<std::size_t>(inMode) - 1 < std::size(kVolumesOfModes) ? inMode : kDefaultDbMode;
}

}  // namespace

DbStorage::DbStorage(EStorageType inType, CacheSet inCaches)
    : mType(inType == EStorageType::kRAM ? inType : EStorageType::kDisk),
      mCaches(inCaches.data ? std::move(inCaches) : MakePrivateCaches()) {
    mVolumes[SlotOf(kMain)] = MakeVolume(kMain);
    get_MainVolume().put_CustomHeader(&mHeader);
}

DbStorage::~DbStorage() {
    try {
        Close();
    } catch (const std::exception& error) {
        LogWarning("Database storage was not closed cleanly", error.what());
    }
    get_MainVolume().put_CustomHeader(nullptr);
}

// Volumes

VolumeOnFile& DbStorage::get_MainVolume() const {
    return *mVolumes[SlotOf(kMain)];
}

VolumeOnFile* DbStorage::get_IndexHolder() const {
    return mVolumes[SlotOf(kIndex)].get();
}

VolumeOnFile* DbStorage::FindOwnVolume(EVolumeRole inRole) const {
    VolumeOnFile* volume = mVolumes[SlotOf(inRole)].get();
    return volume && volume->get_VolumeNumber() == inRole ? volume : nullptr;
}

DbStorage::VolumeList DbStorage::get_StoredVolumes() const {
    VolumeList volumes;
    for (const EVolumeRole role : {kMain, kData, kBlob, kIndex}) {
        if (VolumeOnFile* volume = FindOwnVolume(role)) {
            volumes.push_back(volume);
        }
    }
    return volumes;
}

DbStorage::VolumeList DbStorage::get_AllVolumes() const {
    VolumeList volumes = get_StoredVolumes();
    if (VolumeOnFile* temporary = FindOwnVolume(kTemporary)) {
        volumes.push_back(temporary);
    }
    return volumes;
}

smart_ptr<I_Volume> DbStorage::get_Volume(EVolumeRole inRole, bool inForWrite) const {
    const bool isDiverted = inRole == kIndex && inForWrite && get_IsReadOnly();
    const EVolumeRole role = isDiverted ? kTemporary : inRole;
    if (role == kTemporary) {
        StartTemporaryVolume();
    }
    return mVolumes[SlotOf(role)];
}

void DbStorage::StartTemporaryVolume() const {
    VolumeOnFile* temporary = FindOwnVolume(kTemporary);
    if (temporary && !temporary->get_IsOpen() && get_IsOpen()) {
        CreateVolume(*temporary, kDefaultSegmentSize);
    }
}

smart_ptr<VolumeOnFile> DbStorage::MakeVolume(EVolumeRole inRole) const {
    smart_ptr<I_File> file = MakeRef<FileWin>();
    if (mType == EStorageType::kRAM) {
        file = MakeRef<File_RAM>();
    }
    return MakeRef<VolumeOnFile>(inRole, file, inRole == kTemporary ? mCaches.temporary : mCaches.data);
}

void DbStorage::MakeVolumes() {
    const auto& servers = kVolumesOfModes[static_cast<std::size_t>(ValidMode(get_Mode())) - 1];
    for (const EVolumeRole role : {kData, kBlob, kIndex, kTemporary}) {
        const EVolumeRole server = servers[SlotOf(role)];
        if (server != role) {
            mVolumes[SlotOf(role)] = mVolumes[SlotOf(server)];
        } else if (!FindOwnVolume(role)) {
            mVolumes[SlotOf(role)] = MakeVolume(role);
        }
    }

    const DbFileNames names = MakeDbFileNames(mLocation->get_Path());
    for (const auto& [role, name] :
         {std::pair(kData, names.data), {kBlob, names.blob}, {kIndex, names.index}}) {
        if (VolumeOnFile* volume = FindOwnVolume(role)) {
            volume->put_Location(mLocation->get_Parent()->get_Child(name));
            volume->put_IsReadOnly(get_IsReadOnly());
        }
    }
    FindOwnVolume(kTemporary)->put_Location(I_Disk_Location::GetTempFile(names.temporary));
}

// Settings

void DbStorage::RefuseMainFileAsDamaged() const {
    ThrowNotADatabase(get_MainVolume().get_File());
}

smart_ptr<I_Location> DbStorage::get_Location() const {
    return get_MainVolume().get_Location();
}

void DbStorage::put_Location(smart_ptr<I_Location> inLocation) {
    CheckClosed();
    const bool isUsable = QueryAs<I_Disk_Location>(inLocation) && !inLocation->get_Path().isEmpty();
    mLocation = isUsable ? std::move(inLocation) : nullptr;
    CheckLocation();
    get_MainVolume().put_Location(
        mLocation->get_Parent()->get_Child(MakeDbFileNames(mLocation->get_Path()).main));
}

void DbStorage::CheckLocation() const {
    if (!mLocation) {
        throw xDBError(ERR_DB_LOCATION);
    }
}

void DbStorage::CheckClosed() const {
    if (get_IsOpen()) {
        throw xOSFileError(ERR_OS_FILE_OPEN, get_Location()->get_Path());
    }
}

bool DbStorage::get_Exists() const {
    return mLocation && get_MainVolume().get_Exists();
}

bool DbStorage::get_IsOpen() const {
    return get_MainVolume().get_IsOpen();
}

bool DbStorage::get_IsReadOnly() const {
    return get_MainVolume().get_IsReadOnly();
}

void DbStorage::put_IsReadOnly(bool inReadOnly) {
    if (inReadOnly == get_IsReadOnly()) {
        return;
    }
    Flush();
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        volume->put_IsReadOnly(inReadOnly);
    }
    ForgetRefusedJournal();
    if (!mJournal && CanBeJournaled()) {
        StartJournal();
    }
}

std::uint64_t DbStorage::get_Size() const {
    std::uint64_t size = 0;
    for (const VolumeOnFile* volume : get_AllVolumes()) {
        size += volume->get_IsOpen() || (mLocation && volume->get_Exists()) ? volume->get_Size() : 0;
    }
    return size;
}

std::uint32_t DbStorage::get_SegmentSize() const {
    return get_IsOpen() ? mVolumes[SlotOf(kData)]->get_SegmentSize() : mSegmentSize;
}

void DbStorage::put_Mode(DbMode inMode) {
    if (!get_IsOpen()) {
        mHeader.put_Mode(inMode);
    }
}

void DbStorage::SetTolerateMissingRecords(bool inTolerate) {
    for (VolumeOnFile* volume : get_AllVolumes()) {
        volume->put_TolerateMissingRecords(inTolerate);
    }
}

// Creating, opening and closing

void DbStorage::CreateVolume(VolumeOnFile& ioVolume, std::uint64_t inSegmentSize) const {
    const std::uint64_t size = RoundUp(std::max<std::uint64_t>(inSegmentSize, 1), kPageSize);
    ioVolume.put_SegmentSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)));
    ioVolume.put_IsOtherByteOrder(get_MainVolume().get_NeedSwap());
    ioVolume.Create();
    if (ioVolume.get_VolumeNumber() != kTemporary) {
        ioVolume.get_File().Sync();
    }
}

void DbStorage::Create() {
    CheckLocation();
    CheckClosed();
    if (mType == EStorageType::kDisk) {
        RefuseFilesOfAnotherDatabase();
    }
    StOnExit undo([this] { AbandonVolumes(); });

    mIsRolledBack = false;
    mAreIndexesLost = false;
    put_Mode(ValidMode(get_Mode()));
    MakeVolumes();
    get_MainVolume().put_IsOtherByteOrder(mIsOtherByteOrder);

    // A main volume that holds only the schema has many small files.
    CreateVolume(get_MainVolume(), FindOwnVolume(kData) ? kPageSize : mSegmentSize);
    if (mType == EStorageType::kDisk) {
        MakeJournal(mIsOtherByteOrder)->Remove();
    }
    for (VolumeOnFile* volume : get_AllVolumes()) {
        if (!volume->get_IsOpen()) {
            CreateVolume(*volume, mSegmentSize);
        }
    }
    put_Journaled(true);
    undo.Dismiss();
}

void DbStorage::RefuseFilesOfAnotherDatabase() const {
    // The data, BLOB, index and journal files are named without the main file's extension, so that
    // "sales.bak" names those of "sales.zdb". Where they lie with no main file of this name, or beside the
    // main file of another database too, they may be another database's, which a new one would write over
    // and a failed one would remove, and which an open would read and write as its own.
    const String path = get_MainVolume().get_Location()->get_Path();
    if (AreDbFilesOfAnother(path)) {
        throw xDBError(ERR_DB_LOCATION, path);
    }
}

void DbStorage::Open() {
    CheckLocation();
    CheckClosed();
    if (mType == EStorageType::kDisk) {
        // A database whose main file is missing fails to open as such.
        if (get_MainVolume().get_Exists()) {
            RefuseFilesOfAnotherDatabase();
        }
        // A restore that was cut off after it had decided to put its files in place finishes first.
        FinishDbFileSwitch(get_MainVolume().get_Location()->get_Path());
    }
    mMadeByOpen.clear();
    StOnExit undo([this] {
        AbandonVolumes();
        ThrowOutVolumesMadeByOpen();
    });

    // The mode and the byte order never change, so they can be trusted before the recovery.
    I_File& mainFile = get_MainVolume().get_File();
    mainFile.Open();
    const bool needSwap = VolumeHeader::ReadFrom(mainFile).isOtherByteOrder;
    mHeader.Read(mainFile, needSwap);
    MakeVolumes();
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        if (!volume->get_File().get_IsOpen() && volume->get_Exists()) {
            volume->get_File().Open();
        }
    }
    Recover(needSwap);

    for (VolumeOnFile* volume : get_StoredVolumes()) {
        MountOrCreate(*volume);
    }
    if (CanBeJournaled()) {
        StartJournal();
    }
    undo.Dismiss();
}

void DbStorage::MountOrCreate(VolumeOnFile& ioVolume) {
    const bool isLost = mAreIndexesLost && ioVolume.get_VolumeNumber() == kIndex;
    if (ioVolume.get_File().get_IsOpen() && !isLost) {
        return ioVolume.Mount();
    }
    if (!ioVolume.get_File().get_IsOpen()) {
        mMadeByOpen.push_back(&ioVolume);
    }
    ioVolume.Abandon();
    CreateVolume(ioVolume, isLost ? get_SegmentSize() : kDefaultSegmentSize);
}

void DbStorage::ThrowOutVolumesMadeByOpen() noexcept {
    if (get_IsOpen()) {
        return;
    }
    for (VolumeOnFile* volume : std::exchange(mMadeByOpen, {})) {
        try {
            volume->ThrowOut();
        } catch (const xException& error) {
            LogWarning("Volume made by a failed open was not removed", error.get_ErrorString());
        }
    }
}

void DbStorage::Close() {
    if (!get_IsOpen()) {
        return;
    }
    const StOnExit close([this] { AbandonVolumes(); });
    Commit(false);
    StopJournal();
}

void DbStorage::CloseWithoutCommit() {
    if (!get_IsOpen()) {
        return;
    }
    const StOnExit close([this] { AbandonVolumes(); });
    ForgetRefusedJournal();
    if (!mJournal) {
        // Nothing could undo what has been written already, so the files are left whole instead.
        FlushVolumes();
    } else if (!mJournal->get_HasChanges() && !mAreIndexesLost && !mKeepsRecoveredJournal) {
        StopJournal();
    }
}

void DbStorage::AbandonVolumes() noexcept {
    for (VolumeOnFile* volume : get_AllVolumes()) {
        volume->Abandon();
    }
    DetachJournal();
    try {
        if (VolumeOnFile* temporary = FindOwnVolume(kTemporary)) {
            temporary->ThrowOut();
        }
    } catch (const xException& error) {
        LogWarning("Temporary volume was not removed", error.get_ErrorString());
    }
}

void DbStorage::ThrowOut() {
    if (get_IsOpen()) {
        ThrowInternalError(ERR_INTERNAL_EMBFILE_IS_OPENED, get_Location()->get_Path());
    }
    CheckLocation();

    // The file knows its mode best, and opening it proves that nobody else is writing to it.
    I_File& mainFile = get_MainVolume().get_File();
    const StOnExit close([this] { get_MainVolume().Abandon(); });
    if (mainFile.get_Exists()) {
        mainFile.Open();
        mHeader = DatabaseHeader::ReadFrom(mainFile);
    }
    MakeVolumes();
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        volume->ThrowOut();
    }
    if (mType == EStorageType::kDisk) {
        MakeJournal(false)->Remove();
    }
}

// Maintenance

void DbStorage::Compact() {
    // Moving the segments of a volume whose map or table of files is damaged would spread the damage, or
    // fail amid the moves: COMPACT refuses before it moves any.
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        if (volume->get_IsOpen() && !volume->Diagnose(nullptr, EVerboseLevel::kNone)) {
            const String path = volume->get_File().get_Path();
            throw xDBError(
                ERR_DB_ERROR,
                volume == FindOwnVolume(kIndex)
                    ? "the index volume \"" + path + "\" is damaged, which REINDEX makes anew before COMPACT"
                    : "the volume \"" + path + "\" is damaged, which COMPACT does not mend");
        }
    }
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        volume->Compact();
    }
}

bool DbStorage::RenewDamagedIndexVolume() {
    VolumeOnFile* volume = FindOwnVolume(kIndex);
    if (!volume || !volume->get_IsOpen() || get_IsReadOnly() ||
        volume->Diagnose(nullptr, EVerboseLevel::kNone)) {
        return false;
    }
    LogWarning("Index volume is damaged and is made anew", volume->get_File().get_Path());
    if (mType == EStorageType::kDisk) {
        MarkIndexVolumeRenewed(*volume);
    }
    volume->Abandon();
    CreateVolume(*volume, get_SegmentSize());
    return true;
}

void DbStorage::MarkIndexVolumeRenewed(VolumeOnFile& ioVolume) {
    // The file is emptied before its new header is written: the journal on the disk must say first that it
    // is in use, so that a crash in between has the next open make the volume anew, as after any crash
    // amid the index volume's writes, rather than refuse the database. A session that switched the journal
    // off has one until the next commit, which also covers the rebuild that follows.
    const bool isLent = !mJournal;
    if (isLent) {
        StartJournal();
    }
    try {
        mJournal->SavePages(kIndex, ioVolume.get_File(), 0, 0);
        mJournal->Flush(kIndex);
        // Where no file may be made beside the database, the journal takes nothing, and a crash amid the
        // renewal would leave a database that no longer opens.
        if (mJournal->get_IsRefused()) {
            throw xDBError(ERR_DB_ERROR, "the index volume \"" + ioVolume.get_File().get_Path() +
                                             "\" is damaged, and is made anew only with a journal, which "
                                             "cannot be made beside the database: " +
                                             mJournal->get_Name());
        }
    } catch (const xException&) {
        if (isLent) {
            GiveBackLentJournal();
        }
        throw;
    }
    mIsJournalLent = isLent;
}

void DbStorage::GiveBackLentJournal() {
    const std::unique_ptr<RollbackJournal> journal = DetachJournal();
    try {
        // What a failed start of the file made of it is no journal of a change.
        journal->Remove();
    } catch (const xException& error) {
        LogWarning("Unable to remove rollback journal ",
                   journal->get_Name() + ". Error: " + error.get_ErrorString());
    }
}

bool DbStorage::Diagnose(I_OStream* outReport, EVerboseLevel inLevel) {
    DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage, "DBStorage:");
    bool isSound = true;
    for (VolumeOnFile* volume : get_StoredVolumes()) {
        if (isSound || outReport) {
            isSound &= volume->Diagnose(outReport, inLevel);
        }
    }
    return section.put_Result(isSound);
}

bool DbStorage::DiagnoseRecordVolumes() {
    return std::ranges::all_of(get_StoredVolumes(), [this](VolumeOnFile* inVolume) {
        return inVolume == FindOwnVolume(kIndex) || inVolume->Diagnose(nullptr, EVerboseLevel::kVeryHigh);
    });
}

}  // namespace ork
