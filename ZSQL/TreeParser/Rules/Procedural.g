// Blocks and the statements that stand only inside them, and assignments.

#include "ZSQL/TreeParser/ZSQL_ProceduralFactories.h"

// What statementDispatch takes of this family: a BEGIN at the top of a text, and assignments.
proceduralDispatch returns [smart_ptr<I_SqlNode> node]
    :   node=compoundStatement[false]
    |   node=assignmentStatement
    ;

// inInsideList: the block stands directly in a branch, a loop body or an exception clause.
compoundStatement[bool inInsideList] returns [smart_ptr<Node_Block> node]
    { Children<I_SqlNode> list; smart_ptr<Node_EcxeptionWhen> handler; const bool hasUpperBlock = mBlockDepth > 0;
      const StInsideBlock inside(mBlockDepth); }
    :   #(  "begin" list=statementList[true]
            { node = MakeNodeBlock(std::move(list), true, inInsideList, hasUpperBlock); }
            (handler=exceptionPart { node->put_ExceptionHandler(handler); })?
            { RequireEnd(_t); }
        )
    ;

// The run of statements up to the node that ends it, which belongs to the caller: ELSEIF, ELSE, WHEN,
// OTHERS, EXCEPTION, the condition of UNTIL, or nothing.
statementList[bool inWritten] returns [Children<I_SqlNode> list]
    :   {
            while (IsStatementHead(_t)) {
                const StStatementAlone alone(_t);
                proceduralStatement(_t, list, inWritten);
                _t = alone.get_Next();
            }
        }
    ;

// Appends the statement's nodes to the list: one for each variable of a DECLARE.
proceduralStatement[Children<I_SqlNode>& list, bool inWritten]
    { smart_ptr<I_SqlNode> node; }
    :   (   options { generateAmbigWarnings = false; }
        :   node=compoundStatement[!inWritten]
        |   node=controlStatement
        |   node=raiseStatement
        |   declareVariables[list]
        |   node=cursorStatement
        |   node=statementDispatch
        )
        { if (node) { list.emplace_back(std::move(node)); } }
    ;

// One block of a branch, a loop body or an exception clause.
listBlock returns [smart_ptr<Node_Block> node]
    { Children<I_SqlNode> list; const bool hasUpperBlock = mBlockDepth > 0; const StInsideBlock inside(mBlockDepth); }
    :   list=statementList[false] { node = MakeNodeBlock(std::move(list), false, false, hasUpperBlock); }
    ;

controlStatement returns [smart_ptr<I_SqlNode> node]
    { smart_ptr<ENode_Pred> condition; smart_ptr<Node_Block> body; smart_ptr<ENode> value; }
    :   node=ifStatement
    |   node=caseStatement
    |   #("while" condition=searchCondition body=listBlock)
        { node = MakeNodeWhile(condition, body); }
    |   #("repeat" body=listBlock condition=searchCondition)
        { node = MakeNodeRepeat(body, condition); }
    |   #("loop" body=listBlock) { node = MakeNodeLoop(body); }
    |   #("leave" (leave:IDENT)?)
        { node = MakeNodeLeave(leave ? Text(leave) : String()); }
    |   #("iterate" (iterate:IDENT)?)
        { node = MakeNodeIterate(iterate ? Text(iterate) : String()); }
    |   "return" (value=valueExpression)? { node = MakeNodeReturn(value); }
    ;

ifStatement returns [smart_ptr<Node_If> node = MakeNodeIf()]
    { smart_ptr<ENode_Pred> condition; smart_ptr<Node_Block> body; }
    :   #(  "if" condition=searchCondition body=listBlock { node->AddBranch(condition, body); }
            ("elseif" condition=searchCondition body=listBlock { node->AddBranch(condition, body); })*
            ("else" body=listBlock { node->AddBranch(AlwaysTrue(), body); })?
        )
    ;

caseStatement returns [smart_ptr<Node_If> node = MakeNodeIf()]
    { smart_ptr<ENode> operand, value; smart_ptr<ENode_Pred> condition; smart_ptr<Node_Block> body; }
    :   #(  CASE_SIMPLE operand=valueExpression
            (   "when" value=valueExpression body=listBlock
                { node->AddBranch(MakeComparison(Row{operand}, Row{value}, EPredKind::kEqual), body); }
            )+
            ("else" body=listBlock { node->AddBranch(AlwaysTrue(), body); })?
        )
    |   #(  CASE_SEARCHED
            ("when" condition=searchCondition body=listBlock { node->AddBranch(condition, body); })+
            ("else" body=listBlock { node->AddBranch(AlwaysTrue(), body); })?
        )
    ;

// #("exception" ("when" EXCEPTION_ERRORCODE+ statements)* ["others" statements])
exceptionPart returns [smart_ptr<Node_EcxeptionWhen> node = MakeNodeEcxeptionWhen()]
    { std::vector<String> codes; smart_ptr<Node_Block> body; }
    :   #(  "exception"
            (   "when" (code:EXCEPTION_ERRORCODE { codes.push_back(Text(code)); })+ body=listBlock
                { node->AddClause(std::exchange(codes, {}), body); }
            )*
            ("others" body=listBlock { node->put_Others(body); })?
        )
    ;

raiseStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<ENode> message; }
    :   #(RAISE_ERROR (code:EXCEPTION_ERRORCODE (message=valueExpression)?)?)
        { node = MakeNodeRaiseError(code ? Text(code) : String(), message); }
    ;

// DECLARE a, b type [DEFAULT constant]: a node for each variable, each with its own copy of the default.
declareVariables[Children<I_SqlNode>& list]
    { smart_ptr<ENode_TypeDef> type; smart_ptr<ENode> value; std::vector<String> names; }
    :   #(DECLARE_VARIABLE type=dataType (value=defaultClause)? names=variableNameList)
        {
            for (const String& name : names) {
                list.emplace_back(MakeNodeVariableDef(name, type, value.get()));
            }
        }
    ;

// DECLARE CURSOR, OPEN, FETCH, CLOSE and EXECUTE.
cursorStatement returns [smart_ptr<I_SqlNode> node]
    { smart_ptr<Node_Select> query; std::vector<String> names; EFetchDirection direction = EFetchDirection::kNone;
      std::int32_t count = -1; }
    :   #(DECLARE_CURSOR name:IDENT
            (   variable:IDENT { node = MakeNodeCursorDef(Text(name), Text(variable)); }
            |   query=directSelectStatement { node = MakeNodeCursorDefOfQuery(Text(name), query); }
            )
        )
    |   #("open" opened:IDENT) { node = MakeNodeCursorOpen(Text(opened)); }
    |   #("close" closed:IDENT) { node = MakeNodeCursorClose(Text(closed)); }
    |   #(  "fetch"
            (   "next"     { direction = EFetchDirection::kNext; }
            |   "prior"    { direction = EFetchDirection::kPrior; }
            |   "first"    { direction = EFetchDirection::kFirst; }
            |   "last"     { direction = EFetchDirection::kLast; }
            |   "forward"  { direction = EFetchDirection::kForward; }
            |   "backward" { direction = EFetchDirection::kBackward; }
            |   "absolute" absolute:UINT
                { direction = EFetchDirection::kAbsolute; count = ReadFetchCount(absolute->getText()); }
            |   "relative" relative:UINT
                { direction = EFetchDirection::kRelative; count = ReadFetchCount(relative->getText()); }
            )?
            fetched:IDENT names=variableNameList
        )
        { node = MakeNodeCursorFetch(Text(fetched), direction, count, std::move(names)); }
    |   #("execute" text:IDENT (#("using" names=variableNameList))?)
        { node = MakeNodeExecute(Text(text), std::move(names)); }
    ;

assignmentStatement returns [smart_ptr<I_SqlNode> node]
    { std::vector<String> names; smart_ptr<Node_Select> query; Children<Node_AssignStatementDef> items;
      smart_ptr<Node_AssignStatementDef> item; }
    :   names=variableNameList query=directSelectStatement
        { node = MakeNodeAssignCursorDef(std::move(names), query); }
    |   #(ASSIGN_SIMPLE_LIST (item=assignment { items.emplace_back(item); })+)
        {
            if (items.size() == 1) {
                node = items.front();
            } else {
                node = MakeNodeAssignStatementListDef(std::move(items));
            }
        }
    ;

assignment returns [smart_ptr<Node_AssignStatementDef> node]
    { smart_ptr<ENode_Field_Desc> target; smart_ptr<ENode> index, value; }
    :   target=columnReference
        (#(ARRAY_BOUNDS #(ARRAY_BOUND index=valueExpression)))?
        value=expressionOrNull
        { node = MakeNodeAssignStatementDef(target, index, value); }
    ;
