#pragma once

#include "ORK/publ/Dump/ORK_Dumper.h"

namespace ork {

class I_DatabaseEx;
class I_Location;
class I_TableEx;

/// The XML dumps of databases and tables. They live in a layer above the database, which reaches them
/// through these; start-up installs them, and without them the XML format is refused like any other.
struct XmlDumps {
    void (*mDumpDatabase)(I_DatabaseEx& inDatabase, const I_Location& inLocation, EDumpData inData,
                          bool inIndent, OS_Type inStyle, const String& inEncoding) = nullptr;
    void (*mLoadDatabase)(I_DatabaseEx& ioDatabase, const I_Location& inDump,
                          const String& inEncoding) = nullptr;
    void (*mDumpTable)(I_TableEx& inTable, const I_Location& inLocation, EDumpData inData, bool inIndent,
                       OS_Type inStyle, const String& inEncoding) = nullptr;
    void (*mLoadTable)(I_TableEx& ioTable, const I_Location& inDump, const String& inEncoding) = nullptr;
};

extern XmlDumps gXmlDumps;

}  // namespace ork
