// SHOW statements: each lists objects or the state of the engine as a query.

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Tables.h"

showStatement returns [smart_ptr<Node_QueryExpr> node] { String d; }
    :   #(IMG_SHOW_TABLES (d=showName)?) { node = MakeRef<Node_Show_Tables>(d); }
    // Built with the properties of objects and with the events.
    |   properties:IMG_SHOW_PROPERTIES { ThrowNotSupported(properties); }
    |   events:IMG_SHOW_EVENTS { ThrowNotSupported(events); }
    ;

showName returns [String name]
    :   n:IDENT { name = Text(n); }
    ;
