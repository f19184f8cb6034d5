#pragma once

#include <memory>
#include <optional>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork::zsql {

class Node_Block;

/// CREATE [OR REPLACE] PROCEDURE, and with a RETURNS type CREATE [OR REPLACE] FUNCTION. The body is checked
/// by preparing it, unless compilation is lazy; a refused statement leaves what was stored as it was.
class Node_Procedure_Def final : public Cloneable<Node_Procedure_Def, SqlNode>, public PrintedNode {
public:
    /// inReturnType is null for a procedure. Throws when two parameters share a name.
    Node_Procedure_Def(String inName, bool inOrReplace,
                       std::vector<smart_ptr<ENode_ParameterDef>> inParameters,
                       smart_ptr<ENode_TypeDef> inReturnType, smart_ptr<Node_Block> inBody);

    bool get_IsFunction() const { return static_cast<bool>(mReturnType); }
    EExprType get_ResultType() const;
    /// Null for a procedure.
    const ENode_TypeDef* get_ReturnType() const { return mReturnType.get(); }
    const Node_Block& get_Body() const { return *mBody; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void CheckReplacement(I_DatabaseEx& ioDatabase) const;

    String mName;
    bool mOrReplace;
    Child<ENode_TypeDef> mReturnType;
    Child<Node_Block> mBody;

    struct State {
        smart_ptr<Node_Procedure_Def> definition;  ///< A copy as parsed, which the stored routine keeps.
        bool isCompiled = false;
    };
    PreparedState<State> mState;
};

/// DROP PROCEDURE and DROP FUNCTION [IF EXISTS]: each refuses the other kind.
class Node_ProcedureDropDef final : public Cloneable<Node_ProcedureDropDef, SqlNode>, public PrintedNode {
public:
    Node_ProcedureDropDef(String inName, bool inIfExists, bool inIsFunction)
        : mName(std::move(inName)), mIfExists(inIfExists), mIsFunction(inIsFunction) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    bool mIfExists;
    bool mIsFunction;
};

/// CALL p(arguments): runs the procedure, whose last statement's cursor and whose count of affected records
/// are the call's. A variable passed to a parameter that is not IN takes what the body assigns to it.
class Node_CallProcedureDef final : public Cloneable<Node_CallProcedureDef, SqlNode>, public PrintedNode {
public:
    Node_CallProcedureDef(String inName, Children<ENode> inArguments);

    const String& get_Name() const { return mName; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    Children<ENode> mArguments;
    /// The run whose cursor is the result, kept until the cursor is no longer needed.
    PreparedState<std::optional<StRoutineRun>> mHeldRun;
};

/// Thrown by a call in FROM while StPreparingAhead stands: the statement is to be prepared when it runs.
struct xPrepareAtRun {};

/// Stands while a block prepares a statement before it runs, which it can prepare again when it does. The
/// columns of a call in FROM are known only once the procedure has run, and its writes must happen when the
/// statement runs, and only then: such a call refuses to be prepared ahead with xPrepareAtRun. A scope with
/// inIsAhead false, for a statement prepared as it runs, lifts that for the blocks that it does not hold.
class StPreparingAhead {
public:
    explicit StPreparingAhead(bool inIsAhead);
    ~StPreparingAhead();
    StPreparingAhead(const StPreparingAhead&) = delete;
    StPreparingAhead& operator=(const StPreparingAhead&) = delete;

private:
    bool mWasAhead;
};

/// CALL where a query stands: the rows of the procedure's result.
class Node_QueryCallProcedure final : public Cloneable<Node_QueryCallProcedure, Node_QueryExpr>,
                                      public PrintedNode {
public:
    explicit Node_QueryCallProcedure(smart_ptr<Node_CallProcedureDef> inCall) : mCall(std::move(inCall)) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

    /// The columns are known only once the procedure has run: this runs it, and the next run takes those
    /// rows.
    std::vector<ResultColumn> DescribeColumns(I_DatabaseEx& ioDatabase) override;

protected:
    void DoPreprocessSql(SqlEnvironment& ioEnvironment) override;
    smart_ptr<I_TableEx> DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    smart_ptr<I_TableEx> RunCall(const SqlEnvironment& inEnvironment, Node_Explain* ioExplain);

    Child<Node_CallProcedureDef> mCall;

    struct State {
        std::unique_ptr<SqlEnvironment> scope;        ///< That of the preparation.
        std::unique_ptr<SqlEnvironment> environment;  ///< That of the last run, which its rows may read.
        smart_ptr<I_TableEx> described;               ///< The rows of the run that DescribeColumns made.
        std::uint64_t describedAt = 0;                ///< get_StatementsRun when it made them.
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
