#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_Comparer.h"

namespace ork {

/// A comparison of two values. The marks of outer joins are comparisons too, and as conditions are false.
///
/// A bind value or a variable that is NULL makes `field = ?` mean IS NULL, and `field <> ?` IS NOT NULL.
/// The NULL literal is refused, with ERR_WARNING_NULL_COMPARE.
class ENode_Pred_CmpOp final : public Cloneable<ENode_Pred_CmpOp, ENode_Pred> {
public:
    ENode_Pred_CmpOp(smart_ptr<ENode> inLeft, smart_ptr<ENode> inRight, EPredKind inKind);

    EPredKind get_PredKind() const override { return mKind; }

    /// Whether the comparison now stands for IS NULL or IS NOT NULL.
    bool get_TestsForNull();

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;
    void Reset() override;
    Truth Test(RecID inRecID) override;
    void Filter(std::span<const RecID> inRecIDs, std::vector<RecID>& ioMatches) override;
    /// Where the left side is a stored integer field, maybe with arithmetic on it by constants, and the right
    /// side an integer constant: the field tests its column, word by word and on the kernel's workers too.
    smart_ptr<I_RowSet> FilterAll(const BitSet& inRecords) override;

private:
    Comparer& get_Comparer();

    EPredKind mKind;
    std::optional<Comparer> mComparer;
    bool mNullIsValue = false;
};

inline smart_ptr<ENode_Pred> CreateComparePredicate(smart_ptr<ENode> inLeft, smart_ptr<ENode> inRight,
                                                    EPredKind inKind) {
    return MakeRef<ENode_Pred_CmpOp>(std::move(inLeft), std::move(inRight), inKind);
}

/// value [NOT] BETWEEN low AND high, which is `value >= low AND value <= high`.
class ENode_Pred_Between final : public Cloneable<ENode_Pred_Between, ENode_Pred_Negatable> {
public:
    ENode_Pred_Between(smart_ptr<ENode> inValue, smart_ptr<ENode> inLow, smart_ptr<ENode> inHigh,
                       bool inIsNot);

    EPredKind get_PredKind() const override { return EPredKind::kBetween; }
    void Reset() override;

private:
    Truth TestPositive(RecID inRecID) override;

    std::optional<Comparer> mWithLow;
    std::optional<Comparer> mWithHigh;
};

/// value [NOT] IN (items). The value is the first argument. NULL items are skipped, so NOT IN can hold
/// for a list that has one.
class ENode_Pred_In final : public Cloneable<ENode_Pred_In, ENode_Pred_Negatable> {
public:
    ENode_Pred_In(smart_ptr<ENode> inValue, Children<ENode> inItems, bool inIsNot);

    std::span<const Child<ENode>> get_Items() const { return get_Args().subspan(1); }

    EPredKind get_PredKind() const override { return EPredKind::kIn; }
    void Reset() override;

private:
    /// The items of one execution: constants sorted for searching, and a comparer for each of the others.
    struct Items {
        std::optional<Comparer::Operand> value;
        std::vector<Comparer::Number> numbers;
        std::vector<String> texts;
        std::vector<Comparer> others;
    };

    Truth TestPositive(RecID inRecID) override;
    Items SortItems();
    bool IsTextBefore(std::u16string_view inLeft, std::u16string_view inRight) const;

    std::optional<Items> mItems;
};

}  // namespace ork
