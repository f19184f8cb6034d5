#pragma once

#include <compare>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {

/// How two values stand to each other: empty when either is NULL, unordered when either is NaN.
using Ordering = std::optional<std::partial_ordering>;

/// Whether a comparison, kLess to kEqual, holds for values that stand so.
Truth Satisfies(Ordering inOrdering, EPredKind inKind);

/// The comparison that says the same with its operands exchanged.
EPredKind Mirrored(EPredKind inKind);

/// Compares two resolved expressions in the way that their types call for. It is the one meaning of =, < and
/// their kin, shared by BETWEEN, IN and the planner.
///
/// It takes the types as they are when it is made, which hold for one execution, or for every run of a tree
/// that is reused; and it keeps what it has worked out from constants until told to forget. The nodes and the
/// collator outlive it.
class Comparer {
public:
    enum class EForm {
        kNumber,  ///< Also dates, times and enumerations.
        kText,
        kBinary,
        kArray,
        kValue,  ///< Variants, and what has no type of its own.
    };

    /// Holds every 64-bit integer and every double exactly.
    using Number = long double;

    /// One side of a comparison of numbers.
    class Operand {
    public:
        enum class EReading { kSigned, kUnsigned, kReal, kFloat, kDateTime, kEnumText };

        Operand(ENode& inNode, ENode& inOther, EExprType inCommonType);

        ENode& get_Node() const { return *mNode; }
        EReading get_Reading() const { return mReading; }
        std::optional<Number> Read(RecID inRecID);
        void Forget() { mKept.reset(); }

    private:
        std::optional<Number> Evaluate(RecID inRecID);

        ENode* mNode;
        ENode* mOther;
        EReading mReading;
        bool mIsWorthKeeping;
        std::optional<std::optional<Number>> mKept;
    };

    /// A null collator means the default one.
    Comparer(ENode& inLeft, ENode& inRight, const I_Collator* inCollator);

    EForm get_Form() const { return mForm; }
    const I_Collator* get_Collator() const { return mCollator; }
    Operand& get_Left() { return mLeft; }
    Operand& get_Right() { return mRight; }

    /// The right side is not evaluated when the left one is NULL.
    Ordering Compare(RecID inRecID);

    /// Lets go of what it has worked out from constants, whose values may have changed since.
    void Forget() {
        mLeft.Forget();
        mRight.Forget();
    }

private:
    Comparer(ENode& inLeft, ENode& inRight, const I_Collator* inCollator, EExprType inCommonType);

    EForm mForm;
    const I_Collator* mCollator;
    Operand mLeft;
    Operand mRight;
};

}  // namespace ork
