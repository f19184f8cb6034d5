#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef_FromSelect.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {

void Node_TabledDef_FromSelect::PreprocessSql(SqlEnvironment& ioEnvironment) {
    Node_CreateTable::PreprocessSql(ioEnvironment);
    mQuery->PreprocessSql(ioEnvironment);
}

void Node_TabledDef_FromSelect::ResetSql() {
    mRows = nullptr;
    mQuery->ResetSql();
}

void Node_TabledDef_FromSelect::Gather(SqlEnvironment& ioEnvironment, const I_TableEx* inReplaced,
                                       Node_Explain* ioExplain) {
    mRows = mQuery->Run(ioEnvironment, ioExplain);
    for (const auto& field : mRows->get_Fields()) {
        mColumns.emplace_back(*field);
    }
    if (inReplaced) {
        // The query may read the table that is about to go.
        mRows = CopyToMemory(*mRows);
        mQuery->ResetSql();
    }
}

std::vector<I_FieldEx*> Node_TabledDef_FromSelect::CloneFields(I_TableEx& ioTable) const {
    std::vector<I_FieldEx*> fields;
    for (const ColumnModel& column : mColumns) {
        fields.push_back(&column.CreateField(ioTable));
    }
    return fields;
}

void Node_TabledDef_FromSelect::Build(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    const std::vector<I_FieldEx*> fields = CloneFields(ioTable);
    RowCopier copier(*mRows, fields);
    const smart_ptr<const ArraySet> rows = ListRecords(*mRows);
    for (const RecID row : *rows) {
        copier.CopyRow(row);
        ioTable.DoAddRecordRaw();
    }

    for (std::size_t i = 0; i < fields.size(); ++i) {
        mColumns[i].CreateIndex(*fields[i]);
    }
    ioEnvironment.PublishValues(SelectWholeTable(ioTable));
}

}  // namespace ork::zsql
