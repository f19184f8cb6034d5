/*
 * Runs a view's query and puts its rows into a RAM table that stays attached to the view. The
 * first call creates that table from the query's columns, and later calls empty it and fill it
 * again, so the view keeps one table object.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_ViewMaterialization.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RecordCopier.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork::zsql {
namespace {

/// Unlike the rows of a query, it is a table of the database, which can be changed and can have triggers.
smart_ptr<I_TableEx> MakeResultTable(I_DatabaseEx& ioDatabase, const I_TableEx& inSource) {
    // The table is in the database from here on, so a column that fails must drop it again before
    // the error goes on. Columns get plain types and accept null, whatever the source column
    // demands.
    auto table = ioDatabase.CreateTableEx({}, ETableKind::kInternalTemporary, EStorageType::kRAM);
    try {
        for (const auto& column : inSource.get_Fields()) {
            table->CreateFieldEx(column->get_Name(), GetPlainType(column->get_Type()), kFieldNullable,
                                 column->get_Properties().get());
        }
    } catch (...) {
        ioDatabase.DropTable(table);
        throw;
    }
    return table;
}

// Columns pair up by position: the fields are listed in the target's order, which MakeResultTable
// took from the source.
void CopyTableRecords(const I_TableEx& inSource, I_TableEx& ioTarget) {
    std::vector<I_FieldEx*> fields;
    for (const auto& field : ioTarget.get_Fields()) {
        fields.push_back(field.get());
    }
    RecordCopier copier(inSource, fields);
    const smart_ptr<const ArraySet> rows = ListRecords(inSource);
    for (const RecID row : *rows) {
        copier.Copy(row);
        ioTarget.DoAddRecordRaw();
    }
}

}  // namespace

smart_ptr<I_TableEx> MaterializeViewIntoTmpTable(SqlEnvironment& ioEnvironment, I_View& ioView,
                                                 bool inStructureOnly, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"METERIALIZE VIEW INTO TMP TABLE");
    // Needed for the structure alone too, because a new table takes its columns from the compiled
    // query.
    const smart_ptr<QueryRows> query = CreateViewQuery(ioEnvironment, ioView);
    smart_ptr<I_TableEx> table = ioView.get_AttachedTable();
    if (table) {
        table->DeleteAllRecords(nullptr);
    } else {
        table = MakeResultTable(ioEnvironment.get_Database(), query->get_Table());
        ioView.put_AttachedTable(table);
    }
    // Without this step the query is never loaded, and the step reports 0 rows.
    if (!inStructureOnly) {
        query->Load(ioEnvironment, step.get());
        CopyTableRecords(query->get_Table(), *table);
    }
    step.put_Rows(table->get_RecordCount());
    return table;
}

}  // namespace ork::zsql
