#include "ORK/prot/LowLevel/Volume/ORK_VolumeFile.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

void VolumeFile::NoteFailure() const {
    if (!mFailure) {
        mFailure = std::current_exception();
    }
}

template <class Transfer>
auto VolumeFile::Watch(Transfer inTransfer) const {
    try {
        return inTransfer();
    } catch (const xOSFileError&) {
        NoteFailure();
        throw;
    }
}

void VolumeFile::Read(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) const {
    const auto size = static_cast<std::uint32_t>(outBytes.size());
    if (Watch([&] { return mFile->Read(outBytes.data(), inOffset, size); }) != outBytes.size()) {
        throw xOSFileError(ERR_OS_FILE_EOF, mFile->get_Path());
    }
}

void VolumeFile::ReadPadded(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) const {
    const std::uint64_t length = mFile->get_Length();
    const std::size_t present = std::min<std::uint64_t>(outBytes.size(), length - std::min(length, inOffset));
    Read(outBytes.first(present), inOffset);
    std::ranges::fill(outBytes.subspan(present), 0);
}

void VolumeFile::PrepareWrite(std::uint64_t inOffset, std::uint64_t inSize) {
    if (mJournal) {
        Watch([&] { mJournal->SavePages(mNumber, *mFile, inOffset, inSize); });
    }
}

void VolumeFile::Protect(std::uint64_t inOffset, std::uint64_t inSize) {
    PrepareWrite(inOffset, inSize);
    if (mJournal) {
        Watch([&] { mJournal->Flush(mNumber); });
    }
}

void VolumeFile::Write(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset) {
    const std::span<const std::uint8_t> pieces[] = {inBytes};
    WriteGathered(pieces, inOffset);
}

void VolumeFile::WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                               std::uint64_t inOffset) {
    std::uint64_t size = 0;
    for (const std::span<const std::uint8_t> piece : inPieces) {
        size += piece.size();
    }
    Protect(inOffset, size);
    if (Watch([&] { return mFile->WriteGathered(inPieces, inOffset); }) != size) {
        throw xOSFileError(ERR_OS_FILE_EOF, mFile->get_Path());
    }
    // So that the disk works while the rest is written, and the sync of the commit waits less. Nothing syncs
    // a temporary volume, which is removed when it closes, so its pages need not go to the disk at all.
    if (mNumber != EVolumeRole::kTemporary) {
        mFile->StartSync(inOffset, size);
    }
}

bool VolumeFile::NeedsImage(std::uint64_t inOffset) const {
    return mJournal && mJournal->NeedsImage(mNumber, inOffset);
}

void VolumeFile::SaveImage(std::uint64_t inOffset, std::span<const std::uint8_t, kPageSize> inImage) {
    try {
        mJournal->SaveImage(mNumber, *mFile, inOffset, inImage);
    } catch (const xOSFileError&) {
        // Not a failure of the change at hand: the page is then saved before it is written, and that write
        // meets the failure again and reports it.
    }
}

}  // namespace ork
