/*
 * Creates a table from the result of a query. Gather runs the query and describes its columns,
 * Build makes matching fields and copies the rows, and the finished table is published as the
 * result. When a table is being replaced, the rows are first moved to memory, so that Build does
 * not depend on the old one.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_TabledDef_FromSelect.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Database/ORK_RecordCopier.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {

void Node_TabledDef_FromSelect::PreprocessSql(SqlEnvironment& ioEnvironment) {
    Node_CreateTable::PreprocessSql(ioEnvironment);
    mQuery->PreprocessSql(ioEnvironment);
}

void Node_TabledDef_FromSelect::ResetSql() {
    // The rows are let go before the query that produced them is reset.
    mRows = nullptr;
    mQuery->ResetSql();
}

void Node_TabledDef_FromSelect::Gather(SqlEnvironment& ioEnvironment, const I_TableEx* inReplaced,
                                       Node_Explain* ioExplain) {
    mRows = mQuery->Run(ioEnvironment, ioExplain);
    mColumns = DescribeFields(*mRows, /*inForQuery=*/true);
    if (inReplaced) {
        // The query may read the table that is about to go.
        mRows = CopyToMemory(*mRows);
        // Lets go of the query's hold on its tables before the old table is checked for being in
        // use.
        mQuery->ResetSql();
    }
}

void Node_TabledDef_FromSelect::Build(SqlEnvironment& ioEnvironment, I_TableEx& ioTable) {
    const std::vector<I_FieldEx*> fields = CreateFields(mColumns, ioTable, /*inForQuery=*/true);
    std::vector<std::pair<I_FieldEx*, I_FieldEx*>> columns;
    // Source and new fields are paired by position, so both must be in the order of mColumns.
    const auto sources = mRows->get_Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        columns.emplace_back(sources[i].get(), fields[i]);
    }
    {
        // The copier's values hold the last record read, a long text whole; they go before the new table is
        // read back.
        RecordCopier copier(columns);
        const smart_ptr<const ArraySet> rows = ListRecords(*mRows);
        for (const RecID row : *rows) {
            copier.Copy(row);
            ioTable.DoAddRecordRaw();
        }
    }

    // Indexes are made after the rows are in, so that they need not be kept up for each record
    // added.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        mColumns[i].CreateIndex(*fields[i]);
    }
    ioEnvironment.PublishValues(SelectWholeTable(ioTable));
}

}  // namespace ork::zsql
