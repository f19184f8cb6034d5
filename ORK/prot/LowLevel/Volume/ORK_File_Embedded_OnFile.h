#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"
#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"

namespace ork {

class VolumeOnFile;
class xException;
struct StoredFile;

/// A file that lives in the segments of a volume. Its changed pages reach the volume when they
/// are evicted, when the file is closed or destroyed, when the volume is flushed, and, once the file has
/// filled them behind its end as it grows, when the volume writes behind its growing files.
/// It may outlive its volume, and is closed from then on.
class File_Embedded_OnFile final : private PageStore, public RefCounted<File_Paged, I_File_Embedded> {
public:
    File_Embedded_OnFile(VolumeOnFile& inVolume, smart_ptr<Cache> inCache, std::uint64_t inIdentity);
    ~File_Embedded_OnFile() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool inReadOnly) override;
    void Create() override;
    void Open() override;
    void Close() override;
    void ThrowOut() override;

    std::uint64_t get_Length() const override;
    String get_Name() const override;
    String get_Path() const override;
    bool get_IsOtherByteOrder() const override { return get_NeedSwap(); }

    /// Unlike other files, fails with ERR_INTERNAL_EMBFILE_EOF for a range that passes the end.
    std::uint32_t Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;

    I_Volume* get_Volume() const override;
    bool get_NeedSwap() const override;
    std::uint64_t get_Identity() const override { return mIdentity; }
    bool put_Identity(std::uint64_t inIdentity) override;
    bool get_EncryptionRequired() const override { return mPages.get_EncryptionRequired(); }
    void put_EncryptionRequired(bool inRequired) override { mPages.put_EncryptionRequired(inRequired); }
    I_Encryptor* get_Encryptor(I_Encryptor::EDirection inDirection) const override;
    void SetEncryptor(I_Encryptor* inEncryptor, I_Encryptor::EDirection inDirection) override;
    void ApplyEncryptors() override;
    void FreeCachedPages() override { mPages.FreePages(); }

private:
    // The volume calls the first three, with the storage lock held.
    friend class VolumeOnFile;

    /// Lets go of the stored file and drops the pages unwritten.
    void Unbind();

    /// Finds the stored file again after the volume was opened, or else closes.
    void Rebind();

    void DetachFromVolume();

    void Bind(StoredFile& ioStored);
    StoredFile* FindStored() const;
    VolumeOnFile& get_OpenVolume() const;
    /// Binds the stored file, or tolerates its absence where the volume does.
    void OpenStored();
    [[noreturn]] void ThrowNotFound() const;

    void CheckReadable() const override;
    void CheckWritable() const override;
    void ReserveStored(std::uint64_t inLength) override;
    void CutStored(std::uint64_t inLength) override;
    void ReadStored(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) override;
    bool PlanReadAside(std::uint64_t inOffset, std::uint64_t inSize, AsideRead& outRead) override;
    std::uint64_t get_Layout() const override;
    void AdviseReading(std::uint64_t inOffset, std::uint64_t inSize) noexcept override;
    void PrepareWrite(std::uint64_t inOffset, std::uint64_t inSize, std::uint64_t inFileLength) override;
    bool NeedsImageBeforeChange(std::uint64_t inOffset) const override;
    void SaveImageBeforeChange(std::uint64_t inOffset,
                               std::span<const std::uint8_t, kPageSize> inStored) override;
    bool WritesFreely(std::uint64_t inOffset) const override;
    void WriteStored(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset) override;
    void NoteDirtied() override;
    void NoteChanged() override;
    void NoteFailure() override;
    void FinishWriteBehind() noexcept override;

    /// Leaves the volume's list of changed files, and has the next change put the file on it again.
    void LeaveChangedList();

    VolumeOnFile* mVolume;
    std::uint64_t mIdentity;
    bool mIsOpen = false;
    /// Why the last Open failed, until the file is opened or made: what a read of the file then fails with.
    std::unique_ptr<xException> mOpenFailure;

    /// Null while the file or its volume is closed, and for a missing file that was tolerated.
    StoredFile* mStored = nullptr;

    /// Where the file is on its volume's list of changed files.
    static constexpr std::size_t kNotListed = SIZE_MAX;
    std::size_t mChangedPlace = kNotListed;
    /// Where the file is on its volume's list of files made for it.
    std::size_t mAttachedPlace = 0;
};

}  // namespace ork
