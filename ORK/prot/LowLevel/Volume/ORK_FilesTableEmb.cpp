#include "ORK/prot/LowLevel/Volume/ORK_FilesTableEmb.h"

#include <algorithm>

#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

constexpr std::size_t kRootSegmentOffset = 0;
constexpr std::size_t kSegmentCountOffset = 4;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kIdentityOffset = 16;
constexpr std::size_t kRecordSize = EmbeddedFileRecord::kStoredSize;

}  // namespace

EmbeddedFileRecord EmbeddedFileRecord::Load(const std::uint8_t* inBytes, bool inNeedSwap) {
    return {.rootSegment = LoadNumber<std::uint32_t>(inBytes + kRootSegmentOffset, inNeedSwap),
            .segmentCount = LoadNumber<std::uint32_t>(inBytes + kSegmentCountOffset, inNeedSwap),
            .length = LoadNumber<std::uint64_t>(inBytes + kLengthOffset, inNeedSwap),
            .identity = LoadNumber<std::uint64_t>(inBytes + kIdentityOffset, inNeedSwap)};
}

void EmbeddedFileRecord::Store(std::uint8_t* outBytes, bool inNeedSwap) const {
    StoreNumber<std::uint32_t>(outBytes + kRootSegmentOffset, rootSegment, inNeedSwap);
    StoreNumber<std::uint32_t>(outBytes + kSegmentCountOffset, segmentCount, inNeedSwap);
    StoreNumber<std::uint64_t>(outBytes + kLengthOffset, length, inNeedSwap);
    StoreNumber<std::uint64_t>(outBytes + kIdentityOffset, identity, inNeedSwap);
}

StoredFile* FilesTableEmb::FindRecord(std::uint64_t inIdentity) const {
    const auto found = mIndexByIdentity.find(inIdentity);
    return found == mIndexByIdentity.end() ? nullptr : mRecords[found->second].get();
}

StoredFile& FilesTableEmb::AddRecord(std::uint64_t inIdentity) {
    const bool isFull = mIndexByIdentity.size() == mRecords.size();
    if (isFull) {
        mRecords.emplace_back();
    }
    const auto slot = isFull ? mRecords.end() - 1 : std::find(mRecords.begin(), mRecords.end(), nullptr);
    *slot = std::make_unique<StoredFile>();
    (*slot)->record.identity = inIdentity;
    mIndexByIdentity[inIdentity] = static_cast<std::size_t>(slot - mRecords.begin());
    return **slot;
}

void FilesTableEmb::RemoveRecord(const StoredFile& inFile) {
    const std::size_t index = mIndexByIdentity.extract(inFile.record.identity).mapped();
    mRecords[index].reset();
    if (index + 1 == mRecords.size()) {
        mRecords.pop_back();
    }
}

void FilesTableEmb::RenameRecord(StoredFile& ioFile, std::uint64_t inIdentity) {
    auto entry = mIndexByIdentity.extract(ioFile.record.identity);
    entry.key() = inIdentity;
    mIndexByIdentity.insert(std::move(entry));
    ioFile.record.identity = inIdentity;
}

bool FilesTableEmb::Load(std::span<const std::uint8_t> inBytes, bool inNeedSwap) {
    *this = {};
    mRecords.resize(inBytes.size() / kRecordSize);
    for (std::size_t index = 0; index < mRecords.size(); ++index) {
        const auto record = EmbeddedFileRecord::Load(&inBytes[index * kRecordSize], inNeedSwap);
        if (record.identity == 0) {
            continue;
        }
        if (!mIndexByIdentity.emplace(record.identity, index).second) {
            return false;
        }
        mRecords[index] = std::make_unique<StoredFile>();
        mRecords[index]->record = record;
    }
    return !mRecords.empty() && mRecords.front() && get_OwnFile().record.identity == kIdentity;
}

std::vector<std::uint8_t> FilesTableEmb::Store(bool inNeedSwap) const {
    std::vector<std::uint8_t> bytes(get_Length());
    for (std::size_t index = 0; index < mRecords.size(); ++index) {
        if (mRecords[index]) {
            mRecords[index]->record.Store(&bytes[index * kRecordSize], inNeedSwap);
        }
    }
    return bytes;
}

}  // namespace ork
