// Reading a journal that an interrupted run left behind.

#include <algorithm>

#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// Writes the entries of a journal back into the volumes, up to the first that is not sound.
/// Such an entry was never synced, so no volume was changed on the strength of it or of a later one.
class Restorer {
public:
    Restorer(I_File& inJournal, std::uint64_t inLength, bool inNeedSwap,
             const RollbackJournal::VolumeFiles& ioVolumes)
        : mJournal(inJournal),
          mLength(std::min(inLength, inJournal.get_Length())),
          mNeedSwap(inNeedSwap),
          mVolumes(ioVolumes) {}

    /// False when there was no sound entry.
    bool Restore() {
        if (const char* fault = ApplyEntries()) {
            LogWarning(fault, mJournal.get_Name());
        }
        for (std::size_t number = 0; number < mVolumes.size(); ++number) {
            if (mVolumes[number] && mCommittedLengths[number]) {
                mVolumes[number]->put_Length(*mCommittedLengths[number]);
                mVolumes[number]->Sync();
            }
        }
        return mAppliedCount != 0;
    }

private:
    /// The block is left empty when it is not wholly within the journal.
    bool ReadBlock(JournalBlock& outBlock, std::uint64_t inOffset) {
        outBlock = {};
        const bool isInside = inOffset != 0 && inOffset % kPageSize == 0 && inOffset < StartOfPage(mLength);
        return isInside && mJournal.Read(outBlock.data(), inOffset, kPageSize) == kPageSize;
    }

    // These two answer what stopped them, or null.

    const char* ApplyEntries() {
        JournalBlock block;
        for (std::uint64_t offset = kPageSize; offset < mLength;) {
            ReadBlock(block, offset);
            if (const char* fault = RollbackJournalServicePage::FindFault(block, mNeedSwap)) {
                return fault;
            }
            const auto page = RollbackJournalServicePage::Load(block, mNeedSwap);
            for (const RBJ_PageDesc& entry : page.entries) {
                if (const char* fault = ApplyEntry(entry)) {
                    return fault;
                }
            }
            offset = page.next > offset ? page.next : mLength;
        }
        return nullptr;
    }

    const char* ApplyEntry(const RBJ_PageDesc& inEntry) {
        const bool isLength = inEntry.kind == RBJ_PageDesc::EKind::kVolumeLength;
        if (inEntry.volume >= mVolumes.size() ||
            (!isLength && inEntry.kind != RBJ_PageDesc::EKind::kPageImage)) {
            return "Unknown kind of page in the rollback journal. ";
        }
        if (isLength && (inEntry.checksum != 0 || inEntry.journalOffset != 0 || IsPastVolume(inEntry))) {
            return "SizePage of the rollback journal is invalid. ";
        }
        JournalBlock image;
        if (!isLength && !ReadImage(image, inEntry)) {
            return "DataPage of the rollback journal is invalid. ";
        }

        if (mAppliedCount++ == 0) {
            LogWarning("Rollback from journal is started. ", mJournal.get_Name());
        }
        if (isLength) {
            mCommittedLengths[inEntry.volume] = inEntry.volumeOffset;
        } else if (I_File* volume = mVolumes[inEntry.volume]) {
            volume->Write(image.data(), inEntry.volumeOffset, kPageSize);
        }
        return nullptr;
    }

    /// A volume's length before the changes was synced, and the changes only grow it: a longer one is what
    /// damage to the journal made, and the volume would grow to it, however long.
    bool IsPastVolume(const RBJ_PageDesc& inEntry) const {
        const I_File* volume = mVolumes[inEntry.volume];
        return volume && inEntry.volumeOffset > volume->get_Length();
    }

    bool ReadImage(JournalBlock& outImage, const RBJ_PageDesc& inEntry) {
        // A volume's length is always recorded before its first image.
        return inEntry.volumeOffset % kPageSize == 0 &&
               inEntry.volumeOffset < mCommittedLengths[inEntry.volume].value_or(0) &&
               ReadBlock(outImage, inEntry.journalOffset) &&
               CRC32(outImage.data(), kPageSize) == inEntry.checksum;
    }

    I_File& mJournal;
    const std::uint64_t mLength;
    const bool mNeedSwap;
    const RollbackJournal::VolumeFiles& mVolumes;
    std::array<std::optional<std::uint64_t>, RollbackJournal::kJournaledVolumeCount> mCommittedLengths;
    std::size_t mAppliedCount = 0;
};

smart_ptr<I_File> OpenForReading(const I_File& inFile) {
    smart_ptr<I_File> file = CreateFileA(inFile.get_Location());
    file->put_IsReadOnly(true);
    file->Open();
    return file;
}

}  // namespace

std::optional<RollbackJournalHeader> RollbackJournal::ReadHeader(I_File& inFile) const {
    JournalBlock block{};
    inFile.Read(block.data(), 0, kPageSize);
    return RollbackJournalHeader::Load(block, mName, mNeedSwap);
}

bool RollbackJournal::WasInterrupted() const {
    if (!mFile->get_Exists()) {
        return false;
    }
    const auto header = ReadHeader(*OpenForReading(*mFile));
    return !header || header->isInUse;
}

bool RollbackJournal::Rollback(const VolumeFiles& ioVolumes) const {
    try {
        const smart_ptr<I_File> file = OpenForReading(*mFile);
        const auto header = ReadHeader(*file);
        if (!header) {
            LogWarning("Header of the rollback journal is invalid. ", mName);
            return false;
        }
        const bool isRestored = Restorer(*file, header->length, mNeedSwap, ioVolumes).Restore();
        LogWarning(isRestored ? "Rollback from journal is finished. "
                              : "Rollback journal is damaged (restore is unavailable). ",
                   mName);
        return isRestored;
    } catch (const xException& error) {
        LogWarning("Rollback from journal is FAILED. ", mName + ". Error: " + error.get_ErrorString());
        throw;
    }
}

}  // namespace ork
