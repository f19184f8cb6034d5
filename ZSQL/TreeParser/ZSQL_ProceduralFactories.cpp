/*
 * Makes the nodes of procedural and transaction statements, one small function for each form a
 * tree rule can meet. Parts passed by value are moved on into the node, so the caller gives up its
 * share by moving them in. Several statements share one node class and differ only in a flag or
 * kind set here, such as cursor OPEN and CLOSE, the three loops, and the jumps.
 */
#include "ZSQL/TreeParser/ZSQL_ProceduralFactories.h"

namespace ork::zsql {

smart_ptr<Node_Block> MakeNodeBlock(Children<I_SqlNode> inStatements, bool inIsWritten, bool inInsideList,
                                    bool inHasUpperBlock) {
    return MakeRef<Node_Block>(std::move(inStatements), inIsWritten, inInsideList, inHasUpperBlock);
}

// inDefault is only borrowed and is cloned here, so the caller can pass the same tree for every
// variable of a list. For two variables with one default, this makes two separate trees. A null
// default stays null.
smart_ptr<Node_VariableDef> MakeNodeVariableDef(const String& inName, smart_ptr<ENode_TypeDef> inType,
                                                const ENode* inDefault) {
    return MakeRef<Node_VariableDef>(inName, std::move(inType), inDefault ? CloneTree(*inDefault) : nullptr);
}

smart_ptr<Node_AssignStatementDef> MakeNodeAssignStatementDef(smart_ptr<ENode_Field_Desc> inTarget,
                                                              smart_ptr<ENode> inIndex,
                                                              smart_ptr<ENode> inValue) {
    return MakeRef<Node_AssignStatementDef>(std::move(inTarget), std::move(inIndex), std::move(inValue));
}

smart_ptr<Node_AssignStatementListDef> MakeNodeAssignStatementListDef(
    Children<Node_AssignStatementDef> inAssignments) {
    return MakeRef<Node_AssignStatementListDef>(std::move(inAssignments));
}

smart_ptr<Node_AssignCursorDef> MakeNodeAssignCursorDef(std::vector<String> inNames,
                                                        smart_ptr<I_SqlNode> inQuery) {
    return MakeRef<Node_AssignCursorDef>(std::move(inNames), std::move(inQuery));
}

smart_ptr<Node_CursorDef> MakeNodeCursorDef(const String& inName, const String& inVariableName) {
    return MakeRef<Node_CursorDef>(inName, inVariableName);
}

// The type of the second argument picks the constructor: a node here, a variable's name in the
// function above. The separate function name keeps that choice visible to callers.
smart_ptr<Node_CursorDef> MakeNodeCursorDefOfQuery(const String& inName, smart_ptr<I_SqlNode> inQuery) {
    return MakeRef<Node_CursorDef>(inName, std::move(inQuery));
}

smart_ptr<Node_CursorOpenClose> MakeNodeCursorOpen(const String& inName) {
    // The flag is true for OPEN and false for CLOSE; nothing else tells the two nodes apart.
    return MakeRef<Node_CursorOpenClose>(inName, true);
}

smart_ptr<Node_CursorOpenClose> MakeNodeCursorClose(const String& inName) {
    return MakeRef<Node_CursorOpenClose>(inName, false);
}

smart_ptr<Node_CursorFetch> MakeNodeCursorFetch(const String& inName, EFetchDirection inDirection,
                                                std::int32_t inCount, std::vector<String> inInto) {
    return MakeRef<Node_CursorFetch>(inName, inDirection, inCount, std::move(inInto));
}

smart_ptr<Node_If> MakeNodeIf() {
    return MakeRef<Node_If>();
}

smart_ptr<Node_Loop> MakeNodeLoop(smart_ptr<Node_Block> inBody) {
    // A plain LOOP has no condition, so null takes its place. It ends only through a jump or an
    // error in its body.
    return MakeRef<Node_Loop>(Node_Loop::EKind::kLoop, nullptr, std::move(inBody));
}

smart_ptr<Node_Loop> MakeNodeWhile(smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBody) {
    return MakeRef<Node_Loop>(Node_Loop::EKind::kWhile, std::move(inCondition), std::move(inBody));
}

// The parameters follow the order of the statement, body before condition, while the node takes
// the condition first. Keep the two orders in mind when changing either call.
smart_ptr<Node_Loop> MakeNodeRepeat(smart_ptr<Node_Block> inBody, smart_ptr<ENode> inCondition) {
    return MakeRef<Node_Loop>(Node_Loop::EKind::kRepeat, std::move(inCondition), std::move(inBody));
}

smart_ptr<Node_Jump> MakeNodeIterate(const String& inLabel) {
    return MakeRef<Node_Jump>(EControlFlow::kIterate, inLabel);
}

smart_ptr<Node_Jump> MakeNodeLeave(const String& inLabel) {
    return MakeRef<Node_Jump>(EControlFlow::kLeave, inLabel);
}

smart_ptr<Node_Jump> MakeNodeReturn(smart_ptr<ENode> inValue) {
    // The label is empty because RETURN leaves the routine and names no loop; the value is a part
    // that the other jumps do not pass.
    return MakeRef<Node_Jump>(EControlFlow::kReturn, String(), std::move(inValue));
}

smart_ptr<Node_RaiseError> MakeNodeRaiseError(const String& inCodeText, smart_ptr<ENode> inMessage) {
    return MakeRef<Node_RaiseError>(inCodeText, std::move(inMessage));
}

smart_ptr<Node_EcxeptionWhen> MakeNodeEcxeptionWhen() {
    return MakeRef<Node_EcxeptionWhen>();
}

smart_ptr<Node_CallProcedureDef> MakeNodeCallProcedureDef(const String& inName, Children<ENode> inArguments) {
    return MakeRef<Node_CallProcedureDef>(inName, std::move(inArguments));
}

// Wraps a call node that is already built, so name and arguments are set on inCall beforehand.
smart_ptr<Node_QueryCallProcedure> MakeNodeQueryCallProcedure(smart_ptr<Node_CallProcedureDef> inCall) {
    return MakeRef<Node_QueryCallProcedure>(std::move(inCall));
}

smart_ptr<Node_Execute> MakeNodeExecute(const String& inVariableName, std::vector<String> inUsing) {
    return MakeRef<Node_Execute>(inVariableName, std::move(inUsing));
}

smart_ptr<Node_Begin_Transaction> MakeNodeBeginTransaction(const String& inName) {
    return MakeRef<Node_Begin_Transaction>(inName);
}

smart_ptr<Node_Commit> MakeNodeCommit() {
    return MakeRef<Node_Commit>();
}

smart_ptr<Node_Rollback> MakeNodeRollback() {
    return MakeRef<Node_Rollback>();
}

// Made without arguments, like the nodes for IF and EXCEPTION, so whatever was written must be
// applied to the node after this returns.
smart_ptr<Node_Transaction> MakeNodeTransaction() {
    return MakeRef<Node_Transaction>();
}

}  // namespace ork::zsql
