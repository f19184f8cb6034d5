/*
 * Counts the calls made on files and folders, and throws in place of the one that a plan picks. An
 * opened file is wrapped, and its calls take the mutex it shares with the disk, are counted, and
 * then reach the real file. The lock is held until the hook for a derived disk has run, so hooks
 * see the calls in the order they were made. Hooks that run under the lock must not call anything
 * that takes it again, such as get_HasFailed, because the mutex is not recursive.
 */
#include "tests/Support/FailingDisk.h"

#include <filesystem>

#include "ZShared/Errors/Exception.h"

namespace ork::test {

class FailingDisk::WatchedFile final : public I_OSFile {
public:
    WatchedFile(FailingDisk& ioDisk, const std::string& inPath, std::unique_ptr<I_OSFile> inReal)
        : mDisk(&ioDisk), mLock(ioDisk.mMutex), mPath(inPath), mReal(std::move(inReal)) {}

    ~WatchedFile() override {
        const std::lock_guard lock(*mLock);
        if (mDisk) {
            mDisk->mOpenFiles.erase(this);
        }
    }

    // Takes no lock, because DisconnectFiles already holds the mutex. Letting go of mReal closes
    // the real file even though the wrapper lives on with its owner.
    void Disconnect() {
        mDisk = nullptr;
        mReal.reset();
    }

    std::size_t Read(void* outBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        const auto lock = BeginCall(EDiskCall::kRead);
        const std::size_t count = mReal->Read(outBuffer, inPosition, inCount);
        // The hook gets the count that the real file answered, not the count asked for.
        mDisk->OnRead(mPath, inPosition, count);
        return count;
    }

    void AdviseReading(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        // A hint is no call that can fail, but a derived disk notes it in turn with the reads, which other
        // threads may make.
        const std::lock_guard lock(*mLock);
        // A missing disk is passed over silently here, since an exception leaving a noexcept
        // method would end the process.
        if (mDisk) {
            mReal->AdviseReading(inPosition, inCount);
            mDisk->OnAdvised(mPath, inPosition, inCount);
        }
    }

    void Write(const void* inBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        // The announcement comes before the call is counted, so a derived disk also hears of
        // writes that then fail.
        AnnounceWrite(inPosition, inCount);
        const auto lock = BeginCall(EDiskCall::kWrite);
        mReal->Write(inBuffer, inPosition, inCount);
        mDisk->OnWritten(mPath, inPosition, {static_cast<const char*>(inBuffer), inCount});
    }

    void WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                       std::uint64_t inPosition) override {
        std::uint64_t count = 0;
        for (const std::span<const std::uint8_t> piece : inPieces) {
            count += piece.size();
        }
        AnnounceWrite(inPosition, count);
        const auto lock = BeginCall(EDiskCall::kWrite);
        mReal->WriteGathered(inPieces, inPosition);
        // The pieces count as one call but are reported one by one: pieces of 10 and 20 bytes at
        // position 100 become writes at 100 and 110. A ForgetfulDisk can therefore lose one and
        // keep the other.
        for (const std::span<const std::uint8_t> piece : inPieces) {
            mDisk->OnWritten(mPath, inPosition, {reinterpret_cast<const char*>(piece.data()), piece.size()});
            inPosition += piece.size();
        }
    }

    std::uint64_t get_Length() const override {
        // Asking for the length is not counted, so no plan can make it fail; it throws only once
        // the disk is gone.
        const std::lock_guard lock(*mLock);
        CheckIsConnected();
        return mReal->get_Length();
    }

    void put_Length(std::uint64_t inLength) override {
        const auto lock = BeginCall(EDiskCall::kSetLength);
        mReal->put_Length(inLength);
        mDisk->OnLengthSet(mPath, inLength);
    }

    // Counted and failed as a change of length; the real file may then finish it on a thread of its own.
    void CutBehind(std::uint64_t inLength) override {
        const auto lock = BeginCall(EDiskCall::kSetLength);
        mReal->CutBehind(inLength);
        mDisk->OnLengthSet(mPath, inLength);
    }

    void Sync() override {
        const auto lock = BeginCall(EDiskCall::kSync);
        mDisk->OnSynced(mPath);
    }

private:
    void CheckIsConnected() const {
        if (!mDisk) {
            throw xOSFileError(ERR_OS_FILE, mPath, "the disk is gone");
        }
    }

    void AnnounceWrite(std::uint64_t inPosition, std::uint64_t inCount) {
        FailingDisk* disk = nullptr;
        {
            const std::lock_guard lock(*mLock);
            CheckIsConnected();
            disk = mDisk;
        }
        disk->OnAboutToWrite(mPath, inPosition, inCount);
    }

    // The disk is asked under its lock, which it takes to go as well.
    std::unique_lock<std::mutex> BeginCall(EDiskCall inCall) {
        std::unique_lock lock(*mLock);
        // Must come before mDisk is used. For a write it is the second check, as the disk may have
        // let go of the file while the lock was free after the announcement.
        CheckIsConnected();
        return mDisk->CountCall(std::move(lock), inCall, mPath);
    }

    // Null once the disk has let go of this file. It is read and cleared under mLock.
    FailingDisk* mDisk;
    const std::shared_ptr<std::mutex> mLock;
    std::string mPath;
    std::unique_ptr<I_OSFile> mReal;
};

FailingDisk::FailingDisk() = default;

FailingDisk::~FailingDisk() {
    DisconnectFiles();
}

void FailingDisk::FailOnce(std::size_t inNumber, const DiskCalls& inKinds, ErrorCode inCode) {
    SetPlan({inNumber, inKinds, inCode, false, {}});
}

void FailingDisk::FailOnceIn(const std::string& inFileName, std::size_t inNumber, const DiskCalls& inKinds,
                             ErrorCode inCode) {
    SetPlan({inNumber, inKinds, inCode, false, inFileName});
}

void FailingDisk::FailFrom(std::size_t inNumber, const DiskCalls& inKinds, ErrorCode inCode) {
    SetPlan({inNumber, inKinds, inCode, true, {}});
}

// A new plan replaces the old one and forgets its failure, but the totals behind CountCalls run
// on.
void FailingDisk::SetPlan(Plan inPlan) {
    const std::lock_guard lock(*mMutex);
    mPlan = std::move(inPlan);
    mHasFailed = false;
}

void FailingDisk::StopFailing() {
    const std::lock_guard lock(*mMutex);
    // mHasFailed stays as it is, so a test can still ask afterwards whether the failure came.
    mPlan.reset();
}

bool FailingDisk::get_HasFailed() const {
    const std::lock_guard lock(*mMutex);
    return mHasFailed;
}

std::size_t FailingDisk::CountCalls(const DiskCalls& inKinds) const {
    const std::lock_guard lock(*mMutex);
    std::size_t total = 0;
    for (const auto& [kind, count] : mCallCounts) {
        // Failed calls are in these totals too, because CountCall counts before it decides.
        total += inKinds.contains(kind) ? count : 0;
    }
    return total;
}

std::unique_ptr<I_OSFile> FailingDisk::Open(const std::string& inPath, EOpenMode inMode) {
    // Creating empties a file that exists, so a disk that takes no changes must refuse it.
    const bool isCreating = inMode == EOpenMode::kCreate || inMode == EOpenMode::kCreatePrivate;
    const auto lock = BeginCall(isCreating ? EDiskCall::kSetLength : EDiskCall::kOpen, inPath);
    if (inMode != EOpenMode::kRead) {
        // Comes before the real open, as creating would already have emptied the file whose old
        // bytes a derived disk may want to keep.
        OnAboutToChange(inPath);
    }
    auto file = std::make_unique<WatchedFile>(*this, inPath, mReal.Open(inPath, inMode));
    // Only a file that really opened is entered. The set does not own it; its destructor takes it
    // out again.
    mOpenFiles.insert(file.get());
    if (isCreating) {
        OnCreated(inPath);
    }
    return file;
}

void FailingDisk::Remove(const std::string& inPath) {
    const auto lock = BeginCall(EDiskCall::kRemove, inPath);
    OnAboutToChange(inPath);
    mReal.Remove(inPath);
    OnRemoved(inPath);
}

void FailingDisk::Rename(const std::string& inFrom, const std::string& inTo) {
    // Counted under the new name, so a plan for one file name matches the target of a rename and
    // not its source.
    const auto lock = BeginCall(EDiskCall::kRename, inTo);
    // Asked before the rename, while inFrom still leads to the entry. For a folder the two
    // announcements are left out.
    if (mReal.GetEntryKind(inFrom) == EEntryKind::kFile) {
        OnAboutToChange(inFrom);
        OnAboutToChange(inTo);
    }
    mReal.Rename(inFrom, inTo);
    OnRenamed(inFrom, inTo);
}

void FailingDisk::RemoveFolder(const std::string& inPath) {
    const auto lock = BeginCall(EDiskCall::kRemove, inPath);
    mReal.RemoveFolder(inPath);
}

void FailingDisk::SyncFolder(const std::string& inPath) {
    const auto lock = BeginCall(EDiskCall::kSyncFolder, inPath);
    OnFolderSynced(inPath);
}

void FailingDisk::DisconnectFiles() {
    const std::lock_guard lock(*mMutex);
    for (WatchedFile* file : mOpenFiles) {
        file->Disconnect();
    }
    // Disconnected files no longer take themselves out of the set, so pointers left here would
    // outlive them.
    mOpenFiles.clear();
}

std::unique_lock<std::mutex> FailingDisk::BeginCall(EDiskCall inCall, const std::string& inPath) {
    return CountCall(std::unique_lock(*mMutex), inCall, inPath);
}

// The lock comes in and goes back to the caller, so that counting and the real call form one step;
// on a throw it is released. With FailOnce(3), two matching calls lower callsLeft from 3 to 1, and
// the third finds 1 and throws. A lasting plan stays at 1, so each later match throws as well.
std::unique_lock<std::mutex> FailingDisk::CountCall(std::unique_lock<std::mutex> inLock, EDiskCall inCall,
                                                    const std::string& inPath) {
    std::unique_lock lock = std::move(inLock);
    ++mCallCounts[inCall];
    if (!mPlan || !mPlan->kinds.contains(inCall) ||
        (!mPlan->fileName.empty() && std::filesystem::path(inPath).filename() != mPlan->fileName)) {
        return lock;
    }
    if (mPlan->callsLeft > 1) {
        --mPlan->callsLeft;
        return lock;
    }
    // Copied out first, because resetting the plan destroys it.
    const ErrorCode code = mPlan->code;
    mHasFailed = true;
    if (!mPlan->isLasting) {
        mPlan.reset();
    }
    throw xOSFileError(code, inPath, "simulated failure");
}

}  // namespace ork::test
