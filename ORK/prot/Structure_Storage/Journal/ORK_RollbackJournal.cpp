#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"

#include <algorithm>

#include "ZShared/Codecs/Digests.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

RollbackJournal::RollbackJournal(const I_Location& inMainFile, bool inNeedSwap)
    : mName(inMainFile.get_Name() + ".journal"),
      mFile(CreateFileA(inMainFile.get_Parent()->get_Child(mName))),
      mNeedSwap(inNeedSwap) {}

void RollbackJournal::OpenForWrite(bool inSyncsNow) {
    if (mFile->get_IsOpen()) {
        mFile->Close();
    }
    mFile->Create();
    mHeader = {.isInUse = true};
    WriteHeader();
    // Otherwise the header reaches the disk with the first Flush, which comes before any volume is written.
    mNeedsSync = true;
    if (inSyncsNow) {
        mFile->Sync();
        mNeedsSync = false;
    }
    mIsStarted = true;
}

void RollbackJournal::Remove() {
    if (mFile->get_IsOpen() || mFile->get_Exists()) {
        mFile->ThrowOut();
    }
}

void RollbackJournal::WriteHeader() {
    mFile->Write(mHeader.Store(mName, mNeedSwap).data(), 0, kPageSize);
}

void RollbackJournal::SavePages(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                                std::uint64_t inSize) {
    if (!mIsStarted) {
        OpenForWrite(false);
    } else if (mIsResetPending) {
        Reset();
    }
    mHasChanges = true;
    if (!mHeader.isInUse) {
        mHeader.isInUse = true;
        mNeedsSync = true;
    }

    const auto number = static_cast<std::uint16_t>(inVolume);
    if (number >= kJournaledVolumeCount) {
        return;
    }
    VolumeState& volume = mVolumes[number];
    if (!volume.committedLength) {
        AddLength(number, inFile.get_Length());
        volume.committedLength = inFile.get_Length();
    }

    // What lies past the committed length needs no image: the rollback cuts it off.
    const std::uint64_t end = std::min(inOffset + inSize, *volume.committedLength);
    for (std::uint64_t page = StartOfPage(inOffset); page < end;) {
        page = volume.savedPages.contains(page) ? page + kPageSize : SaveRun(number, inFile, page, end);
    }
}

void RollbackJournal::MakeRoomForEntry() {
    if (mBatch.entries.size() == RollbackJournalServicePage::kMaxEntryCount) {
        WriteBatch();
    }
    mNeedsSync = true;
}

void RollbackJournal::AddLength(std::uint16_t inVolume, std::uint64_t inLength) {
    MakeRoomForEntry();
    mBatch.entries.push_back(
        {.kind = RBJ_PageDesc::EKind::kVolumeLength, .volume = inVolume, .volumeOffset = inLength});
}

std::uint64_t RollbackJournal::SaveRun(std::uint16_t inVolume, I_File& inFile, std::uint64_t inStart,
                                       std::uint64_t inLimit) {
    MakeRoomForEntry();
    auto& savedPages = mVolumes[inVolume].savedPages;
    const std::size_t room = RollbackJournalServicePage::kMaxEntryCount - mBatch.entries.size();
    const std::uint64_t limit = std::min(inLimit, inStart + room * kPageSize);
    std::uint64_t end = inStart + kPageSize;
    while (end < limit && !savedPages.contains(end)) {
        end += kPageSize;
    }

    std::size_t image = mImages.size();
    mImages.resize(image + (end - inStart) / kPageSize);
    StOnExit dropUnlisted([&] { mImages.resize(image); });
    inFile.Read(&mImages[image], inStart, static_cast<std::uint32_t>(end - inStart));

    for (std::uint64_t page = inStart; page < end; page += kPageSize) {
        mBatch.entries.push_back({.kind = RBJ_PageDesc::EKind::kPageImage,
                                  .volume = inVolume,
                                  .checksum = CRC32(mImages[image].data(), kPageSize),
                                  .volumeOffset = page,
                                  .journalOffset = mHeader.length + (image + 1) * kPageSize});
        ++image;
        savedPages.insert(page);
    }
    return end;
}

void RollbackJournal::WriteBatch() {
    // The link names the place of the next service page in advance, so this one is never rewritten.
    const std::uint64_t offset = mHeader.length;
    const auto imagesSize = static_cast<std::uint32_t>(mImages.size() * kPageSize);
    mBatch.previous = mHeader.lastServicePage;
    mBatch.next = offset + kPageSize + imagesSize;
    mFile->Write(mBatch.Store(mNeedSwap).data(), offset, kPageSize);
    if (imagesSize != 0) {
        mFile->Write(mImages.data(), offset + kPageSize, imagesSize);
    }

    mHeader.length = mBatch.next;
    mHeader.lastServicePage = offset;
    ++mHeader.servicePageCount;
    mBatch.entries.clear();
    mImages.clear();
}

void RollbackJournal::Flush() {
    if (!mNeedsSync) {
        return;
    }
    if (!mBatch.entries.empty()) {
        WriteBatch();
    }
    WriteHeader();
    mFile->Sync();
    mNeedsSync = false;
}

void RollbackJournal::Reset() {
    if (!mIsStarted || (!mHeader.isInUse && !mIsResetPending)) {
        return;
    }
    // A journal that has taken nothing since it was made has nothing to commit, and its flag may not even
    // have reached the disk.
    if (!mHasChanges && mNeedsSync && !mIsResetPending) {
        return;
    }
    mIsResetPending = true;
    mHeader = {};
    mVolumes = {};
    mBatch.entries.clear();
    mImages.clear();
    mNeedsSync = false;

    WriteHeader();
    mFile->put_Length(kPageSize);
    mFile->Sync();
    mIsResetPending = false;
    mHasChanges = false;
}

}  // namespace ork
