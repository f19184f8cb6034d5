#pragma once

#include "ORK/prot/Nodes/Predicates/Planner/ORK_PNode.h"

namespace ork {

class ComputedList;
class Range;

/// What a comparison of a field with a constant, a BETWEEN or an IN list asks of the field's values.
struct ValueCondition {
    std::vector<smart_ptr<I_Value>> values;
    std::vector<smart_ptr<Range>> ranges;
};

/// Recognises the conditions that a field can answer by searching itself, with the very result that
/// evaluating them would give. Whatever it is not sure of, it leaves to a scan.
class FieldSearchBuilder {
public:
    /// Labels are spelled out only with inExplains.
    FieldSearchBuilder(I_TableEx& inTable, bool inExplains) : mTable(inTable), mExplains(inExplains) {}

    /// The search for the records where the predicate is true or, with inNegated, false; null when only a
    /// scan can tell.
    PNodePtr Build(ENode_Pred& inPredicate, bool inNegated) const;

    /// A comparison of a field of the table itself with a constant that is not NULL.
    struct Comparison {
        I_FieldEx* field;
        EPredKind kind;
        smart_ptr<I_Value> value;

        /// Moves the value into ioCondition.
        void AddTo(ValueCondition& ioCondition) &&;
    };
    std::optional<Comparison> AsComparison(ENode_Pred& inPredicate) const;

    /// Reads a comparison that AsComparison has accepted again, for the value that its constant has now.
    static std::optional<Comparison> ReadComparison(ENode_Pred& inComparison);

    /// Reads comparisons that AsComparison has accepted again, into a condition that it empties first; false
    /// when one of them gives nothing to search for.
    static bool ReadComparisons(std::span<ENode_Pred* const> inComparisons, ValueCondition& ioCondition);

    /// Reads again what a condition is made of, as ReadComparisons does, so that a kept plan asks for what
    /// the constants say at each run. It gives as many values and ranges as it gave the first time.
    using ConditionReader = std::function<bool(ValueCondition& ioCondition)>;

    /// One search for the records that hold any of the values or lie in any of the ranges, which inReread
    /// reads again for each run of a kept plan.
    PNodePtr SearchFor(I_FieldEx& inField, ValueCondition inCondition, ConditionReader inReread) const;

private:
    /// The search on an operand's field, before it is negated or mapped back through links.
    struct Leaf {
        ENode* operand = nullptr;
        PNodePtr node = nullptr;
        bool isNot = false;
    };

    bool IsFieldOperand(const ENode& inOperand) const;
    Leaf BuildLeaf(ENode_Pred& inPredicate) const;
    Leaf BuildComparison(ENode_Pred& inPredicate) const;
    Leaf BuildTextFunction(ENode& inFunction, EPredKind inKind, ENode& inConstant) const;
    Leaf BuildBetween(ENode_Pred& inPredicate) const;
    Leaf BuildIn(ENode_Pred& inPredicate) const;
    Leaf BuildPattern(ENode_Pred& inPredicate) const;
    PNodePtr SearchForList(ENode& inOperand, ComputedList& ioList) const;
    PNodePtr SearchForValues(ENode& inOperand, std::vector<smart_ptr<I_Value>> inValues) const;
    /// inRenewal tells whether the search still answers the condition in another run.
    PNodePtr SearchForNulls(ENode& inOperand, bool inIsNot, PNode_Field::Renewal inRenewal) const;
    PNode_Field::Label Label(std::u16string_view inAction, bool inTellsIndexUse = false) const;

    I_TableEx& mTable;
    bool mExplains;
};

}  // namespace ork
