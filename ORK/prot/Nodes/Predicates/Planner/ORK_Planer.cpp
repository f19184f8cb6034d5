#include "ORK/prot/Nodes/Predicates/Planner/ORK_Planer.h"

#include <algorithm>

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Values/Range.h"

namespace ork {
namespace {

bool IsBound(EPredKind inKind) {
    return inKind == EPredKind::kLess || inKind == EPredKind::kLessEqual || inKind == EPredKind::kGreater ||
           inKind == EPredKind::kGreaterEqual;
}

bool IsLowerBound(EPredKind inKind) {
    return inKind == EPredKind::kGreater || inKind == EPredKind::kGreaterEqual;
}

/// Such an index finds the records that hold a word, which evaluating the condition would not.
bool SearchesWords(const ENode_Pred& inPredicate) {
    const I_FieldEx* field = inPredicate.get_Field();
    return field && field->HasFlags(kFieldIndexByWords);
}

/// The operands of an OR that are about one field, or about no single one.
struct OrGroup {
    I_FieldEx* field;
    std::vector<PNodePtr> searches = {};
    std::vector<smart_ptr<ENode_Pred>> scanned = {};
    std::vector<ENode_Pred*> compared = {};
    ValueCondition comparisons = {};  ///< What those compared ask of the field.
};

/// The one range that a lower and an upper bound of a field make together.
smart_ptr<Range> RangeBetween(const FieldSearchBuilder::Comparison& inLow,
                              const FieldSearchBuilder::Comparison& inHigh) {
    return MakeRef<Range>(inLow.kind == EPredKind::kGreaterEqual, inLow.value, inHigh.value,
                          inHigh.kind == EPredKind::kLessEqual);
}

OrGroup& GroupOf(std::vector<OrGroup>& ioGroups, I_FieldEx* inField) {
    const auto found = std::ranges::find(ioGroups, inField, &OrGroup::field);
    return found != ioGroups.end() ? *found : ioGroups.emplace_back(OrGroup{inField});
}

}  // namespace

PNodePtr Planer::MakeNode(ENode_Pred& inPredicate) const {
    PNodePtr search = MakeSearch(inPredicate);
    return search ? std::move(search) : MakeScan(&inPredicate);
}

PNodePtr Planer::MakeScan(smart_ptr<ENode_Pred> inPredicate) const {
    return std::make_unique<PNode_Scan>(mTable, std::move(inPredicate));
}

PNodePtr Planer::MakeSearch(ENode_Pred& inPredicate) const {
    if (inPredicate.get_IsConstant()) {
        return std::make_unique<PNode_Const>(mTable, inPredicate.IsTrue(0));
    }
    if (!mTable.get_IsTrueTable()) {
        return nullptr;
    }
    switch (inPredicate.get_PredKind()) {
        case EPredKind::kAnd: return MakeNode_And(static_cast<ENode_Pred_Junction&>(inPredicate));
        case EPredKind::kOr: return MakeNode_Or(static_cast<ENode_Pred_Junction&>(inPredicate));
        case EPredKind::kNot: {
            auto* operand = dynamic_cast<ENode_Pred*>(&inPredicate.Arg(0));
            return operand ? mSearches.Build(*operand, true) : nullptr;
        }
        default: return mSearches.Build(inPredicate, false);
    }
}

PNodePtr Planer::MakeNode_And(const ENode_Pred_Junction& inAnd) const {
    std::vector<PNodePtr> children;
    for (std::size_t index = 0; index < inAnd.get_ArgCount(); ++index) {
        ENode_Pred& operand = inAnd.Operand(index);
        const bool mayPair = !mExplains && index + 1 < inAnd.get_ArgCount();
        if (PNodePtr range = mayPair ? MakeNode_TwoBounds(operand, inAnd.Operand(index + 1)) : nullptr) {
            children.push_back(std::move(range));
            ++index;
            continue;
        }
        children.push_back(MakeNode(operand));
        if (operand.get_Field() && !SearchesWords(operand)) {
            children.back()->mEquivalent = &operand;
        }
    }
    return std::make_unique<PNode_Pred_And>(mTable, std::move(children));
}

/// `a > 5 AND a < 10` is one short range, where each half alone may be most of the table.
PNodePtr Planer::MakeNode_TwoBounds(ENode_Pred& inFirst, ENode_Pred& inSecond) const {
    if (!IsBound(inFirst.get_PredKind()) || !IsBound(inSecond.get_PredKind()) ||
        inFirst.get_Field() != inSecond.get_Field() || SearchesWords(inFirst)) {
        return nullptr;
    }
    auto low = mSearches.AsComparison(inFirst);
    auto high = mSearches.AsComparison(inSecond);
    if (!low || !high || IsLowerBound(low->kind) == IsLowerBound(high->kind)) {
        return nullptr;
    }
    ENode_Pred* lowBound = &inFirst;
    ENode_Pred* highBound = &inSecond;
    if (IsLowerBound(high->kind)) {
        std::swap(low, high);
        std::swap(lowBound, highBound);
    }
    const auto reread = [lowBound, highBound](ValueCondition& ioCondition) {
        const auto newLow = FieldSearchBuilder::ReadComparison(*lowBound);
        const auto newHigh = newLow ? FieldSearchBuilder::ReadComparison(*highBound) : std::nullopt;
        if (!newHigh) {
            return false;
        }
        ioCondition.ranges.assign(1, RangeBetween(*newLow, *newHigh));
        return true;
    };
    return mSearches.SearchFor(*low->field, {{}, {RangeBetween(*low, *high)}}, reread);
}

/// All the comparisons of a field become one search, and all that must be scanned for it one scan.
PNodePtr Planer::MakeNode_Or(const ENode_Pred_Junction& inOr) const {
    std::vector<OrGroup> groups;
    for (std::size_t index = 0; index < inOr.get_ArgCount(); ++index) {
        ENode_Pred& operand = inOr.Operand(index);
        OrGroup& group = GroupOf(groups, operand.get_Field());
        if (auto comparison = mSearches.AsComparison(operand)) {
            std::move(*comparison).AddTo(group.comparisons);
            group.compared.push_back(&operand);
        } else if (PNodePtr search = MakeSearch(operand)) {
            group.searches.push_back(std::move(search));
        } else {
            group.scanned.emplace_back(&operand);
        }
    }

    std::vector<PNodePtr> children;
    for (OrGroup& group : groups) {
        std::ranges::move(group.searches, std::back_inserter(children));
        if (!group.scanned.empty()) {
            children.push_back(MakeScan(MakeOrPredicate(group.scanned)));
        }
        if (!group.compared.empty()) {
            children.push_back(
                mSearches.SearchFor(*group.field, std::move(group.comparisons),
                                    [compared = std::move(group.compared)](ValueCondition& ioCondition) {
                                        return FieldSearchBuilder::ReadComparisons(compared, ioCondition);
                                    }));
        }
    }
    if (children.size() == 1) {
        return std::move(children.front());
    }
    return std::make_unique<PNode_Pred_Or>(mTable, std::move(children));
}

}  // namespace ork
