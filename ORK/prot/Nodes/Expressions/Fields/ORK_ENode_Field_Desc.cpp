#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_OuterReference.h"
#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

I_Link* FindLink(const I_TableEx& inTable, const String& inName) {
    const auto links = inTable.get_Links();
    const auto found = std::ranges::find_if(
        links, [&](const auto& inLink) { return inLink->get_Name().caseCompare(inName) == 0; });
    return found == links.end() ? nullptr : found->get();
}

/// The link that a field is the pointer of.
I_Link& LinkOfField(I_FieldEx& inField) {
    I_FieldEx& field = *inField.get_BaseField();
    if (auto* pointer = QueryAs<I_Link>(&field)) {
        return *pointer;
    }
    for (const auto& link : field.get_TablePtr()->get_Links()) {
        const auto* onValues = QueryAs<I_LinkOnValues>(link);
        if (onValues && onValues->get_FieldCount() == 1 && onValues->get_PtrField(1) == &field) {
            return *link;
        }
    }
    throw xLinkError(ERR_LINK_NOT_FOUND, "->");
}

PointedOperation StepOver(I_Link& inLink, I_TableEx& inFrom, const String& inNextName) {
    auto* left = QueryAs<I_TableEx>(inLink.GetTable(1));
    auto* right = QueryAs<I_TableEx>(inLink.GetTable(2));
    if (!left || !right) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inNextName);
    }
    const bool startsLeft = &inFrom == left && left != right;
    return startsLeft ? PointedOperation{&inLink, left, right} : PointedOperation{&inLink, right, left};
}

/// What is compiled with a path must be compiled again when a table on that path changes.
void AddTablesOnPath(const ENode& inNode, Environment& ioEnvironment) {
    if (inNode.get_ConstKind() == EConstKind::kPointedField) {
        for (const PointedOperation& step :
             static_cast<const ENode_Pointed_Field&>(inNode).get_Operations()) {
            ioEnvironment.AddGoods(*QueryAs<I_Goods>(step.to));
        }
    }
}

void CheckTriggerHasImage(const I_Trigger* inTrigger, ETriggerReferencing inImage) {
    if (!inTrigger) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NEW or OLD referencing outside trigger body");
    }
    const String& name = inTrigger->get_Name();
    if (!inTrigger->get_ForEachRow()) {
        throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name, "NEW or OLD", "for each statement");
    }
    if ((inTrigger->get_Events() & kOnInsert) && inImage == ETriggerReferencing::kOld) {
        throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name, "OLD", "on insert");
    }
    if ((inTrigger->get_Events() & kOnDelete) && inImage == ETriggerReferencing::kNew) {
        throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name, "NEW", "on delete");
    }
}

/// Field nodes that name each field once. A list may name thousands, so the names are kept in a set.
class DistinctFieldNodes {
public:
    void Add(smart_ptr<ENode_Field> inNode) {
        if (!mFields.insert(inNode->get_Field()).second) {
            throw xInterruptError(ERR_DUPLICATE_COLUMN, inNode->get_Field()->get_Name());
        }
        mNodes.push_back(std::move(inNode));
    }

    std::vector<smart_ptr<ENode_Field>> Take() { return std::move(mNodes); }

private:
    std::vector<smart_ptr<ENode_Field>> mNodes;
    std::unordered_set<const I_FieldEx*> mFields;
};

}  // namespace

smart_ptr<ENode> ENode_Field_Desc::Resolve(Environment& ioEnvironment) {
    const Meaning meaning = FindMeaning(ioEnvironment);
    if (meaning.field || meaning.link) {
        const smart_ptr<ENode> node = MakeNode(meaning);
        AddTablesOnPath(*node, ioEnvironment);
        return node;
    }
    smart_ptr<ENode> other;
    if (mTableName.isEmpty()) {
        other = FindParameterDef(ioEnvironment, mFieldName);
    } else {
        other = ResolveInOuterQuery(ioEnvironment.mOuterScope.get());
    }
    if (!other) {
        ThrowNotFound();
    }
    return other;
}

void ENode_Field_Desc::ThrowNotFound() const {
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND,
                   mTableName.isEmpty() ? mFieldName : mTableName + "." + mFieldName);
}

ENode_Field_Desc::Meaning ENode_Field_Desc::FindMeaning(const Environment& inEnvironment) const {
    return mTableName.isEmpty() ? FindUnqualified(inEnvironment) : FindQualified(inEnvironment);
}

ENode_Field_Desc::Meaning ENode_Field_Desc::FindQualified(const Environment& inEnvironment) const {
    Meaning meaning{.tableIndex = FindTableOrAlias(inEnvironment.mTables, mTableName)};
    if (meaning.tableIndex != 0) {
        meaning.table = inEnvironment.mTables[meaning.tableIndex - 1].table.get();
    } else if (inEnvironment.mTables.empty() && !inEnvironment.mOuterScope && inEnvironment.mpDatabase) {
        meaning.table = inEnvironment.mpDatabase->FindTable(mTableName);
    }
    meaning.field = meaning.table ? meaning.table->FindField(mFieldName) : nullptr;
    return meaning;
}

ENode_Field_Desc::Meaning ENode_Field_Desc::FindUnqualified(const Environment& inEnvironment) const {
    const bool isTriggerImage = mTriggerReferencing != ETriggerReferencing::kNone;
    Meaning asField = isTriggerImage ? FindInTrigger(inEnvironment.mpTrigger) : Meaning{};
    Meaning asLink;
    for (std::uint32_t position = 1; position <= inEnvironment.mTables.size(); ++position) {
        I_TableEx& table = *inEnvironment.mTables[position - 1].table;
        if (I_FieldEx* field = isTriggerImage ? nullptr : table.FindField(mFieldName)) {
            if (asField.field) {
                throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, mFieldName);
            }
            asField = {field, nullptr, &table, position};
        }
        if (I_Link* link = asLink.link ? nullptr : FindLink(table, mFieldName)) {
            asLink = {nullptr, link, &table, position};
        }
    }
    if (asField.field && asLink.link && QueryAs<I_Link>(asField.field) != asLink.link) {
        throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, mFieldName, asField.table->get_Name());
    }
    return asField.field ? asField : asLink;
}

ENode_Field_Desc::Meaning ENode_Field_Desc::FindInTrigger(I_Trigger* ioTrigger) const {
    CheckTriggerHasImage(ioTrigger, mTriggerReferencing);
    const I_View* view = ioTrigger->get_View();
    Meaning meaning{.table = view ? view->get_AttachedTable().get() : ioTrigger->get_Table()};
    meaning.field = meaning.table ? meaning.table->FindField(mFieldName) : nullptr;
    if (meaning.field) {
        ioTrigger->AddReferencedField(meaning.field->get_ID(),
                                      static_cast<ETriggerRecord>(mTriggerReferencing));
    }
    return meaning;
}

smart_ptr<ENode> ENode_Field_Desc::ResolveInOuterQuery(OuterScope* ioScope) const {
    if (!ioScope) {
        return nullptr;
    }
    Environment outer;
    outer.mTables = ioScope->mTables;
    const Meaning meaning = FindQualified(outer);
    auto source = meaning.field ? MakeNode(meaning) : ResolveInOuterQuery(ioScope->mpOuter.get());
    return source ? ioScope->mReferences.emplace_back(MakeRef<ENode_OuterReference>(std::move(source)))
                  : nullptr;
}

smart_ptr<ENode> ENode_Field_Desc::MakeNode(const Meaning& inMeaning) const {
    if (!mLinkNames.empty()) {
        LinkChain chain = BuildChain(inMeaning);
        I_FieldEx* target = chain.back().to->FindField(mLinkNames.back());
        if (!target) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, mLinkNames.back());
        }
        return MakeRef<ENode_Pointed_Field>(std::move(chain), *target, inMeaning.tableIndex);
    }
    if (inMeaning.link) {
        return MakeRef<ENode_Link>(*inMeaning.link);
    }
    auto node = CreateENodeField(*inMeaning.field, inMeaning.tableIndex, mTriggerReferencing);
    node->mTableAlias = mTableName;
    node->mRollupIndex = mRollupIndex;
    return node;
}

LinkChain ENode_Field_Desc::BuildChain(const Meaning& inStart) const {
    std::span<const String> names = mLinkNames;
    const String& lastName = names.empty() ? mFieldName : names.back();
    if (mChainEnd == EChainEnd::kName && !names.empty()) {
        names = names.first(names.size() - 1);
    }

    I_Link& firstLink = inStart.link ? *inStart.link : LinkOfField(*inStart.field);
    LinkChain chain{StepOver(firstLink, *inStart.table, lastName)};
    for (const String& name : names) {
        I_TableEx& table = *chain.back().to;
        I_FieldEx* field = table.FindField(name);
        I_Link* link = FindLink(table, name);
        if (!field && !link) {
            throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name);
        }
        if (field && link && QueryAs<I_Link>(field) != link) {
            throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, name, table.get_Name());
        }
        chain.push_back(StepOver(link ? *link : LinkOfField(*field), table, lastName));
    }
    return chain;
}

ENode_Field_Desc::Path ENode_Field_Desc::GetLinkChain(const Environment& inEnvironment) const {
    const Meaning meaning = FindMeaning(inEnvironment);
    if (!meaning.field && !meaning.link) {
        ThrowNotFound();
    }
    return {BuildChain(meaning), meaning.tableIndex};
}

smart_ptr<ENode_Field> ENode_Field_Desc::ResolveInTable(Environment& ioEnvironment, I_TableEx& inTable) {
    I_FieldEx* field = inTable.FindField(mFieldName);
    if (!field) {
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mFieldName);
    }
    auto node = CreateENodeField(*field, 0, mTriggerReferencing);
    node->mTableAlias = mTableName;
    if (mIndexExpr) {
        if (field->get_Type() != EValueType::kArray) {
            throw xFieldError(ERR_FIELD_WRONG_TYPE, field->get_Name(), Type2String(field->get_Type()));
        }
        ResolveInPlace(mIndexExpr, ioEnvironment);
        node->mIndexExpr = mIndexExpr;
    }
    return node;
}

std::vector<smart_ptr<ENode_Field>> ResolveColumnList(Environment& ioEnvironment,
                                                      std::span<const Child<ENode_Field_Desc>> inColumns,
                                                      I_TableEx& inTable) {
    DistinctFieldNodes nodes;
    for (const auto& column : inColumns) {
        nodes.Add(column->ResolveInTable(ioEnvironment, inTable));
    }
    return nodes.Take();
}

std::vector<smart_ptr<ENode_Field>> ResolveFieldReference(
    Environment& ioEnvironment, std::span<const Child<ENode_Field_Desc>> inColumns) {
    DistinctFieldNodes nodes;
    for (const auto& column : inColumns) {
        auto node = DynamicCast<ENode_Field>(column->Resolve(ioEnvironment));
        if (!node) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, column->mFieldName);
        }
        nodes.Add(std::move(node));
    }
    return nodes.Take();
}

}  // namespace ork
