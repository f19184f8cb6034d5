// Transaction statements.

#include "ZSQL/TreeParser/ZSQL_ProceduralFactories.h"

transactionStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<Node_Transaction> modes; }
    :   #(IMG_BEGIN_TRANSACTION (name:IDENT)?) { node = MakeNodeBeginTransaction(name ? Text(name) : String()); }
    |   "commit" { node = MakeNodeCommit(); }
    |   "rollback" { node = MakeNodeRollback(); }
    |   #(IMG_SET_TRANSACTION { modes = MakeNodeTransaction(); } (transactionMode[*modes])+) { node = modes; }
    ;

transactionMode[Node_Transaction& node]
    :   "uncommitted"  { node.put_IsolationLevel(Node_Transaction::EIsolationLevel::kReadUncommitted); }
    |   "committed"    { node.put_IsolationLevel(Node_Transaction::EIsolationLevel::kReadCommitted); }
    |   "repeatable"   { node.put_IsolationLevel(Node_Transaction::EIsolationLevel::kRepeatableRead); }
    |   "serializable" { node.put_IsolationLevel(Node_Transaction::EIsolationLevel::kSerializable); }
    |   "only"         { node.put_IsReadWrite(false); }
    |   "write"        { node.put_IsReadWrite(true); }
    ;
