#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/publ/Database/ORK_DatabaseClone.h"
#include "ORK/publ/Database/ORK_DatabaseDiagnosis.h"
#include "ORK/publ/Index/ORK_ReindexFailures.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_TableDiagnosis.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork {

bool Database_imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    return DoDiagnose(ioReport, inLevel, nullptr);
}

bool Database_imp::DiagnoseToFile(I_Location* inReportFile, EVerboseLevel inLevel) {
    if (!inReportFile) {
        return Diagnose(nullptr, inLevel);
    }
    const smart_ptr<I_OStream> report = CreateTextStreamOnFile(CreateOrOpenTextFile(inReportFile));
    const bool isSound = Diagnose(report.get(), inLevel);
    report->Flush();
    return isSound;
}

void Database_imp::Clone(I_Location& inTarget, bool inWithData) {
    CloneDatabase(*this, inTarget, inWithData);
}

void Database_imp::CloneStructure(I_DatabaseEx& ioTarget, bool inWithData) {
    CloneDatabaseInto(*this, ioTarget, inWithData);
}

bool Database_imp::DoDiagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    CheckIsOpen();
    return DiagnoseDatabase(*this, ioReport, inLevel, ioExplain);
}

void Database_imp::CheckIsOpen() const {
    if (!get_IsOpen()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, get_Name());
    }
}

void Database_imp::Reindex() {
    if (!get_IsOpen()) {
        LogWarning("Can not reindex closed database", get_Name());
        return;
    }
    // Where the session switched the journal off, the renewal of a damaged index volume starts one, which
    // must not take in the changes before it.
    if (!get_Journaled()) {
        Flush();
    }
    mStorage->RenewDamagedIndexVolume();
    ReindexFailures failures;
    for (const auto* tables : {&mSysTables, &mTables}) {
        for (const smart_ptr<I_TableEx>& table : tables->Snapshot()) {
            failures.Run([&] { table->Reindex(); });
        }
    }
    Flush();
    failures.Finish();
}

void Database_imp::Repair() {
    CheckIsOpen();
    CheckStorageCanBeRepaired(*this);
    // What no table's repair mends is refused before any table has been changed.
    const auto tables = mTables.Snapshot();
    for (const smart_ptr<I_TableEx>& table : tables) {
        CheckTableCanBeRepaired(*table);
    }
    for (const smart_ptr<I_TableEx>& table : tables) {
        RepairTable(*table, /*inStorageChecked=*/true);
    }
}

void Database_imp::Compact() {
    CheckIsOpen();
    CheckWritable();
    Flush();
    mStorage->Compact();
    // The files shrink only with a commit.
    Flush();
}

/// Volumes allocate by segment and have nothing to defragment.
void Database_imp::Defragment() {
    CheckIsOpen();
}

}  // namespace ork
