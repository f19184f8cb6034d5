/*
 * Prints a drop statement as its label, with the IF EXISTS flag and the name nested under it.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DropByName.h"

namespace ork::zsql {

void Node_DropByName::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(String(mLabel));
    form.Nested([&] {
        form.Line(mName);
        form.Value("IfExists", std::int64_t{mIfExists});
    });
}

}  // namespace ork::zsql
