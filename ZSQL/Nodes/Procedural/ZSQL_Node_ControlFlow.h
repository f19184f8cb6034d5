#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PlainArithmetic.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork::zsql {

class Node_Block;

/// IF and both forms of CASE: the branch of the first condition that holds runs, and none when none
/// holds. ELSE is a last branch whose condition is the constant 1. A NULL condition does not hold.
class Node_If final : public Cloneable<Node_If, SqlNode>, public PrintedNode {
public:
    void AddBranch(smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBranch);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    bool Holds(std::size_t inBranch);

    Children<ENode> mConditions;
    Children<Node_Block> mBranches;
    PreparedState<std::vector<std::optional<PlainComparison>>> mPlainConditions;
};

/// LOOP, WHILE and REPEAT. LEAVE ends the innermost loop and ITERATE its pass, whatever label they name;
/// after ITERATE the condition of WHILE and REPEAT is tested as after any pass.
class Node_Loop final : public Cloneable<Node_Loop, SqlNode>, public PrintedNode {
public:
    enum class EKind : std::uint8_t { kLoop, kWhile, kRepeat };

    /// inCondition is null for LOOP; for REPEAT it is the one of UNTIL.
    Node_Loop(EKind inKind, smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBody);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    void ResetSql() override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    bool Holds();

    EKind mKind;
    Child<ENode> mCondition;
    Child<Node_Block> mBody;
    PreparedState<std::optional<PlainComparison>> mPlainCondition;
};

/// LEAVE, ITERATE, and RETURN with its value or without one. The label of LEAVE and ITERATE is kept as
/// written and compared with nothing.
class Node_Jump final : public Cloneable<Node_Jump, SqlNode>, public PrintedNode {
public:
    Node_Jump(EControlFlow inFlow, String inLabel, smart_ptr<ENode> inValue = nullptr);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    EControlFlow mFlow;
    String mLabel;
    Child<ENode> mValue;

    struct State {
        /// The value when it is integer arithmetic over typed variables, computed into the holder at RETURN.
        std::optional<PlainInteger> plainValue;
        smart_ptr<ENode> holder;
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
