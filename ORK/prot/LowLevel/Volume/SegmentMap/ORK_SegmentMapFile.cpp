/*
 * Keeps the segment nodes in memory as the raw bytes of the volume's map area, so a node is
 * byte-swapped and unpacked only when it is used. Grow and put_Node record the pages they touch in
 * one ordered set, and Shrink takes out those that fall away. PrepareFlush passes the set's pages
 * to the volume file and leaves the set as it is; Flush writes and then empties it, so
 * PrepareFlush has to come first.
 */
#include "ORK/prot/LowLevel/Volume/SegmentMap/ORK_SegmentMapFile.h"

#include <algorithm>

#include "ORK/prot/LowLevel/Volume/ORK_VolumeFile.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

/// The map area follows the volume's header page.
constexpr std::uint64_t kMapOffset = kPageSize;

}  // namespace

void SegmentMapFile::StartEmpty(bool inNeedSwap) {
    mBytes.clear();
    mChangedPages.clear();
    mNeedSwap = inNeedSwap;
}

void SegmentMapFile::Load(const VolumeFile& inFile, std::uint64_t inSize, bool inNeedSwap) {
    StartEmpty(inNeedSwap);
    mBytes.ResizeUnset(inSize);
    inFile.Read(mBytes, kMapOffset);
}

void SegmentMapFile::Grow(std::uint64_t inSize) {
    // Needs the old size, so it runs before the resize. It starts with the page that holds the old
    // end: growing from 1.5 to 3 pages marks pages 1 and 2.
    for (std::size_t page = mBytes.size() / kPageSize; page * kPageSize < inSize; ++page) {
        mChangedPages.insert(page);
    }
    // A free node is all zeros.
    mBytes.resize(inSize, 0);
}

void SegmentMapFile::Shrink(std::uint64_t inSize) {
    // Rounding up keeps the mark of a page that is still partly in use: at 1.5 pages, page 1 stays
    // and pages from 2 on go. A mark left beyond the end would make Flush take a subspan outside
    // the buffer.
    mChangedPages.erase(mChangedPages.lower_bound(RoundUp(inSize, kPageSize) / kPageSize),
                        mChangedPages.end());
    mBytes.ResizeUnset(inSize);
}

SegmentMapFile::Usage SegmentMapFile::CountUsed(std::uint32_t inFirst, std::uint32_t inLast) const {
    Usage usage;
    if (inFirst > inLast) {
        return usage;
    }
    const std::uint8_t* node = &mBytes[OffsetOf(inFirst)];
    // Called only for its range check, which covers the whole walk below.
    OffsetOf(inLast);
    // A node is used when its key is not 0, and the key's bits can be tested where they lie, in either order.
    const std::uint64_t keyBits = RBTree_Node{.key = RBTree_Node::kNone}.Pack();
    // Swapping this mask once spares swapping every node.
    const std::uint64_t storedKeyBits = LoadNumber<std::uint64_t>(&keyBits, mNeedSwap);
    const auto isUsed = [&](const std::uint8_t* inNode) {
        return (LoadNumber<std::uint64_t>(inNode) & storedKeyBits) != 0;
    };
    const auto count = [&](std::uint32_t inSegment, const std::uint8_t* inNode) {
        if (isUsed(inNode)) {
            ++usage.count;
            usage.last = inSegment;
        }
    };
    // Much of a map is free, so four nodes are looked at together and passed over when all four are.
    constexpr std::uint32_t kGroup = 4;
    std::uint32_t segment = inFirst;
    // Counts the nodes left without going below zero, as segment never passes inLast + 1. For 1 to
    // 10, groups start at 1 and 5, and 9 and 10 are left for the loop below.
    for (; inLast + 1 - segment >= kGroup; segment += kGroup, node += kGroup * kNodeSize) {
        const std::uint64_t keys =
            (LoadNumber<std::uint64_t>(node) | LoadNumber<std::uint64_t>(node + kNodeSize) |
             LoadNumber<std::uint64_t>(node + 2 * kNodeSize) |
             LoadNumber<std::uint64_t>(node + 3 * kNodeSize)) &
            storedKeyBits;
        if (keys != 0) {
            for (std::uint32_t i = 0; i < kGroup; ++i) {
                count(segment + i, node + i * kNodeSize);
            }
        }
    }
    for (; segment <= inLast; ++segment, node += kNodeSize) {
        count(segment, node);
    }
    return usage;
}

void SegmentMapFile::ThrowNoSuchNode() {
    throw xInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, "it names a segment that it does not describe");
}

void SegmentMapFile::put_Node(std::uint32_t inSegment, const RBTree_Node& inNode) {
    const std::size_t offset = OffsetOf(inSegment);
    // Storing an equal node leaves its page unmarked, so callers may put nodes back without
    // causing a write.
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
        // The map may end inside its last page, and then only the bytes that exist are written.
        ioFile.Write(rest.first(std::min<std::size_t>(rest.size(), kPageSize)),
                     kMapOffset + page * kPageSize);
    }
    // Comes after all writes, so the marks survive if one of them throws.
    mChangedPages.clear();
}

}  // namespace ork
