/*
 * Runs a tree parser, made anew for each call, over a syntax tree to get a statement or an
 * unwrapped expression.
 */
#include "ZSQL/Grammar/ZSQL_NodeBuilder.h"

#include "ZSQL_TreeParser.hpp"

namespace ork::zsql {

smart_ptr<I_SqlNode> BuildStatement(AstNode* inTree, I_DatabaseEx* inDatabase) {
    return ZSQL_TreeParser(inDatabase).sqlStatement(inTree);
}

smart_ptr<ENode> BuildExpression(AstNode* inTree, I_DatabaseEx* inDatabase) {
    return UnwrapPredExpr(ZSQL_TreeParser(inDatabase).searchCondition(inTree));
}

}  // namespace ork::zsql
