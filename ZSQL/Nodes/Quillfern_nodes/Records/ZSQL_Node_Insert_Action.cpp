/*
 * Turns value lists into records: binding fixes the target fields, then a run writes each list
 * through one writer per target into the table's record buffer and adds that buffer as a row.
 * BindToTable has to come first, since it sets the table and the targets that the later steps work
 * with. Insert is split into BeginInserting and InsertRows, so that a caller with many rows can
 * begin once and insert repeatedly.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Action.h"

#include <algorithm>
#include <vector>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_ENode_Const_Bind.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_DataStatement.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

// Node_Insert_Action

Node_Insert_Action::Node_Insert_Action(const std::vector<String>& inColumnNames) {
    for (const String& name : inColumnNames) {
        mColumns.emplace_back(MakeRef<ENode_Field_Desc>(name));
    }
}

std::u16string_view Node_Insert_Action::get_ExplainLabel() const {
    return mColumns.empty() ? u"Insert all values" : u"Insert some values";
}

void Node_Insert_Action::BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    mTable = &ioTable;
    // Without a column list the targets are all the fields in table order, so value i goes to
    // field i.
    if (mColumns.empty()) {
        for (const auto& field : ioTable.get_Fields()) {
            mTargets.push_back(field.get());
        }
    }
    for (const auto& column : ResolveColumnList(ioEnvironment, mColumns, ioTable)) {
        mTargets.push_back(column->get_Field());
    }
    // Comes last, as a source may check its rows against the targets.
    PrepareSource(ioEnvironment);
}

void Node_Insert_Action::CheckRowLength(std::size_t inValueCount) const {
    if (inValueCount != mTargets.size()) {
        throw xCardinalitySQLError(inValueCount < mTargets.size() ? ERR_TOO_FEW_VALUES : ERR_TOO_MUCH_VALUES);
    }
}

void Node_Insert_Action::AddRow() {
    // A row that the interceptor takes is not added, but InsertRows still counts it.
    if (!mInterceptor || !mInterceptor->TakeRow()) {
        mTable->AddRecord_Notified();
    }
}

// Node_Insert_Values

void Node_Insert_Values::PrepareSource(SqlEnvironment& ioEnvironment) {
    const auto isMarker = [](const ENode& inValue) {
        return dynamic_cast<const ENode_Const_Bind*>(&inValue) ||
               inValue.get_ConstKind() == EConstKind::kDefault;
    };
    mHasOnlyMarkers = true;
    for (ValueList& row : mRows) {
        CheckRowLength(row.size());
        for (auto& value : row) {
            ResolveRowExpression(value, ioEnvironment);
            mHasOnlyMarkers = mHasOnlyMarkers && isMarker(*value);
        }
    }

    const std::vector<I_FieldEx*>& targets = get_Targets();
    mWriters.reserve(mWriters.size() + targets.size());
    for (I_FieldEx* target : targets) {
        mWriters.emplace_back(*target, EUpdateMode::kForAdd);
    }
    // One block for the whole list, where a set took one for each column.
    std::vector<const I_FieldEx*> written(targets.begin(), targets.end());
    std::ranges::sort(written);
    // With fields a, b and c and targets a and b, c is not found, so each record has to start
    // blank. The search needs the sorted copy; the targets keep their order, which pairs writer i
    // with value i.
    mNeedsBlankRecord = std::ranges::any_of(get_Table().get_Fields(), [&](const auto& inField) {
        return !std::ranges::binary_search(written, inField.get());
    });
}

void Node_Insert_Values::Reset() {
    // A marker or DEFAULT keeps nothing from one run to the next.
    if (mHasOnlyMarkers) {
        return;
    }
    for (const ValueList& row : mRows) {
        std::ranges::for_each(row, &ENode::Reset);
    }
}

void Node_Insert_Values::put_RecIDs(std::span<const RecID> inRow) {
    for (const ValueList& row : mRows) {
        for (const auto& value : row) {
            value->put_RecIDs(inRow);
        }
    }
}

void Node_Insert_Values::Insert(SqlEnvironment& ioEnvironment, Node_Explain*) {
    BeginInserting();
    InsertRows(ioEnvironment);
}

void Node_Insert_Values::BeginInserting() {
    get_Table().CheckCanChangeRecords();
    mTriggers = StatementTriggers(get_Table(), kOnInsert);
}

void Node_Insert_Values::InsertRows(SqlEnvironment& ioEnvironment) {
    // Covers a throw from a value, a trigger or the table. After a normal end the guard is
    // dismissed and clears nothing.
    StOnExit discard([this] { ClearChangedMarks(get_Table()); });
    mTriggers.FireBefore();
    for (const ValueList& row : mRows) {
        FillRecord(row);
        AddRow();
        ++ioEnvironment.mAffectedRecords;
    }
    mTriggers.FireAfter();
    discard.Dismiss();
}

void Node_Insert_Values::FillRecord(const ValueList& inRow) {
    // SetBlank gives the fields their defaults, which is why DEFAULT needs no write after it. The
    // single empty row of DEFAULT VALUES is made by this step alone.
    if (mNeedsBlankRecord) {
        get_Table().SetBlank(EUpdateMode::kForAdd);
    }
    for (std::size_t i = 0; i < inRow.size(); ++i) {
        if (inRow[i]->get_ConstKind() != EConstKind::kDefault) {
            mWriters[i].Write(*inRow[i]);
        } else if (!mNeedsBlankRecord) {
            // No blank record was set, so the field could still hold the previous row's value:
            // after (1, 5), the row (2, DEFAULT) might otherwise add 5 again.
            mWriters[i].WriteDefault();
        }
    }
}

}  // namespace ork::zsql
