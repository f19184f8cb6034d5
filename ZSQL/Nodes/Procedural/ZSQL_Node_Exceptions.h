#pragma once

#include <exception>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"
#include "ZShared/Errors/ErrorCodes.h"

namespace ork {
class xException;
}

namespace ork::zsql {

class Node_Block;

/// The code that a text written in SQL names: an ERR_ name of either table in any case, or exactly five
/// hexadecimal digits. Anything else, and the code 0, is ERR_SQLSTATE_VALUE_INVALID.
ErrorCode ErrorCodeFromText(std::u16string_view inText);

/// The EXCEPTION section of a BEGIN ... END: WHEN clauses that name codes, and OTHERS. Every WHEN clause
/// that names the error's code runs, in order, and OTHERS when none does.
class Node_EcxeptionWhen final : public Cloneable<Node_EcxeptionWhen, SqlNode>, public PrintedNode {
public:
    void AddClause(std::vector<String> inCodes, smart_ptr<Node_Block> inBody);
    void put_Others(smart_ptr<Node_Block> inBody);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;

    /// Runs the clauses for the error being caught, which is the one of std::current_exception. False when
    /// none took it.
    bool Run(const xException& inError, SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    /// The error that the clauses are running for, or null.
    std::exception_ptr get_HandledError() const { return *mHandledError; }

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    struct Clause {
        std::vector<String> texts;
        Child<Node_Block> body;
        std::vector<ErrorCode> codes;  ///< Filled by preparation.
    };

    std::vector<Clause> mClauses;
    Child<Node_Block> mOthers;
    PreparedState<std::exception_ptr> mHandledError;
};

/// RAISE code [, message] raises a user error, whose code lies in 0x50000 .. 0x50FFF; the code may be given
/// by a variable. RAISE alone raises again the error that the enclosing exception clause handles, or
/// outside one the last error of the connection.
class Node_RaiseError final : public Cloneable<Node_RaiseError, SqlNode>, public PrintedNode {
public:
    /// inCodeText is empty for RAISE alone.
    Node_RaiseError(String inCodeText, smart_ptr<ENode> inMessage);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    /// Throws unless the code lies in the range of user errors.
    ErrorCode UserCode(std::u16string_view inText) const;
    [[noreturn]] void RaiseAgain() const;

    String mCodeText;
    Child<ENode> mMessage;

    struct State {
        smart_ptr<ENode_Indirect> codeVariable;
        ErrorCode code = 0;
        const Node_EcxeptionWhen* handler = nullptr;
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
