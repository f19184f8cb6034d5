#pragma once

#include "ORK/publ/Database/ORK_I_Database.h"

namespace ork {

/// The format version that this kernel writes.
std::uint16_t GetCurrentVersion();

/// These read the header of a database's main file and change nothing. They throw
/// ERR_OS_FILE_NOT_QUILLFERN_DATABASE for any other file, and all but the first ERR_DB_VERSION for a file
/// of a format without that header.
std::uint16_t GetDatabaseVersion(I_Location& inMainFile);
std::uint16_t GetSchemaVersion(I_Location& inMainFile);
DbMode GetDatabaseMode(I_Location& inMainFile);
bool GetIsStructureEncrypted(I_Location& inMainFile);

/// Empty for null.
String GetDatabaseName(const I_Database* inDatabase);

/// An open database of the process, by its position from 1 or the name of its main file; null when there
/// is none.
smart_ptr<I_Database> get_Database(std::uint32_t inPosition);
smart_ptr<I_Database> get_Database(const String& inName);

/// Whether a path, or the main file of a database, is that of a project: its extension is "zsp".
bool get_IsProject(const String& inPath);
bool get_IsProject(const I_Database* inDatabase);

/// A host calls this when a client goes away: every open database forgets it and drops its '#' tables.
void OnClientDestroy(std::uint32_t inClientID);

}  // namespace ork
