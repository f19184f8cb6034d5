#include "ORK/prot/LowLevel/Volume/SegmentMap/ORK_SegmentMap_RBTree.h"

#include <algorithm>
#include <array>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

constexpr std::uint32_t kNone = RBTree_Node::kNone;
constexpr auto kLeft = &RBTree_Node::left;
constexpr auto kRight = &RBTree_Node::right;
constexpr bool kRed = true;
constexpr bool kBlack = false;

/// No sound tree of 21-bit keys comes near this depth.
constexpr int kMaxDepth = 64;

[[noreturn]] void ThrowCorrupted() {
    throw xInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED,
                         "the tree of an embedded file's segments is broken");
}

inline void CheckTree(bool inIsSound) {
    if (!inIsSound) [[unlikely]] {
        ThrowCorrupted();
    }
}

}  // namespace

struct SegmentMap_RBTree::Findings {
    bool hasRedPair = false;
    bool isUnbalanced = false;
};

bool SegmentMap_RBTree::IsRed(std::uint32_t inSegment) const {
    return inSegment != kNone && mFile.get_Node(inSegment).isRed;
}

bool SegmentMap_RBTree::IsTwoNode(std::uint32_t inSegment) const {
    if (inSegment == kNone) {
        return false;
    }
    const RBTree_Node node = mFile.get_Node(inSegment);
    return !node.isRed && !IsRed(node.left) && !IsRed(node.right);
}

bool SegmentMap_RBTree::IsFourNode(std::uint32_t inSegment) const {
    const RBTree_Node node = mFile.get_Node(inSegment);
    return !node.isRed && IsRed(node.left) && IsRed(node.right);
}

void SegmentMap_RBTree::SetColour(std::uint32_t inSegment, bool inIsRed) {
    if (inSegment != kNone) {
        RBTree_Node node = mFile.get_Node(inSegment);
        node.isRed = inIsRed;
        mFile.put_Node(inSegment, node);
    }
}

void SegmentMap_RBTree::SetColours(std::uint32_t inSegment, bool inIsRed, bool inAreChildrenRed) {
    const RBTree_Node node = mFile.get_Node(inSegment);
    SetColour(inSegment, inIsRed);
    SetColour(node.left, inAreChildrenRed);
    SetColour(node.right, inAreChildrenRed);
}

void SegmentMap_RBTree::SetLink(std::uint32_t inSegment, std::uint32_t RBTree_Node::*inSide,
                                std::uint32_t inChild) {
    RBTree_Node node = mFile.get_Node(inSegment);
    node.*inSide = inChild;
    mFile.put_Node(inSegment, node);
}

std::uint32_t SegmentMap_RBTree::Rotate(std::uint32_t inTop, std::uint32_t RBTree_Node::*inRising,
                                        std::uint32_t RBTree_Node::*inSinking) {
    const std::uint32_t newTop = mFile.get_Node(inTop).*inRising;
    SetLink(inTop, inRising, mFile.get_Node(newTop).*inSinking);
    SetLink(newTop, inSinking, inTop);
    return newTop;
}

void SegmentMap_RBTree::AppendSegment(EmbeddedFileRecord& ioFile, std::uint32_t inSegment) {
    mFile.put_Node(inSegment, {.key = ioFile.segmentCount + 1, .left = kNone, .right = kNone, .isRed = kRed});
    if (ioFile.segmentCount == 0) {
        ioFile.rootSegment = inSegment;
    } else {
        // The only node of a tree is stored red.
        SetColour(ioFile.rootSegment, kBlack);
        ioFile.rootSegment = InsertLast(ioFile.rootSegment, inSegment, 0);
        SetColour(ioFile.rootSegment, kBlack);
    }
    ++ioFile.segmentCount;
}

std::uint32_t SegmentMap_RBTree::InsertLast(std::uint32_t inTop, std::uint32_t inSegment, int inDepth) {
    if (inTop == kNone) {
        return inSegment;
    }
    CheckTree(inDepth < kMaxDepth);
    if (IsFourNode(inTop)) {
        SetColours(inTop, kRed, kBlack);
    }
    const std::uint32_t right = InsertLast(mFile.get_Node(inTop).right, inSegment, inDepth + 1);
    SetLink(inTop, kRight, right);
    if (!IsRed(right) || !IsRed(mFile.get_Node(right).right)) {
        return inTop;
    }
    SetColour(inTop, kRed);
    SetColour(right, kBlack);
    return Rotate(inTop, kRight, kLeft);
}

void SegmentMap_RBTree::RemoveLastSegment(EmbeddedFileRecord& ioFile) {
    SetColour(ioFile.rootSegment, kBlack);
    const std::uint32_t root = RemoveLast(ioFile.rootSegment, 0);
    SetColour(root, kBlack);
    ioFile.rootSegment = root == kNone ? 0 : root;
    --ioFile.segmentCount;
}

std::uint32_t SegmentMap_RBTree::RemoveLast(std::uint32_t inTop, int inDepth) {
    CheckTree(inDepth < kMaxDepth);
    const std::uint32_t top = PrepareRight(inTop, inDepth == 0);
    const RBTree_Node node = mFile.get_Node(top);
    if (node.right != kNone) {
        SetLink(top, kRight, RemoveLast(node.right, inDepth + 1));
        return top;
    }
    mFile.put_Node(top, {});
    SetColour(node.left, kBlack);
    return node.left;
}

/// Sees to it that the way down to the right never enters a black node without a red child, so
/// that the last node can be taken out without changing any black height.
std::uint32_t SegmentMap_RBTree::PrepareRight(std::uint32_t inTop, bool inIsRoot) {
    const RBTree_Node node = mFile.get_Node(inTop);
    if (!IsTwoNode(node.right) || node.left == kNone) {
        return inTop;
    }
    if (IsRed(node.left)) {
        SetColour(inTop, kRed);
        SetColour(node.left, kBlack);
        return Rotate(inTop, kLeft, kRight);
    }
    if (!IsTwoNode(node.left)) {
        return BorrowFromLeft(inTop);
    }
    if (node.isRed || inIsRoot) {
        SetColours(inTop, kBlack, kRed);
    }
    return inTop;
}

std::uint32_t SegmentMap_RBTree::BorrowFromLeft(std::uint32_t inTop) {
    const RBTree_Node node = mFile.get_Node(inTop);
    if (!IsRed(mFile.get_Node(node.left).left)) {
        SetLink(inTop, kLeft, Rotate(node.left, kRight, kLeft));
    }
    const std::uint32_t newTop = Rotate(inTop, kLeft, kRight);
    SetColours(newTop, node.isRed, kBlack);
    SetColour(node.right, kRed);
    return newTop;
}

void SegmentMap_RBTree::MoveSegment(EmbeddedFileRecord& ioFile, std::uint32_t inFrom, std::uint32_t inTo) {
    const RBTree_Node moved = mFile.get_Node(inFrom);
    if (ioFile.rootSegment == inFrom) {
        ioFile.rootSegment = inTo;
    } else {
        std::uint32_t parent = ioFile.rootSegment;
        for (int depth = 0;; ++depth) {
            CheckTree(depth < kMaxDepth);
            const RBTree_Node node = mFile.get_Node(parent);
            const auto side = moved.key < node.key ? kLeft : kRight;
            if (node.*side == inFrom) {
                SetLink(parent, side, inTo);
                break;
            }
            parent = node.*side;
        }
    }
    mFile.put_Node(inTo, moved);
    mFile.put_Node(inFrom, {});
}

SegmentList SegmentMap_RBTree::ListSegments(const EmbeddedFileRecord& inFile, std::uint32_t inFirst,
                                            std::uint32_t inLast) const {
    SegmentList segments;
    // Opening a database lists the segments of all its files. The stored count may be damaged, so it is only
    // trusted as far as the volume has segments.
    Collect(inFile.rootSegment, std::min<std::uint32_t>(inFile.segmentCount, inLast), segments);
    CheckTree(!segments.empty() && segments.size() == inFile.segmentCount);

    const auto [lowest, highest] = std::ranges::minmax(segments);
    CheckTree(lowest >= inFirst && highest <= inLast);
    return segments;
}

void SegmentMap_RBTree::Collect(std::uint32_t inRoot, std::uint32_t inRoom, SegmentList& ioSegments) const {
    // Opening a volume walks the trees of all its files, so the walk keeps its own path instead of recursing.
    // Every node on the path lies deeper than the one below it, so the path is no longer than the depth. The
    // path keeps each node's stored bits, of which only the links and the key are unpacked.
    struct Pending {
        std::uint32_t segment;
        int depth;
        std::uint64_t packed;
    };
    std::array<Pending, kMaxDepth> path;
    std::size_t length = 0;
    std::uint32_t top = inRoot;
    int depth = 0;
    std::uint32_t visited = 0;
    // A sound tree has as many nodes as its file's count of segments says, which is the room given: the
    // segments are written into it by their keys, and only a damaged tree's surplus is appended.
    ioSegments.ResizeUnset(inRoom);
    std::uint32_t* const places = ioSegments.data();
    const SegmentMapFile::Nodes nodes = mFile.get_Nodes();
    for (;;) {
        for (; top != kNone; ++depth) {
            const std::uint64_t packed = nodes.Packed(top);
            // A free node is all zeros.
            if (packed == 0) {
                throw xInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED,
                                     "Embedded file's tree corrupted: 0 node found");
            }
            CheckTree(depth < kMaxDepth);
            path[length++] = {.segment = top, .depth = depth, .packed = packed};
            top = RBTree_Node::Unpack(packed).left;
        }
        if (length == 0) {
            if (visited < inRoom) {
                ioSegments.ResizeUnset(visited);
            }
            return;
        }
        const Pending& next = path[--length];
        const RBTree_Node node = RBTree_Node::Unpack(next.packed);
        CheckTree(node.key == ++visited);
        if (visited <= inRoom) [[likely]] {
            places[visited - 1] = next.segment;
        } else {
            ioSegments.push_back(next.segment);
        }
        top = node.right;
        depth = next.depth + 1;
    }
}

/// Answers the black height of a subtree whose links are known to be sound.
int SegmentMap_RBTree::CheckColours(std::uint32_t inTop, int inDepth, Findings& ioFindings) const {
    if (inTop == kNone) {
        return 0;
    }
    const RBTree_Node node = mFile.get_Node(inTop);
    const bool isRed = node.isRed && inDepth > 0;
    ioFindings.hasRedPair |= isRed && (IsRed(node.left) || IsRed(node.right));

    const int height = CheckColours(node.left, inDepth + 1, ioFindings);
    const int rightHeight = CheckColours(node.right, inDepth + 1, ioFindings);
    ioFindings.isUnbalanced |= height != rightHeight;
    return isRed ? height : height + 1;
}

bool SegmentMap_RBTree::Diagnose(const EmbeddedFileRecord& inFile, std::uint32_t inFirst,
                                 std::uint32_t inLast, I_OStream* outReport, EVerboseLevel inLevel) const {
    DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage, {});
    const bool mayWrite = outReport && section.get_IsOK();

    Findings findings;
    try {
        ListSegments(inFile, inFirst, inLast);
        CheckColours(inFile.rootSegment, 0, findings);
    } catch (const xException& error) {
        if (mayWrite) {
            *outReport << "File {" << inFile.identity << "}: " << error.get_ErrorString() << '\n';
        }
        return section.put_Result(false);
    }

    if (!findings.hasRedPair && !findings.isUnbalanced) {
        return true;
    }
    if (mayWrite) {
        *outReport << "File {" << inFile.identity
                   << "}: the tree corrupted: " << (findings.hasRedPair ? "definion" : "balance")
                   << " violated.\n";
    }
    return section.put_Result(false);
}

}  // namespace ork
