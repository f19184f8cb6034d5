#pragma once

#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork {
class xException;
}

namespace ork::zsql {

class Node_EcxeptionWhen;
struct CursorDef;

/// A list of procedural statements: a written BEGIN ... END, or the statements of a branch, a loop body or
/// an exception clause. It is the unit of scope: its DECLAREs, and a routine's parameters, are seen by the
/// statements prepared after them in it and in the blocks nested in those.
///
/// How a caller runs one (a text's BEGIN, a routine, a trigger):
/// - prepare it once with PreprocessSql(E). The names that E resolves are seen inside: the variables of
///   E.mVariables and its parents, E.mpTrigger's NEW and OLD, E's tables. E must outlive the prepared tree.
/// - run it with ExecuteSql(E, explain) as often as needed, ResetSql between runs. It leaves in E the cursor
///   of its last statement and the sum of the affected records.
/// - after a run, E.mControlFlow tells whether RETURN ended it (kReturn, with E.mReturnedValue); a caller
///   that takes no RETURN calls TakeUnclaimedControlFlow(E), which refuses it. LEAVE and ITERATE never
///   leave a written block that has no upper block.
/// Engine errors of its statements go to its exception section, if any, after the error variables are set;
/// semantic errors pass it.
class Node_Block final : public Cloneable<Node_Block, SqlNode>, public PrintedNode {
public:
    /// inIsWritten for BEGIN ... END; inInsideList when the block stands directly in a list that is not
    /// written (a branch or a loop body), so that a LEAVE goes on to the loop around it; inHasUpperBlock
    /// when it stands in another block at all, which only its print form tells.
    Node_Block(Children<I_SqlNode> inStatements, bool inIsWritten, bool inInsideList, bool inHasUpperBlock);

    void put_ExceptionHandler(smart_ptr<Node_EcxeptionWhen> inHandler);

    /// A routine's parameters, which become the first variables. Throws
    /// ERR_QUILLFERN_PARAM_NAME_ALREADY_EXISTS when two share a name.
    void put_Parameters(std::vector<smart_ptr<ENode_ParameterDef>> inParameters);
    std::span<const Child<ENode_ParameterDef>> get_Parameters() const { return mParameters; }

    /// After preparation: the parameters without a default, all of them, and the list as text.
    std::uint16_t get_RequiredArgCount() const { return mState->requiredArgCount; }
    std::uint16_t get_MaxArgCount() const { return static_cast<std::uint16_t>(mParameters.size()); }
    const String& get_ParamsText() const { return mState->paramsText; }

    /// Gives the parameters the arguments, evaluated now, or their defaults. A variable passed to a
    /// parameter that is not IN is bound to it, so that assignments to the parameter reach it.
    void BindArguments(std::span<const Child<ENode>> inArguments, RecID inRecID = 0);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

    /// After preparation: whether a run leaves anything that ResetSql must let go of before the next one. A
    /// loop resets a body that does so between its passes.
    bool get_LeavesSomethingBehind() const { return mState->leavesSomethingBehind; }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void PrepareParameters(SqlEnvironment& ioEnvironment);
    void PrepareStatement(I_SqlNode& ioStatement, SqlEnvironment& ioEnvironment);
    /// Prepares the statement as it runs where it calls a procedure in FROM and has not been prepared yet, or
    /// again where a variable that it named has a value of another type since.
    void PrepareAtRunWhereDue(std::size_t inIndex, SqlEnvironment& ioEnvironment);
    SqlEnvironment& NewEnvironment(SqlEnvironment& ioEnvironment);

    /// Whether the block goes on after a statement that ended with the status of ioStatement's environment.
    bool TakeControlFlow(SqlEnvironment& ioStatement, SqlEnvironment& ioEnvironment);
    /// Runs the exception section for the error being caught; false when no clause took it.
    bool Handle(const xException& inError, SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    Children<I_SqlNode> mStatements;
    Child<Node_EcxeptionWhen> mHandler;
    bool mIsWritten;
    bool mInsideList;
    bool mHasUpperBlock;

    Children<ENode_ParameterDef> mParameters;

    struct State {
        std::vector<smart_ptr<ENode_ParameterDef>>
            variables;  ///< The parameters first, then the DECLAREs so far.
        std::vector<CursorDef*> cursors;
        /// One for each statement, and the last for the exception section.
        std::vector<std::unique_ptr<SqlEnvironment>> environments;
        /// For each statement, whether it reads and leaves nothing in its environment (SET of values and
        /// DECLARE), so that a run need not start or collect it.
        std::vector<bool> isPlain;
        /// For each statement, the variables of a client that it named, with the types of their values when
        /// it was prepared, which its expressions' types follow.
        std::vector<std::vector<ReadVariable>> readVariables;
        /// For each statement, whether it is yet to be prepared as it runs: one that calls a procedure in
        /// FROM is prepared when it first runs, as its columns are known only once the procedure has run, and
        /// the procedure must run with the statement and only then.
        std::vector<bool> isPreparedAtRun;
        /// For each statement that has such variables or is prepared as it runs, a copy of it as it was
        /// before it was prepared, from which it is prepared then; null for the others.
        std::vector<smart_ptr<I_SqlNode>> unprepared;
        /// And its environment as the block gave it.
        std::vector<std::unique_ptr<SqlEnvironment>> unpreparedEnvironments;
        std::uint16_t requiredArgCount = 0;
        String paramsText;
        bool leavesSomethingBehind = false;
        /// Whether the text names a variable of a client or a CALL, so that statements keep such copies.
        bool keepsCopies = false;
        /// Whether some statement has such a copy, so that a run looks at each statement before it runs it.
        bool hasCopies = false;
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
