/*
 * Passes dumps and loads of a database or a table on to the XML functions in gXmlDumps. Each
 * method first has CheckXmlFormat refuse a format other than XML, or a function that is not
 * installed, so the pointer called next is never null. The loads also hold the triggers off until
 * they return.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Dump/ORK_XmlDumps.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"

namespace ork {

// A null member means that this operation is not available, and CheckXmlFormat then throws.
XmlDumps gXmlDumps;

namespace {

constexpr const char* kNoSqlDatabase = "There is no SqlDatabase.";

/// Refuses a format that the base database does not serve, before any file is touched. The SQL script is the
/// SQL database's, which says so in the warnings log too.
void CheckXmlFormat(EDumpFormat inFormat, bool inIsInstalled, const char* inSqlWarning = nullptr) {
    // The warning does not replace the error: SQL is not XML, so the throw below follows.
    // DumpTable passes no warning, and there SQL only throws.
    if (inFormat == EDumpFormat::kSql && inSqlWarning) {
        LogWarning("SQL Dump", inSqlWarning);
    }
    if (inFormat != EDumpFormat::kXml || !inIsInstalled) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                            String().addULLong(static_cast<int>(inFormat)));
    }
}

I_TableEx& TableOf(I_Table& inTable) {
    auto* table = QueryAs<I_TableEx>(&inTable);
    if (!table) {
        throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "DumpTable");
    }
    return *table;
}

}  // namespace

void Database_imp::Dump(I_Location& inLocation, EDumpFormat inFormat, EDumpData inData, bool inIndent,
                        OS_Type inStyle, const String& inEncoding) {
    CheckXmlFormat(inFormat, gXmlDumps.mDumpDatabase != nullptr, kNoSqlDatabase);
    gXmlDumps.mDumpDatabase(*this, inLocation, inData, inIndent, inStyle, inEncoding);
}

void Database_imp::LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                            const String& inEncoding) {
    CheckXmlFormat(inFormat, gXmlDumps.mLoadDatabase != nullptr,
                   "SQL dump can be loaded only by ZSQL::I_Database class.");
    // Declared before the load so that its scope covers the Flush at the end as well.
    const StTriggersOff triggersOff(*this);
    // A location that the database already has wins over the one given.
    if (!get_Location() && inDatabaseLocation) {
        put_Location(inDatabaseLocation);
    }
    gXmlDumps.mLoadDatabase(*this, inDump, inEncoding);
    // The load may leave the database open, and what it brought in is then committed here.
    if (get_IsOpen()) {
        Flush();
    }
}

void Database_imp::DumpTable(I_Table& inTable, I_Location& inLocation, EDumpFormat inFormat, EDumpData inData,
                             bool inIndent, OS_Type inStyle, const String& inEncoding) {
    CheckXmlFormat(inFormat, gXmlDumps.mDumpTable != nullptr);
    gXmlDumps.mDumpTable(TableOf(inTable), inLocation, inData, inIndent, inStyle, inEncoding);
}

void Database_imp::LoadTableDump(I_Table& ioTable, I_Location& inDump, EDumpFormat inFormat,
                                 const String& inEncoding) {
    CheckXmlFormat(inFormat, gXmlDumps.mLoadTable != nullptr, kNoSqlDatabase);
    // As a database's load, so that both roads behave alike.
    const StTriggersOff triggersOff(*this);
    // Unlike LoadDump, this method does not flush after the load.
    gXmlDumps.mLoadTable(TableOf(ioTable), inDump, inEncoding);
}

}  // namespace ork
