// The lists of records that statements on links name.

#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_Link_ListOfRecords.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

// The name is that of the records' table, and empty where the statement gives none.
recordList[const String& tableName] returns [smart_ptr<Node_Link_ListOfRecords> node]
    { Children<ENode> items; smart_ptr<ENode> item; smart_ptr<Node_QueryExpr> query; }
    :   query=queryExpression { node = MakeRef<Node_Link_ListOfRecords>(query); }
    |   (options { greedy = true; } : item=recordListItem[tableName] { items.emplace_back(item); })+
        { node = MakeRef<Node_Link_ListOfRecords>(std::move(items)); }
    ;

recordListItem[const String& tableName] returns [smart_ptr<ENode> node]
    :   number:UINT { node = MakeRef<ENode_Int>(ReadUnsigned(number->getText())); }
    |   "last"      { node = Node_Link_ListOfRecords::MakeLastItem(tableName); }
    |   node=bindParameter
    |   node=columnReference
    ;
