/*
 * Applies the assignments of a SET clause to records of one table. Add collects the pairs, Resolve
 * turns them into assignments with a writer each, and only then can records be updated. There are
 * three ways to do that: record by record, with the same constants for many records, or with whole
 * columns of computed numbers. The first works for whatever Resolve accepts; the other two depend
 * on conditions that the get_Suits methods test. The first two go through the table's record
 * buffer and its changed marks, while the third computes beside it.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

/// Whether every field that the value reads is read from its stored record, and nothing draws from a
/// sequence, so that computing the values of many records at once gives what each record would.
bool ReadsStoredRecordsOnly(ENode& inValue) {
    bool isStored = true;
    ForEachNode(inValue, [&](ENode& inNode) {
        const ENode_Field* field = AsFieldNode(inNode);
        isStored &= !inNode.get_IsVolatile() && (!field || field->ReadsStoredRecords());
    });
    return isStored;
}

/// The values of one assignment for all the records of an update.
struct ComputedColumn {
    // A number counts only where the same place in nulls holds 0.
    LargeVector<double> values;
    LargeVector<std::uint8_t> nulls;
    // One object serves all records of the column: it is refilled for each request, so a reference
    // to it holds good only until the next one.
    smart_ptr<I_Value> value;
};

}  // namespace

template <class Visit>
void SetClauseList::ForEachExpression(Visit inVisit) {
    for (const Assignment& assignment : mAssignments) {
        // A DEFAULT has no value and most assignments have no index, so either pointer may be
        // null.
        for (ENode* expression : {assignment.value, assignment.index.get()}) {
            if (expression) {
                inVisit(*expression);
            }
        }
    }
}

// Target and value share one position in their lists, which Resolve relies on to pair them. A pair
// added after Resolve would get no assignment.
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
        // Resolving comes before the raw pointer is taken below, so the assignment points to the
        // node that mValues holds afterwards. mValues goes on owning it.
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
            // Changing one item writes the whole array back, so its stored items must be loaded
            // even if no value reads them.
            mFieldsToLoad.push_back(&assignment.writer.get_Field());
        }
    }
    // In a MERGE, values may also read the source table, whose fields this table cannot load.
    std::erase_if(mFieldsToLoad, [this](I_FieldEx* inField) { return inField->get_TablePtr() != mTable; });
}

void SetClauseList::Reset() {
    ForEachExpression([](ENode& ioExpression) { ioExpression.Reset(); });
}

void SetClauseList::put_RecIDs(std::span<const RecID> inRow) {
    ForEachExpression([&](ENode& ioExpression) { ioExpression.put_RecIDs(inRow); });
}

// With a constant for each field, one evaluation serves all records: `a = 5` qualifies, `a = b`
// does not. DEFAULT qualifies only without a default expression, where it means NULL.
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

// Works from a list of permitted nodes, and one node outside it anywhere in a value rules out the
// whole list of assignments. `a + b * 2` passes if a and b are stored fields of this table; a
// sub-query in place of b does not. DEFAULT and array items are refused before their nodes are
// looked at.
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
    // The order matters, as each value is evaluated after the earlier ones are written. With a at
    // 1, `a = a + 1, b = a` gives 2 to both.
    for (auto& [writer, value, index] : mAssignments) {
        if (index) {
            // An index that yields no number becomes 0, which WriteItem refuses because positions
            // start at 1. The value is never null here, since Resolve keeps the expression
            // whenever there is an index.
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
    // Covers a value that fails to evaluate and an update that the table refuses: either would
    // leave marks for a later update to store. After success the guard is dismissed, so clearing
    // the marks is then left to the table.
    StOnExit discard([this] { ClearChangedMarks(*mTable); });
    AssignValues();
    mTable->UpdateRecord_Notified(inRecID);
    discard.Dismiss();
    return true;
}

void SetClauseList::UpdateRecordsInBulk(const I_RowSet* inRecords) {
    const StOnExit discard([this] { ClearChangedMarks(*mTable); });
    // Evaluated once, without going to a record, which is why get_SuitsBulkUpdate must hold. The
    // guard clears the marks after success too.
    AssignValues();
    mTable->UpdateAllRecords(inRecords);
}

bool SetClauseList::get_SuitsColumnUpdate() const {
    if (!get_ReadsOnlyTheRecord()) {
        return false;
    }
    for (std::size_t at = 0; at < mAssignments.size(); ++at) {
        const I_FieldEx& field = mAssignments[at].writer.get_Field();
        // Never null, because get_ReadsOnlyTheRecord has refused DEFAULT.
        ENode& value = *mAssignments[at].value;
        if (field.get_Type() != EValueType::kDouble || value.get_Type() != EExprType::kDouble ||
            !ReadsStoredRecordsOnly(value)) {
            return false;
        }
        // A value sees what the assignments before it wrote into its record.
        for (std::size_t earlier = 0; earlier < at; ++earlier) {
            const I_FieldEx& written = mAssignments[earlier].writer.get_Field();
            // Columns are computed from stored records before anything is written. `a = c, b = a`
            // is refused, since b needs the new a, while `a = b, b = c` passes, since a reads b
            // before its change. A field assigned twice is refused too.
            if (&written == &field || value.UsesField(written)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<std::uint32_t> SetClauseList::UpdateRecordsByColumns(std::span<const RecID> inRecords) {
    if (!get_SuitsColumnUpdate()) {
        return std::nullopt;
    }
    std::vector<ComputedColumn> columns(mAssignments.size());
    try {
        for (std::size_t at = 0; at < mAssignments.size(); ++at) {
            ComputedColumn& column = columns[at];
            // Every place is written by the reads below, so none is cleared first.
            column.values = MakeUnsetLargeVector<double>(inRecords.size());
            column.nulls = MakeUnsetLargeVector<std::uint8_t>(inRecords.size());
            column.value = mAssignments[at].writer.get_Field().get_Value()->Clone(false);
            std::size_t first = 0;
            ForEachBatchOf(inRecords, [&](std::span<const RecID> inBatch) {
                mAssignments[at].value->ReadDoubles(inBatch,
                                                    std::span(column.values).subspan(first, inBatch.size()),
                                                    std::span(column.nulls).subspan(first, inBatch.size()));
                // Keeps each batch in its place: after batches of 100 and 100 records, the third
                // starts at 200.
                first += inBatch.size();
            });
        }
    } catch (const xException&) {
        // Nothing is written yet: record by record, the update fails where that record's value does.
        return std::nullopt;
    }
    const auto valueOf = [&](std::size_t inField, std::size_t inPlace) -> const I_Value& {
        ComputedColumn& column = columns[inField];
        if (column.nulls[inPlace] != 0) {
            column.value->put_IsNull(true);
        } else {
            column.value->put_Double(column.values[inPlace]);
        }
        return *column.value;
    };
    // A column without NULL goes to its field as the numbers themselves.
    std::vector<std::span<const double>> numbers(columns.size());
    for (std::size_t at = 0; at < columns.size(); ++at) {
        if (std::ranges::none_of(columns[at].nulls, [](std::uint8_t inNull) { return inNull != 0; })) {
            numbers[at] = columns[at].values;
        }
    }
    // Fields, columns and numbers all follow the order of the assignments, so one index fits all
    // three. The spans and valueOf refer to the local columns, which last until this call returns.
    return mTable->UpdateColumns(inRecords, get_AssignedFields(), valueOf, numbers);
}

}  // namespace ork::zsql
