#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <shared_mutex>

#include "ZShared/Files/File.h"

namespace ork {

class I_OSFile;

/// A file of the operating system. While it is open for writing, nobody else can open it for writing.
class FileWin final : public File {
public:
    explicit FileWin(smart_ptr<I_Location> inLocation = nullptr);
    ~FileWin() override;

    bool get_Exists() const override;

    /// Lifting the read-only state of a file that was opened with it opens the file again.
    void put_IsReadOnly(bool inValue) override;

    /// Once it has failed it goes on failing until the file is closed: the system may have dropped the
    /// data, and would report success the next time.
    void Sync() override;
    bool get_HasUnsynced() const override { return mHasUnsyncedData || mHasUnsyncedName || mSyncFailure; }
    void StartSync(std::uint64_t inPosition, std::uint64_t inCount) noexcept override;
    void SyncAhead() noexcept override;

    void AdviseReading(std::uint64_t inPosition, std::uint64_t inCount) noexcept override;

    bool get_CanReadAside() const override { return true; }
    std::uint32_t ReadAside(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void WriteAside(std::span<const std::span<const std::uint8_t>> inPieces,
                    std::uint64_t inPosition) override;

private:
    /// Puts inFile in the place of the open file, once no read aside uses that.
    void ReplaceFile(std::unique_ptr<I_OSFile> inFile);

    void SyncDataAndName();

    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoThrowOut() override;
    std::uint64_t DoGetLengthOfClosed() const override;
    std::uint64_t DoGetLengthOfOpened() const override;
    void DoPutLength(std::uint64_t inLength) override;
    void DoCutBehind(std::uint64_t inLength) override;
    std::uint32_t DoRead(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void DoWrite(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void DoWriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                         std::uint64_t inPosition) override;

    std::unique_ptr<I_OSFile> mFile;
    /// Held shared by each read or write aside and each advice, and alone by whoever replaces mFile.
    std::shared_mutex mFileInUse;
    bool mIsOpenForWriting = false;
    /// Set by a write aside too.
    std::atomic<bool> mHasUnsyncedData = false;
    bool mHasUnsyncedName = false;
    std::exception_ptr mSyncFailure;
};

}  // namespace ork
