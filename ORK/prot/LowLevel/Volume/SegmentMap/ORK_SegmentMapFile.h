#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace ork {

class VolumeFile;

/// The node of one volume segment in the tree of the file that owns the segment.
struct RBTree_Node {
    /// The largest value that a link can hold stands for no child.
    static constexpr std::uint32_t kNone = 0x1FFFFF;

    static RBTree_Node Unpack(std::uint64_t inValue);
    std::uint64_t Pack() const;

    std::uint32_t key = 0;  ///< The segment's place in its file, from 1; 0 for a free segment.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    bool isRed = false;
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

    /// Fail with ERR_INTERNAL_SEGMENTMAP_CORRUPTED for a segment that the map does not describe.
    RBTree_Node get_Node(std::uint32_t inSegment) const;
    void put_Node(std::uint32_t inSegment, const RBTree_Node& inNode);

    void PrepareFlush(VolumeFile& ioFile) const;
    void Flush(VolumeFile& ioFile);

private:
    std::size_t OffsetOf(std::uint32_t inSegment) const;

    std::vector<std::uint8_t> mBytes;
    std::set<std::size_t> mChangedPages;
    bool mNeedSwap = false;
};

}  // namespace ork
