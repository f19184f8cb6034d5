#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

template <class Visit>
void SetClauseList::ForEachExpression(Visit inVisit) {
    for (const Assignment& assignment : mAssignments) {
        for (ENode* expression : {assignment.value, assignment.index.get()}) {
            if (expression) {
                inVisit(*expression);
            }
        }
    }
}

void SetClauseList::Add(smart_ptr<ENode_Field_Desc> inTarget, smart_ptr<ENode> inValue) {
    mTargets.emplace_back(std::move(inTarget));
    mValues.emplace_back(std::move(inValue));
}

void SetClauseList::Resolve(Environment& ioEnvironment, I_TableEx& ioTable) {
    mTable = &ioTable;
    const auto targets = ResolveColumnList(ioEnvironment, mTargets, ioTable);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        I_FieldEx& field = *targets[i]->get_Field();
        if (field.get_IsMethod()) {
            throw xFieldError(ERR_FIELD_IS_CALCULATED, field.get_Name());
        }
        ResolveRowExpression(mValues[i], ioEnvironment);

        // An item has no default of its own, and DEFAULT evaluates to NULL.
        const smart_ptr<ENode>& index = targets[i]->mIndexExpr;
        const bool isDefault = mValues[i]->get_ConstKind() == EConstKind::kDefault && !index;
        mAssignments.push_back(
            {{field, EUpdateMode::kForUpdate}, isDefault ? nullptr : mValues[i].get(), index});
    }
    CollectFieldsToLoad();
}

void SetClauseList::CollectFieldsToLoad() {
    ForEachExpression([this](const ENode& inExpression) { inExpression.CollectFields(mFieldsToLoad); });
    for (const Assignment& assignment : mAssignments) {
        if (assignment.index) {
            mFieldsToLoad.push_back(&assignment.writer.get_Field());
        }
    }
    std::erase_if(mFieldsToLoad, [this](I_FieldEx* inField) { return inField->get_TablePtr() != mTable; });
}

void SetClauseList::Reset() {
    ForEachExpression([](ENode& ioExpression) { ioExpression.Reset(); });
}

void SetClauseList::put_RecIDs(std::span<const RecID> inRow) {
    ForEachExpression([&](ENode& ioExpression) { ioExpression.put_RecIDs(inRow); });
}

bool SetClauseList::get_SuitsBulkUpdate() const {
    return std::ranges::all_of(mAssignments, [](const Assignment& inAssignment) {
        const I_FieldEx& field = inAssignment.writer.get_Field();
        if (inAssignment.index || HoldsReference(field.get_Type()) || field.get_Type() == EValueType::kText) {
            return false;
        }
        return inAssignment.value ? inAssignment.value->get_IsConstant()
                                  : field.get_DefaultExpression().isEmpty();
    });
}

bool SetClauseList::get_ReadsOnlyTheRecord() const {
    const auto isOfTheRecord = [this](ENode& inNode) {
        switch (inNode.get_Kind()) {
            case EExprKind::kInteger:
            case EExprKind::kDouble:
            case EExprKind::kString: return true;
            case EExprKind::kField: {
                // A calculated field may compute its value from anything.
                const I_FieldEx* field = inNode.get_Field();
                return field && field->get_TablePtr() == mTable && !field->get_IsMethod();
            }
            default:
                return inNode.get_ConstKind() == EConstKind::kNull || dynamic_cast<ENode_Func_Num*>(&inNode);
        }
    };
    return std::ranges::all_of(mAssignments, [&](const Assignment& inAssignment) {
        bool isOfTheRecordOnly = inAssignment.value && !inAssignment.index;
        if (isOfTheRecordOnly) {
            ForEachNode(*inAssignment.value,
                        [&](ENode& inNode) { isOfTheRecordOnly &= isOfTheRecord(inNode); });
        }
        return isOfTheRecordOnly;
    });
}

std::vector<I_FieldEx*> SetClauseList::get_AssignedFields() const {
    std::vector<I_FieldEx*> fields;
    for (const Assignment& assignment : mAssignments) {
        fields.push_back(&assignment.writer.get_Field());
    }
    return fields;
}

void SetClauseList::AssignValues() {
    for (auto& [writer, value, index] : mAssignments) {
        if (index) {
            writer.WriteItem(index->TryLLong(0).value_or(0), *value);
        } else if (value) {
            writer.Write(*value);
        } else {
            writer.WriteDefault();
        }
    }
}

bool SetClauseList::UpdateRecord(RecID inRecID) {
    if (!mTable->GoToRecord(inRecID, mFieldsToLoad)) {
        return false;
    }
    StOnExit discard([this] { ClearChangedMarks(*mTable); });
    AssignValues();
    mTable->UpdateRecord_Notified(inRecID);
    discard.Dismiss();
    return true;
}

void SetClauseList::UpdateRecordsInBulk(const I_RowSet* inRecords) {
    const StOnExit discard([this] { ClearChangedMarks(*mTable); });
    AssignValues();
    mTable->UpdateAllRecords(inRecords);
}

}  // namespace ork::zsql
