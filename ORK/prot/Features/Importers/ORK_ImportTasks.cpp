/*
 * Runs exporters and importers as tasks. The export task writes the header and then the records,
 * in one go if the exporter can or else one by one; the import task switches triggers off, pulls
 * records until the importer has no more, and flushes the database. Guards restore what was
 * changed on an exception too, but the state then does not reach done.
 */
#include "ORK/prot/Features/Importers/ORK_ImportTasks.h"

#include <algorithm>
#include <optional>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {
namespace {

/// Writes the calling thread's warnings to the warnings log for its lifetime, and puts the mode back.
class StWarningsLogged : noncopyable {
public:
    // The flag is added to the mode in force, so the other bits go on applying; the saved mode
    // goes back whole.
    StWarningsLogged() : mMode(gWarningsMode.get()) { gWarningsMode.put(mMode | kLogToFile); }
    ~StWarningsLogged() { gWarningsMode.put(mMode); }

private:
    const std::uint16_t mMode;
};

}  // namespace

Task_Exporter::Task_Exporter(smart_ptr<I_Exporter> inExporter, I_TableEx& ioTable, const String& inName)
    : Task(inName), mExporter(std::move(inExporter)), mTable(&ioTable) {
    if (!mExporter) {
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, "Task_Exporter");
    }
}

smart_ptr<I_RowSet> Task_Exporter::get_AffectedRecords() const {
    return mTable->SelectAllRecords();
}

void Task_Exporter::Execute() {
    put_State(EState::kTaskRunning);
    mExporter->ExportHeader();
    // True means that the exporter has written all records itself; false sends the task through
    // the table's current record.
    if (mExporter->ExportAllRecords()) {
        mCompletion = 1.0;
    } else if (mTable->FirstRecord()) {
        // For 4 records the step is 0.25. The lower bound of 1 keeps a count of 0 from dividing by
        // zero.
        const double step = 1.0 / std::max<std::uint32_t>(mTable->get_RecordCount(), 1);
        do {
            mExporter->ExportRecord();
            mCompletion = mCompletion + step;
        } while (mTable->NextRecord());
    }
    put_State(EState::kTaskDone);
}

Task_Importer::Task_Importer(smart_ptr<I_Importer> inImporter, I_TableEx& ioTable, const String& inName)
    : Task(inName), mImporter(std::move(inImporter)), mTable(&ioTable) {
    if (!mImporter) {
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, "Task_Importer");
    }
}

smart_ptr<I_RowSet> Task_Importer::get_AffectedRecords() const {
    return mImporter->get_ImportedRecords();
}

void Task_Importer::Execute() {
    put_State(EState::kTaskRunning);
    const StWarningsLogged warnings;
    I_DatabaseEx* database = mTable->get_DatabasePtr();
    {
        // The inner scope ends the guard before the flush; without a database there are no
        // triggers to hold back and nothing to flush.
        std::optional<StTriggersOff> triggersOff;
        if (database) {
            triggersOff.emplace(*database);
        }
        DoImport();
    }
    if (database) {
        database->Flush();
    }
    put_State(EState::kTaskDone);
}

void Task_Importer::DoImport() {
    // A refusal is not an error: no record is read, and Execute still flushes and ends as done.
    if (!mImporter->CanImport()) {
        return;
    }
    while (mImporter->ImportRecord()) {
    }
}

}  // namespace ork
