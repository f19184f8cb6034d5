/*
 * Searches stored expression text for a name as neighbouring tokens, without resolving what the
 * name refers to. Each entry point passes its own test on two adjacent tokens to one shared walk
 * over a table's calculated fields and checks. The walk throws at the first match, so a normal
 * return means that none was found.
 */
#include "ZSQL/Engine/ZSQL_RenameChecks.h"

#include <algorithm>
#include <functional>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

using TokenPairTest = std::function<bool(const ZToken&, const ZToken&)>;

bool Spells(const ZToken& inToken, const String& inName) {
    return String(std::string(inToken.text).c_str()).caseCompare(inName) == 0;
}

// Tests each token with the one after it: `t.a` gives (t, .) and then (., a). Fewer than two
// tokens never match. The text and the lexer stay in locals until the search ends, as the span
// owns no tokens.
bool HasTokenPair(const String& inExpression, const TokenPairTest& inTest) {
    const std::string text = inExpression.toUtf8();
    ZLexerWithAllocator lexer;
    const std::span<const ZToken> tokens = lexer.GetAllTokens(text);
    return std::ranges::adjacent_find(tokens, inTest) != tokens.end();
}

void CheckNoExpressionHas(I_TableEx& inTable, const String& inName, const TokenPairTest& inTest) {
    for (const auto& field : inTable.get_Fields()) {
        I_Method* method = field->get_Method();
        // A method for which Prepare() gives false is skipped with its text unread.
        if (method && method->Prepare() && HasTokenPair(method->get_Text(), inTest)) {
            throw xFieldError(ERR_FIELD_METHOD_DEPENDS, inName);
        }
    }
    const I_Constrainable& constraints = inTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        if (HasTokenPair(constraints.get_Constraint(position)->get_ExpressionText(), inTest)) {
            throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
        }
    }
}

}  // namespace

void CheckNoExpressionNamesTable(I_TableEx& inTable) {
    const String& name = inTable.get_Name();
    CheckNoExpressionHas(inTable, name, [&](const ZToken& inFirst, const ZToken& inSecond) {
        return inSecond.type == Tok::DOT && Spells(inFirst, name);
    });
}

void CheckNoPathNamesField(const I_FieldEx& inField) {
    const I_TableEx& owner = *inField.get_TablePtr();
    if (owner.get_Links().empty()) {
        return;
    }
    const String& name = inField.get_Name();
    for (const auto& table : owner.get_DatabasePtr()->get_TablesEx()) {
        CheckNoExpressionHas(*table, name, [&](const ZToken& inFirst, const ZToken& inSecond) {
            // For a field city, `addr->city` matches in whichever table it stands, while
            // `city->name` matches only in the owner's expressions, where the path can start at
            // this field.
            return (inFirst.type == Tok::ARROW && Spells(inSecond, name)) ||
                   (inSecond.type == Tok::ARROW && table.get() == &owner && Spells(inFirst, name));
        });
    }
}

}  // namespace ork::zsql
