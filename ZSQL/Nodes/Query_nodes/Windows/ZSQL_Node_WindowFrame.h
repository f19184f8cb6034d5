#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork::zsql {

enum class EWindowFrameUnit { kRows, kRange };

/// In the order in which they lie in a partition.
enum class EWindowFrameBoundKind {
    kUnboundedPreceding,
    kPreceding,
    kCurrentRow,
    kFollowing,
    kUnboundedFollowing,
};

struct WindowFrameBound {
    EWindowFrameBoundKind kind = EWindowFrameBoundKind::kCurrentRow;
    Child<ENode> offset = nullptr;  ///< A literal or a bind value, for kPreceding and kFollowing.
};

/// The first and the last row of a frame, counted from the current one.
struct FrameExtent {
    /// Further than any partition reaches.
    static constexpr std::int64_t kUnbounded = std::int64_t{1} << 32;

    std::int64_t first = -kUnbounded;
    std::int64_t last = kUnbounded;
};

/// The frame clause of a window. RANGE and EXCLUDE are refused when it is prepared.
class Node_WindowFrame final : public Cloneable<Node_WindowFrame, Node> {
public:
    EWindowFrameUnit mUnit = EWindowFrameUnit::kRows;
    WindowFrameBound mStart;
    WindowFrameBound mEnd;
    bool mHasExclusion = false;

    void Prepare(Environment& ioScope);

    /// For the present bind values. Throws for a negative offset, and for a start that lies after the end.
    FrameExtent GetExtent() const;
};

}  // namespace ork::zsql
