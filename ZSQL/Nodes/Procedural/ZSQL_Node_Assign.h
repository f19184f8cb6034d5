#pragma once

#include <vector>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PlainArithmetic.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork {
class I_FieldEx;
}

namespace ork::zsql {

/// One `target = value` of SET: the target is a local, "@" or array variable, or in a BEFORE trigger a
/// column of NEW. The value is evaluated once, and the target keeps a copy in its own type.
class Node_AssignStatementDef final : public Cloneable<Node_AssignStatementDef, SqlNode>, public PrintedNode {
public:
    /// inIndex is the subscript of `a[i] = v`, or null.
    Node_AssignStatementDef(smart_ptr<ENode_Field_Desc> inTarget, smart_ptr<ENode> inIndex,
                            smart_ptr<ENode> inValue);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void Assign();

    Child<ENode_Field_Desc> mTarget;
    Child<ENode> mIndex;
    Child<ENode> mValue;

    struct State {
        smart_ptr<ENode_ParameterDef> variable;
        I_FieldEx* field = nullptr;  ///< The NEW column, when the target is one.
        /// The value when it is integer arithmetic over typed variables and constants.
        std::optional<PlainInteger> plainValue;
        /// Whether the variable was declared with an integer type, which it keeps.
        bool isIntegerVariable = false;
    };
    PreparedState<State> mState;
};

/// SET a = x, b = y: the items in order, each seeing what the ones before it assigned. An item is typed when
/// the list is prepared, before any item runs, so where an earlier item, or anything since, has given a user
/// variable that the item reads a value of another type, the item is prepared again from its copy as parsed.
class Node_AssignStatementListDef final : public Cloneable<Node_AssignStatementListDef, SqlNode>,
                                          public PrintedNode {
public:
    explicit Node_AssignStatementListDef(Children<Node_AssignStatementDef> inAssignments)
        : mAssignments(std::move(inAssignments)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void PrepareAgainWhereDue(std::size_t inIndex, SqlEnvironment& ioEnvironment);

    Children<Node_AssignStatementDef> mAssignments;

    /// For an item that reads user variables: a copy of it as parsed, and the types of those variables when
    /// it was prepared.
    struct Unprepared {
        smart_ptr<Node_AssignStatementDef> copy;
        std::vector<ReadVariable> read;
    };
    PreparedState<std::vector<Unprepared>> mUnprepared;
};

/// SET a, b = SELECT ...: the variables take the columns of the query's one row, or NULL without a row.
class Node_AssignCursorDef final : public Cloneable<Node_AssignCursorDef, SqlNode>, public PrintedNode {
public:
    Node_AssignCursorDef(std::vector<String> inNames, smart_ptr<I_SqlNode> inQuery);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    std::vector<String> mNames;
    Child<I_SqlNode> mQuery;
    PreparedState<std::vector<smart_ptr<ENode_ParameterDef>>> mVariables;
};

}  // namespace ork::zsql
