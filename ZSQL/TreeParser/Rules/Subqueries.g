// Sub-queries, as values and in predicates.

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_In_Subq.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_QExpr.h"
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowQueryPredicates.h"

subqueryValue returns [smart_ptr<ENode> node] { smart_ptr<Node_QueryExpr> query; }
    :   query=queryExpression                   { node = MakeRef<ENode_QExpr>(query); }
    |   #(ARRAY_BY_QUERY query=queryExpression) { node = MakeRef<ENode_Array_By_Query>(query); }
    ;

subqueryPredicate returns [smart_ptr<ENode_Pred> node]
    { smart_ptr<Node_QueryExpr> query; Row row; EPredKind kind; EQuantifier quantity; EMatchKind nulls; }
    :   #("exists" query=queryExpression) { node = MakeRef<ENode_Pred_Exists>(query); }
    |   #("unique" query=queryExpression) { node = MakeRef<ENode_Pred_Unique>(query); }
    |   #(PRED_COMPARE_QUANTIFIED kind=compOp row=rowValueExpression quantity=quantifier query=queryExpression)
        { node = MakeRef<ENode_Pred_Row_QuantCmp>(std::move(row), query, kind, quantity); }
    |   #(PRED_MATCH row=rowValueExpression (unique:"unique")? nulls=matchKind query=queryExpression)
        { node = MakeRef<ENode_Pred_Match>(std::move(row), query, unique != nullptr, nulls); }
    ;

quantifier returns [EQuantifier kind = EQuantifier::kAll]
    :   "all"
    |   "some" { kind = EQuantifier::kSome; }
    |   "any"  { kind = EQuantifier::kAny; }
    ;

matchKind returns [EMatchKind kind = EMatchKind::kSimple]
    :   ("partial" { kind = EMatchKind::kPartial; } | "full" { kind = EMatchKind::kFull; })?
    ;
