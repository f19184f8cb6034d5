#pragma once

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_OStream;
class I_TableEx;
class Node_Explain;

/// Checks a table's header, fields, links and indexes. The report may be null.
bool DiagnoseTable(I_TableEx& inTable, I_OStream* ioReport, EVerboseLevel inLevel,
                   Node_Explain* ioExplain = nullptr);

/// Throws ERR_DB_ERROR, naming what, when the table holds damage that RepairTable does not mend, and would
/// meet half way.
void CheckTableCanBeRepaired(I_TableEx& inTable);

/// Corrects the record count and repairs the fields and links. Unless the caller has already checked the
/// database's storage and the table (CheckTableCanBeRepaired), damage that the repair does not mend is
/// refused before anything is changed.
void RepairTable(I_TableEx& ioTable, bool inStorageChecked);

}  // namespace ork
