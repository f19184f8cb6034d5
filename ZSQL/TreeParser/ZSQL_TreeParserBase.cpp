/*
 * Holds what the tree parser's rules share: walking sibling chains, resolving function calls,
 * finding the tables a query reads, and recognising a trigger's row aliases. Rules move along
 * siblings until null or the shared end marker, and a node that fits no rule is reported by an
 * exception carrying it. Function calls depend on the database and on the function being created,
 * and qualifiers on the trigger state, so both must be set before the expressions that use them
 * are parsed.
 */
#include "ZSQL/TreeParser/ZSQL_TreeParserBase.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Functions/Routines/ORK_ENode_Func_UDF.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"

namespace ork::zsql {
namespace {

// One marker serves all parsers and is recognised by its address, so it must stay unchanged.
// constinit has it ready before any dynamic initialisation runs.
constinit AstNode gEndOfSiblings(syntax::Token::NULL_TREE_LOOKAHEAD, {});

/// A keyword as it was written; any other kind of node by its name, such as "CREATE EVENT".
std::string ConstructName(const AstNode& inNode) {
    // Token names of keywords are quoted, and for those the source text is used. Otherwise
    // IMG_CREATE_EVENT loses its prefix and becomes CREATE EVENT.
    std::string_view name = TokenName(inNode.getType());
    if (name.starts_with('"')) {
        return std::string(inNode.getText());
    }
    constexpr std::string_view kImagePrefix = "IMG_";
    if (name.starts_with(kImagePrefix)) {
        name.remove_prefix(kImagePrefix.size());
    }
    std::string words(name);
    std::ranges::replace(words, '_', ' ');
    return words;
}

}  // namespace

const syntax::RefAST TreeParserBase::ASTNULL = &gEndOfSiblings;

// False for the nodes that may follow a statement list in the same sibling chain, such as ELSE
// after a branch, so that a loop over statements stops there.
bool TreeParserBase::IsStatementHead(syntax::RefAST inNode) {
    if (!inNode || inNode == ASTNULL) {
        return false;
    }
    switch (inNode->getType()) {
        case Tok::LITERAL_elseif:
        case Tok::LITERAL_else:
        case Tok::LITERAL_when:
        case Tok::LITERAL_others:
        case Tok::LITERAL_exception:
        case Tok::PRED_BOOL_OR: return false;
        default: return true;
    }
}

TreeParserBase::StStatementAlone::StStatementAlone(syntax::RefAST inStatement) : mLast(inStatement) {
    // RETURN's value, and the query of SET a = SELECT, are siblings of the statement's first node.
    const syntax::RefAST next = inStatement->getNextSibling();
    const int type = inStatement->getType();
    if (next &&
        ((type == Tok::LITERAL_return && next->getType() == Tok::EXPR) || type == Tok::VARIABLE_NAME_LIST)) {
        mLast = next;
    }
    // Cutting the link makes the statement look like the last one to its rule. For RETURN, EXPR,
    // IF, mLast is the EXPR and mNext the IF, which is what it takes to join the chain again.
    mNext = mLast->getNextSibling();
    mLast->setNextSibling(nullptr);
}

smart_ptr<ENode> TreeParserBase::CallFunction(std::string_view inName, Children<ENode> inArguments) const {
    std::string key(inName);
    std::ranges::transform(key, key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    // The node made here only shows whether the name is built in, and is dropped. A built-in
    // function thus wins over a stored one of the same name.
    if (!gFunctionMap.CreateFunctionByName(key)) {
        const String name(inName);
        std::optional<StoredFunctionShape> shape;
        // The function being created is tried before the database, so a recursive call finds its
        // return type from the definition at hand.
        if (mCreatingFunction.resultType && name.caseCompare(mCreatingFunction.name) == 0) {
            shape = ShapeOfReturnType(*mCreatingFunction.resultType);
        } else if (mDatabase) {
            shape = FindStoredFunctionShape(*mDatabase, name);
        }
        if (shape) {
            auto node = MakeRef<ENode_Func_UDF>(name, shape->type);
            node->put_DeclaredArray(shape->itemsType, shape->itemCount);
            node->put_Args(std::move(inArguments));
            return node;
        }
    }
    // Reached for built-in names, and for names that no stored function matches or that cannot be
    // looked up without a database.
    return CreateFunctionNode(inName, std::move(inArguments));
}

smart_ptr<ENode_Pred> TreeParserBase::AlwaysTrue() {
    return CreatePredExpr(MakeRef<ENode_Int>(1));
}

bool TreeParserBase::IsXmlFunction(syntax::RefAST inNode) {
    // Peels off EXPR wrappers with a single child. One with more children stops the loop and gives
    // false. Each EXPR must have at least one child.
    while (inNode->getType() == Tok::EXPR && !inNode->getFirstChild()->getNextSibling()) {
        inNode = inNode->getFirstChild();
    }
    return inNode->getType() == Tok::LITERAL_xmlelement || inNode->getType() == Tok::LITERAL_xmlforest;
}

// The first IDENT before USING, or an empty name when there is none.
String TreeParserBase::TableOfRecordList(syntax::RefAST inList) {
    for (auto node = inList; node && node->getType() != Tok::LITERAL_using; node = node->getNextSibling()) {
        if (node->getType() == Tok::IDENT) {
            return Text(node);
        }
    }
    return {};
}

namespace {

void CollectNamesRead(syntax::RefAST inNode, std::vector<String>& ioRead, std::vector<String>& ioWith) {
    for (auto child = inNode->getFirstChild(); child; child = child->getNextSibling()) {
        CollectNamesRead(child, ioRead, ioWith);
    }
    // Only a node whose first child is a plain name counts; a derived table adds nothing itself,
    // but its inner tables were gathered by the recursion above.
    const auto first = inNode->getFirstChild();
    if (!first || first->getType() != Tok::IDENT) {
        return;
    }
    if (inNode->getType() == Tok::NON_JOIN_TABLE) {
        ioRead.emplace_back(first->getText());
    } else if (inNode->getType() == Tok::LITERAL_with) {
        ioWith.emplace_back(first->getText());
    }
}

}  // namespace

std::vector<String> TreeParserBase::NamesReadBy(syntax::RefAST inQuery) {
    std::vector<String> read;
    std::vector<String> with;
    CollectNamesRead(inQuery, read, with);
    // Names defined by WITH are no tables. If t is defined over a and the query reads t and b, a
    // and b remain. A table read twice is listed twice.
    std::erase_if(read, [&](const String& inName) { return std::ranges::find(with, inName) != with.end(); });
    return read;
}

void TreeParserBase::EnterTrigger() {
    mInTrigger = true;
    // Clears the aliases of an earlier trigger, which would otherwise still match.
    mNewRowAlias = String();
    mOldRowAlias = String();
}

String TreeParserBase::FoldAsciiCase(const String& inText) {
    std::u16string folded(inText.view());
    for (char16_t& unit : folded) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return String(folded);
}

// Returns 1 for the new row, 2 for the old one and 0 for neither, emptying the qualifier on a
// match. The aliases must be stored folded, as only the qualifier is folded here. An empty
// qualifier leaves early because it would equal an unset alias.
int TreeParserBase::TakeTriggerRow(String& ioQualifier) const {
    if (!mInTrigger || ioQualifier.isEmpty()) {
        return 0;
    }
    const String folded = FoldAsciiCase(ioQualifier);
    const int row = folded == mNewRowAlias ? 1 : folded == mOldRowAlias ? 2 : 0;
    if (row != 0) {
        ioQualifier = String();
    }
    return row;
}

void TreeParserBase::RequireEnd(syntax::RefAST inNext) {
    if (inNext && inNext != ASTNULL) {
        throw syntax::NoViableAltException(inNext);
    }
}

ETimeIntervalType TreeParserBase::IntervalUnit(syntax::RefAST inName) {
    static constexpr std::pair<std::string_view, ETimeIntervalType> kUnits[] = {
        {"year", ETimeIntervalType::kYear},     {"month", ETimeIntervalType::kMonth},
        {"week", ETimeIntervalType::kWeek},     {"day", ETimeIntervalType::kDay},
        {"hour", ETimeIntervalType::kHour},     {"minute", ETimeIntervalType::kMinute},
        {"second", ETimeIntervalType::kSecond},
    };
    const std::string_view text = inName->getText();
    // Only the written name is folded, so the table must stay in lower case. Lengths must agree
    // too: DAY matches, DAYS does not.
    const auto sameWord = [text](std::string_view inUnit) {
        return std::ranges::equal(text, inUnit, [](char inLetter, char inUnitLetter) {
            return (inLetter >= 'A' && inLetter <= 'Z' ? inLetter - 'A' + 'a' : inLetter) == inUnitLetter;
        });
    };
    for (const auto& [name, unit] : kUnits) {
        if (sameWord(name)) {
            return unit;
        }
    }
    throw syntax::NoViableAltException(inName);
}

void TreeParserBase::ThrowNotSupported(syntax::RefAST inNode) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, ConstructName(*inNode));
}

}  // namespace ork::zsql
