#pragma once

#include <vector>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/Cursors/ZSQL_CursorDef.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork::zsql {

/// DECLARE c CURSOR FOR query, or FOR a variable that holds the query's text. The query runs at each OPEN,
/// a dynamic one parsed and prepared anew from the variable's value of that moment. The declaration owns
/// the cursor, which its block lists; a reset closes it.
class Node_CursorDef final : public Cloneable<Node_CursorDef, SqlNode>, public PrintedNode {
public:
    /// A static cursor: inQuery, and no variable.
    Node_CursorDef(String inName, smart_ptr<I_SqlNode> inQuery);
    /// A dynamic cursor.
    Node_CursorDef(String inName, String inVariableName);

    /// After preparation.
    CursorDef& get_CursorDef() { return *mCursor; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    String mVariableName;
    Child<I_SqlNode> mQuery;
    PreparedState<CursorDef> mCursor;
};

/// OPEN and CLOSE.
class Node_CursorOpenClose final : public Cloneable<Node_CursorOpenClose, SqlNode>, public PrintedNode {
public:
    Node_CursorOpenClose(String inName, bool inOpens) : mName(std::move(inName)), mOpens(inOpens) {}

    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    void Open(CursorDef& ioCursor, SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

    String mName;
    bool mOpens;
};

enum class EFetchDirection : std::uint8_t {
    kNone,
    kNext,
    kPrior,
    kFirst,
    kLast,
    kAbsolute,
    kRelative,
    kForward,
    kBackward,
};

/// FETCH [direction] c INTO variables: moves the cursor, and assigns the row it then stands on, or NULL
/// when it has none.
class Node_CursorFetch final : public Cloneable<Node_CursorFetch, SqlNode>, public PrintedNode {
public:
    /// inCount is that of ABSOLUTE and RELATIVE.
    Node_CursorFetch(String inName, EFetchDirection inDirection, std::int32_t inCount,
                     std::vector<String> inInto);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    /// Throws ERR_CURSOR_WRONG_POSITION when the cursor cannot move so.
    void Move(I_Cursor& ioCursor) const;

    String mName;
    EFetchDirection mDirection;
    std::int32_t mCount;
    std::vector<String> mInto;

    struct State {
        std::vector<smart_ptr<ENode_ParameterDef>> targets;
        /// The declaration that the name finds, once the statement has run: the blocks around it list their
        /// cursors once they are prepared, and only then.
        CursorDef* cursor = nullptr;
        /// The opening whose columns were counted against the targets.
        std::uint32_t checkedOpening = 0;
        /// The columns of the cursor of that opening, read for each row without looking them up again.
        std::uint32_t openCount = 0;
        std::vector<smart_ptr<I_Field>> columns;
        std::vector<bool> isBlob;
    };
    PreparedState<State> mState;

    void AssignRow(CursorDef& ioDefinition, I_Cursor& ioCursor);
};

/// The count of FETCH ABSOLUTE or RELATIVE as written; one beyond 2147483647 is
/// ERR_NUMERIC_VALUE_OUT_OF_RANGE.
std::int32_t ReadFetchCount(std::string_view inDigits);

/// EXECUTE variable [USING names]: runs the variable's text as a call of its own, which sees the values of
/// the USING names as its bind values and nothing else of the block.
class Node_Execute final : public Cloneable<Node_Execute, SqlNode>, public PrintedNode {
public:
    Node_Execute(String inVariableName, std::vector<String> inUsing);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mVariableName;
    std::vector<String> mUsing;

    struct State {
        smart_ptr<ENode_Indirect> variable;
        std::vector<smart_ptr<ENode_Indirect>> usingVariables;  ///< Null for a name that is no variable.
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
