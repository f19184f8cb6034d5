#pragma once

#include <functional>

#include "ORK/publ/Sql/ORK_I_Sqlite.h"

namespace ork {

/// The optional steps of a conversion. Tables, fields, keys and indexes are always copied.
struct ComponentsConvert {
    bool mViews = true;
    bool mRecords = true;
    bool mChecks = true;
    bool mForeignKeys = true;
    bool mTriggers = true;
};

/// Called once for each table, before it is made: its number from 1 and the number of tables.
using ConversionProgress = std::function<void(int inTable, int inTables)>;

/// Copies an SQLite database into the native database that exists at inTarget, and writes what it does to
/// "Log_ConvertSQLiteToZDB.txt" beside it. Answers the number of warnings: foreign keys and triggers that
/// could not be made. A database that was closed is opened for the conversion and closed again.
///
/// A step that the target refuses ends the conversion with a String that tells which and why; a failure of
/// SQLite or of a file passes as it was thrown. Either way the log ends with "Conversion not completed", both
/// databases are closed, and what was copied so far stays in the target. Null components means all of them.
int ConvertSQLiteToZDB(smart_ptr<zsql::I_SqliteDatabase> inSource, smart_ptr<I_Location> inTarget,
                       const ComponentsConvert* inComponents, ConversionProgress inProgress);

}  // namespace ork
