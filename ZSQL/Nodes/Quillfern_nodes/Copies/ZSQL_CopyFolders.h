#pragma once

#include <cstdint>

#include "ZShared/Files/Location.h"

namespace ork {
class ENode;
}

namespace ork::zsql {

/// What BACKUP, RESTORE and CLONE act on.
enum class EzObjectKind : std::uint32_t { kDatabase = 0, kProject = 1, kSqliteDatabase = 2 };

/// The folders where the host keeps its objects: a server's, through the connection's handler, else those of
/// the calling thread's client context. Any may be null.
struct HostFolders {
    smart_ptr<I_Location> databases;
    smart_ptr<I_Location> projects;
    smart_ptr<I_Location> backups;
    smart_ptr<I_Location> sqliteDatabases;
    bool isServer = false;

    static HostFolders Get();

    /// The folder of databases or of projects.
    const smart_ptr<I_Location>& For(EzObjectKind inKind) const {
        return inKind == EzObjectKind::kProject ? projects : databases;
    }
};

/// A name from SQL that is joined to a folder of the host must stay in it: refuses with ERR_DB_LOCATION one
/// that is empty, "." or "..", or holds a "/" or a NUL.
void CheckNameInFolder(const String& inName);

/// The text of a statement's path; empty when there is none.
String GetPathText(ENode* inPath);

/// The extension that the main file of a database or project has in the host's folder.
String GetMainExtension(EzObjectKind inKind);

/// The main file of an object in a folder: the name with the extension of its kind, unless it has one.
smart_ptr<I_Location> MainFileIn(const I_Location& inFolder, const String& inName, EzObjectKind inKind);

}  // namespace ork::zsql
