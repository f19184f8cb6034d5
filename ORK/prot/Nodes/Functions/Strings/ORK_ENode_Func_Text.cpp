#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"

#include <algorithm>

namespace ork {
namespace {

LengthBound BoundOf(std::uint64_t inLength) {
    return inLength <= kMaxResultLength ? LengthBound(static_cast<std::uint32_t>(inLength)) : std::nullopt;
}

}  // namespace

LengthBound ScaleBound(LengthBound inBound, LengthBound inCount) {
    return inBound && inCount ? BoundOf(std::uint64_t{*inBound} * *inCount) : std::nullopt;
}

LengthBound AddBounds(LengthBound inLeft, LengthBound inRight) {
    return inLeft && inRight ? BoundOf(std::uint64_t{*inLeft} + *inRight) : std::nullopt;
}

LengthBound LargerBound(LengthBound inLeft, LengthBound inRight) {
    return inLeft && inRight ? std::max(inLeft, inRight) : std::nullopt;
}

LengthBound BoundOfCount(const ENode_Func& inFunction, std::size_t inIndex) {
    if (!IsLiteral(inFunction.Arg(inIndex))) {
        return std::nullopt;
    }
    return BoundOf(std::max<std::int64_t>(FunctionCall(inFunction, 0).Count(inIndex).value_or(0), 0));
}

NullableText ENode_Func_Text::Calculate(RecID inRecID) {
    String& buffer = TextBuffer();
    buffer.clear();
    return mFunction.calculate(FunctionCall(*this, inRecID), buffer);
}

void AppendRepeated(std::u16string_view inPattern, std::uint64_t inLength, String& ioText) {
    if (inPattern.empty()) {
        return;
    }
    const std::size_t start = ioText.view().size();
    CheckResultLength(start + inLength);
    // Each pass copies what the text already holds of the copies, with room for all of them taken first so
    // that the text never moves. Making the text its full length at once would first set every unit to zero:
    // for a text of millions of units, a pass as long as the copies themselves.
    ioText.reserve(static_cast<int>(start + inLength));
    ioText.append(inPattern.substr(0, inLength));
    for (std::size_t done = std::min<std::uint64_t>(inPattern.size(), inLength); done < inLength; done *= 2) {
        ioText.append(ioText.view().substr(start, std::min(done, inLength - done)));
    }
}

}  // namespace ork
