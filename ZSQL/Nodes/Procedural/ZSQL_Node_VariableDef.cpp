/*
 * Makes the variable of a DECLARE and works out its starting value once, during preparation; each
 * run then only assigns that kept value again. PreprocessSql therefore has to come before
 * ExecuteSql and before the variable is asked for.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_VariableDef.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode_OnValue.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {

Node_VariableDef::Node_VariableDef(String inName, smart_ptr<ENode_TypeDef> inType, smart_ptr<ENode> inDefault)
    : mName(std::move(inName)), mType(std::move(inType)), mDefault(std::move(inDefault)) {}

void Node_VariableDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    auto& variable = mState->variable;
    variable = MakeRef<ENode_ParameterDef>(mName, CloneTree(*mType), EParameterMode::kInOut);
    variable->Resolve(ioEnvironment);
    if (mDefault) {
        // Each variable of one DECLARE, and each run, takes a copy of the default: none shares it.
        ResolveInPlace(mDefault, ioEnvironment);
        variable->Assign(*mDefault);
    }
    // Cloned because a variable with a declared type overwrites its own value object at each
    // assignment: a kept reference would follow the body's changes, and a second run would not
    // start afresh.
    mState->initialValue = variable->get_Value().Clone();
}

void Node_VariableDef::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    mState->variable->Assign(*mState->initialValue);
}

void Node_VariableDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Declare Variable");
    form.Nested([&] {
        form.Line(mName);
        form.Type(mType.get());
        form.Expression(mDefault.get());
    });
}

}  // namespace ork::zsql
