#pragma once

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_DatabaseEx;
class I_OStream;
class Node_Explain;

/// Checks the storage, tables, links and key-value stores of an open database, and changes nothing.
/// The report and the explain node may be null.
bool DiagnoseDatabase(I_DatabaseEx& inDatabase, I_OStream* ioReport, EVerboseLevel inLevel,
                      Node_Explain* ioExplain);

/// A repair rests on sound volumes: throws ERR_DB_ERROR when they are not. An index volume of its own is
/// left to REINDEX.
void CheckStorageCanBeRepaired(I_DatabaseEx& inDatabase);

}  // namespace ork
