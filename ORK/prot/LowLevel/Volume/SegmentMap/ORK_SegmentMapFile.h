#pragma once

#include <cstdint>
#include <set>

#include "ZShared/Containers/UnsetBuffer.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

class VolumeFile;

/// The node of one volume segment in the tree of the file that owns the segment.
struct RBTree_Node {
    /// The largest value that a link can hold stands for no child.
    static constexpr std::uint32_t kNone = 0x1FFFFF;

    static RBTree_Node Unpack(std::uint64_t inValue) {
        return {.key = static_cast<std::uint32_t>(inValue >> kKeyShift & kNone),
                .left = static_cast<std::uint32_t>(inValue >> kLeftShift & kNone),
                .right = static_cast<std::uint32_t>(inValue & kNone),
                .isRed = inValue >> kColourShift != 0};
    }
    std::uint64_t Pack() const {
        return right | std::uint64_t{left} << kLeftShift | std::uint64_t{key} << kKeyShift |
               std::uint64_t{isRed} << kColourShift;
    }

    std::uint32_t key = 0;  ///< The segment's place in its file, from 1; 0 for a free segment.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    bool isRed = false;

private:
    static constexpr int kLeftShift = 21;
    static constexpr int kKeyShift = 42;
    static constexpr int kColourShift = 63;
};

/// The nodes of all segments of a volume. They lie in the volume's first segments and are held in
/// memory while it is open; the pages that changed are written when it is flushed.
class SegmentMapFile {
public:
    static constexpr std::uint32_t kNodeSize = 8;

    /// These take the size of the map area in bytes. Growing adds free nodes; shrinking undoes that.
    void Load(const VolumeFile& inFile, std::uint64_t inSize, bool inNeedSwap);
    void Grow(std::uint64_t inSize);
    void Shrink(std::uint64_t inSize);

    void StartEmpty(bool inNeedSwap);

    /// Fail with ERR_INTERNAL_SEGMENTMAP_CORRUPTED for a segment that the map does not describe. Opening a
    /// volume reads every node, so this is inline.
    RBTree_Node get_Node(std::uint32_t inSegment) const {
        return RBTree_Node::Unpack(LoadNumber<std::uint64_t>(&mBytes[OffsetOf(inSegment)], mNeedSwap));
    }
    void put_Node(std::uint32_t inSegment, const RBTree_Node& inNode);

    /// The nodes for a walk that reads many of them, with what get_Node reads held where the walk can keep
    /// it at hand. Valid until the map changes.
    class Nodes {
    public:
        RBTree_Node operator[](std::uint32_t inSegment) const {
            return RBTree_Node::Unpack(Packed(inSegment));
        }

        /// The node's stored bits, for a walk that unpacks only what it needs of them.
        std::uint64_t Packed(std::uint32_t inSegment) const {
            if (inSegment == 0 || inSegment > mCount) {
                ThrowNoSuchNode();
            }
            return LoadNumber<std::uint64_t>(mBytes + std::size_t{inSegment - 1} * kNodeSize, mNeedSwap);
        }

    private:
        friend class SegmentMapFile;
        Nodes(const std::uint8_t* inBytes, std::size_t inCount, bool inNeedSwap)
            : mBytes(inBytes), mCount(inCount), mNeedSwap(inNeedSwap) {}

        const std::uint8_t* mBytes;
        std::size_t mCount;
        bool mNeedSwap;
    };
    Nodes get_Nodes() const { return {mBytes.data(), mBytes.size() / kNodeSize, mNeedSwap}; }

    struct Usage {
        std::uint32_t count = 0;  ///< Segments that belong to a file.
        std::uint32_t last = 0;   ///< The highest of them, or 0.
    };
    /// Of the segments from inFirst to inLast. Opening a volume asks it of the whole map.
    Usage CountUsed(std::uint32_t inFirst, std::uint32_t inLast) const;

    void PrepareFlush(VolumeFile& ioFile) const;
    void Flush(VolumeFile& ioFile);

private:
    std::size_t OffsetOf(std::uint32_t inSegment) const {
        if (inSegment == 0 || inSegment > mBytes.size() / kNodeSize) {
            ThrowNoSuchNode();
        }
        return std::size_t{inSegment - 1} * kNodeSize;
    }
    [[noreturn]] static void ThrowNoSuchNode();

    /// Read whole when the volume is mounted, so not cleared before.
    UnsetBuffer<std::uint8_t> mBytes;
    std::set<std::size_t> mChangedPages;
    bool mNeedSwap = false;
};

}  // namespace ork
