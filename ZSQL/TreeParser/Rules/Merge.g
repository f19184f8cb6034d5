// MERGE, whose parts are a run of siblings.

#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Merge.h"

mergeStatement returns [smart_ptr<I_SqlNode> node]
    {
        String alias;
        smart_ptr<Node_Table_NonJoin> source;
        MergeJoin join;
        smart_ptr<Node_Merge_Action> action;
        Children<Node_Merge_Action> actions;
    }
    :   "merge" target:IDENT alias=mergeAlias "using" source=mergeSource join=mergeJoin
        (action=mergeWhenClause { actions.emplace_back(action); })+
        { node = MakeRef<Node_Merge>(Text(target), alias, source, std::move(join), std::move(actions)); }
    ;

mergeAlias returns [String alias]
    :   (name:IDENT { alias = Text(name); })?
    ;

mergeSource returns [smart_ptr<Node_Table_NonJoin> source] { smart_ptr<Node_QueryExpr> query; String alias; }
    :   name:IDENT alias=mergeAlias            { source = MakeRef<Node_Table_NonJoin>(Text(name), alias); }
    |   query=queryExpression alias=mergeAlias { source = MakeRef<Node_Table_NonJoin>(query, alias); }
    ;

mergeJoin returns [MergeJoin join] { std::vector<String> columns; smart_ptr<ENode_Pred> condition; }
    :   #("using" columns=columnNameList) { join.mUsingColumns = std::move(columns); }
    |   #(  "on"
            (   condition=searchCondition { join.mCondition = condition; }
            |   link:IDENT { join.mLinkName = Text(link); }
                ("ChildDirection" | "ParentDirection" { join.mDirection = ERecursionDirection::kToParent; })?
            )
        )
    ;

mergeWhenClause returns [smart_ptr<Node_Merge_Action> action]
    :   "matched" action=mergeUpdateOrDelete[EMergeActionKind::kMatched]
    |   "not" ("source" action=mergeUpdateOrDelete[EMergeActionKind::kNotMatchedBySource] | action=mergeInsert)
    ;

mergeUpdateOrDelete[EMergeActionKind kind] returns [smart_ptr<Node_Merge_Action> action] { SetClauseList clauses; }
    :   "update" clauses=setClauseList { action = MakeRef<Node_Merge_Action_Update>(kind, std::move(clauses)); }
    |   "delete"                       { action = MakeRef<Node_Merge_Action_Delete>(kind); }
    ;

mergeInsert returns [smart_ptr<Node_Merge_Action> action]
    { std::vector<String> columns; Row row; smart_ptr<Node_Insert_Values> values; }
    :   "insert" columns=columnNameList
        (   row=rowValueExpression { values = MakeRef<Node_Insert_Values>(columns, std::vector<Row>(1, row)); }
        |   "default"              { values = MakeRef<Node_Insert_Default>(); }
        )
        { action = MakeRef<Node_Merge_Action_Insert>(values); }
    ;
