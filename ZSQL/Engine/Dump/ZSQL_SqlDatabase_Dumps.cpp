/*
 * Moves a database or a single table to and from dump files by handing SQL dumps to Dumper_SQL and
 * Loader_SQL, each run through its own task object. The overloads that take a format are thin: SQL
 * goes on to the code here, while another format goes to Database_imp, or is refused by the
 * LoadDump that returns a DumpResult. Loading a whole database first makes sure it has a location
 * and is open, then silences triggers; loading a table script works on the database as it stands.
 * Both loads end with a Flush.
 */
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Dump/ZSQL_DumpTasks.h"
#include "ZSQL/Engine/Dump/ZSQL_Dumper_SQL.h"
#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"
#include "ZSQL/Engine/ZSQL_SqlDatabase.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

void RunDump(Dumper_SQL& ioWriter, const I_Location& inTarget) {
    MakeRef<Task_SqlDumper>(ioWriter, inTarget)->Execute();
}

// Taking an rvalue lets callers build the loader in the call itself: the temporary lives until
// their full expression ends, so it outlasts the task, and the result comes back by value.
DumpResult RunLoad(Loader_SQL&& ioLoader) {
    const auto task = MakeRef<Task_SqlLoader>(ioLoader);
    task->Execute();
    return task->get_Result();
}

}  // namespace

DumpResult SqlDatabase::SqlLoadDump(I_Location& inDump, I_Location* inSideFile,
                                    I_Location* inDatabaseLocation, const String& inEncoding) {
    // A location that the database already has wins over the one passed in. This comes before the
    // test for existing files, which decides between Open and Create.
    if (!get_Location() && inDatabaseLocation) {
        put_Location(inDatabaseLocation);
    }
    if (!get_IsOpen()) {
        get_Exists() ? Open() : Create();
    }
    // Only now: the open loads the triggers that must stay silent.
    const StTriggersOff triggersOff(*this);
    const DumpResult result =
        RunLoad(Loader_SQL(&inDump, *this, inEncoding, inSideFile, Loader_SQL::ETriggers::kNone));
    // The trigger guard lives until the method returns, so this Flush still runs with the triggers
    // off.
    Flush();
    return result;
}

DumpResult SqlDatabase::LoadDump(std::uint16_t, I_Location& inDump, I_Location* inDatabaseLocation,
                                 EDumpFormat inFormat, const String& inEncoding) {
    if (inFormat != EDumpFormat::kSql) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump for XML dump.");
    }
    return SqlLoadDump(inDump, nullptr, inDatabaseLocation, inEncoding);
}

void SqlDatabase::LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                           const String& inEncoding) {
    if (inFormat != EDumpFormat::kSql) {
        return Database_imp::LoadDump(inDump, inDatabaseLocation, inFormat, inEncoding);
    }
    // The count of failed statements is dropped here, as this overload returns nothing;
    // SqlLoadDump hands it out.
    SqlLoadDump(inDump, nullptr, inDatabaseLocation, inEncoding);
}

void SqlDatabase::LoadTableDump(I_Table& ioTable, I_Location& inDump, EDumpFormat inFormat,
                                const String& inEncoding) {
    if (inFormat != EDumpFormat::kSql) {
        return Database_imp::LoadTableDump(ioTable, inDump, inFormat, inEncoding);
    }
    // The script names its own tables.
    SqlLoadTableDump(inDump, inEncoding);
}

DumpResult SqlDatabase::SqlLoadTableDump(I_Location& inDump, const String& inEncoding) {
    // Unlike the load of a whole database, INSERT triggers fire here, and only those of the
    // script's UPDATEs stay silent.
    const DumpResult result =
        RunLoad(Loader_SQL(&inDump, *this, inEncoding, nullptr, Loader_SQL::ETriggers::kNotForUpdates));
    Flush();
    return result;
}

void SqlDatabase::SqlDump(I_Location& inLocation, const BlobFileOptions& inSideFile,
                          const String& inEncoding) {
    Dumper_SQL writer(*this, EDumpData::kStructureAndRecords, inEncoding.toUtf8());
    // The side file has to be set before RunDump, which does the writing at once.
    writer.put_SideFile(inSideFile);
    RunDump(writer, inLocation);
}

void SqlDatabase::Dump(I_Location& inLocation, EDumpFormat inFormat, EDumpData inData, bool inIndent,
                       OS_Type inStyle, const String& inEncoding) {
    if (inFormat != EDumpFormat::kSql) {
        return Database_imp::Dump(inLocation, inFormat, inData, inIndent, inStyle, inEncoding);
    }
    Dumper_SQL writer(*this, inData, inEncoding.toUtf8());
    RunDump(writer, inLocation);
}

void SqlDatabase::DumpTable(I_Table& inTable, I_Location& inLocation, EDumpFormat inFormat, EDumpData inData,
                            bool inIndent, OS_Type inStyle, const String& inEncoding) {
    if (inFormat != EDumpFormat::kSql) {
        return Database_imp::DumpTable(inTable, inLocation, inFormat, inData, inIndent, inStyle, inEncoding);
    }
    // The SQL writer needs the extended table interface, so a table that does not offer it is
    // refused before anything is written.
    auto* table = QueryAs<I_TableEx>(&inTable);
    if (!table) {
        throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "DumpTable");
    }
    Dumper_SQL writer(*this, *table, inData, inEncoding.toUtf8());
    RunDump(writer, inLocation);
}

}  // namespace ork::zsql
