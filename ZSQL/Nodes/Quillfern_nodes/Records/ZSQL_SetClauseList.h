#pragma once

#include <optional>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"

namespace ork::zsql {

/// The `column = value` pairs of UPDATE, ON DUPLICATE KEY UPDATE and MERGE, and the worker that applies them.
/// They apply from left to right, so a value that reads an earlier target sees its new value.
class SetClauseList {
public:
    void Add(smart_ptr<ENode_Field_Desc> inTarget, smart_ptr<ENode> inValue);

    const Children<ENode_Field_Desc>& get_Targets() const { return mTargets; }
    const Children<ENode>& get_Values() const { return mValues; }

    /// The table is one of the environment's, and outlives the list.
    void Resolve(Environment& ioEnvironment, I_TableEx& ioTable);
    void Reset();
    /// Has the values read the environment's first tables from this row. See ENode::put_RecIDs.
    void put_RecIDs(std::span<const RecID> inRow);

    /// Whether UpdateRecordsInBulk may be used: every record receives the same plain values.
    bool get_SuitsBulkUpdate() const;
    /// Whether each value is computed by arithmetic from constants and the fields of the record being
    /// updated, so that it reads nothing that the updates of other records change.
    bool get_ReadsOnlyTheRecord() const;
    /// The fields that are assigned, in order; a field may come more than once.
    std::vector<I_FieldEx*> get_AssignedFields() const;

    // No field of the table may be marked as changed when one of these is called; none is afterwards.

    /// Fires the row-level triggers only. False when there is no such record.
    bool UpdateRecord(RecID inRecID);
    /// Fires all triggers. Null means all records.
    void UpdateRecordsInBulk(const I_RowSet* inRecords);
    /// Computes every value for all the records first, and then has the table write them a column at a
    /// time, where each value is a DOUBLE computed by arithmetic from the stored record alone and the table
    /// takes such a change (see I_TableEx::UpdateColumns). Fires no trigger. Answers how many records
    /// changed, or nothing, with nothing changed, where the values must be given record by record.
    std::optional<std::uint32_t> UpdateRecordsByColumns(std::span<const RecID> inRecords);

private:
    struct Assignment {
        FieldWriter writer;
        ENode* value;            ///< Null for DEFAULT.
        smart_ptr<ENode> index;  ///< Null unless one item of an array is assigned.
    };

    template <class Visit>
    void ForEachExpression(Visit inVisit);
    void CollectFieldsToLoad();
    void AssignValues();
    bool get_SuitsColumnUpdate() const;

    Children<ENode_Field_Desc> mTargets;
    Children<ENode> mValues;

    I_TableEx* mTable = nullptr;
    std::vector<Assignment> mAssignments;
    /// What the values read. The table itself loads what its indexes, constraints and triggers need.
    std::vector<I_FieldEx*> mFieldsToLoad;
};

}  // namespace ork::zsql
