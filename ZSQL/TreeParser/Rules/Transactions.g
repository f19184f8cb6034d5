// Transaction statements. Their names and modes mean nothing, so the rules do not look at them.

#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_Node_Transaction.h"

transactionStatement returns [smart_ptr<I_SqlNode> node]
    :   (IMG_BEGIN_TRANSACTION | "commit" | "rollback") { node = MakeRef<Node_TransactionBoundary>(); }
    |   IMG_SET_TRANSACTION { node = MakeRef<Node_Transaction>(); }
    ;
