/*
 * Turns the two bounds of a frame into row distances from the current row and refuses frames that
 * cannot be computed. Prepare resolves the offsets, after which GetExtent works the distances out
 * afresh in each call.
 */
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Node_WindowFrame.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

using enum EWindowFrameBoundKind;

/// Empty for an offset that is NULL or negative.
std::optional<std::int64_t> DistanceOf(const WindowFrameBound& inBound) {
    if (inBound.kind == kCurrentRow) {
        return 0;
    }
    const auto rows = inBound.offset ? inBound.offset->TryDouble(0) : FrameExtent::kUnbounded;
    // Written as a negation because an empty optional and NaN both compare false and must be
    // refused too.
    if (!(rows >= 0)) {
        return std::nullopt;
    }
    // Capped before the cast, which is undefined for doubles beyond 64 bits. The fraction is
    // dropped, so 2.7 PRECEDING gives -2.
    const auto distance = static_cast<std::int64_t>(std::min<double>(*rows, FrameExtent::kUnbounded));
    return inBound.kind < kCurrentRow ? -distance : distance;
}

}  // namespace

void Node_WindowFrame::Prepare(Environment& ioScope) {
    if (mUnit == EWindowFrameUnit::kRange) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RANGE in FRAME definitions");
    }
    for (WindowFrameBound* bound : {&mStart, &mEnd}) {
        if (bound->offset) {
            ResolveInPlace(bound->offset, ioScope);
        }
    }
    // Called for its checks alone, so that a bad offset fails at this point.
    GetExtent();
    if (mHasExclusion) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "EXCLUSION in FRAME definitions");
    }
}

FrameExtent Node_WindowFrame::GetExtent() const {
    const auto first = DistanceOf(mStart);
    const auto last = DistanceOf(mEnd);
    if (!first || !last) {
        throw xSyntaxOrAccessSQLError(first ? ERR_WINDOW_DEF_FRAME_END : ERR_WINDOW_DEF_FRAME_START);
    }
    // The kinds are compared as well because 0 FOLLOWING to 0 PRECEDING has equal distances.
    if (mStart.kind > mEnd.kind || *first > *last) {
        throw xSyntaxOrAccessSQLError(ERR_WINDOW_DEF_UNSUPPORTED_FRAME);
    }
    return {*first, *last};
}

}  // namespace ork::zsql
