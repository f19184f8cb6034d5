/*
 * Checks a database or a table for what an XML dump cannot carry, writes its document into a text
 * sink and commits the sink last, so an exception on the way skips the commit. Callers reach both
 * functions through the entries of gXmlDumps, which also take the two loaders.
 */
#include "ORK/prot/Features/Dump/ORK_XmlDumpEntries.h"

#include "ORK/prot/Features/Dump/ORK_XmlDumpables.h"
#include "ORK/prot/Features/Dump/ORK_XmlLoader.h"
#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Dump/ORK_XmlDumps.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Files/Location.h"

namespace ork {
namespace {

void DumpDatabase(I_DatabaseEx& inDatabase, const I_Location& inLocation, EDumpData inData, bool inIndent,
                  OS_Type inStyle, const String& inEncoding) {
    const auto dumpable = MakeRef<Dumpable_XML_Database>(inDatabase);
    // A refusal is thrown here, before the sink for the location is made.
    dumpable->CheckDumpable();
    TextSink sink(inLocation, inEncoding.toUtf8(), EUnmappable::kXmlReference);
    const auto writer = MakeRef<Dumper_XML>(sink, inData, inIndent, inStyle);
    WriteXmlDatabaseDocument(*writer, *dumpable);
    sink.Commit();
}

void DumpTable(I_TableEx& inTable, const I_Location& inLocation, EDumpData inData, bool inIndent,
               OS_Type inStyle, const String& inEncoding) {
    Dumpable_XML_Table::CheckDumpable(inTable);
    const auto dumpable = MakeRef<Dumpable_XML_Table>(inTable);
    TextSink sink(inLocation, inEncoding.toUtf8(), EUnmappable::kXmlReference);
    const auto writer = MakeRef<Dumper_XML>(sink, inData, inIndent, inStyle);
    WriteXmlTableDocument(*writer, *dumpable);
    sink.Commit();
}

}  // namespace

void InstallXmlDumps() {
    gXmlDumps.mDumpDatabase = DumpDatabase;
    gXmlDumps.mDumpTable = DumpTable;
    gXmlDumps.mLoadDatabase = LoadXmlDatabaseDump;
    gXmlDumps.mLoadTable = LoadXmlTableDump;
}

void UninstallXmlDumps() {
    // Sets the entries back to their defaults, so dumping through them needs the install again.
    gXmlDumps = {};
}

}  // namespace ork
