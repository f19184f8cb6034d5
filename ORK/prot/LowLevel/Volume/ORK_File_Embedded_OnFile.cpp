#include "ORK/prot/LowLevel/Volume/ORK_File_Embedded_OnFile.h"

#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile& inVolume, smart_ptr<Cache> inCache,
                                           std::uint64_t inIdentity)
    : RefCounted(static_cast<PageStore&>(*this), std::move(inCache)),
      mVolume(&inVolume),
      mIdentity(inIdentity) {
    const StStorageLock lock;
    mAttachedPlace = mVolume->mAttachedFiles.size();
    mVolume->mAttachedFiles.push_back(this);
}

File_Embedded_OnFile::~File_Embedded_OnFile() {
    const StStorageLock lock;
    try {
        mPages.Flush();
    } catch (const std::exception&) {
        // Nobody can be told from here, but the volume must not commit without these pages.
        mVolume->mLostWrite = std::current_exception();
    }
    Unbind();
    if (mVolume) {
        mVolume->ForgetChangedFile(*this);
        std::vector<File_Embedded_OnFile*>& attached = mVolume->mAttachedFiles;
        attached[mAttachedPlace] = attached.back();
        attached[mAttachedPlace]->mAttachedPlace = mAttachedPlace;
        attached.pop_back();
    }
}

void File_Embedded_OnFile::Bind(StoredFile& ioStored) {
    ioStored.users.push_back(this);
    mStored = &ioStored;
    // Pages changed before the file had its record still have to reach it.
    if (mPages.get_HasDirtyPages()) {
        mVolume->mFiles.Touch(ioStored);
    }
}

void File_Embedded_OnFile::Unbind() {
    mPages.Reset(0);
    if (mStored) {
        std::exchange(mStored, nullptr)->users.EraseEqual(this);
    }
}

void File_Embedded_OnFile::Rebind() {
    StoredFile* stored = std::exchange(mIsOpen, false) ? FindStored() : nullptr;
    if (stored) {
        Open();
    }
}

void File_Embedded_OnFile::DetachFromVolume() {
    mIsOpen = false;
    mVolume = nullptr;
    LeaveChangedList();
}

void File_Embedded_OnFile::LeaveChangedList() {
    mChangedPlace = kNotListed;
    mPages.ListenForChange();
}

StoredFile* File_Embedded_OnFile::FindStored() const {
    const bool isOrdinary = mIdentity != FilesTableEmb::kIdentity;
    return mVolume && isOrdinary ? mVolume->mFiles.FindRecord(mIdentity) : nullptr;
}

VolumeOnFile& File_Embedded_OnFile::get_OpenVolume() const {
    if (!mVolume) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Path());
    }
    mVolume->CheckOpen();
    return *mVolume;
}

void File_Embedded_OnFile::ThrowNotFound() const {
    throw xInternalError(ERR_INTERNAL_EMBFILE_NOT_FOUND, mVolume->get_File().get_Path(), get_Name());
}

bool File_Embedded_OnFile::get_Exists() const {
    const StStorageLock lock;
    return FindStored() != nullptr;
}

bool File_Embedded_OnFile::get_IsReadOnly() const {
    if (!mVolume) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited embedded-file");
    }
    return mVolume->get_IsReadOnly();
}

void File_Embedded_OnFile::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular embedded-file");
}

void File_Embedded_OnFile::Create() {
    const StStorageLock lock;
    VolumeOnFile& volume = get_OpenVolume();
    if (StoredFile* old = FindStored()) {
        volume.DeleteFile(*old);
    }
    Bind(volume.CreateFile(mIdentity));
    mOpenFailure.reset();
    mIsOpen = true;
}

void File_Embedded_OnFile::Open() {
    const StStorageLock lock;
    if (mIsOpen) {
        return;
    }
    try {
        OpenStored();
    } catch (const xException& error) {
        // The file stays closed, and a read of it must tell why rather than merely that it is closed.
        mOpenFailure = error.Clone();
        throw;
    }
    mOpenFailure.reset();
    mIsOpen = true;
}

void File_Embedded_OnFile::OpenStored() {
    VolumeOnFile& volume = get_OpenVolume();
    if (StoredFile* stored = FindStored()) {
        for (File_Embedded_OnFile* other : stored->users) {
            other->mPages.Flush();
        }
        volume.LoadSegments(*stored);
        Bind(*stored);
        mPages.Reset(stored->record.length);
    } else if (!volume.get_TolerateMissingRecords()) {
        ThrowNotFound();
    }
}

void File_Embedded_OnFile::Close() {
    const StStorageLock lock;
    mPages.Flush();
    Unbind();
    mIsOpen = false;
}

void File_Embedded_OnFile::ThrowOut() {
    const StStorageLock lock;
    VolumeOnFile& volume = get_OpenVolume();
    if (StoredFile* stored = FindStored()) {
        volume.DeleteFile(*stored);
    } else if (!mIsOpen && !volume.get_TolerateMissingRecords()) {
        ThrowNotFound();
    }
    mIsOpen = false;
}

std::uint64_t File_Embedded_OnFile::get_Length() const {
    if (mIsOpen) {
        return mPages.get_Length();
    }
    const StStorageLock lock;
    const StoredFile* stored = FindStored();
    return stored ? stored->record.length : 0;
}

String File_Embedded_OnFile::get_Name() const {
    return String().addHex(mIdentity);
}

String File_Embedded_OnFile::get_Path() const {
    const String volumePath = mVolume ? mVolume->get_File().get_Path() : String();
    return "Volume: " + volumePath + ": Embedded File: " + get_Name();
}

std::uint32_t File_Embedded_OnFile::Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    if (File_Paged::Read(outBuffer, inPosition, inCount) != inCount) {
        throw xInternalError(ERR_INTERNAL_EMBFILE_EOF, ToString(mIdentity));
    }
    return inCount;
}

I_Volume* File_Embedded_OnFile::get_Volume() const {
    return mVolume;
}

bool File_Embedded_OnFile::get_NeedSwap() const {
    return mVolume && mVolume->get_NeedSwap();
}

bool File_Embedded_OnFile::put_Identity(std::uint64_t inIdentity) {
    const StStorageLock lock;
    StoredFile* stored = FindStored();
    if (!stored || inIdentity == 0 || mVolume->mFiles.FindRecord(inIdentity)) {
        return false;
    }
    mVolume->CheckWritable();
    mVolume->mFiles.RenameRecord(*stored, inIdentity);
    for (File_Embedded_OnFile* user : stored->users) {
        user->mIdentity = inIdentity;
    }
    mIdentity = inIdentity;
    return true;
}

I_Encryptor* File_Embedded_OnFile::get_Encryptor(I_Encryptor::EDirection inDirection) const {
    return inDirection == I_Encryptor::EDirection::kEncrypt ? mPages.get_Encryptor() : mPages.get_Decryptor();
}

void File_Embedded_OnFile::SetEncryptor(I_Encryptor* inEncryptor, I_Encryptor::EDirection inDirection) {
    switch (inDirection) {
        case I_Encryptor::EDirection::kEncrypt: return mPages.put_Encryptor(inEncryptor);
        case I_Encryptor::EDirection::kDecrypt: return mPages.put_Decryptor(inEncryptor);
    }
    throw xInternalError(ERR_INTERNAL_ERROR,
                         "Invalid parameter 'inDir' was specified in File_Embedded_OnFile::SetEncryptor()");
}

void File_Embedded_OnFile::ApplyEncryptors() {
    // A stored file that happens to be closed must not stay behind with the old key.
    const bool wasClosed = !mIsOpen && get_Exists();
    if (wasClosed) {
        Open();
    }
    mPages.ApplyEncryptors();
    if (wasClosed) {
        Close();
    }
}

void File_Embedded_OnFile::CheckReadable() const {
    get_OpenVolume();
    if (!mIsOpen) {
        if (mOpenFailure) {
            mOpenFailure->Rethrow();
        }
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Path());
    }
}

void File_Embedded_OnFile::CheckWritable() const {
    CheckReadable();
    mVolume->CheckWritable();
}

void File_Embedded_OnFile::ReserveStored(std::uint64_t inLength) {
    if (!mStored) {
        Create();
    }
    mVolume->Reserve(*mStored, inLength);
    mVolume->WriteBehindIfDue();
}

void File_Embedded_OnFile::CutStored(std::uint64_t inLength) {
    for (File_Embedded_OnFile* other : std::vector(mStored->users.begin(), mStored->users.end())) {
        if (other != this) {
            other->Close();
        }
    }
    mVolume->put_FileLength(*mStored, inLength);
}

void File_Embedded_OnFile::ReadStored(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) {
    mVolume->ReadData(*mStored, outBytes, inOffset);
}

bool File_Embedded_OnFile::PlanReadAside(std::uint64_t inOffset, std::uint64_t inSize, AsideRead& outRead) {
    return mStored && mVolume->PlanReadAside(*mStored, inOffset, inSize, outRead);
}

std::uint64_t File_Embedded_OnFile::get_Layout() const {
    return mVolume ? mVolume->mMoveCount : 0;
}

void File_Embedded_OnFile::AdviseReading(std::uint64_t inOffset, std::uint64_t inSize) noexcept {
    if (mStored) {
        mVolume->AdviseReading(*mStored, inOffset, inSize);
    }
}

void File_Embedded_OnFile::PrepareWrite(std::uint64_t inOffset, std::uint64_t inSize,
                                        std::uint64_t inFileLength) {
    mVolume->Reserve(*mStored, inFileLength);
    if (inFileLength > mStored->record.length) {
        mStored->record.length = inFileLength;
        mVolume->mFiles.Touch(*mStored);
    }
    mVolume->PrepareWrite(*mStored, inOffset, inSize);
}

bool File_Embedded_OnFile::NeedsImageBeforeChange(std::uint64_t inOffset) const {
    return mStored && inOffset + kPageSize <= mStored->record.length &&
           mVolume->NeedsImage(*mStored, inOffset);
}

void File_Embedded_OnFile::SaveImageBeforeChange(std::uint64_t inOffset,
                                                 std::span<const std::uint8_t, kPageSize> inStored) {
    mVolume->SaveImage(*mStored, inOffset, inStored);
}

bool File_Embedded_OnFile::WritesFreely(std::uint64_t inOffset) const {
    return mStored && mVolume->WritesFreely(*mStored, inOffset);
}

void File_Embedded_OnFile::WriteStored(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset) {
    mVolume->WriteData(*mStored, inBytes, inOffset);
}

void File_Embedded_OnFile::NoteDirtied() {
    if (mStored) {
        mVolume->mFiles.Touch(*mStored);
    }
}

void File_Embedded_OnFile::NoteChanged() {
    if (mVolume) {
        mVolume->ListChangedFile(*this);
    }
}

void File_Embedded_OnFile::FinishWriteBehind() noexcept {
    if (mVolume) {
        mVolume->FinishWriteBehind();
    }
}

void File_Embedded_OnFile::NoteFailure() {
    mVolume->mFile.NoteFailure();
}

}  // namespace ork
