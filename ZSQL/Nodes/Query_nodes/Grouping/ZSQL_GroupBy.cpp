/*
 * Turns the items of a GROUP BY clause into keys and checks the select list against them. An item
 * that gives a column's position takes that column's own expression as its key, while a name that
 * no column answers to is resolved in the scope and also kept as an unlisted key. Later look-ups
 * go by a key's identity, not its text. The check comes last because it needs the complete set of
 * keys.
 */
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupBy.h"

#include <algorithm>

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr std::uint32_t kNoTable = ~std::uint32_t{0};

}  // namespace

// Two nodes that read one field of one table are one key, while the same field read through two
// table indexes gives two. Any other expression is known by its node's address, so a second node
// spelled alike is a different key.
GroupBy::KeyIdentity GroupBy::IdentityOf(ENode& inKey) {
    if (const ENode_Field* field = AsFieldNode(inKey)) {
        return {&field->get_InitialField(), field->get_TableIndex()};
    }
    return {&inKey, kNoTable};
}

std::size_t GroupBy::KeyIdentityHash::operator()(const KeyIdentity& inKey) const {
    return std::hash<const void*>()(inKey.object) ^ (std::size_t{inKey.table} * 0x9E3779B97F4A7C15u);
}

void GroupBy::AddKey(smart_ptr<ENode> inKey) {
    // emplace leaves an earlier entry alone: GROUP BY 2, 2 makes two keys, and FindKey answers 1
    // for both.
    mKeyPositions.emplace(IdentityOf(*inKey), mKeys.size() + 1);
    mKeys.push_back(std::move(inKey));
}

void GroupBy::Prepare(Environment& ioScope, const Node_SelectList& inSelectList) {
    const std::vector<SelectColumn>& columns = inSelectList.get_Columns();
    for (const auto& item : mItems) {
        const bool isNumber = item->mFieldName.isEmpty();
        std::uint32_t position = item->mColumnNumber;
        if (!isNumber && item->mLinkNames.empty()) {
            position = inSelectList.FindColumn(ioScope, *item);
        }
        if (position == 0 && !isNumber) {
            AddUnlistedKey(item->Resolve(ioScope));
        } else if (position != 0 && position <= columns.size()) {
            AddKey(columns[position - 1].expression);
        }
    }
    CheckSelectList(inSelectList);
}

void GroupBy::AddUnlistedKey(smart_ptr<ENode> inKey) {
    if (!AsFieldNode(*inKey) && mItems.size() > 1) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "GROUP BY can have 'link_name' as single item only.");
    }
    if (inKey->get_Type() == EExprType::kPointer) {
        LogWarning("Aggregation: adding GROUP BY elements ", "GROUP BY link_name is not supported yet.");
        return;
    }
    if (!mUnlistedIdentities.insert(IdentityOf(*inKey)).second) {
        throw xInterruptError(ERR_DUPLICATE_COLUMN, inKey->get_Field()->get_Name());
    }
    AddKey(inKey);
    mUnlistedKeys.push_back(std::move(inKey));
}

std::size_t GroupBy::FindKey(ENode& inExpression) const {
    const auto found = mKeyPositions.find(IdentityOf(inExpression));
    return found == mKeyPositions.end() ? 0 : found->second;
}

bool GroupBy::ReadsOnlyKeys(ENode& inExpression) const {
    if (!inExpression.get_HasFields() || FindKey(inExpression) != 0) {
        return true;
    }
    const auto arguments = inExpression.get_Args();
    // An expression that reads fields but has no arguments must fail, and all_of is true of an
    // empty list. With the key a, a + 1 passes: a is a key and 1 reads no field.
    return !arguments.empty() &&
           std::ranges::all_of(arguments, [this](const auto& inArg) { return ReadsOnlyKeys(*inArg); });
}

void GroupBy::CheckSelectList(const Node_SelectList& inSelectList) const {
    const auto isGrouped = [this](const SelectColumn& inColumn) {
        return inColumn.expression->get_HasAggregate() || ReadsOnlyKeys(*inColumn.expression);
    };
    // A query that groups by its own columns may show other fields beside them.
    const bool isStrict =
        std::ranges::any_of(mUnlistedKeys, [](const auto& inKey) { return AsFieldNode(*inKey) != nullptr; });
    // A star is refused even where other fields may stand beside the keys.
    if (inSelectList.get_HasStar() ||
        (isStrict && !std::ranges::all_of(inSelectList.get_Columns(), isGrouped))) {
        throw xSyntaxOrAccessSQLError(ERR_MIX_AGREGATIVE_AND_NORMAL);
    }
}

}  // namespace ork::zsql
