#pragma once

#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_JoinTree.h"

namespace ork::zsql {

/// Runs a planned join tree once. The records of each table are selected first, so that the order of the
/// inner joins can follow from their true numbers.
class JoinRunner : noncopyable {
public:
    /// The list has the tables of the tree, and outlives the runner.
    explicit JoinRunner(std::span<const TableOrAlias> inTables);

    /// Afterwards the predicates of the tree are bound as they were before.
    smart_ptr<Table_Join> Run(const JoinTree& inTree, Node_Explain* ioExplain);

private:
    /// The rows of a node.
    struct Operand {
        TableSet tables;
        JoinRows rows;
    };

    void ResolveTablesBeforeJoin(const JoinTree& inTree, Node_Explain* ioExplain);
    void SelectRecords(const JoinTree& inNode, Node_Explain* ioExplain);

    Operand Evaluate(const JoinTree& inNode);
    Operand JoinInner(const JoinTree& inNode);
    Operand Combine(const Operand& inLeft, EJoinType inType, const Operand& inRight, const JoinTerms& inOn);
    JoinRows CombineTestingPairs(const Operand& inLeft, EJoinType inType, const Operand& inRight,
                                 JoinCondition inCondition, ENode_Pred& ioTest);
    void Filter(JoinRows& ioRows, const JoinTerms& inTerms);

    static std::size_t ChooseNext(const Operand& inJoined, std::span<const Operand> inWaiting,
                                  const JoinTerms& inTerms);

    std::span<const TableOrAlias> mTables;
    std::vector<smart_ptr<I_RowSet>> mRecords;  ///< For each table; null is the empty set.
    std::optional<Join_Builder> mBuilder;
    Node_Explain* mExplain = nullptr;  ///< The report of the join step, if one is made.
};

}  // namespace ork::zsql
