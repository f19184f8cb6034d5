/*
 * Compiles the text of an expression over one table: parses it, binds the tree to the table and
 * reports the goods gathered on the way.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ExpressionText.h"

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

smart_ptr<I_ENode> CompileTableExpression(I_TableEx& inTable, const String& inText,
                                          std::vector<I_Goods*>* outGoods) {
    Environment environment(inTable.get_DatabasePtr());
    environment.mTables.push_back({&inTable});
    // Set before parsing and resolving, so that both run with the table's database as the current
    // one.
    SetCurrentDb(environment.mpDatabase);

    smart_ptr<ENode> expression = ParseExpressionText(environment.mpDatabase, inText);
    // The parser may give no tree; the result is then null and there is nothing to resolve.
    if (expression) {
        ResolveInPlace(expression, environment);
    }
    if (outGoods) {
        const std::span<I_Goods* const> goods = environment.mGoods.get_Items();
        // Copied out because the environment ends with this call; what the caller's vector held
        // before is replaced.
        outGoods->assign(goods.begin(), goods.end());
    }
    return expression;
}

}  // namespace ork
