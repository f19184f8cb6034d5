/*
 * Inserts the result of a query: runs it, copies the result to memory if the inserts could alter
 * it, then moves each row through the target's record buffer into AddRow. Statement-level triggers
 * go around the whole set, and an empty result ends the run before the table is checked or a
 * trigger fires.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Source.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_RecordCopier.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {

namespace {

/// A column is read when its row is inserted, and an expression may then look at any table.
bool MaySeeChangesOf(const I_TableEx& inRows, const I_TableEx& inTarget) {
    return std::ranges::any_of(inRows.get_Fields(), [&](const auto& inColumn) {
        return inColumn->get_Method() || inColumn->get_BaseField()->get_TablePtr() == &inTarget;
    });
}

}  // namespace

void Node_Insert_Source::Insert(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    smart_ptr<I_TableEx> rows = mQuery->Run(ioEnvironment, ioExplain);
    if (rows->get_RecordCount() == 0) {
        return;
    }
    get_Table().CheckCanChangeRecords();
    // Without the copy, a row inserted early could change what a later one reads, as when t is
    // filled from t.
    if (MaySeeChangesOf(*rows, get_Table())) {
        rows = CopyToMemory(*rows);
    }

    const StatementTriggers triggers(get_Table(), kOnInsert);
    triggers.FireBefore();
    CheckRowLength(rows->get_FieldCount());
    InsertRows(*rows);
    triggers.FireAfter();
    ioEnvironment.mAffectedRecords += rows->get_RecordCount();
}

void Node_Insert_Source::InsertRows(const I_TableEx& inRows) {
    const StOnExit discard([this] { ClearChangedMarks(get_Table()); });
    RecordCopier copier(inRows, get_Targets());
    const smart_ptr<const ArraySet> rows = ListRecords(inRows);
    for (const RecID row : *rows) {
        // Clears what the previous row left, and gives fields outside the targets their defaults.
        get_Table().SetBlank(EUpdateMode::kForAdd);
        copier.Copy(row);
        AddRow();
    }
}

}  // namespace ork::zsql
