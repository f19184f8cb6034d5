// Stored procedures and SQL functions, and CALL.

#include "ZSQL/TreeParser/ZSQL_ProceduralFactories.h"

routineStatement returns [smart_ptr<I_SqlNode> node]
    { std::vector<smart_ptr<ENode_ParameterDef>> parameters; smart_ptr<ENode_TypeDef> type;
      smart_ptr<Node_Block> body; bool isReplace = false; }
    :   #(  IMG_CREATE_PROCEDURE ("replace" { isReplace = true; })? procedure:IDENT
            parameters=procedureParameters body=compoundStatement[false]
        )
        { node = MakeRef<Node_Procedure_Def>(Text(procedure), isReplace, std::move(parameters), nullptr, body); }
    |   #(  IMG_CREATE_FUNCTION ("replace" { isReplace = true; })? function:IDENT
            parameters=procedureParameters "returns" type=dataType
            { mCreatingFunction = {Text(function), type}; }
            body=compoundStatement[false]
        )
        { mCreatingFunction = {}; }
        { node = MakeRef<Node_Procedure_Def>(Text(function), isReplace, std::move(parameters), type, body); }
    |   #(IMG_DROP_PROCEDURE ("exists" { isReplace = true; })? dropped:IDENT)
        { node = MakeRef<Node_ProcedureDropDef>(Text(dropped), isReplace, false); }
    |   #(IMG_DROP_FUNCTION ("exists" { isReplace = true; })? droppedFunction:IDENT)
        { node = MakeRef<Node_ProcedureDropDef>(Text(droppedFunction), isReplace, true); }
    ;

// [IN | OUT | INOUT] name type [default], as siblings; a function's have no mode.
procedureParameters returns [std::vector<smart_ptr<ENode_ParameterDef>> parameters]
    { EParameterMode mode; smart_ptr<ENode_TypeDef> type; smart_ptr<ENode> value; }
    :   (   { mode = EParameterMode::kUnspecified; value = nullptr; }
            (   "in"    { mode = EParameterMode::kIn; }
            |   "out"   { mode = EParameterMode::kOut; }
            |   "inout" { mode = EParameterMode::kInOut; }
            )?
            name:IDENT type=dataType (options { greedy = true; } : value=defaultOption)?
            { parameters.push_back(MakeRef<ENode_ParameterDef>(Text(name), type, mode, value)); }
        )*
    ;

callStatement returns [smart_ptr<Node_CallProcedureDef> node] { Children<ENode> arguments; }
    :   #("call" name:IDENT arguments=argumentList)
        { node = MakeNodeCallProcedureDef(Text(name), std::move(arguments)); }
    ;

callQuery returns [smart_ptr<Node_QueryExpr> node] { smart_ptr<Node_CallProcedureDef> call; }
    :   call=callStatement { node = MakeNodeQueryCallProcedure(call); }
    ;
