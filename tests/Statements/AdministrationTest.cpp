// The administration statements against a host's server: what the host is asked, in which order and with
// which arguments, and what it refuses.

#include "ZSQL/Engine/Driver/ZSQL_DumpCommandRunner.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using AdministrationTest = SqlTest;

/// What the host answers about every name it is asked, and what it is asked.
struct HostCase {
    // HostCase keeps only a pointer to the text, so a text built at run time has to live until the
    // cases have run.
    const char* sql;
    bool isAdministrator;
    // One answer serves for every name in the case, for databases and projects alike.
    bool exists;
    bool open;
    // Compared as a whole and in order, so one call too many fails the case just as a missing one
    // does. An empty list says that the statement was refused before the host was asked.
    std::vector<std::string> calls;
    ErrorCode error = ERR_OK;
    // The defaults of this field and the one before it let a case that succeeds end after its
    // calls.
    bool allowed = true;
};

// Each case gets a new handler, so its list of calls starts empty. The calls are compared after an
// expected error too, because a refusal may come only after certain questions.
void RunHostCases(zsql::I_SqlDatabase& ioSql, std::span<const HostCase> inCases) {
    for (const HostCase& c : inCases) {
        TestClientHandler client;
        client.mIsAdministrator = c.isAdministrator;
        client.mExists = c.exists;
        client.mAllowed = c.allowed;
        client.mOpen = c.open;
        {
            // The block limits how long the context points to this client, which is a local object
            // and is gone after the case.
            const StValue connection(GetClientContext()->mClientHandler, &client);
            if (c.error == ERR_OK) {
                EXPECT_NO_THROW(ioSql.SqlExecute(c.sql)) << c.sql;
            } else {
                EXPECT_ERROR(c.error, ioSql.SqlExecute(c.sql)) << c.sql;
            }
        }
        EXPECT_EQ(client.mCalls, c.calls) << c.sql;
    }
}

// Registering, unregistering and dropping connections need an administrator: without one the
// statement fails and the host gets no call.
TEST_F(AdministrationTest, RegistrationsGoToTheServer) {
    // Names reach the host in lower case, a quoted location keeps its spelling, and a missing
    // location arrives as ''. A project name gets the ending .zsp unless it has it: Rep and
    // "Rep.zsp" both arrive as rep.zsp. Unregistering makes a second call, OnDatabaseUnregistered,
    // for projects too.
    const HostCase cases[] = {
        {"REGISTER DATABASE MyDb", true, false, false, {"RegisterDatabase mydb ''"}},
        {"REGISTER DATABASE MyDb '/srv/My.zdb'", true, false, false, {"RegisterDatabase mydb /srv/My.zdb"}},
        {"UNREGISTER DATABASE Sales",
         true,
         false,
         false,
         {"UnRegisterDatabase sales", "OnDatabaseUnregistered"}},
        {"DROP CONNECTIONS FOR DATABASE Sales", true, false, false, {"DropConnections sales"}},
        {"REGISTER PROJECT Rep 'r.zsp'", true, false, false, {"RegisterProject rep.zsp r.zsp"}},
        {"UNREGISTER PROJECT \"Rep.zsp\"",
         true,
         false,
         false,
         {"UnRegisterProject rep.zsp", "OnDatabaseUnregistered"}},
        {"REGISTER DATABASE MyDb", false, false, false, {}, ERR_CONNECTION_OPERATION_REFUSED},
        {"UNREGISTER PROJECT rep", false, false, false, {}, ERR_CONNECTION_OPERATION_REFUSED},
        {"DROP CONNECTIONS OF DATABASE sales", false, false, false, {}, ERR_CONNECTION_OPERATION_REFUSED},
        {"DROP LOG 'server.log'", true, false, false, {"DropLog server.log"}},
    };
    RunHostCases(*mSql, cases);
}

// An administrator may set a password without the old one. Another user may change only their own,
// matched without regard to case, and must give the old one; without it the error is about the
// password, and for another person's name it is a refusal.
TEST_F(AdministrationTest, UsersAndPrivilegesGoToTheServer) {
    // Each user in a list has their own options: Ann gets no password and 0, bob gets both.
    // Privileges arrive as one mask in which NONE clears what stood before it, so READ, NONE,
    // INSERT leaves 0x2. UPDATE, DELETE and ALTER together are 0x1C. The first number is 1 for a
    // database and 2 for a project, and the name * arrives as an empty one.
    const HostCase cases[] = {
        {"CREATE USER Ann, bob IDENTIFIED BY 'pw' WITH ADMIN OPTION",
         true,
         false,
         false,
         {"CreateUser Ann <none> 0", "CreateUser bob pw 1"}},
        {"CREATE USER ann", false, false, false, {}, ERR_CONNECTION_OPERATION_REFUSED},
        {"DROP USER ann, bob", true, false, false, {"DropUser ann", "DropUser bob"}},
        {"DROP USER ann", false, false, false, {}, ERR_CONNECTION_OPERATION_REFUSED},
        {"SET PASSWORD OF bob TO 'new'", true, false, false, {"SetUserPassword bob new"}},
        {"SET PASSWORD OF USER bob IDENTIFIED BY 'old' TO 'new'",
         true,
         false,
         false,
         {"ChangeUserPassword bob old new"}},
        // An empty old password is one to check, so that a user who has none can set one.
        {"SET PASSWORD OF TESTER IDENTIFIED BY '' TO 'new'", false, false, false, {"ChangePassword '' new"}},
        {"SET PASSWORD OF bob IDENTIFIED BY 'old' TO 'new'",
         false,
         false,
         false,
         {},
         ERR_CONNECTION_OPERATION_REFUSED},
        {"SET PASSWORD OF tester TO 'new'",
         false,
         false,
         false,
         {},
         ERR_CONNECTION_INVALID_USER_NAME_OR_PASSWORD},
        // The host alone decides who may grant.
        {"GRANT READ, NONE, INSERT ON DATABASE d.* TO 'u1', 'u2'",
         false,
         false,
         false,
         {"GrantPrivileges 1 d 0x2 u1 u2"}},
        {"GRANT ALL PRIVILEGES ON PROJECT p.* TO 'u'",
         false,
         false,
         false,
         {"GrantPrivileges 2 p 0xFFFFFFFF u"}},
        {"REVOKE UPDATE, DELETE, ALTER ON d.* FROM 'u'", true, false, false, {"RevokePrivileges 1 d 0x1C u"}},
        {"GRANT READ ON \"*\".* TO 'u'", true, false, false, {"GrantPrivileges 1 '' 0x1 u"}},
    };
    RunHostCases(*mSql, cases);
}

// No case here has an administrator, so these statements do not depend on that answer. Existence
// is asked before anything is created or dropped.
TEST_F(AdministrationTest, DatabasesAndProjectsAreTheServers) {
    // For a database that exists, IF NOT EXISTS turns the error into a question whether it is
    // open, and opens it if not. IF EXISTS on a missing one ends after the question without an
    // error.
    const HostCase cases[] = {
        {"CREATE DATABASE Nd",
         false,
         false,
         false,
         {"get_DatabaseNameFlag Nd", "MakeSqlDatabase Nd", "DatabaseExists Nd", "CreateDatabase Nd 1"}},
        {"CREATE DATABASE ed",
         false,
         true,
         false,
         {"get_DatabaseNameFlag ed", "MakeSqlDatabase ed", "DatabaseExists ed"},
         ERR_DATABASE_ALREADY_EXISTS},
        {"CREATE DATABASE IF NOT EXISTS ed",
         false,
         true,
         false,
         {"get_DatabaseNameFlag ed", "MakeSqlDatabase ed", "DatabaseExists ed", "IsDatabaseOpen ed",
          "OpenDatabase ed"}},
        {"CREATE DATABASE IF NOT EXISTS ed",
         false,
         true,
         true,
         {"get_DatabaseNameFlag ed", "MakeSqlDatabase ed", "DatabaseExists ed", "IsDatabaseOpen ed"}},
        {"DROP DATABASE ed", false, true, false, {"DatabaseExists ed", "DropDatabase ed null"}},
        {"DROP DATABASE nd", false, false, false, {"DatabaseExists nd"}, ERR_DB_NOT_FOUND},
        {"DROP DATABASE IF EXISTS nd", false, false, false, {"DatabaseExists nd"}},
        {"DROP PROJECT ep", false, true, false, {"ProjectExists ep", "DropProject ep null"}},
        {"DROP PROJECT np", false, false, false, {"ProjectExists np"}, ERR_PROJECT_NOT_FOUND},
        {"DROP PROJECT IF EXISTS np", false, false, false, {"ProjectExists np"}},
    };
    RunHostCases(*mSql, cases);
}

// The order of the questions is permission, then open, then known. Permission comes first, so a
// user without it does not learn whether the name exists.
TEST_F(AdministrationTest, UseAsksTheServerFirst) {
    const std::string own = mDatabase->get_Name().toUtf8();
    const std::string use = "USE \"" + own + "\"";
    // Stands in the place of allowed, whose default is true.
    constexpr bool kRefused = false;
    // A name that is not open gives one of two errors: not opened if the host knows it, not found
    // if it does not. Only the last case succeeds, since it names the database that this process
    // has open.
    const HostCase cases[] = {
        {"USE d", false, true, true, {"IsDatabaseAllowed d"}, ERR_CONNECTION_OPERATION_REFUSED_ACL, kRefused},
        {"USE d",
         false,
         true,
         false,
         {"IsDatabaseAllowed d", "IsDatabaseOpen d", "IsDatabaseKnown d"},
         ERR_CONNECTION_DATABASE_NOT_OPENED},
        {"USE d",
         false,
         false,
         false,
         {"IsDatabaseAllowed d", "IsDatabaseOpen d", "IsDatabaseKnown d"},
         ERR_DB_NOT_FOUND},
        // Open for the server, but not in this process.
        {"USE d", false, true, true, {"IsDatabaseAllowed d", "IsDatabaseOpen d"}, ERR_DB_NOT_FOUND},
        {"USE \"p.zsp\"",
         false,
         true,
         true,
         {"IsProjectAllowed p.zsp"},
         ERR_CONNECTION_OPERATION_REFUSED_ACL,
         kRefused},
        {"USE \"p.zsp\"",
         false,
         true,
         false,
         {"IsProjectAllowed p.zsp", "IsProjectOpen p.zsp", "IsProjectKnown p.zsp"},
         ERR_CONNECTION_PROJECT_NOT_OPENED},
        {"USE \"p.zsp\"",
         false,
         false,
         false,
         {"IsProjectAllowed p.zsp", "IsProjectOpen p.zsp", "IsProjectKnown p.zsp"},
         ERR_PROJECT_NOT_FOUND},
        {use.c_str(), false, true, true, {"IsDatabaseAllowed " + own, "IsDatabaseOpen " + own}},
    };
    RunHostCases(*mSql, cases);
}

TEST_F(AdministrationTest, DropsAProjectFromItsFileOnlyWhenItOpens) {
    I_Disk_Location::SetAppLocation(mFolder.LocationOf());
    // The location is set for the whole process, so it is reset even when an assertion leaves the
    // test early; later tests would otherwise look in this folder.
    const StOnExit restore([] { I_Disk_Location::SetAppLocation(nullptr); });
    {
        // The inner block closes and releases the project before the drop, so that nothing in the
        // test still holds its files.
        const auto project = zsql::CreateSqlDatabase(EStorageType::kDisk)->get_Database();
        project->put_Location(mFolder.LocationOf("rep.zsp").get());
        project->Create();
        project->Close();
    }
    ASSERT_TRUE(mFolder.LocationOf("rep.zsp")->get_Exists());
    Execute("DROP PROJECT rep");
    EXPECT_FALSE(mFolder.LocationOf("rep.zsp")->get_Exists());
    // The project's second file has to go as well; the drop is not done with rep.zsp alone.
    EXPECT_FALSE(mFolder.LocationOf("rep.dat")->get_Exists());

    // A file that exists but does not open is no missing project, also under IF EXISTS.
    mFolder.WriteFile("bad.zsp", std::string(4096, 'x'));
    EXPECT_ANY_THROW(Execute("DROP PROJECT IF EXISTS bad"));
    EXPECT_TRUE(mFolder.LocationOf("bad.zsp")->get_Exists());
}

// The target's file name begins with the name that the dump creates and uses, sales, but is
// longer. The statements for sales must therefore land in sales.2024.zdb and not make a file of
// their own.
TEST_F(AdministrationTest, ADumpStaysInTheDatabaseItIsLoadedInto) {
    I_Disk_Location::SetAppLocation(mFolder.LocationOf());
    const StOnExit restore([] { I_Disk_Location::SetAppLocation(nullptr); });
    const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
    target->get_Database()->put_Location(mFolder.LocationOf("sales.2024.zdb").get());
    target->get_Database()->Create();

    using enum zsql::DumpCommandRunner::EOutcome;
    zsql::DumpCommandRunner dump(*QueryAs<zsql::I_SqlDatabaseEx>(target),
                                 "CREATE DATABASE IF NOT EXISTS sales; USE sales; CREATE TABLE x (n INT);",
                                 nullptr);
    // Each call runs one statement: CREATE DATABASE, USE and CREATE TABLE give kDone, and the
    // fourth call finds the end.
    for (const auto outcome : {kDone, kDone, kDone, kEndOfScript}) {
        EXPECT_EQ(dump.SqlExecuteDumpCommand(), outcome);
    }
    EXPECT_TRUE(target->get_Database()->get_Table("x"));
    // Table x in the target and no sales.zdb in the folder together show that neither the CREATE
    // nor the USE led away from the target.
    EXPECT_FALSE(mFolder.LocationOf("sales.zdb")->get_Exists());
}

}  // namespace
}  // namespace ork::test
