// The FROM clause.

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"

fromClause returns [smart_ptr<Node_TableRef> node]
    :   #("from" ("distinct")? node=tableReference { RequireEnd(_t); })
    ;

tableReference returns [smart_ptr<Node_TableRef> node]
    :   node=nonJoinTable
    |   join:"join"   { ThrowNotSupported(join); }
    |   pivot:"pivot" { ThrowNotSupported(pivot); }
    ;

nonJoinTable returns [smart_ptr<Node_Table_NonJoin> node] { smart_ptr<Node_QueryExpr> query; String alias; }
    :   #(  NON_JOIN_TABLE
            (   name:IDENT alias=optionalAlias            { node = MakeRef<Node_Table_NonJoin>(Text(name), alias); }
            |   query=queryExpression alias=optionalAlias { node = MakeRef<Node_Table_NonJoin>(query, alias); }
            )
        )
    ;
