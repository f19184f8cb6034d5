#pragma once

#include <optional>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork::zsql {

/// Whether the expression is signed integer arithmetic (+, - and *) over constants and variables of a
/// declared type: such a tree keeps nothing between evaluations, so it needs no reset, and reads no row.
bool IsPlainInteger(ENode& ioExpression);

/// A condition that compares two plain integer expressions, tested without the comparison's own machinery.
/// Empty for any other condition.
class PlainComparison {
public:
    /// Empty unless inCondition, resolved, is such a comparison.
    static std::optional<PlainComparison> Of(ENode& inCondition);

    /// Whether the comparison holds; a NULL side makes it fail.
    bool Holds() const;

private:
    ENode* mLeft;
    ENode* mRight;
    int mKind;
};

}  // namespace ork::zsql
