/*
 * Runs CREATE DATABASE, DROP DATABASE and USE, each of which finds its database in one of two
 * ways: through the client handler when there is one, or else among the open databases and the
 * files of the application's folder. CREATE and USE put the target of a dump being loaded before
 * both. CREATE looks up its object in PreprocessSql and keeps it for ExecuteSql, so the two must
 * run in that order, whereas DROP and USE look theirs up as they run. CREATE hands a database
 * object that it made to the database manager, and DROP makes the manager release it.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Databases/ZSQL_Node_DatabaseLifeCycle.h"

#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_LocalConnection.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_Node_Property.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork::zsql {
namespace {

/// The statement and what follows it within the statement work on another database while it lives.
class StEnvironmentDatabase : noncopyable {
public:
    // Saves both pointers before replacing them. A database that does not offer I_SqlDatabaseEx
    // leaves the environment's SQL database as it was, while mpDatabase is replaced in either
    // case.
    StEnvironmentDatabase(SqlEnvironment& ioEnvironment, I_Database& inDatabase)
        : mEnvironment(ioEnvironment),
          mDatabase(ioEnvironment.mpDatabase),
          mSqlDatabase(ioEnvironment.mSqlDatabase) {
        mEnvironment.mpDatabase = QueryAs<I_DatabaseEx>(&inDatabase);
        if (auto* sqlDatabase = QueryAs<I_SqlDatabaseEx>(&inDatabase)) {
            mEnvironment.mSqlDatabase = sqlDatabase;
        }
    }
    ~StEnvironmentDatabase() {
        mEnvironment.mpDatabase = mDatabase;
        mEnvironment.mSqlDatabase = mSqlDatabase;
    }

private:
    SqlEnvironment& mEnvironment;
    // Plain pointers that own nothing: the databases, like the environment, must outlive this
    // object.
    I_DatabaseEx* mDatabase;
    I_SqlDatabaseEx* mSqlDatabase;
};

/// The database that a dump is being loaded into, which its CREATE DATABASE and USE always mean.
I_DatabaseEx* DumpTarget(const SqlEnvironment& inEnvironment) {
    return inEnvironment.mFromDump ? inEnvironment.mpDatabase : nullptr;
}

}  // namespace

smart_ptr<I_SqlDatabase> MakeLocalDatabase(const String& inFileName) {
    const std::u16string_view name = inFileName.view();
    // The length 2 is given because a view made from the literal alone would end at the NUL and
    // search for "/" only. Dots within a name are allowed: "sales..2025" passes, ".." does not.
    const bool leadsElsewhere =
        name.empty() || name == u"." || name == u".." ||
        name.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string_view::npos;
    if (leadsElsewhere) {
        throw xDBError(ERR_DB_LOCATION, inFileName);
    }
    const smart_ptr<I_Location> folder = I_Disk_Location::GetAppLocation();
    const smart_ptr<I_SqlDatabase> database = CreateSqlDatabase(EStorageType::kDisk, false);
    database->get_Database()->put_Location(folder->get_Child(FindDbFileName(*folder, inFileName)).get());
    return database;
}

// Hands back what get_Database found unless its files prove it to be another database. One that
// has no location, or whose registered name or file name is exactly the name asked for, is
// returned without a look at the disk.
smart_ptr<I_Database> FindOpenDatabase(const String& inName, const I_Location& inFolder) {
    smart_ptr<I_Database> open = get_Database(inName);
    const auto* database = QueryAs<I_DatabaseEx>(open.get());
    if (!database || !database->get_Location()) {
        return open;
    }
    const String registered = database->get_Name();
    if (registered == inName || ExtractFileName(registered) == inName) {
        return open;
    }
    const std::string ownMain = MakeDbFilePaths(inFolder.get_Child(inName)->get_Path())[0];
    const std::string openMain = MakeDbFilePaths(database->get_Location()->get_Path())[0];
    // Asked for "sales" with sales.zdb of this folder open, both paths are equal and the open
    // database is returned. Asked for "alpha" with Alpha.zdb open, the answer is null if alpha.zdb
    // exists, and the open database if it is missing.
    const bool ownExists = GetFileSystem().GetEntryKind(ownMain) != EEntryKind::kMissing;
    return ownExists && ownMain != openMain ? nullptr : open;
}

// CREATE DATABASE

Node_DatabaseCreateDef::Node_DatabaseCreateDef(String inName, bool inIfNotExists,
                                               smart_ptr<I_SqlNode> inProperties)
    : mName(std::move(inName)), mIfNotExists(inIfNotExists), mProperties(std::move(inProperties)) {}

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Clears what an earlier preparation found, as that database may have been closed or dropped
    // since. mIsNew must go back to false too, because only FindLocalDatabase sets it.
    mDatabase = nullptr;
    mIsNew = false;
    if (I_DatabaseEx* target = DumpTarget(ioEnvironment)) {
        mDatabase = target;
    } else if (I_ClientHandler* handler = GetClientHandler()) {
        mServerFlag = handler->get_DatabaseNameFlag(mName);
        const smart_ptr<I_SqlDatabase> database = handler->MakeSqlDatabase(mName);
        if (!database) {
            throw xDBError(ERR_DB_NOT_FOUND, mName);
        }
        mDatabase = database->get_Database();
    } else {
        FindLocalDatabase();
    }

    if (mProperties) {
        const auto* properties = dynamic_cast<const Node_SetProperty*>(mProperties.get());
        if (!properties || !properties->get_IsOfDatabase()) {
            throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "SET NOT DATABASE PROPERTY");
        }
        // Lasts only for the preparation of the properties; ExecuteSql redirects the environment
        // again for the run.
        const StEnvironmentDatabase scope(ioEnvironment, *mDatabase);
        mProperties->PreprocessSql(ioEnvironment);
    }
}

void Node_DatabaseCreateDef::FindLocalDatabase() {
    if ((mDatabase = FindOpenDatabase(mName, *I_Disk_Location::GetAppLocation()))) {
        return;
    }
    mDatabase = MakeLocalDatabase(mName)->get_Database();
    mIsNew = true;
}

// Relies on the mDatabase that PreprocessSql found. The manager is given a new database only after
// CreateOrOpen has returned, so one whose creation threw is not kept as an open database.
void Node_DatabaseCreateDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const StEnvironmentDatabase scope(ioEnvironment, *mDatabase);
    CreateOrOpen(ioEnvironment, ioExplain);
    if (mIsNew) {
        DatabaseManager::get_DatabaseManager()->KeepDatabase(mDatabase);
    }
}

void Node_DatabaseCreateDef::CreateOrOpen(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // A dump's target is handled directly even when there is a client handler, so neither the
    // existence test nor the creation goes by the name that the dump happens to contain.
    I_ClientHandler* const handler = DumpTarget(ioEnvironment) ? nullptr : GetClientHandler();
    const bool exists = handler ? handler->DatabaseExists(mName) : mDatabase->get_Exists();
    if (exists) {
        if (!mIfNotExists) {
            throw xDBError(ERR_DATABASE_ALREADY_EXISTS, mName);
        }
        if (handler && !handler->IsDatabaseOpen(mName)) {
            handler->OpenDatabase(*mDatabase, mName);
        } else if (!handler && !mDatabase->get_IsOpen()) {
            mDatabase->Open();
        }
        // On an existing database the properties run after it has been opened, the reverse of the
        // order for a new one below.
        if (mProperties) {
            mProperties->ExecuteSql(ioEnvironment, ioExplain);
        }
        return;
    }

    // A name of another extension than the main file's, such as "sales.2025" beside "sales.2024", names the
    // data, BLOB and index files of the database beside it, which the new one would write over.
    if (!handler && AnyDbFileExists(mDatabase->get_Location()->get_Path())) {
        throw xDBError(ERR_DB_LOCATION, mName);
    }
    // Such properties as the segment size are taken only before the files exist.
    if (mProperties) {
        mProperties->ExecuteSql(ioEnvironment, ioExplain);
    }
    if (handler) {
        handler->CreateDatabase(*mDatabase, mName, !mServerFlag);
    } else {
        mDatabase->Create();
    }
}

// DROP DATABASE

void Node_DatabaseDropDef::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (I_ClientHandler* handler = GetClientHandler()) {
        if (!handler->DatabaseExists(get_Name())) {
            if (!get_IfExists()) {
                throw xDBError(ERR_DB_NOT_FOUND, get_Name());
            }
            return;
        }
        // The temporary pointer from get_Database lives until DropDatabase has returned. It may
        // hold null, when no open database has the name.
        handler->DropDatabase(get_Database(get_Name()).get(), get_Name());
        return;
    }

    smart_ptr<I_Database> database = FindOpenDatabase(get_Name(), *I_Disk_Location::GetAppLocation());
    smart_ptr<I_SqlDatabase> scratch;
    // A database that is not open still needs an object to be dropped through, so a closed one is
    // made over its files. With IF EXISTS and no files, it is simply discarded.
    if (!database) {
        scratch = MakeLocalDatabase(get_Name());
        database = scratch->get_Database();
    }
    if (!database->get_Exists()) {
        if (!get_IfExists()) {
            throw xDBError(ERR_DB_NOT_FOUND, get_Name());
        }
        return;
    }
    // The files are deleted only once the database is closed, and the manager lets go of the
    // object last, which ends the hold that CREATE DATABASE gave it.
    database->Close();
    database->Drop();
    DatabaseManager::get_DatabaseManager()->ReleaseDatabase(database.get());
}

// USE

smart_ptr<I_SqlDatabase> Node_UseDB::FindDatabase(const SqlEnvironment& inEnvironment) const {
    smart_ptr<I_SqlDatabase> database;
    if (I_DatabaseEx* target = DumpTarget(inEnvironment)) {
        database = QueryAs<I_SqlDatabase>(target);
    } else {
        // Comes before the lookup so that a refused, closed or unknown name gets its own error,
        // rather than the general one for a null result below.
        CheckWithHandler();
        database = QueryAs<I_SqlDatabase>(GetClientHandler()
                                              ? get_Database(mName)
                                              : FindOpenDatabase(mName, *I_Disk_Location::GetAppLocation()));
    }
    if (!database) {
        throw xDBError(ERR_DB_NOT_FOUND, mName);
    }
    return database;
}

void Node_UseDB::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (ioEnvironment.mOuterEnvironment) {
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "USE");
    }
}

void Node_UseDB::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    // The lookup throws before anything has changed, so a failed USE leaves the connection on its
    // current database.
    const smart_ptr<I_SqlDatabase> database = FindDatabase(ioEnvironment);

    LocalConnection& connection = LocalConnection::Get();
    // The database being left is added to the connection's own before it is replaced as the
    // current one.
    if (const smart_ptr<I_SqlDatabase> current = connection.get_CurrentDatabase()) {
        connection.AddDatabase(*current->get_Database());
    }
    connection.put_CurrentDatabase(database.get());
    ioEnvironment.mQueryFlags |= kCurrentDatabaseChanged;
    SetCurrentDb(ioEnvironment.mpDatabase);
}

// Returns only if there is no handler or the database is open. Permission is tested first, so a
// name that is not allowed gives the same error whether or not it exists. An allowed name that is
// closed gives "not opened" if the handler knows it and "not found" if it does not. A project's
// name is settled within its own branch and never reaches the database tests.
void Node_UseDB::CheckWithHandler() const {
    I_ClientHandler* const handler = GetClientHandler();
    if (!handler) {
        return;
    }
    if (get_IsProject(mName)) {
        if (!handler->IsProjectAllowed(mName)) {
            throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED_ACL);
        }
        if (handler->IsProjectOpen(mName)) {
            return;
        }
        if (handler->IsProjectKnown(mName)) {
            throw xConnectionError(ERR_CONNECTION_PROJECT_NOT_OPENED, mName);
        }
        throw xReportError(ERR_PROJECT_NOT_FOUND, mName);
    }
    if (!handler->IsDatabaseAllowed(mName)) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED_ACL);
    }
    if (handler->IsDatabaseOpen(mName)) {
        return;
    }
    if (handler->IsDatabaseKnown(mName)) {
        throw xConnectionError(ERR_CONNECTION_DATABASE_NOT_OPENED, mName);
    }
    throw xDBError(ERR_DB_NOT_FOUND, mName);
}

void Node_DatabaseCreateDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Create Database");
    form.Nested([&] {
        form.Line(mName);
        // The flag prints as a number, 1 for IF NOT EXISTS and 0 without it.
        form.Value("IfNotExists", std::int64_t{mIfNotExists});
        form.Node(mProperties.get());
    });
}

void Node_UseDB::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Use Database");
    form.Nested([&] { form.Line(mName); });
}

}  // namespace ork::zsql
