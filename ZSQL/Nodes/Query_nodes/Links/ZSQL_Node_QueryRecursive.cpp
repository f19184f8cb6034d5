#include "ZSQL/Nodes/Query_nodes/Links/ZSQL_Node_QueryRecursive.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_LinkWalkTable.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {
namespace {

const ENode_Field_Desc& ColumnNameIn(const ENode& inOperand) {
    const auto* name = dynamic_cast<const ENode_Field_Desc*>(&inOperand);
    if (!name || !name->mLinkNames.empty()) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
    return *name;
}

I_FieldEx& RequireField(const I_TableEx& inTable, const String& inName) {
    I_FieldEx* field = inTable.FindField(inName);
    if (!field) {
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, inName);
    }
    return *field;
}

/// The object pointer or the foreign key by which one field refers to the other; null when there is none.
I_Link* FindLinkForFields(const I_FieldEx& inKey, I_FieldEx& inPointer) {
    if (auto* pointer = QueryAs<I_Link>(&inPointer); pointer && inKey.get_Type() == EValueType::kRecID) {
        return pointer;
    }
    for (const smart_ptr<I_Link>& link : inKey.get_TablePtr()->get_Links()) {
        const auto* onValues = QueryAs<I_LinkOnValues>(link);
        if (onValues && onValues->get_FieldCount() == 1 && onValues->get_KeyField(1) == &inKey &&
            onValues->get_PtrField(1) == &inPointer) {
            return link.get();
        }
    }
    return nullptr;
}

bool CanBeKey(const I_FieldEx& inField) {
    return inField.get_Unique() || inField.get_Identity() || inField.get_Type() == EValueType::kRecID;
}

/// The link between two fields, or else a temporary one. Its key, which marks the parents, is the unique
/// field; the first where that does not tell them apart.
smart_ptr<I_Link> LinkFields(I_DatabaseEx& ioDatabase, I_FieldEx& inFirst, I_FieldEx& inSecond) {
    for (I_Link* link : {FindLinkForFields(inFirst, inSecond), FindLinkForFields(inSecond, inFirst)}) {
        if (link) {
            return link;
        }
    }
    const LinkIdentity unlisted = {.database = &ioDatabase,
                                   .name = MakeUniqueTmpLinkName(ioDatabase, 1),
                                   .registered = false,
                                   .temporary = true};
    return CanBeKey(inSecond) && !CanBeKey(inFirst) ? CreateLinkOnValues(unlisted, inSecond, inFirst)
                                                    : CreateLinkOnValues(unlisted, inFirst, inSecond);
}

smart_ptr<I_Link> LinkOfCondition(const SqlEnvironment& inEnvironment, const ENode_Pred& inCondition) {
    if (inCondition.get_PredKind() != EPredKind::kEqual) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not \"equal\" predicate");
    }
    if (inCondition.get_ArgCount() != 2) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
    const ENode_Field_Desc& left = ColumnNameIn(inCondition.Arg(0));
    const ENode_Field_Desc& right = ColumnNameIn(inCondition.Arg(1));
    if (left.mTableName.isEmpty() || !inEnvironment.IsSameName(left.mTableName, right.mTableName)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not recursive condition");
    }
    const I_TableEx& table = RequireTable(inEnvironment, left.mTableName);
    I_FieldEx& first = RequireField(table, left.mFieldName);
    return LinkFields(inEnvironment.get_Database(), first, RequireField(table, right.mFieldName));
}

/// Adds a column whose n-th row shows what inNumberOf gives for the n-th step.
template <class NumberOf>
void AddStepColumn(Table_Indirect& ioResult, const String& inName, std::span<const WalkStep> inSteps,
                   NumberOf inNumberOf) {
    const auto numbers = MakeRef<ArraySet>(static_cast<std::uint32_t>(inSteps.size()));
    for (const WalkStep& step : inSteps) {
        numbers->Append(std::invoke(inNumberOf, step));
    }
    CreateExpressionField(ioResult, MakeRef<ENode_Storage>(numbers), inName);
}

}  // namespace

void Node_QueryRecursive::ResolveLink(const SqlEnvironment& inEnvironment) {
    if (mLinkCondition) {
        mLink = LinkOfCondition(inEnvironment, *mLinkCondition);
    } else {
        mLink = &RequireLink(inEnvironment, mLinkName);
    }
    if (mLink->GetTable(1) != mLink->GetTable(2)) {
        throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, mLinkName);
    }
    mTable = QueryAs<I_TableEx>(mLink->GetTable(1));
}

void Node_QueryRecursive::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    ResolveLink(ioEnvironment);
    SqlEnvironment scope = MakeQueryScope(ioEnvironment);
    scope.mTables.push_back({mTable});
    CheckIsRowExpression(*mStart);
    ResolveInPlace(mStart, scope);
    if (mStart->get_HasFields()) {
        mStart = CreatePredExpr(mStart);
    }
    if (mLevel) {
        ResolveInPlace(mLevel, scope);
    }
}

std::vector<ResultColumn> Node_QueryRecursive::DescribeColumns(I_DatabaseEx&) {
    return ColumnsOf(*MakeResult(ArraySet(), {}));
}

void Node_QueryRecursive::ResetSql() {
    mStart->Reset();
    if (mLevel) {
        mLevel->Reset();
    }
}

smart_ptr<I_TableEx> Node_QueryRecursive::DoExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Select RECURSIVE");
    QueryAs<I_EncryptableEx>(mTable)->CheckEncryptionKeyOfOwner();
    ResetSql();
    const smart_ptr<Table_Indirect> result = MakeResult(*FindStarts(), MakeWalk());
    step.put_Rows(result->get_RecordCount());
    return result;
}

smart_ptr<I_RowSet> Node_QueryRecursive::FindStarts() {
    const smart_ptr<I_RowSet> none = MakeRef<ArraySet>();
    if (auto* condition = dynamic_cast<ENode_Pred*>(mStart.get())) {
        const smart_ptr<I_RowSet> found = Query(*mTable, *condition).Resolve();
        return found ? found : none;
    }
    const std::int64_t number = mStart->TryLLong(0).value_or(0);
    const auto start = static_cast<RecID>(number);
    return start == number && mTable->get_RecordExists(start) ? MakeRef<ArraySet>(std::vector{start}) : none;
}

LinkWalk Node_QueryRecursive::MakeWalk() {
    const auto level = static_cast<std::uint32_t>(mLevel ? mLevel->GetLong(0) : 0);
    return {.levels = level != 0 ? level : LinkWalk::kAllLevels,
            .lastLevelOnly = mOnLevelOnly,
            .includeStart = mWithRoot};
}

smart_ptr<Table_Indirect> Node_QueryRecursive::MakeResult(const I_RowSet& inStarts,
                                                          const LinkWalk& inWalk) const {
    return mLevelName || mLeafName ? ListSteps(inStarts, inWalk) : ListRelatives(inStarts, inWalk);
}

smart_ptr<Table_Indirect> Node_QueryRecursive::ListRelatives(const I_RowSet& inStarts,
                                                             const LinkWalk& inWalk) const {
    const auto result = MakeRef<Table_Indirect>(*mTable);
    for (const char* name : {"RecID", "OID"}) {
        if (I_FieldEx* field = mTable->FindField(name)) {
            result->AddField(*field);
        }
    }
    result->AddAllBaseFields();

    I_Link2& link = *QueryAs<I_Link2Ex>(mLink);
    switch (mKind) {
        case ELinkWalkKind::kDescendants:
            result->SelectRecords(link.FindDescendants(inStarts, inWalk));
            break;
        case ELinkWalkKind::kAncestors: result->SelectRecords(link.FindAncestors(inStarts, inWalk)); break;
        case ELinkWalkKind::kBrothers: result->SelectRecords(link.FindBrothers(inStarts, inWalk)); break;
    }
    return result;
}

smart_ptr<Table_Indirect> Node_QueryRecursive::ListSteps(const I_RowSet& inStarts,
                                                         const LinkWalk& inWalk) const {
    std::vector<WalkStep> steps;
    const auto result = SelectWholeTable(*MakeLinkWalkTable(*mLink, mKind, inStarts, inWalk, &steps));
    if (mLevelName) {
        AddStepColumn(*result, *mLevelName, steps, &WalkStep::level);
    }
    if (mLeafName) {
        I_Link2& link = *QueryAs<I_Link2Ex>(mLink);
        AddStepColumn(*result, *mLeafName, steps,
                      [&](const WalkStep& inStep) { return link.CountLinkedFromLeft(inStep.record) == 0; });
    }
    return result;
}

}  // namespace ork::zsql
