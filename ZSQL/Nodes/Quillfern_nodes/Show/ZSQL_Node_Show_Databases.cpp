/*
 * Lists databases or projects in up to three passes that fill one result. The first walks the
 * databases open in the process and keeps those of the wanted kind. Where there is a client
 * handler, a second pass adds the registered names that are not open, and a third adds the names
 * the handler gives as unregistered. The first two passes collect what they list in one vector,
 * which the third needs, so their order matters. mListProjects picks the project or the database
 * call of the handler throughout.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Databases.h"

#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// The comparison adds 1 or 0. A table without a storage adds 0, so a permanent table, one without
// storage and one of another kind count as 1.
std::uint32_t CountUserTables(const I_DatabaseEx& inDatabase) {
    std::uint32_t count = 0;
    for (const smart_ptr<I_TableEx>& table : inDatabase.get_TablesEx()) {
        const I_TableStorage* storage = table->get_Storage();
        count += storage && storage->get_TableKind() == ETableKind::kPermanent;
    }
    return count;
}

}  // namespace

void Node_Show_Databases::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back(mListProjects ? "Show projects" : "Show databases");
}

void Node_Show_Databases::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& locale = ioResult.AddColumn("fld_locale", EValueType::kString, kFieldNullable);
    I_Value& encoding = ioResult.AddColumn("fld_encoding", EValueType::kString, kFieldNullable);
    I_Value& tableCount = ioResult.AddColumn("fld_table_count", EValueType::kULong, kFieldNullable);
    I_Value& linkCount = ioResult.AddColumn("fld_link_count", EValueType::kULong, kFieldNullable);
    I_Value& caseSensitive =
        ioResult.AddColumn("fld_idents_case_sensitive", EValueType::kBoolean, kFieldNullable);
    I_Value& registered = ioResult.AddColumn("fld_registered", EValueType::kBoolean, kFieldNullable);
    I_Value& exists = ioResult.AddColumn("fld_exists", EValueType::kBoolean, kFieldNullable);
    I_Value& acl = ioResult.AddVarChar("fld_ACL");

    // Null when there is no handler to ask. The two lambdas below use it unchecked, so they are
    // called only where it has been tested.
    I_ClientHandler* handler = GetClientHandler();
    const auto existsOnServer = [&](const String& inName) {
        return mListProjects ? handler->ProjectExists(inName) : handler->DatabaseExists(inName);
    };
    const auto aclOf = [&](const String& inName) {
        return mListProjects ? handler->get_ProjectACL(inName) : handler->get_DatabaseACL(inName);
    };
    std::vector<String> shown;

    DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    for (std::uint32_t position = 1; position <= manager.get_DatabaseCount(); ++position) {
        I_ManagedDatabase* managed = manager.get_Database(position);
        const smart_ptr<I_DatabaseEx> database = managed ? QueryAs<I_DatabaseEx>(managed) : nullptr;
        // The position may hold no managed entry, or one that gives no I_DatabaseEx; both are
        // passed over like a database of the other kind.
        if (!database || get_IsProject(database.get()) != mListProjects) {
            continue;
        }
        // With a handler the lower-case name is used for the row, for both questions to the
        // handler and for the list of shown names, so these four agree.
        const String databaseName = handler ? database->get_Name().toLower() : database->get_Name();
        ioResult.BeginRow();
        name.put_String(databaseName);
        // When this query gives null, both columns stay unset and so NULL.
        if (const auto* localizable = QueryAs<I_Localizable>(database)) {
            locale.put_Utf8(localizable->get_LocaleName());
            encoding.put_String(localizable->get_StorageEncoding());
        }
        tableCount.put_ULong(CountUserTables(*database));
        linkCount.put_ULong(database->get_LinkCount());
        caseSensitive.put_Boolean(database->get_IdentsCaseSensitive());
        registered.put_Boolean(true);
        exists.put_Boolean(handler ? existsOnServer(databaseName) : true);
        acl.put_String(handler ? aclOf(databaseName) : String());
        ioResult.AddRow();
        if (handler) {
            shown.push_back(databaseName);
        }
    }
    if (!handler) {
        return;
    }
    const std::uint16_t registeredCount =
        mListProjects ? handler->get_RegisteredProjectCount() : handler->get_RegisteredDatabaseCount();
    for (std::uint16_t position = 1; position <= registeredCount; ++position) {
        const String registeredName = mListProjects ? handler->get_RegisteredProjectName(position)
                                                    : handler->get_RegisteredDatabaseName(position);
        // One that is open was listed above.
        if (manager.get_Database(ExtractFileName(registeredName))) {
            continue;
        }
        // Nothing is open to read from here, so locale, encoding, both counts and case sensitivity
        // stay NULL, which differs from a count of 0.
        ioResult.BeginRow();
        name.put_String(registeredName);
        registered.put_Boolean(true);
        // A registration does not prove that the database is there, so the handler is asked.
        exists.put_Boolean(existsOnServer(registeredName));
        acl.put_String(aclOf(registeredName));
        ioResult.AddRow();
        shown.push_back(registeredName);
    }
    // Takes the names of both passes above, so it has to come after them.
    const std::vector<String> unregistered =
        mListProjects ? handler->GetUnregisteredProjects(shown) : handler->GetUnregisteredDatabases(shown);
    for (const String& other : unregistered) {
        ioResult.BeginRow();
        name.put_String(other);
        registered.put_Boolean(false);
        exists.put_Boolean(true);
        acl.put_String(String());
        ioResult.AddRow();
    }
}

}  // namespace ork::zsql
