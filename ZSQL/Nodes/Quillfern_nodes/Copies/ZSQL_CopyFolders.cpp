#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_CopyFolders.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Files/DatabaseFileSwitch.h"

namespace ork::zsql {

HostFolders HostFolders::Get() {
    if (const I_ClientHandler* handler = GetClientHandler()) {
        return {handler->get_SystemFolder(), handler->get_SystemProjectFolder(),
                handler->get_SystemBackupFolder(), handler->get_SqliteSystemFolder(), true};
    }
    const ClientContext& context = *GetClientContext();
    return {context.mSystemFolder, context.mSystemProjectFolder, context.mSystemBackupFolder,
            context.mSqliteSystemFolder, false};
}

void CheckNameInFolder(const String& inName) {
    const bool leaves = inName.isEmpty() || inName == "." || inName == ".." ||
                        inName.find(u'/') != String::kNotFound || inName.find(u'\0') != String::kNotFound;
    if (leaves) {
        throw xDBError(ERR_DB_LOCATION, inName);
    }
}

String GetPathText(ENode* inPath) {
    return inPath ? String(inPath->GetString(0)) : String();
}

String GetMainExtension(EzObjectKind inKind) {
    return inKind == EzObjectKind::kProject ? String(u"zsp") : String(gServer_ZDB_Ext);
}

smart_ptr<I_Location> MainFileIn(const I_Location& inFolder, const String& inName, EzObjectKind inKind) {
    return inFolder.get_Child(FindDbFileName(
        inFolder, ExtractFileExt(inName).isEmpty() ? inName + "." + GetMainExtension(inKind) : inName));
}

}  // namespace ork::zsql
