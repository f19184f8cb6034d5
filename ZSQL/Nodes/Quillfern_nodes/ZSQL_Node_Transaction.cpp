/*
 * Prints the transaction statements as lines of text for a dump of the statement tree.
 */
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_Node_Transaction.h"

namespace ork::zsql {

void Node_Begin_Transaction::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Begin Transaction ");
    form.Name(mName);
}

void Node_Commit::PrintNode(std::vector<String>& ioLines) const {
    PrintForm(ioLines).Line("Commit");
}

void Node_Rollback::PrintNode(std::vector<String>& ioLines) const {
    PrintForm(ioLines).Line("Rollback");
}

void Node_Transaction::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Transaction");
    form.Nested([&] {
        // The level is printed as its number, so the default kReadCommitted shows as 2. AccessMode
        // shows 1 for read and write, 0 for read only.
        form.Value("IsolationLevel", static_cast<std::int64_t>(mIsolationLevel));
        form.Value("AccessMode", mAccessMode ? 1 : 0);
    });
}

}  // namespace ork::zsql
