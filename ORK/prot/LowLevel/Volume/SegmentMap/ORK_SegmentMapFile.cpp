#include "ORK/prot/LowLevel/Volume/SegmentMap/ORK_SegmentMapFile.h"

#include <algorithm>

#include "ORK/prot/LowLevel/Volume/ORK_VolumeFile.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

/// The map area follows the volume's header page.
constexpr std::uint64_t kMapOffset = kPageSize;

constexpr int kLeftShift = 21;
constexpr int kKeyShift = 42;
constexpr int kColourShift = 63;

}  // namespace

RBTree_Node RBTree_Node::Unpack(std::uint64_t inValue) {
    return {.key = static_cast<std::uint32_t>(inValue >> kKeyShift & kNone),
            .left = static_cast<std::uint32_t>(inValue >> kLeftShift & kNone),
            .right = static_cast<std::uint32_t>(inValue & kNone),
            .isRed = inValue >> kColourShift != 0};
}

std::uint64_t RBTree_Node::Pack() const {
    return right | std::uint64_t{left} << kLeftShift | std::uint64_t{key} << kKeyShift |
           std::uint64_t{isRed} << kColourShift;
}

void SegmentMapFile::StartEmpty(bool inNeedSwap) {
    mBytes.clear();
    mChangedPages.clear();
    mNeedSwap = inNeedSwap;
}

void SegmentMapFile::Load(const VolumeFile& inFile, std::uint64_t inSize, bool inNeedSwap) {
    StartEmpty(inNeedSwap);
    mBytes.resize(inSize);
    inFile.Read(mBytes, kMapOffset);
}

void SegmentMapFile::Grow(std::uint64_t inSize) {
    for (std::size_t page = mBytes.size() / kPageSize; page * kPageSize < inSize; ++page) {
        mChangedPages.insert(page);
    }
    mBytes.resize(inSize);
}

void SegmentMapFile::Shrink(std::uint64_t inSize) {
    mChangedPages.erase(mChangedPages.lower_bound(RoundUp(inSize, kPageSize) / kPageSize),
                        mChangedPages.end());
    mBytes.resize(inSize);
}

std::size_t SegmentMapFile::OffsetOf(std::uint32_t inSegment) const {
    if (inSegment == 0 || inSegment > mBytes.size() / kNodeSize) {
        ThrowInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED);
    }
    return std::size_t{inSegment - 1} * kNodeSize;
}

RBTree_Node SegmentMapFile::get_Node(std::uint32_t inSegment) const {
    return RBTree_Node::Unpack(LoadNumber<std::uint64_t>(&mBytes[OffsetOf(inSegment)], mNeedSwap));
}

void SegmentMapFile::put_Node(std::uint32_t inSegment, const RBTree_Node& inNode) {
    const std::size_t offset = OffsetOf(inSegment);
    if (LoadNumber<std::uint64_t>(&mBytes[offset], mNeedSwap) != inNode.Pack()) {
        mChangedPages.insert(offset / kPageSize);
        StoreNumber<std::uint64_t>(&mBytes[offset], inNode.Pack(), mNeedSwap);
    }
}

void SegmentMapFile::PrepareFlush(VolumeFile& ioFile) const {
    for (const std::size_t page : mChangedPages) {
        ioFile.PrepareWrite(kMapOffset + page * kPageSize, kPageSize);
    }
}

void SegmentMapFile::Flush(VolumeFile& ioFile) {
    for (const std::size_t page : mChangedPages) {
        const auto rest = std::span(mBytes).subspan(page * kPageSize);
        ioFile.Write(rest.first(std::min<std::size_t>(rest.size(), kPageSize)),
                     kMapOffset + page * kPageSize);
    }
    mChangedPages.clear();
}

}  // namespace ork
