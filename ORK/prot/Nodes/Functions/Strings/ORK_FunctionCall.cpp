/*
 * Keeps the process-wide limit on built texts and reads arguments that are literals or counts.
 */
#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"

#include <algorithm>
#include <atomic>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {
namespace {

// Relaxed access is enough, as no other data is published through this value.
std::atomic<std::uint64_t> gMaxBuiltTextLength{kMaxResultLength};

}  // namespace

std::uint64_t get_MaxBuiltTextLength() {
    return gMaxBuiltTextLength.load(std::memory_order_relaxed);
}

void put_MaxBuiltTextLength(std::uint64_t inLength) {
    gMaxBuiltTextLength.store(std::min(inLength, kMaxResultLength), std::memory_order_relaxed);
}

void CheckResultLength(std::uint64_t inLength, std::uint64_t inCount) {
    // Dividing the limit avoids the overflow that inLength * inCount could have: for 3 pieces
    // under a limit of 268435456, each may have 89478485 units.
    if (inCount != 0 && inLength > get_MaxBuiltTextLength() / inCount) {
        throw xMethodError(ERR_INSUFFICIENT_MEMORY);
    }
}

bool IsLiteral(const ENode& inNode) {
    return inNode.get_ConstKind() == EConstKind::kNull || dynamic_cast<const ENode_Str*>(&inNode) ||
           dynamic_cast<const ENode_Int*>(&inNode);
}

std::optional<std::int64_t> FunctionCall::Count(std::size_t inIndex) const {
    ENode& argument = Arg(inIndex);
    if (IsReal(argument.get_Type())) {
        const auto number = argument.TryDouble(mRecID);
        return number ? std::optional(TruncateToLLong(*number)) : std::nullopt;
    }
    const auto number = argument.TryLLong(mRecID);
    // A negative number from an unsigned argument has wrapped around, so it becomes the largest
    // count.
    return number && *number < 0 && argument.get_IsUnsigned() ? INT64_MAX : number;
}

}  // namespace ork
