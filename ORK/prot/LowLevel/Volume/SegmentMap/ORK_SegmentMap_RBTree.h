#pragma once

#include <cstdint>
#include <vector>

#include "ORK/prot/LowLevel/Volume/ORK_EmbeddedFileRecord.h"
#include "ORK/prot/LowLevel/Volume/SegmentMap/ORK_SegmentMapFile.h"
#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_OStream;

/// Records which segments of a volume belong to which embedded file. The segments of each file
/// form a red-black tree keyed by their place in the file. Files grow and shrink at their ends,
/// so only the right edge of a tree is ever rebalanced.
///
/// The operations keep a record's root and segment count up to date. A damaged tree gives
/// ERR_INTERNAL_SEGMENTMAP_CORRUPTED.
class SegmentMap_RBTree {
public:
    SegmentMapFile& get_File() { return mFile; }

    /// The place of a segment in its file; 0 when it is free.
    std::uint32_t get_Key(std::uint32_t inSegment) const { return mFile.get_Node(inSegment).key; }

    /// The file's segments in order. All must lie between inFirst and inLast.
    SegmentList ListSegments(const EmbeddedFileRecord& inFile, std::uint32_t inFirst,
                             std::uint32_t inLast) const;

    void AppendSegment(EmbeddedFileRecord& ioFile, std::uint32_t inSegment);
    void RemoveLastSegment(EmbeddedFileRecord& ioFile);

    /// The free segment inTo takes the place of inFrom, which becomes free.
    void MoveSegment(EmbeddedFileRecord& ioFile, std::uint32_t inFrom, std::uint32_t inTo);

    /// Checks the file's tree, as ListSegments does, and its balance. outReport may be null.
    bool Diagnose(const EmbeddedFileRecord& inFile, std::uint32_t inFirst, std::uint32_t inLast,
                  I_OStream* outReport, EVerboseLevel inLevel) const;

private:
    struct Findings;

    bool IsRed(std::uint32_t inSegment) const;
    bool IsTwoNode(std::uint32_t inSegment) const;
    bool IsFourNode(std::uint32_t inSegment) const;
    void SetColour(std::uint32_t inSegment, bool inIsRed);
    void SetColours(std::uint32_t inSegment, bool inIsRed, bool inAreChildrenRed);
    void SetLink(std::uint32_t inSegment, std::uint32_t RBTree_Node::*inSide, std::uint32_t inChild);

    // These answer the new top of the subtree.
    std::uint32_t Rotate(std::uint32_t inTop, std::uint32_t RBTree_Node::*inRising,
                         std::uint32_t RBTree_Node::*inSinking);
    std::uint32_t InsertLast(std::uint32_t inTop, std::uint32_t inSegment, int inDepth);
    std::uint32_t RemoveLast(std::uint32_t inTop, int inDepth);
    std::uint32_t PrepareRight(std::uint32_t inTop, bool inIsRoot);
    std::uint32_t BorrowFromLeft(std::uint32_t inTop);

    /// Lists the segments of the tree at inRoot in the order of their keys, with room made for inRoom of
    /// them.
    void Collect(std::uint32_t inRoot, std::uint32_t inRoom, SegmentList& ioSegments) const;
    int CheckColours(std::uint32_t inTop, int inDepth, Findings& ioFindings) const;

    SegmentMapFile mFile;
};

}  // namespace ork
