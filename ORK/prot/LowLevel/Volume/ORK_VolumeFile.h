#pragma once

#include <cstdint>
#include <exception>
#include <span>

#include "ORK/prot/LowLevel/Volume/ORK_I_RollbackJournal.h"
#include "ZShared/Files/I_File.h"

namespace ork {

/// The file of a volume. Every change passes through here, so that none can reach the disk before
/// the journal holds what undoes it.
class VolumeFile {
public:
    VolumeFile(EVolumeRole inNumber, smart_ptr<I_File> inFile)
        : mNumber(inNumber), mFile(std::move(inFile)) {}

    EVolumeRole get_Number() const { return mNumber; }
    I_File& get_File() const { return *mFile; }

    I_RollbackJournal* get_Journal() const { return mJournal; }
    void put_Journal(I_RollbackJournal* inJournal) { mJournal = inJournal; }

    /// Fails with ERR_OS_FILE_EOF when the file ends before the range does.
    void Read(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) const;

    /// Gives zeros for the part of the range that the file does not reach yet.
    void ReadPadded(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) const;

    /// A hint that these bytes will be read soon.
    void AdviseReading(std::uint64_t inOffset, std::uint64_t inSize) const noexcept {
        mFile->AdviseReading(inOffset, inSize);
    }

    /// Announces a write. It is optional, but all announced writes share one sync of the journal.
    void PrepareWrite(std::uint64_t inOffset, std::uint64_t inSize);

    /// Whether the journal would now take the page at inOffset, of which the caller holds the bytes on disk.
    bool NeedsImage(std::uint64_t inOffset) const;

    /// Whether writing the page at inOffset now would make the journal save no image of it.
    bool SavesNoImage(std::uint64_t inOffset) const {
        return !mJournal || mJournal->SavesNoImage(mNumber, *mFile, inOffset);
    }

    /// Hands the journal those bytes long before the page is written, while the disk has time for them.
    /// A failure is left for the write to meet again.
    void SaveImage(std::uint64_t inOffset, std::span<const std::uint8_t, kPageSize> inImage);

    /// After this the range may be written directly.
    void Protect(std::uint64_t inOffset, std::uint64_t inSize);

    void Write(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset);

    /// The same for pieces that follow one another in the file, in as few calls as the file can take them.
    void WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces, std::uint64_t inOffset);

    /// The first failure of the disk, or of the journal's, since it was last forgotten; null for none.
    const std::exception_ptr& get_Failure() const { return mFailure; }
    void ForgetFailure() { mFailure = nullptr; }

    /// Keeps the exception that is being handled.
    void NoteFailure() const;

private:
    template <class Transfer>
    auto Watch(Transfer inTransfer) const;

    const EVolumeRole mNumber;
    const smart_ptr<I_File> mFile;
    I_RollbackJournal* mJournal = nullptr;
    mutable std::exception_ptr mFailure;
};

}  // namespace ork
