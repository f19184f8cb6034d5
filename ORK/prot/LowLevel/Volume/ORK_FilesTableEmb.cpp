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
    (*slot)->position = static_cast<std::size_t>(slot - mRecords.begin());
    mIndexByIdentity[inIdentity] = (*slot)->position;
    Touch(**slot);
    return **slot;
}

void FilesTableEmb::RemoveRecord(const StoredFile& inFile) {
    const std::size_t index = mIndexByIdentity.extract(inFile.record.identity).mapped();
    if (!inFile.isTouched) {
        TouchPlace(index);
    }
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
    Touch(ioFile);
}

void FilesTableEmb::Touch(StoredFile& ioFile) {
    if (!ioFile.isTouched) {
        ioFile.isTouched = true;
        TouchPlace(ioFile.position);
    }
}

void FilesTableEmb::TouchPlace(std::size_t inPlace) {
    mTouched.push_back(inPlace);
}

std::vector<std::size_t> FilesTableEmb::get_Touched() {
    // A place freed and taken again is listed twice.
    std::ranges::sort(mTouched);
    mTouched.erase(std::unique(mTouched.begin(), mTouched.end()), mTouched.end());
    return mTouched;
}

std::vector<std::size_t> FilesTableEmb::TakeTouched() {
    std::vector<std::size_t> touched = get_Touched();
    mTouched.clear();
    for (const std::size_t place : touched) {
        if (place < mRecords.size() && mRecords[place]) {
            mRecords[place]->isTouched = false;
        }
    }
    return touched;
}

void FilesTableEmb::Retouch(std::span<const std::size_t> inPlaces) {
    for (const std::size_t place : inPlaces) {
        if (place < mRecords.size() && mRecords[place]) {
            Touch(*mRecords[place]);
        } else {
            TouchPlace(place);
        }
    }
}

bool FilesTableEmb::Load(std::span<const std::uint8_t> inBytes, bool inNeedSwap) {
    *this = {};
    mRecords.resize(inBytes.size() / kRecordSize);
    mIndexByIdentity.reserve(mRecords.size());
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
        mRecords[index]->position = index;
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

void FilesTableEmb::StoreRange(std::span<std::uint8_t> outBytes, std::uint64_t inOffset,
                               bool inNeedSwap) const {
    std::ranges::fill(outBytes, 0);
    const std::uint64_t end = std::min<std::uint64_t>(inOffset + outBytes.size(), get_Length());
    std::uint8_t bytes[kRecordSize];
    for (std::uint64_t index = inOffset / kRecordSize; index * kRecordSize < end; ++index) {
        if (!mRecords[index]) {
            continue;
        }
        mRecords[index]->record.Store(bytes, inNeedSwap);
        const std::uint64_t begin = index * kRecordSize;
        const std::uint64_t from = std::max(begin, inOffset);
        const std::uint64_t to = std::min(begin + kRecordSize, end);
        std::copy(bytes + (from - begin), bytes + (to - begin), outBytes.begin() + (from - inOffset));
    }
}

}  // namespace ork
