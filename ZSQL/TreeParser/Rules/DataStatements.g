// Statements that change records.

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_DataProvider_Field_ForUpsert.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Delete.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Source.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Update.h"

dataStatement returns [smart_ptr<I_SqlNode> node]
    :   node=insertStatement
    |   node=updateStatement
    |   node=deleteStatement
    |   node=mergeStatement
    |   #("truncate" name:IDENT) { node = MakeRef<Node_Truncate>(Text(name)); }
    ;

insertStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<Node_Insert_Action> source; SetClauseList clauses; }
    :   #(  IMG_INSERT_INTO name:IDENT source=insertColumnsAndSource
            (   "update" clauses=setClauseList { node = MakeRef<Node_Upsert>(Text(name), source, std::move(clauses)); }
            |   { node = MakeRef<Node_Insert>(Text(name), source); }
            )
        )
    ;

// OVERRIDING USER VALUE and OVERRIDING SYSTEM VALUE have no effect.
insertColumnsAndSource returns [smart_ptr<Node_Insert_Action> source]
    { std::vector<String> columns; std::vector<Row> rows; smart_ptr<Node_QueryExpr> query; }
    :   "default" { source = MakeRef<Node_Insert_Default>(); }
    |   (columns=columnNameList)? ("user" | "system")?
        (   #("values" rows=rowValueExpressionList)
            { source = MakeRef<Node_Insert_Values>(columns, std::move(rows)); }
        |   query=queryExpression { source = MakeRef<Node_Insert_Source>(columns, query); }
        )
    ;

updateStatement returns [smart_ptr<I_SqlNode> node] { SetClauseList clauses; smart_ptr<ENode_Pred> condition; }
    :   #("update" name:IDENT clauses=setClauseList (condition=searchCondition)?)
        { node = MakeRef<Node_Update>(Text(name), std::move(clauses), condition); }
    ;

setClauseList returns [SetClauseList clauses] { smart_ptr<ENode_Field_Desc> target; smart_ptr<ENode> value; }
    :   #(SET_CLAUSE_LIST (#(EQUAL target=setTarget value=updateSource) { clauses.Add(target, value); })+)
    ;

setTarget returns [smart_ptr<ENode_Field_Desc> target] { smart_ptr<ENode> index; }
    :   name:IDENT { target = MakeRef<ENode_Field_Desc>(Text(name)); }
        (LBRACKET index=valueExpression { target->mIndexExpr = index; })?
    ;

updateSource returns [smart_ptr<ENode> node]
    :   node=expressionOrNull
    |   "default"                       { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kDefault); }
    |   ("value" | "values") name:IDENT { node = MakeRef<ENode_DataProvider_Field_ForUpsert>(Text(name)); }
    ;

deleteStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<ENode_Pred> condition; }
    :   #(  "delete" name:IDENT
            (   condition=searchCondition { node = MakeRef<Node_DeleteSearched>(Text(name), condition); }
            |   { node = MakeRef<Node_Delete>(Text(name)); }
            )
        )
    ;
