/*
 * Answers whether a database is sound by asking its storage first, then its system tables, tables,
 * links and key-value stores, and describes the damage when it is given a report. All parts add to
 * one verdict, which a later success cannot lift again. With no report the first damage settles it
 * and the remaining checks are skipped. In that mode the fields of a table may also be spread over
 * worker threads, whose failures come back through a shared monitor. A separate check refuses a
 * repair when the record volumes are damaged.
 */
#include "ORK/publ/Database/ORK_DatabaseDiagnosis.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Tasks/ORK_TableChecks.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableDiagnosis.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Threads/Threads.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork {
namespace {

/// Diagnoses one field on a worker thread. Damage reaches the monitor as an error.
class Task_Diagnose_Field final : public Task_MT {
public:
    Task_Diagnose_Field(smart_ptr<ResourceMonitor> inMonitor, smart_ptr<I_FieldEx> inField)
        : Task_MT("Task_Diagnose_Field", std::move(inMonitor)), mField(std::move(inField)) {}

    // Execute returns nothing, so a false verdict has to be thrown to get out of the worker. An
    // exception from Diagnose itself leaves by the same way.
    void Execute() override {
        const StValue sharesTheDatabase(gIsThisDiagnoseMTThread, true);
        if (!mField->Diagnose(nullptr, EVerboseLevel::kNone, nullptr)) {
            ThrowInternalError(ERR_INTERNAL_ERROR, mField->get_Name());
        }
    }

private:
    // Owned, so that the field lives on while the task waits in the queue.
    smart_ptr<I_FieldEx> mField;
};

/// The calling thread only waits meanwhile, so it occupies no worker and touches no file.
bool CheckFieldsInParallel(I_TableEx& inTable) {
    const auto monitor = MakeRef<ResourceMonitor>();
    {
        // The inner scope matters: its end waits for the tasks, also when AddTask throws, and only
        // then is the error count below final.
        const StOnExit waitForTasks([&] { monitor->Wait(); });
        for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
            // Once an error is in, no further field is queued; tasks added earlier still run and
            // are waited for.
            if (monitor->get_ErrorCount() == 0) {
                gTaskManager->AddTask(MakeRef<Task_Diagnose_Field>(monitor, field));
            }
        }
    }
    return monitor->get_ErrorCount() == 0;
}

// The five checks of DiagnoseTable in the same order, with the fields handed to workers. The
// workers have finished before the links and indexes are looked at.
bool DiagnoseTableInParallel(I_TableEx& inTable) {
    const TableChecks checks(inTable);
    return checks.CheckName() && checks.CheckRecordCounts() && CheckFieldsInParallel(inTable) &&
           checks.CheckLinks() && checks.CheckIndexes();
}

/// Those of the database, and then those of its tables and links.
std::vector<smart_ptr<I_KeyValue>> ListAllKeyValues(const I_DatabaseEx& inDatabase) {
    std::vector<smart_ptr<I_KeyValue>> stores;
    // Generic, so that one loop serves the database, its tables and its links. Positions count
    // from 1.
    const auto addStoresOf = [&](const auto& inOwner) {
        for (std::uint32_t position = 1; position <= inOwner.get_KeyValueCount(); ++position) {
            stores.push_back(inOwner.get_KeyValue(position));
        }
    };
    addStoresOf(inDatabase);
    std::ranges::for_each(inDatabase.get_TablesEx(), [&](const auto& inTable) { addStoresOf(*inTable); });
    std::ranges::for_each(inDatabase.get_Links(), [&](const auto& inLink) { addStoresOf(*inLink); });
    return stores;
}

void WarnOfOtherByteOrder(I_DatabaseEx& inDatabase, I_OStream& ioReport) {
    if (const auto* settings = QueryAs<I_Localizable>(&inDatabase); settings->get_NeedByteSwap()) {
        ioReport
            << "Warning - " << settings->get_StorageEncoding()
            << " storage encoding can be source of different issues!\n"
            << "It's highly recommended to clone the database in order to get one in UTF16LE encoding!\n";
    }
}

}  // namespace

bool DiagnoseDatabase(I_DatabaseEx& inDatabase, I_OStream* ioReport, EVerboseLevel inLevel,
                      Node_Explain* ioExplain) {
    const StExplainItem step(ioExplain, u"Database", inDatabase.get_Name(), u"Diagnose");
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kDatabase, "Database:");
    if (ioReport) {
        WarnOfOtherByteOrder(inDatabase, *ioReport);
    }

    // The storage's answer seeds the verdict: when it is unsound and there is no report, no table,
    // link or store is diagnosed.
    bool isSound = inDatabase.get_Storage()->Diagnose(ioReport, inLevel);
    // A report is completed whatever is found; a mere verdict is settled by the first finding.
    const auto checkEach = [&](const auto& inObjects, const auto& inCheck) {
        for (const auto& object : inObjects) {
            // With no report and the second of five tables unsound, the other three are passed
            // over, and so are all links and stores. Temporary objects are left out in either
            // mode.
            if ((isSound || ioReport) && !object->get_IsTemporary()) {
                isSound &= inCheck(*object);
            }
        }
    };
    // Worker tasks write no report, so a run that must describe its findings stays on the calling
    // thread.
    const bool inParallel = !ioReport && inDatabase.get_DiagnoseMTFlag() && gTaskManager;

    checkEach(inDatabase.get_SysTables(),
              [&](I_TableEx& inTable) { return DiagnoseTable(inTable, ioReport, inLevel, step.get()); });
    checkEach(inDatabase.get_TablesEx(), [&](I_TableEx& inTable) {
        return inParallel ? DiagnoseTableInParallel(inTable)
                          : DiagnoseTable(inTable, ioReport, inLevel, ioExplain);
    });
    checkEach(inDatabase.get_Links(), [&](I_Link& inLink) { return inLink.Diagnose(ioReport, inLevel); });
    checkEach(ListAllKeyValues(inDatabase),
              [&](I_KeyValue& inStore) { return inStore.Diagnose(ioReport, inLevel, step.get()); });
    return section.put_Result(isSound);
}

// Throws rather than answers, so that RepairTable can call it ahead of its first change.
void CheckStorageCanBeRepaired(I_DatabaseEx& inDatabase) {
    if (!inDatabase.get_Storage()->DiagnoseRecordVolumes()) {
        throw xDBError(ERR_DB_ERROR, "the volumes of the database are damaged, which REPAIR does not mend");
    }
}

}  // namespace ork
