/*
 * Judges one table by running the TableChecks in a fixed order, and repairs one by setting the
 * header's count from the map of live records, flushing the fields and repairing the links. With
 * no report, the first failed check ends the diagnosis.
 */
#include "ORK/publ/Table/ORK_TableDiagnosis.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Tasks/ORK_TableChecks.h"
#include "ORK/publ/Database/ORK_DatabaseDiagnosis.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

bool DiagnoseTable(I_TableEx& inTable, I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    // Left before the section is opened, so such a table adds nothing to the report.
    if (inTable.get_Storage()->get_TableKind() == ETableKind::kInternalTemporary) {
        return true;
    }
    const StExplainItem step(ioExplain, u"Table", inTable.get_Name(), u"Diagnose");
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kTable, "Table: " + inTable.get_Name());
    const TableChecks checks(inTable, ioReport, inLevel, section.get_IsOK(), step.get());

    bool isSound = true;
    for (const auto check :
         {&TableChecks::CheckName, &TableChecks::CheckRecordCounts, &TableChecks::CheckFields,
          &TableChecks::CheckLinks, &TableChecks::CheckIndexes}) {
        if (isSound || ioReport) {
            isSound &= (checks.*check)();
        }
    }
    return section.put_Result(isSound);
}

void CheckTableCanBeRepaired(I_TableEx& inTable) {
    for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
        field->CheckFilesCanBeRepaired();
    }
}

void RepairTable(I_TableEx& ioTable, bool inStorageChecked) {
    // Both calls throw on damage that a repair cannot mend, so they come before the first change.
    // A caller that passes true must have made both already.
    if (!inStorageChecked) {
        CheckStorageCanBeRepaired(*ioTable.get_DatabasePtr());
        CheckTableCanBeRepaired(ioTable);
    }
    // The map wins over the header: a count of 12 with 10 records marked becomes 10.
    if (const std::uint32_t marked = CountOf(ioTable.SelectAllRecords());
        marked != ioTable.get_RecordCount()) {
        ioTable.get_Storage()->SetRecCount(marked);
        ioTable.Flush();
    }
    for (const smart_ptr<I_FieldEx>& field : ioTable.get_Fields()) {
        field->FlushEx(/*inForce=*/true);
    }
    std::ranges::for_each(ioTable.get_Links(), &I_Link::Repair);
}

}  // namespace ork
