#pragma once

#include <optional>
#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {
class ENode_ParameterDef;
}

namespace ork::zsql {

/// Signed integer arithmetic (+, - and *) over INT constants and variables of a declared integer type, in a
/// form that is evaluated without walking the tree: such an expression keeps nothing between evaluations and
/// reads no row, so it needs no reset either. Overflow wraps around, as the operators do.
class PlainInteger {
public:
    /// Empty for any other expression, which is evaluated as it stands.
    static std::optional<PlainInteger> Of(ENode& inExpression);

    /// False for NULL. The value comes back through a reference, as an optional returned in memory would be
    /// read back whole before it is written whole.
    bool Evaluate(std::int64_t& outValue) const;

private:
    enum class EOp : std::uint8_t { kConstant, kVariable, kPlus, kMinus, kMult };
    static constexpr std::size_t kMaxDepth = 16;

    /// How a variable's value is read: through its value object of a signed width, or as any value.
    enum class EWidth : std::uint8_t { kAny, k16, k32, k64 };

    struct Step {
        EOp op;
        std::uint32_t operands = 0;
        std::int64_t constant = 0;
        ENode_ParameterDef* variable = nullptr;
        EWidth width = EWidth::kAny;
        /// The variable's value object, which a typed variable keeps from its declaration on.
        const void* value = nullptr;
    };

    template <class T>
    static bool ReadNumber(const Step& inStep, std::uint64_t& outValue);
    static bool Read(const Step& inStep, std::uint64_t& outValue);
    /// Through the variable, for a value object of another kind; kept out of line, so that the reads of
    /// numbers need no frame.
    [[gnu::noinline]] static bool ReadAny(const Step& inStep, std::uint64_t& outValue);

    /// A value or a variable alone, and one operator over two of them, which nearly every loop counter and
    /// sum is, are evaluated from mLeft, mRight and mOp without the steps.
    enum class EShape : std::uint8_t { kOne, kTwo, kAny };

    /// Appends the steps of the node after those of its operands; false when it is not plain.
    bool Compile(ENode& inNode, std::size_t inDepth);
    bool EvaluateSteps(std::int64_t& outValue) const;

    std::vector<Step> mSteps;
    EShape mShape = EShape::kAny;
    Step mLeft{EOp::kConstant};
    Step mRight{EOp::kConstant};
    EOp mOp = EOp::kPlus;
};

/// A condition that compares two plain integer expressions. Empty for any other condition.
class PlainComparison {
public:
    static std::optional<PlainComparison> Of(ENode& inCondition);

    /// Whether the comparison holds; a NULL side makes it fail.
    bool Holds() const;

private:
    PlainComparison(PlainInteger inLeft, PlainInteger inRight, int inKind)
        : mLeft(std::move(inLeft)), mRight(std::move(inRight)), mKind(inKind) {}

    PlainInteger mLeft;
    PlainInteger mRight;
    int mKind;
};

}  // namespace ork::zsql
