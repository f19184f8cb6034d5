#pragma once

#include <atomic>

#include "ORK/publ/Dump/ORK_I_Exporter.h"
#include "ORK/publ/Dump/ORK_I_Importer.h"
#include "ORK/publ/Kernel/ORK_Task.h"

namespace ork {

/// Hands every record of a table to an exporter, in the table's order, on the thread that executes it.
/// The table's current record is left on its last record.
class Task_Exporter final : public Task {
public:
    Task_Exporter(smart_ptr<I_Exporter> inExporter, I_TableEx& ioTable, const String& inName);

    /// The table's records.
    smart_ptr<I_RowSet> get_AffectedRecords() const override;
    /// Grows by one record's share with each record written.
    double get_Completion() const override { return mCompletion; }
    void Execute() override;

private:
    const smart_ptr<I_Exporter> mExporter;
    const smart_ptr<I_TableEx> mTable;
    std::atomic<double> mCompletion = 0.0;
};

/// Runs an importer over its table on the thread that executes it, with no trigger of the table's database
/// fired and the warnings written to the warnings log, and flushes the database at the end. A value or
/// record that the table refuses stays a warning of the importer's; an error of reading or of the flush
/// leaves Execute.
class Task_Importer final : public Task {
public:
    Task_Importer(smart_ptr<I_Importer> inImporter, I_TableEx& ioTable, const String& inName);

    /// The records that the importer added.
    smart_ptr<I_RowSet> get_AffectedRecords() const override;
    void Execute() override;

private:
    void DoImport();

    const smart_ptr<I_Importer> mImporter;
    const smart_ptr<I_TableEx> mTable;
};

}  // namespace ork
