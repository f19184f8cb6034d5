#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinCondition.h"

namespace ork::zsql {

/// Some of a query's tables, by their positions from 1 in its scope.
class TableSet {
public:
    TableSet() = default;
    TableSet(std::initializer_list<std::uint32_t> inTables);

    /// The tables whose records the expression reads, also from inside a sub-query.
    static TableSet ReadBy(ENode& inExpression);

    void Add(std::uint32_t inTable);
    void Add(const TableSet& inOther);

    bool Has(std::uint32_t inTable) const;
    bool HasAll(const TableSet& inOther) const;
    bool HasAny(const TableSet& inOther) const;

    /// Ascending.
    std::span<const std::uint32_t> get_Items() const { return mTables; }
    std::size_t get_Count() const { return mTables.size(); }

private:
    std::vector<std::uint32_t> mTables;
};

/// One of the conditions that an ON or a WHERE clause joins with AND: a predicate, or a link.
struct JoinTerm {
    static JoinTerm Of(smart_ptr<ENode_Pred> inPredicate);
    static JoinTerm Of(JoinLink inLink);

    /// Whether it is a key or a link that has one table on each side.
    bool Connects(const TableSet& inLeft, const TableSet& inRight) const;

    TableSet tables;
    smart_ptr<ENode_Pred> predicate = nullptr;
    /// Set when the predicate is an equality of two columns, by which a join can look up partners.
    std::optional<JoinKey> key = {};
    JoinLink link = {};
};

using JoinTerms = std::vector<JoinTerm>;

/// The terms of a resolved condition; none for null.
JoinTerms SplitIntoTerms(ENode_Pred* inCondition);

/// The columns that a comparison sets against each other, if they are plain ones of two tables.
std::optional<JoinKey> ComparedColumns(const ENode& inComparison);

/// Whether the node compares such columns with =, *=, =* or *=*; and the kind of join that this stands for.
std::optional<EJoinType> JoinTypeOfPredicate(const ENode& inNode);

/// Throws ERR_FEATURE_NOT_SUPPORTED when there is such a comparison anywhere in the term.
void RefuseNestedJoinPredicate(const JoinTerm& inTerm);

/// Tables, and how they are joined. A node without operands is one table. An outer join has two operands,
/// and an inner or cross join, whose order does not matter, two or more.
struct JoinTree {
    static JoinTree Of(std::uint32_t inTable) { return {.tables = {inTable}}; }
    static JoinTree Of(JoinTree inLeft, EJoinType inType, JoinTree inRight, JoinTerms inOn);

    bool get_IsTable() const { return operands.empty(); }
    bool get_IsOuter() const { return KeepsLeft(type) || KeepsRight(type); }

    TableSet tables;
    EJoinType type = EJoinType::kInnerJoin;
    std::vector<JoinTree> operands = {};
    /// Decide which rows of the operands are partners.
    JoinTerms on = {};
    /// Must hold for the node's rows, those that an outer join has filled up with NULLs included.
    JoinTerms filter = {};
};

}  // namespace ork::zsql
