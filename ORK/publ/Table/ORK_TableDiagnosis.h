#pragma once

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_OStream;
class I_TableEx;
class Node_Explain;

/// Checks a table's header, fields, links and indexes. The report may be null.
bool DiagnoseTable(I_TableEx& inTable, I_OStream* ioReport, EVerboseLevel inLevel,
                   Node_Explain* ioExplain = nullptr);

/// Corrects the record count and repairs the fields and links. Unless the caller has already checked the
/// database's storage, an unsound one is refused.
void RepairTable(I_TableEx& ioTable, bool inStorageChecked);

}  // namespace ork
