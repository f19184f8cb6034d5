/*
 * Carries out the maintenance statements on the whole database or on the objects named.
 * Preprocessing only proves that the names exist; execution looks them up again, so no object
 * pointers are kept in between. REINDEX and REPAIR share one loop that takes the operation as a
 * parameter, while COMPACT and DEFRAGMENT always treat the whole database. DIAGNOSE writes a text
 * report and publishes it as the statement's result.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Maintenance/ZSQL_Node_Maintenance.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_TableDiagnosis.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Files/WholeFile.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

constexpr char kReportFileName[] = "Diagnose_report.txt";

/// Calls inOperation with the database, or with each table or field, as a step of its own.
template <class Operation>
void Maintain(I_DatabaseEx& ioDatabase, const MaintenanceTargets& inTargets, std::u16string_view inAction,
              Node_Explain* ioExplain, Operation inOperation) {
    // The object is taken as auto& because databases, tables and fields have different types;
    // inOperation must therefore accept all three. The explain step lives as long as the call, so
    // it spans the whole operation.
    const auto run = [&](std::u16string_view inKind, const String& inName, auto& ioObject) {
        const StExplainItem step(ioExplain, inKind, inName, inAction);
        inOperation(ioObject);
    };
    if (inTargets.get_IsDatabase()) {
        // With no names given, the database is handled as one object and no lookup is made.
        return run(u"Database", ioDatabase.get_Name(), ioDatabase);
    }
    const MaintenanceTargets::Objects objects = inTargets.Find(ioDatabase);
    // A table is named as the statement wrote it.
    for (std::size_t position = 0; position < objects.tables.size(); ++position) {
        run(u"Table", inTargets.tableNames[position], *objects.tables[position]);
    }
    for (I_FieldEx* field : objects.fields) {
        run(u"Field", field->get_Name(), *field);
    }
}

// These overloads let the one generic lambda of Node_Repair serve all three types. For a field the
// work is an unforced FlushEx.
void Repair(I_DatabaseEx& ioDatabase) {
    ioDatabase.Repair();
}

void Repair(I_TableEx& ioTable) {
    ioTable.Repair();
}

void Repair(I_FieldEx& ioField) {
    ioField.FlushEx(/*inForce=*/false);
}

smart_ptr<I_TableEx> MakeReportTable(I_DatabaseEx& ioDatabase, const String& inReport) {
    const auto table = MakeRef<TableOnValues>(ioDatabase);
    // The whole report becomes a single text value, so the result has one row however many lines
    // were written.
    table->AddColumn("fld_Text", {EValueType::kText, CreateValue(EValueType::kText)})
        .Append(*CreateValueString(inReport));
    return table;
}

}  // namespace

void Node_Maintenance::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // The result is dropped on purpose: the call is made for its exceptions, so that a wrong name
    // fails before anything is executed.
    mTargets.Find(ioEnvironment.get_Database());
}

void Node_Reindex::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Maintain(ioEnvironment.get_Database(), mTargets, u"Reindex", ioExplain,
             [](auto& ioObject) { ioObject.Reindex(); });
}

void Node_Repair::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Maintain(ioEnvironment.get_Database(), mTargets, u"Repair", ioExplain,
             [](auto& ioObject) { Repair(ioObject); });
}

void Node_Compact::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    // The step is a local that lasts until the function returns, so it covers the compaction.
    const StExplainItem step(ioExplain, u"Database", database.get_Name(), u"Compact");
    database.Compact();
}

void Node_Compact::PrintNode(std::vector<String>& ioLines) const {
    PrintForm(ioLines).Line("Compact");
}

void Node_Defragment::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const StExplainItem step(ioExplain, u"Database", database.get_Name(), u"Defragment");
    database.Defragment();
}

void Node_Defragment::PrintNode(std::vector<String>& ioLines) const {
    PrintForm(ioLines).Line("Defragment");
}

// DIAGNOSE

void Node_Diagnose::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // The override replaces the base method, so the check of the names has to be called
    // explicitly. The folder is an expression of its own and is resolved only when one was given.
    Node_Maintenance::PreprocessSql(ioEnvironment);
    if (mFolder) {
        ResolveInPlace(mFolder, ioEnvironment);
    }
}

void Node_Diagnose::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    String report;
    if (const smart_ptr<I_Location> folder = FindReportFolder(database)) {
        // What is found goes to the file at once, and so outlasts a diagnosis that fails.
        const smart_ptr<I_Location> file = folder->get_Child(kReportFileName);
        // The stream is a temporary that is released at the end of this statement, so the file is
        // read back only after writing has ended.
        WriteReport(database, *CreateTextStream(file), ioExplain);
        const std::vector<std::uint8_t> bytes = ReadWholeFile(*file);
        report.appendUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } else {
        // Without a folder the stream writes straight into report, and nothing is left on disk.
        WriteReport(database, *MakeRef<String_Stream>(report), ioExplain);
    }
    ioEnvironment.PublishValues(MakeReportTable(database, report));
}

smart_ptr<I_Location> Node_Diagnose::FindReportFolder(const I_DatabaseEx& inDatabase) const {
    // A folder in the statement comes first, and an empty path there means the current directory.
    // Otherwise the report goes beside the database's main file. A database in RAM or without a
    // location gives null, which keeps the report in memory.
    if (mFolder) {
        const String path = mFolder->GetString(0);
        return CreateDiskLocation(path.isEmpty() ? "." : path);
    }
    const smart_ptr<I_Location> mainFile = inDatabase.get_Location();
    return mainFile && inDatabase.get_StorageType() != EStorageType::kRAM ? mainFile->get_Parent() : nullptr;
}

void Node_Diagnose::WriteReport(I_DatabaseEx& ioDatabase, I_OStream& ioReport,
                                Node_Explain* ioExplain) const {
    // There is no return after this branch because none is needed: for the whole database Find
    // gives three empty lists, and the loops below do nothing.
    if (mTargets.get_IsDatabase()) {
        ioDatabase.DoDiagnose(&ioReport, mLevel, ioExplain);
    }
    const MaintenanceTargets::Objects objects = mTargets.Find(ioDatabase);
    for (I_TableEx* table : objects.tables) {
        DiagnoseTable(*table, &ioReport, mLevel, ioExplain);
    }
    for (I_FieldEx* field : objects.fields) {
        // The field's own steps tell which of its files they checked.
        const StExplainItem step(ioExplain, u"Field", field->get_Name(), u"Diagnose");
        field->Diagnose(&ioReport, mLevel, step.get());
    }
    for (I_Link* link : objects.links) {
        // The link's Diagnose takes no explain node, so this step is all that the plan shows for
        // it.
        const StExplainItem step(ioExplain, u"Link", link->get_Name(), u"Diagnose");
        link->Diagnose(&ioReport, mLevel);
    }
    // The flush pushes out what is still buffered before the caller reads the report.
    ioReport.Flush();
}

}  // namespace ork::zsql
