#include "ZShared/Files/FileWin.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {

FileWin::FileWin(smart_ptr<I_Location> inLocation) {
    put_Location(std::move(inLocation));
}

FileWin::~FileWin() = default;

bool FileWin::get_Exists() const {
    return GetFileSystem().GetEntryKind(get_Path().toUtf8()) == EEntryKind::kFile;
}

void FileWin::put_IsReadOnly(bool inValue) {
    if (!inValue && get_IsOpen() && !mIsOpenForWriting) {
        ReplaceFile(GetFileSystem().Open(get_Path().toUtf8(), EOpenMode::kReadWrite));
        mIsOpenForWriting = true;
        SetCachedLength(mFile->get_Length());
    }
    File::put_IsReadOnly(inValue);
}

void FileWin::Sync() {
    CheckIsOpen();
    if (mSyncFailure) {
        std::rethrow_exception(mSyncFailure);
    }
    try {
        SyncDataAndName();
    } catch (const xOSFileError&) {
        mSyncFailure = std::current_exception();
        throw;
    }
}

void FileWin::StartSync(std::uint64_t inPosition, std::uint64_t inCount) noexcept {
    if (get_IsOpen() && mIsOpenForWriting && !mSyncFailure) {
        mFile->StartSync(inPosition, inCount);
    }
}

void FileWin::SyncAhead() noexcept {
    if (get_IsOpen() && mIsOpenForWriting && !mSyncFailure) {
        mFile->SyncAhead();
    }
}

void FileWin::SyncDataAndName() {
    if (mHasUnsyncedData) {
        mFile->Sync();
        mHasUnsyncedData = false;
    }
    if (mHasUnsyncedName) {
        GetFileSystem().SyncFolder(get_Location()->get_Parent()->get_Path().toUtf8());
        mHasUnsyncedName = false;
    }
}

void FileWin::DoCreate() {
    const std::string path = get_Path().toUtf8();
    const auto* location = QueryAs<I_Disk_Location>(get_Location());
    const bool isTemporary = location && location->get_IsTemporary();
    if (isTemporary) {
        // In a folder that others can write, only a file that we make ourselves can be trusted.
        GetFileSystem().Remove(path);
    }
    ReplaceFile(GetFileSystem().Open(path, isTemporary ? EOpenMode::kCreatePrivate : EOpenMode::kCreate));
    mIsOpenForWriting = true;
    mHasUnsyncedData = true;
    mHasUnsyncedName = true;
}

void FileWin::DoOpen() {
    mIsOpenForWriting = !get_IsReadOnly();
    ReplaceFile(GetFileSystem().Open(get_Path().toUtf8(),
                                     mIsOpenForWriting ? EOpenMode::kReadWrite : EOpenMode::kRead));
}

void FileWin::DoClose() {
    ReplaceFile(nullptr);
    mSyncFailure = nullptr;
}

void FileWin::DoThrowOut() {
    GetFileSystem().Remove(get_Path().toUtf8());
}

std::uint64_t FileWin::DoGetLengthOfClosed() const {
    return get_Exists() ? GetFileSystem().GetFileLength(get_Path().toUtf8()) : 0;
}

std::uint64_t FileWin::DoGetLengthOfOpened() const {
    return mFile->get_Length();
}

void FileWin::DoPutLength(std::uint64_t inLength) {
    mHasUnsyncedData = true;
    mFile->put_Length(inLength);
}

void FileWin::DoCutBehind(std::uint64_t inLength) {
    mHasUnsyncedData = true;
    mFile->CutBehind(inLength);
}

std::uint32_t FileWin::DoRead(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    return static_cast<std::uint32_t>(mFile->Read(outBuffer, inPosition, inCount));
}

std::uint32_t FileWin::ReadAside(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    const std::shared_lock lock(mFileInUse);
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Path());
    }
    return static_cast<std::uint32_t>(mFile->Read(outBuffer, inPosition, inCount));
}

void FileWin::WriteAside(std::span<const std::span<const std::uint8_t>> inPieces, std::uint64_t inPosition) {
    const std::shared_lock lock(mFileInUse);
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Path());
    }
    mHasUnsyncedData = true;
    mFile->WriteAside(inPieces, inPosition);
}

void FileWin::ReplaceFile(std::unique_ptr<I_OSFile> inFile) {
    const std::unique_lock lock(mFileInUse);
    mFile = std::move(inFile);
}

void FileWin::AdviseReading(std::uint64_t inPosition, std::uint64_t inCount) noexcept {
    // A kernel thread may give its advice while the owner closes the file.
    const std::shared_lock lock(mFileInUse);
    if (mFile) {
        mFile->AdviseReading(inPosition, inCount);
    }
}

void FileWin::DoWrite(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    mHasUnsyncedData = true;
    mFile->Write(inBuffer, inPosition, inCount);
}

void FileWin::DoWriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                              std::uint64_t inPosition) {
    mHasUnsyncedData = true;
    mFile->WriteGathered(inPieces, inPosition);
}

smart_ptr<I_File> CreateFileA(smart_ptr<I_Location> inLocation) {
    return MakeRef<FileWin>(std::move(inLocation));
}

}  // namespace ork
