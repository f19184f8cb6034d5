#pragma once

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PreparedState.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

namespace ork::zsql {

/// DECLARE of one local variable. Its preparation makes the variable, which the block then lists; each run
/// gives it its default, or the declared type's NULL, so a DECLARE in a loop starts it afresh at each pass.
class Node_VariableDef final : public Cloneable<Node_VariableDef, SqlNode>, public PrintedNode {
public:
    /// inDefault is a constant, or null.
    Node_VariableDef(String inName, smart_ptr<ENode_TypeDef> inType, smart_ptr<ENode> inDefault);

    /// After preparation.
    ENode_ParameterDef& get_Variable() const { return *mState->variable; }

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;

protected:
    void PrintNode(std::vector<String>& ioLines) const override;

private:
    String mName;
    Child<ENode_TypeDef> mType;
    Child<ENode> mDefault;
    struct State {
        smart_ptr<ENode_ParameterDef> variable;
        smart_ptr<I_Value> initialValue;  ///< What each run gives the variable.
    };
    PreparedState<State> mState;
};

}  // namespace ork::zsql
