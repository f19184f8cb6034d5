#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Backup.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Database/ORK_DatabaseBackuper.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_HostRecords.h"
#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DatabaseLifeCycle.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Managers/DatabaseManager.h"

namespace ork::zsql {

void Node_Backup::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mPath) {
        ResolveInPlace(mPath, ioEnvironment);
    }
}

void Node_Backup::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const HostFolders folders = HostFolders::Get();
    if (mKind == EzObjectKind::kSqliteDatabase) {
        const StExplainItem step(ioExplain, u"SqliteDatabase", mName, u"Backup");
        return BackupSqlite(folders);
    }
    BackupNative(ioEnvironment, folders, ioExplain);
}

smart_ptr<I_DatabaseEx> Node_Backup::FindDatabase(SqlEnvironment& ioEnvironment,
                                                  const HostFolders& inFolders) const {
    if (mName.isEmpty()) {
        return &ioEnvironment.get_Database();
    }
    const smart_ptr<I_Location>& folder = inFolders.For(mKind);
    const smart_ptr<I_Database> open = folder ? FindOpenDatabase(mName, *folder) : get_Database(mName);
    if (auto* database = QueryAs<I_DatabaseEx>(open.get())) {
        return database;
    }
    if (!folder) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, mKind == EzObjectKind::kProject
                                                           ? "Backup for closed project in the local mode"
                                                           : "Backup for closed database in the local mode");
    }
    CheckNameInFolder(mName);
    smart_ptr<I_DatabaseEx> closed = QueryAs<I_DatabaseEx>(CreateDatabase());
    closed->put_Location(MainFileIn(*folder, mName, mKind).get());
    return closed;
}

void Node_Backup::BackupNative(SqlEnvironment& ioEnvironment, const HostFolders& inFolders,
                               Node_Explain* ioExplain) {
    const smart_ptr<I_DatabaseEx> database = FindDatabase(ioEnvironment, inFolders);
    if (database->get_StorageType() == EStorageType::kRAM) {
        throw xBackupError(ERR_RAM_DATABASE, database->get_Name());
    }
    if (database->get_IsOpen()) {
        const bool isProject = get_IsProject(database.get());
        if (mKind == EzObjectKind::kDatabase && isProject) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "\"BACKUP DATABASE\" for zProject");
        }
        if (mKind == EzObjectKind::kProject && !isProject) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "\"BACKUP PROJECT\" for zDatabase");
        }
    }
    const StExplainItem step(ioExplain, u"Database", database->get_Name(), u"Backup");
    if (mWithDiagnose) {
        if (!database->get_IsOpen()) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Diagnose for closed database");
        }
        if (!database->Diagnose(nullptr, EVerboseLevel::kNormal)) {
            throw xBackupError(ERR_DATABASE_FAIL, database->get_Name());
        }
    }
    // A server's backup folder, or a host's, wins over the path of the statement.
    if (inFolders.backups) {
        DatabaseBackuper(database.get(), inFolders.backups).Execute();
    } else {
        DatabaseBackuper(database.get(), GetPathText(mPath.get())).Execute();
    }
}

void Node_Backup::BackupSqlite(const HostFolders& inFolders) {
    if (mName.isEmpty()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "No db name for backup sqlite database");
    }
    if (!inFolders.sqliteDatabases) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Backup for sqlite database in the local mode");
    }
    CheckNameInFolder(mName);
    const smart_ptr<I_Location> file = inFolders.sqliteDatabases->get_Child(mName);
    const smart_ptr<I_SqliteDatabase> database = CreateSqliteDatabase(QueryAs<I_Disk_Location>(file), 10, 50);
    database->Open();
    if (!inFolders.backups) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Backup for sqlite database in the local mode");
    }
    database->Backup(inFolders.backups);
}

void Node_Backup::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Backup");
    form.Nested([&] {
        form.Expression(mPath.get());
        form.Value("WithDiagnose", std::int64_t{mWithDiagnose});
        form.Line(String(std::string(GetZObjectKindAsString(static_cast<ork::EzObjectKind>(mKind)))));
        form.Name(mName);
    });
}

}  // namespace ork::zsql
