#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ZShared/Errors/ErrorCodes.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::test {

/// Creating a file counts as setting its length.
enum class EDiskCall { kOpen, kRead, kWrite, kSetLength, kSync, kSyncFolder, kRemove, kRename };

using DiskCalls = std::set<EDiskCall>;

/// The calls that change the disk or make a change durable.
inline const DiskCalls kChangingCalls = {EDiskCall::kWrite,      EDiskCall::kSetLength, EDiskCall::kSync,
                                         EDiskCall::kSyncFolder, EDiskCall::kRemove,    EDiskCall::kRename};
inline const DiskCalls kAllCalls = {EDiskCall::kOpen,      EDiskCall::kRead,  EDiskCall::kWrite,
                                    EDiskCall::kSetLength, EDiskCall::kSync,  EDiskCall::kSyncFolder,
                                    EDiskCall::kRemove,    EDiskCall::kRename};

/// Stands between the engine and the real files for its lifetime, counts the calls and fails the chosen ones.
/// Syncs are counted but not passed on, which keeps tests fast. Make it before the files are opened.
///
///     for (int call = 1;; ++call) {
///         FailingDisk disk;
///         disk.FailOnce(call);
///         ...
///         if (!disk.get_HasFailed()) break;
///     }
class FailingDisk : public I_FileSystem {
public:
    FailingDisk();

    /// Files that are still open fail from now on.
    ~FailingDisk() override;

    /// The inNumber-th call from now of one of those kinds fails, counting from 1, and changes nothing.
    void FailOnce(std::size_t inNumber, const DiskCalls& inKinds = kAllCalls, ErrorCode inCode = ERR_OS_FILE);

    /// The same, counting only the calls on the file of that name (its path without the folder).
    void FailOnceIn(const std::string& inFileName, std::size_t inNumber, const DiskCalls& inKinds = kAllCalls,
                    ErrorCode inCode = ERR_OS_FILE);

    /// The same, and every later call of those kinds fails too.
    void FailFrom(std::size_t inNumber, const DiskCalls& inKinds = kAllCalls, ErrorCode inCode = ERR_OS_FILE);
    void StopFailing();

    /// Whether the failure last asked for has happened.
    bool get_HasFailed() const;

    /// The calls of those kinds since the disk was made.
    std::size_t CountCalls(const DiskCalls& inKinds = kAllCalls) const;

    std::unique_ptr<I_OSFile> Open(const std::string& inPath, EOpenMode inMode) override;
    void Remove(const std::string& inPath) override;
    void SyncFolder(const std::string& inPath) override;
    /// Removing a folder counts as a removal, and renaming one is followed only for the files it holds.
    void Rename(const std::string& inFrom, const std::string& inTo) override;
    void RemoveFolder(const std::string& inPath) override;
    void CreateFolder(const std::string& inPath) override { mReal.CreateFolder(inPath); }
    std::vector<std::string> ListFolder(const std::string& inPath) override {
        return mReal.ListFolder(inPath);
    }
    EEntryKind GetEntryKind(const std::string& inPath) override { return mReal.GetEntryKind(inPath); }
    std::uint64_t GetFileLength(const std::string& inPath) override { return mReal.GetFileLength(inPath); }
    bool IsRangeLockedElsewhere(const std::string& inPath, std::uint64_t inOffset,
                                std::uint64_t inLength) override {
        return mReal.IsRangeLockedElsewhere(inPath, inOffset, inLength);
    }

protected:
    I_FileSystem& get_Real() { return mReal; }

    /// Closes the real files behind all open ones, whose calls fail from then on.
    void DisconnectFiles();

    // For a derived disk to follow what happens to the files. The first two come before the call, the
    // others after. OnAboutToWrite alone comes before the disk's lock is taken, so that a derived disk may
    // hold a write back, as a slow disk does, while other threads' calls go on.
    virtual void OnAboutToWrite(const std::string& /*inPath*/, std::uint64_t /*inPosition*/,
                                std::uint64_t /*inCount*/) {}
    virtual void OnAboutToChange(const std::string& /*inPath*/) {}
    virtual void OnRead(const std::string& /*inPath*/, std::uint64_t /*inPosition*/,
                        std::uint64_t /*inCount*/) {}
    virtual void OnAdvised(const std::string& /*inPath*/, std::uint64_t /*inPosition*/,
                           std::uint64_t /*inCount*/) {}
    virtual void OnCreated(const std::string& /*inPath*/) {}
    virtual void OnRemoved(const std::string& /*inPath*/) {}
    virtual void OnRenamed(const std::string& /*inFrom*/, const std::string& /*inTo*/) {}
    virtual void OnWritten(const std::string& /*inPath*/, std::uint64_t /*inPosition*/,
                           std::string_view /*inBytes*/) {}
    virtual void OnLengthSet(const std::string& /*inPath*/, std::uint64_t /*inLength*/) {}
    virtual void OnSynced(const std::string& /*inPath*/) {}
    virtual void OnFolderSynced(const std::string& /*inPath*/) {}

private:
    class WatchedFile;

    struct Plan {
        std::size_t callsLeft;
        DiskCalls kinds;
        ErrorCode code;
        bool isLasting;
        /// Empty for any file.
        std::string fileName;
    };

    void SetPlan(Plan inPlan);

    /// Counts the call and throws when it is to fail; else answers the lock to hold during it.
    [[nodiscard]] std::unique_lock<std::mutex> BeginCall(EDiskCall inCall, const std::string& inPath);
    /// The same, the lock taken already.
    [[nodiscard]] std::unique_lock<std::mutex> CountCall(std::unique_lock<std::mutex> inLock,
                                                         EDiskCall inCall, const std::string& inPath);

    I_FileSystem& mReal = GetFileSystem();
    StFileSystemChanger mChanger{*this};
    /// Shared with the files, which a kernel thread may still use, or let go of, while the disk goes.
    const std::shared_ptr<std::mutex> mMutex = std::make_shared<std::mutex>();
    std::map<EDiskCall, std::size_t> mCallCounts;
    std::optional<Plan> mPlan;
    bool mHasFailed = false;
    std::set<WatchedFile*> mOpenFiles;
};

}  // namespace ork::test
