#pragma once

#include <vector>

#include "ZSQL/Nodes/Procedural/ZSQL_Node_Assign.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_ControlFlow.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Cursors.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Exceptions.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Routines.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_VariableDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_Node_Transaction.h"

// The nodes of the procedural and transaction statements, as their tree rules make them from what they
// gathered. Each returns the new node; the rule that stores it holds it.

namespace ork::zsql {

/// A BEGIN ... END (inIsWritten), or the statements of a branch, a loop body or an exception clause.
smart_ptr<Node_Block> MakeNodeBlock(Children<I_SqlNode> inStatements, bool inIsWritten, bool inInsideList,
                                    bool inHasUpperBlock);
/// One variable of a DECLARE. Each variable of a list takes its own copy of the default.
smart_ptr<Node_VariableDef> MakeNodeVariableDef(const String& inName, smart_ptr<ENode_TypeDef> inType,
                                                const ENode* inDefault);

/// target [ [index] ] = value; a written NULL comes as an ENode_Null.
smart_ptr<Node_AssignStatementDef> MakeNodeAssignStatementDef(smart_ptr<ENode_Field_Desc> inTarget,
                                                              smart_ptr<ENode> inIndex,
                                                              smart_ptr<ENode> inValue);
smart_ptr<Node_AssignStatementListDef> MakeNodeAssignStatementListDef(
    Children<Node_AssignStatementDef> inAssignments);
smart_ptr<Node_AssignCursorDef> MakeNodeAssignCursorDef(std::vector<String> inNames,
                                                        smart_ptr<I_SqlNode> inQuery);

/// DECLARE name CURSOR FOR a variable that holds the query's text.
smart_ptr<Node_CursorDef> MakeNodeCursorDef(const String& inName, const String& inVariableName);
smart_ptr<Node_CursorDef> MakeNodeCursorDefOfQuery(const String& inName, smart_ptr<I_SqlNode> inQuery);
smart_ptr<Node_CursorOpenClose> MakeNodeCursorOpen(const String& inName);
smart_ptr<Node_CursorOpenClose> MakeNodeCursorClose(const String& inName);
/// inCount is that of ABSOLUTE and RELATIVE, and -1 where none is written.
smart_ptr<Node_CursorFetch> MakeNodeCursorFetch(const String& inName, EFetchDirection inDirection,
                                                std::int32_t inCount, std::vector<String> inInto);

/// IF and both forms of CASE; the rule adds the branches.
smart_ptr<Node_If> MakeNodeIf();
smart_ptr<Node_Loop> MakeNodeLoop(smart_ptr<Node_Block> inBody);
smart_ptr<Node_Loop> MakeNodeWhile(smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBody);
smart_ptr<Node_Loop> MakeNodeRepeat(smart_ptr<Node_Block> inBody, smart_ptr<ENode> inCondition);
smart_ptr<Node_Jump> MakeNodeIterate(const String& inLabel);
smart_ptr<Node_Jump> MakeNodeLeave(const String& inLabel);
/// inValue is null for a RETURN without one.
smart_ptr<Node_Jump> MakeNodeReturn(smart_ptr<ENode> inValue);

/// inCodeText is empty for RAISE alone; inMessage may be null.
smart_ptr<Node_RaiseError> MakeNodeRaiseError(const String& inCodeText, smart_ptr<ENode> inMessage);
/// An EXCEPTION section; the rule adds its clauses.
smart_ptr<Node_EcxeptionWhen> MakeNodeEcxeptionWhen();

smart_ptr<Node_CallProcedureDef> MakeNodeCallProcedureDef(const String& inName, Children<ENode> inArguments);
smart_ptr<Node_QueryCallProcedure> MakeNodeQueryCallProcedure(smart_ptr<Node_CallProcedureDef> inCall);
/// inUsing is empty without USING.
smart_ptr<Node_Execute> MakeNodeExecute(const String& inVariableName, std::vector<String> inUsing);

/// inName is empty when none is written.
smart_ptr<Node_Begin_Transaction> MakeNodeBeginTransaction(const String& inName);
smart_ptr<Node_Commit> MakeNodeCommit();
smart_ptr<Node_Rollback> MakeNodeRollback();
/// SET TRANSACTION with READ COMMITTED and READ WRITE; the rule applies the modes written.
smart_ptr<Node_Transaction> MakeNodeTransaction();

}  // namespace ork::zsql
