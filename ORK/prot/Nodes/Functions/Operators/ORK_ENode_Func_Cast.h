#pragma once

#include <optional>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"

namespace ork {

/// CAST: converts to the target's kind of value. It narrows nothing to the target's length, and refuses as
/// out of range a number that an integer target cannot hold, as a column of that type refuses it.
class ENode_Func_Cast final : public Cloneable<ENode_Func_Cast, ENode_Func> {
public:
    ENode_Func_Cast(smart_ptr<ENode> inExpression, smart_ptr<ENode_TypeDef> inTarget);

    std::int64_t GetLLong(RecID inRecID) override;
    double GetDouble(RecID inRecID) override;
    std::u16string_view GetString(RecID inRecID) override;

private:
    void OnResolved(Environment& ioEnvironment) override;

    /// The argument as a number of the integer target, whose range mRange holds.
    std::int64_t GetInRange(RecID inRecID);
    std::int64_t IntegerInRange(std::int64_t inBits, bool inIsUnsigned) const;
    std::int64_t RealInRange(double inNumber) const;
    /// The number that a text argument read, where it lies within 64 bits.
    std::int64_t TextNumberInRange(std::int64_t inNumber) const;
    std::int64_t TextInRange(std::u16string_view inText) const;

    Child<ENode_TypeDef> mpTargetType;
    EValueType mTarget = EValueType::kEmpty;
    /// Of an integer target; none for any other, BOOLEAN among them.
    std::optional<IntegerRange> mRange;
    /// Whether a negative number from the argument is the bits of a ULLONG target's number.
    bool mTakesBits = false;
};

}  // namespace ork
