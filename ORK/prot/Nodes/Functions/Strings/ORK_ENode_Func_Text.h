#pragma once

#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"

namespace ork {

/// The most units that a result can have; empty when no bound is known.
using LengthBound = std::optional<std::uint32_t>;

/// The bound of so many pieces, or of two texts joined; none when that is longer than any result.
LengthBound ScaleBound(LengthBound inBound, LengthBound inCount);
LengthBound AddBounds(LengthBound inLeft, LengthBound inRight);
LengthBound LargerBound(LengthBound inLeft, LengthBound inRight);

/// The bound that a count argument sets, which is known when it is a literal.
LengthBound BoundOfCount(const ENode_Func& inFunction, std::size_t inIndex);

// The common rules for the bound of a function.

inline LengthBound NoBound(const ENode_Func&) {
    return std::nullopt;
}

template <std::uint32_t kLength>
LengthBound FixedBound(const ENode_Func&) {
    return kLength;
}

template <std::uint32_t kFactor = 1>
LengthBound BoundOfFirstText(const ENode_Func& inFunction) {
    return ScaleBound(inFunction.Arg(0).get_MaxTextLength(), kFactor);
}

inline LengthBound BoundOfFirstCount(const ENode_Func& inFunction) {
    return BoundOfCount(inFunction, 0);
}

/// A function that gives a text and keeps nothing from record to record: a row of its family's table.
struct TextFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;

    /// The answer lies in the text of an argument or in ioBuffer, which starts empty.
    NullableText (*calculate)(const FunctionCall& inCall, String& ioBuffer);
    LengthBound (*bound)(const ENode_Func& inFunction) = NoBound;

    EConstKind constKind = EConstKind::kNone;
    bool changesByItself = false;
};

/// A call of a TextFunction.
class ENode_Func_Text final : public Cloneable<ENode_Func_Text, ENode_Func_String> {
public:
    /// The row has static storage.
    explicit ENode_Func_Text(const TextFunction& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

    EConstKind get_ConstKind() const override { return mFunction.constKind; }
    bool get_IsConstant() const override { return !mFunction.changesByItself && ENode::get_IsConstant(); }
    bool get_IsVolatile() const override { return mFunction.changesByItself || ENode::get_IsVolatile(); }
    LengthBound get_MaxTextLength() const override { return mFunction.bound(*this); }

private:
    NullableText Calculate(RecID inRecID) override;

    const TextFunction& mFunction;
};

/// Appends the pattern again and again, the last copy cut short, until inLength units are added.
void AppendRepeated(std::u16string_view inPattern, std::uint64_t inLength, String& ioText);

/// Appends a piece to a result, which must not grow beyond kMaxResultLength.
inline void AppendToResult(std::u16string_view inPiece, String& ioResult) {
    CheckResultLength(ioResult.view().size() + inPiece.size());
    ioResult.append(inPiece);
}

}  // namespace ork
