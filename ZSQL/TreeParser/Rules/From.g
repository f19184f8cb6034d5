// The FROM clause.

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_Pivot.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_Table_Join.h"
#include "ZSQL/Nodes/Query_nodes/Joins/ZSQL_Node_Table_List.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryTRef.h"

fromClause returns [smart_ptr<Node_TableRef> node] { Children<Node_TableRef> items; }
    :   #("from" ("distinct")? (node=tableReference { items.emplace_back(node); })+)
        {
            if (items.size() > 1) {
                node = MakeRef<Node_Table_List>(std::move(items));
            }
        }
    ;

tableReference returns [smart_ptr<Node_TableRef> node]
    :   node=nonJoinTable
    |   node=joinedTable
    |   node=pivotTable
    ;

nonJoinTable returns [smart_ptr<Node_TableRef> node] { smart_ptr<Node_QueryExpr> query; String alias; }
    :   #(  NON_JOIN_TABLE
            (   name:IDENT alias=optionalAlias            { node = MakeRef<Node_Table_NonJoin>(Text(name), alias); }
            |   query=queryExpression alias=optionalAlias { node = Node_QueryTRef::MakeFromItem(query, alias); }
            )
        )
    ;

joinedTable returns [smart_ptr<Node_TableRef> node]
    { smart_ptr<Node_TableRef> left, right; const auto spec = MakeRef<Node_JoinSpec>(); }
    :   #(  "join" left=tableReference right=tableReference (joinSpecification[*spec])?
            ("natural" { spec->mIsNatural = true; })? (joinType[spec->mType])?
        )
        { node = MakeRef<Node_Table_Join>(left, right, spec); }
    ;

joinType[EJoinType& type]
    :   "left"  { type = EJoinType::kLeftOuterJoin; }
    |   "right" { type = EJoinType::kRightOuterJoin; }
    |   "full"  { type = EJoinType::kFullOuterJoin; }
    |   "inner" { type = EJoinType::kInnerJoin; }
    |   "cross" { type = EJoinType::kCrossJoin; }
    ;

joinSpecification[Node_JoinSpec& spec] { std::vector<String> columns; smart_ptr<ENode_Pred> condition; }
    :   #("using" columns=columnNameList) { spec.mUsingColumns = std::move(columns); }
    |   #(  "on"
            (   condition=searchCondition { spec.mOnCondition = condition; }
            |   link:IDENT { spec.mLinkName = Text(link); }
                (   "ChildDirection"  { spec.mDirection = ERecursionDirection::kToChild; }
                |   "ParentDirection" { spec.mDirection = ERecursionDirection::kToParent; }
                )?
            )
        )
    ;

pivotTable returns [smart_ptr<Node_TableRef> node]
    { smart_ptr<Node_TableRef> source; smart_ptr<ENode_Func_Agr> aggregate; std::vector<String> values; }
    :   #("pivot" source=tableReference aggregate=aggregateFunction column:IDENT values=columnNameList alias:IDENT)
        { node = MakeRef<Node_Table_Pivot>(source, aggregate, Text(column), std::move(values), Text(alias)); }
    ;
