#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

class BitSet;
struct NumbersAlong;

enum class EPredKind : std::uint32_t {
    kOther = 0,
    kLess = 1,
    kLessEqual = 2,
    kNotEqual = 3,
    kGreaterEqual = 4,
    kGreater = 5,
    kEqual = 6,
    kStarEqual = 7,  ///< The marks of outer joins: *=, =* and *=*.
    kEqualStar = 8,
    kStarEqualStar = 9,
    kAnd = 10,
    kOr = 11,
    kNot = 12,
    kIsNull = 13,
    kBetween = 14,
    kIn = 15,
    kLike = 16,
    kILike = 17,
    kRegEx = 18,
    kExists = 19,
};

/// True, false, or empty for unknown.
using Truth = std::optional<bool>;

constexpr Truth Negate(Truth inTruth, bool inNegate = true) {
    return inTruth ? Truth(*inTruth != inNegate) : std::nullopt;
}

/// Any value as a condition.
inline Truth TruthOf(ENode& ioNode, RecID inRecID) {
    const bool isTrue = ioNode.IsTrue(inRecID);
    return ioNode.get_IsNull() ? std::nullopt : Truth(isTrue);
}

/// Base of the conditions. As a value, one is 1, 0 or NULL.
class ENode_Pred : public ENode_Func {
public:
    explicit ENode_Pred(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs = {})
        : ENode_Func(inDescriptor, std::move(inArgs), EExprType::kInt) {}

    virtual EPredKind get_PredKind() const { return EPredKind::kOther; }

    virtual Truth Test(RecID inRecID) = 0;

    /// Appends to ioMatches, in their order, those of up to kRecordBatchSize records for which this is true.
    virtual void Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches);

    /// The records of inRecords for which this is true, found in one pass over the whole set where the
    /// predicate has such a road, which Filter's batches cannot share out; null where it has none.
    virtual smart_ptr<I_RowSet> FilterAll(const BitSet& /*inRecords*/) { return nullptr; }
    /// FilterAll with the numbers of a column of the records found read along, in the same pass, where the
    /// predicate can (ioAlong.isRead then tells); null where it has no such road.
    virtual smart_ptr<I_RowSet> FilterAllAlong(const BitSet& /*inRecords*/, NumbersAlong& /*ioAlong*/) {
        return nullptr;
    }

    std::int64_t GetLLong(RecID inRecID) final { return Answer(Test(inRecID)); }
    bool IsTrue(RecID inRecID) final { return Answer(Test(inRecID)); }
};

/// A predicate that has a form with NOT inside it, such as NOT LIKE.
class ENode_Pred_Negatable : public ENode_Pred {
public:
    ENode_Pred_Negatable(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs, bool inIsNot)
        : ENode_Pred(inDescriptor, std::move(inArgs)), mIsNot(inIsNot) {}

    bool get_IsNot() const { return mIsNot; }

    Truth Test(RecID inRecID) final { return Negate(TestPositive(inRecID), mIsNot); }

protected:
    /// The truth of the form without NOT.
    virtual Truth TestPositive(RecID inRecID) = 0;

private:
    bool mIsNot;
};

/// The node itself when it is a predicate; otherwise a predicate that holds when its value is not zero.
/// A predicate stays the same node when it is resolved.
smart_ptr<ENode_Pred> CreatePredExpr(smart_ptr<ENode> inNode);

/// The value that such a predicate stands for; any other node as it is.
smart_ptr<ENode> UnwrapPredExpr(smart_ptr<ENode> inNode);

}  // namespace ork
