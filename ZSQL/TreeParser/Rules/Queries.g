// Query expressions and SELECT.

#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_QuerySelect.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_Select.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryTable.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryValues.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryWith.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_RelationalAlgebra.h"

directSelectStatement returns [smart_ptr<Node_Select> node]
    { smart_ptr<Node_QueryExpr> query; OutputClause clause; smart_ptr<ENode> first, last; }
    :   query=queryExpression
        (   options { generateAmbigWarnings = false; }
        :   "json" { clause.form = EOutputForm::kJson; }
        |   "xml"  { clause.form = EOutputForm::kXml; }
            (   "raw"  { clause.xmlMode = EXmlMode::kRaw; }
            |   "auto" { clause.xmlMode = EXmlMode::kAuto; }
            )
            (("element" | "elements") { clause.xmlElements = true; })?
            ("cdata" { clause.xmlCData = true; })?
        |   "report" project:IDENT report:IDENT { clause.form = EOutputForm::kReport; }
            (   "pdf"
            |   "html" { clause.reportFormat = EReportFormat::kHtml; }
            |   "jpg"  { clause.reportFormat = EReportFormat::kJpg; }
            )?
            ("pages" first=numberOrName last=numberOrName)?
            ("encode" "base64" { clause.base64 = true; })?
            {
                clause.projectName = Text(project); clause.reportName = Text(report);
                clause.firstPage = first; clause.lastPage = last;
            }
        )?
        { node = MakeRef<Node_Select>(query, std::move(clause)); }
    ;

withStatement returns [smart_ptr<I_SqlNode> node]
    { std::vector<String> columns; smart_ptr<Node_QueryExpr> query; smart_ptr<Node_Select> body; }
    :   #("with" name:IDENT (columns=columnNameList)? query=queryExpression body=directSelectStatement)
        { node = MakeRef<Node_QueryWith>(Text(name), std::move(columns), query, body); }
    ;

queryExpression returns [smart_ptr<Node_QueryExpr> node] { OrderByList order; Node_QueryExpr::Limit limit; }
    :   #(  QUERY_EXPRESSION node=queryExpressionBody
            (order=orderByClause { node->put_OrderBy(std::move(order)); })?
            (limit=limitClause { node->SetLimit(limit); })?
        )
    ;

// The first alternative that fits is taken; the last one takes every query that has no rule.
queryExpressionBody returns [smart_ptr<Node_QueryExpr> node] { std::vector<Row> rows; smart_ptr<Node_TableRef> from; }
    :   (   options { generateAmbigWarnings = false; }
        :   node=querySpecification
        |   #("values" rows=rowValueExpressionList) { node = MakeRef<Node_QueryValues>(std::move(rows)); }
        |   #("union" node=setOperands[ESetOperation::kUnion, ESetOperation::kUnionAll])
        |   #("intersect" node=setOperands[ESetOperation::kIntersect, ESetOperation::kIntersectAll])
        |   #("except" node=setOperands[ESetOperation::kExcept, ESetOperation::kExceptAll])
        |   #("table" table:IDENT) { node = MakeRef<Node_QueryTable>(Text(table)); }
        |   node=linkQuery
        |   node=showStatement
        |   node=callQuery
        |   node=getPropertyQuery
        |   from=tableReference    { node = MakeRef<Node_QueryTRef>(from); }
        |   head:. { ThrowNotSupported(head); }
        )
    ;

setOperands[ESetOperation distinctForm, ESetOperation allForm] returns [smart_ptr<Node_QueryExpr> node]
    { smart_ptr<Node_QueryExpr> left, right; }
    :   left=queryExpressionBody (options { greedy = true; } : all:"all")? right=queryExpressionBody
        { node = MakeRef<Node_RelationalAlgebra>(left, all ? allForm : distinctForm, right); }
    ;

rowValueExpressionList returns [std::vector<Row> rows] { Row row; }
    :   #(ROW_VALUE_EXPR_LIST (row=rowValueExpression { rows.push_back(std::move(row)); })+)
    ;

orderByClause returns [OrderByList items] { smart_ptr<Node_Select_OrderBy_Elem> item; }
    :   #("order" (item=sortSpecification { items.emplace_back(item); })+)
    ;

sortSpecification returns [smart_ptr<Node_Select_OrderBy_Elem> node]
    { smart_ptr<ENode_Field_Desc> key; bool ascending = true; }
    :   key=sortKey ("asc" | "desc" { ascending = false; })? (NULLS_ORDER_FIRST)?
        { node = MakeRef<Node_Select_OrderBy_Elem>(key, ascending); }
    ;

sortKey returns [smart_ptr<ENode_Field_Desc> node]
    :   node=columnReference
    |   number:UINT
        { node = MakeRef<ENode_Field_Desc>(); node->mColumnNumber = ReadUnsignedSaturating(number->getText()); }
    ;

limitClause returns [Node_QueryExpr::Limit limit]
    :   #(  "limit" first:UINT { limit.rows = ReadUnsignedSaturating(first->getText()); }
            (   rows:UINT { limit.offset = std::exchange(limit.rows, ReadUnsignedSaturating(rows->getText())); }
            |   "offset" offset:UINT { limit.offset = ReadUnsignedSaturating(offset->getText()); }
            )?
        )
    ;

querySpecification returns [smart_ptr<Node_QuerySelect> node]
    { bool isDistinct; smart_ptr<Node_SelectList> list; std::vector<String> into; smart_ptr<Node_TableExpr> rest; }
    :   #(  "select" isDistinct=setQuantifier list=selectList ("into" into=variableNameList)?
            (rest=tableExpression (PIVOT_FLAG)?)? { RequireEnd(_t); }
        )
        { node = MakeRef<Node_QuerySelect>(isDistinct, list, std::move(into), rest); }
    ;

selectList returns [smart_ptr<Node_SelectList> node]
    { Children<SelectList_Elem> items; }
    :   #(SELECT_LIST (#(SELECT_ELEM_LIST selectItems[items]))+)
        { node = MakeRef<Node_SelectList>(std::move(items)); }
    ;

selectItems[Children<SelectList_Elem>& items] { smart_ptr<SelectList_Elem> item; }
    :   (   options { generateAmbigWarnings = false; }
        :   {IsXmlFunction(_t)}? xmlColumns[items]
        |   item=selectSublist { items.emplace_back(item); }
        )
    ;

selectSublist returns [smart_ptr<SelectList_Elem> node] { String name; smart_ptr<ENode> value; }
    :   (table:IDENT { name = Text(table); })?
        (   STAR        { node = MakeRef<SelectList_Elem_Star>(name, false); }
        |   DOUBLE_STAR { node = MakeRef<SelectList_Elem_Star>(name, true); }
        )
    |   (value=generalValueExpression | value=nullLiteral) name=optionalAlias
        { node = MakeRef<SelectList_Elem_Expr>(value, name); }
    ;

optionalAlias returns [String alias]
    :   (name:IDENT { alias = Text(name); } | text:CONST_STR { alias = Text(text); })?
    ;

tableExpression returns [smart_ptr<Node_TableExpr> node = MakeRef<Node_TableExpr>()]
    { smart_ptr<Node_TableRef> from; smart_ptr<ENode_Pred> condition; smart_ptr<GroupBy> groupBy; }
    :   from=fromClause { node->mFrom = from; }
        (#("where" condition=searchCondition) { node->mWhere = condition; })?
        (groupBy=groupByClause { node->mGroupBy = groupBy; })?
        (#("having" condition=searchCondition) { node->mHaving = MakeRef<Having>(condition); })?
        (windowClause[node->mWindows.mClause])?
    ;

groupByClause returns [smart_ptr<GroupBy> node]
    { Children<ENode_Field_Desc> keys; smart_ptr<ENode_Field_Desc> key; }
    :   #("group" (rollup:"rollup")? (key=sortKey { keys.emplace_back(key); })+)
        { node = MakeRef<GroupBy>(std::move(keys), rollup != nullptr); }
    ;
