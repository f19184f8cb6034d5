#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {
class ENode;
class I_DatabaseEx;
}  // namespace ork

/// The way from syntax trees to executable nodes. ZSQL/TreeParser, which knows all node classes, defines
/// these functions. The nodes keep nothing of the tree or of the SQL text.
namespace ork::zsql {

class AstNode;
class I_SqlNode;

/// The node of a ParsedStatement's tree, or null for an empty statement. inDatabase may be null.
/// A tree that no rule accepts throws ERR_SQL_PARSER_ERROR, a statement that cannot be run
/// ERR_FEATURE_NOT_SUPPORTED.
smart_ptr<I_SqlNode> BuildStatement(AstNode* inTree, I_DatabaseEx* inDatabase);

/// The unresolved node of a tree from SyntaxParser::ParseExpression.
smart_ptr<ENode> BuildExpression(AstNode* inTree, I_DatabaseEx* inDatabase);

}  // namespace ork::zsql
