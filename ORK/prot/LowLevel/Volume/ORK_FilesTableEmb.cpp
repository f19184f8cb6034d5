#include "ORK/prot/LowLevel/Volume/ORK_FilesTableEmb.h"

#include <algorithm>
#include <bit>
#include <utility>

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

// Where each identity lies

void FilesTableEmb::PlaceByIdentity::Reserve(std::size_t inCount) {
    if (2 * inCount > mSlots.size()) {
        Grow(std::bit_ceil(std::max<std::size_t>(2 * inCount, 16)));
    }
}

std::size_t FilesTableEmb::PlaceByIdentity::HomeOf(std::uint64_t inIdentity) const {
    // An identity's owner, kind and number lie in fields of their own, each of a few values: every bit of
    // the mix depends on all of them.
    std::uint64_t mixed = inIdentity;
    mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EBULL;
    return static_cast<std::size_t>(mixed ^ mixed >> 31) & Mask();
}

void FilesTableEmb::PlaceByIdentity::Grow(std::size_t inSlots) {
    std::vector<Slot> old = std::exchange(mSlots, std::vector<Slot>(inSlots));
    for (const Slot& slot : old) {
        if (slot.identity != 0) {
            std::size_t place = HomeOf(slot.identity);
            while (mSlots[place].identity != 0) {
                place = (place + 1) & Mask();
            }
            mSlots[place] = slot;
        }
    }
}

bool FilesTableEmb::PlaceByIdentity::Add(std::uint64_t inIdentity, std::size_t inPlace) {
    Reserve(mCount + 1);
    std::size_t place = HomeOf(inIdentity);
    for (; mSlots[place].identity != 0; place = (place + 1) & Mask()) {
        if (mSlots[place].identity == inIdentity) {
            return false;
        }
    }
    mSlots[place] = {inIdentity, inPlace};
    ++mCount;
    return true;
}

const std::size_t* FilesTableEmb::PlaceByIdentity::Find(std::uint64_t inIdentity) const {
    if (mCount == 0 || inIdentity == 0) {
        return nullptr;
    }
    for (std::size_t place = HomeOf(inIdentity); mSlots[place].identity != 0; place = (place + 1) & Mask()) {
        if (mSlots[place].identity == inIdentity) {
            return &mSlots[place].place;
        }
    }
    return nullptr;
}

std::size_t FilesTableEmb::PlaceByIdentity::Remove(std::uint64_t inIdentity) {
    std::size_t freed = HomeOf(inIdentity);
    while (mSlots[freed].identity != inIdentity) {
        freed = (freed + 1) & Mask();
    }
    const std::size_t removed = mSlots[freed].place;
    mSlots[freed] = {};
    --mCount;
    // The slots that follow, up to a free one, move back where a search from their own home would no longer
    // reach them across the freed slot.
    for (std::size_t next = (freed + 1) & Mask(); mSlots[next].identity != 0; next = (next + 1) & Mask()) {
        const std::size_t home = HomeOf(mSlots[next].identity);
        if (((next - home) & Mask()) >= ((next - freed) & Mask())) {
            mSlots[freed] = mSlots[next];
            mSlots[next] = {};
            freed = next;
        }
    }
    return removed;
}

// The records

StoredFile& FilesTableEmb::MakeStoredFile() {
    if (!mFreed.empty()) {
        StoredFile* file = mFreed.back();
        mFreed.pop_back();
        return *file;
    }
    if (mLastBlockUsed == mLastBlockSize) {
        // Blocks grow with the table, so that adding files one at a time makes few of them.
        mLastBlockSize = std::max<std::size_t>(8, mRecords.size() / 2);
        mBlocks.push_back(std::make_unique<StoredFile[]>(mLastBlockSize));
        mLastBlockUsed = 0;
    }
    return mBlocks.back()[mLastBlockUsed++];
}

void FilesTableEmb::FreeStoredFile(StoredFile& ioFile) {
    ioFile = {};
    mFreed.push_back(&ioFile);
}

StoredFile* FilesTableEmb::FindRecord(std::uint64_t inIdentity) const {
    const std::size_t* place = mPlaces.Find(inIdentity);
    return place ? mRecords[*place] : nullptr;
}

StoredFile& FilesTableEmb::AddRecord(std::uint64_t inIdentity) {
    const bool isFull = mPlaces.get_Count() == mRecords.size();
    if (isFull) {
        mRecords.emplace_back();
    }
    const auto slot = isFull ? mRecords.end() - 1 : std::find(mRecords.begin(), mRecords.end(), nullptr);
    StoredFile& file = MakeStoredFile();
    *slot = &file;
    file.record.identity = inIdentity;
    file.position = static_cast<std::size_t>(slot - mRecords.begin());
    mPlaces.Add(inIdentity, file.position);
    Touch(file);
    return file;
}

void FilesTableEmb::RemoveRecord(const StoredFile& inFile) {
    const std::size_t index = mPlaces.Remove(inFile.record.identity);
    if (!inFile.isTouched) {
        TouchPlace(index);
    }
    FreeStoredFile(*std::exchange(mRecords[index], nullptr));
    if (index + 1 == mRecords.size()) {
        mRecords.pop_back();
    }
}

void FilesTableEmb::RenameRecord(StoredFile& ioFile, std::uint64_t inIdentity) {
    mPlaces.Add(inIdentity, mPlaces.Remove(ioFile.record.identity));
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
    const std::size_t count = inBytes.size() / kRecordSize;
    std::size_t used = 0;
    for (std::size_t index = 0; index < count; ++index) {
        used += EmbeddedFileRecord::Load(&inBytes[index * kRecordSize], inNeedSwap).identity != 0;
    }
    // Every file's object in one block.
    mLastBlockSize = used;
    mBlocks.push_back(std::make_unique<StoredFile[]>(used));
    mRecords.resize(count);
    mPlaces.Reserve(used);
    for (std::size_t index = 0; index < count; ++index) {
        const auto record = EmbeddedFileRecord::Load(&inBytes[index * kRecordSize], inNeedSwap);
        if (record.identity == 0) {
            continue;
        }
        if (!mPlaces.Add(record.identity, index)) {
            return false;
        }
        StoredFile& file = MakeStoredFile();
        file.record = record;
        file.position = index;
        mRecords[index] = &file;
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
