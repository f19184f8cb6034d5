#include "ORK/prot/Structure/Database/ORK_Database_imp.h"
#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Dump/ORK_XmlDumps.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"

namespace ork {

XmlDumps gXmlDumps;

namespace {

/// Refuses a format that the base database does not serve, before any file is touched.
void CheckXmlFormat(EDumpFormat inFormat, bool inIsInstalled) {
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
    CheckXmlFormat(inFormat, gXmlDumps.mDumpDatabase != nullptr);
    gXmlDumps.mDumpDatabase(*this, inLocation, inData, inIndent, inStyle, inEncoding);
}

void Database_imp::LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                            const String& inEncoding) {
    CheckXmlFormat(inFormat, gXmlDumps.mLoadDatabase != nullptr);
    const StTriggersOff triggersOff(*this);
    if (!get_Location() && inDatabaseLocation) {
        put_Location(inDatabaseLocation);
    }
    gXmlDumps.mLoadDatabase(*this, inDump, inEncoding);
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
    CheckXmlFormat(inFormat, gXmlDumps.mLoadTable != nullptr);
    // As a database's load, so that both roads behave alike.
    const StTriggersOff triggersOff(*this);
    gXmlDumps.mLoadTable(TableOf(ioTable), inDump, inEncoding);
}

}  // namespace ork
