/*
 * Fills the result tables of SHOW USERS, SHOW GRANTS and SHOW STATUS. The first two bind their
 * tables, fields and link in DoPreprocessSql and read through them in BuildResultTable, so
 * preparation has to come first. A field object gives the value in its table's current record,
 * which the loops move before they read. SHOW STATUS goes through Find twice, once to report a
 * wrong name at preparation and again to reach the counters when the rows are built.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Users.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RequireObjects.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

constexpr char16_t kUserTable[] = u"sysuser";
constexpr char16_t kPrivilegeTable[] = u"sysprivilege";

// Turns a missing link into an error that carries its name, so callers may use the result without
// a null test.
smart_ptr<I_Link> BindLink(const I_TableEx& inTable, const String& inName) {
    smart_ptr<I_Link> link = inTable.get_Link(inName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, inName);
    }
    return link;
}

// Reads the field in its table's current record. A missing value object and a null value both come
// out as an empty string.
String TextOf(const I_FieldEx& inField) {
    const smart_ptr<I_Value> value = inField.GetValue();
    return value && !value->get_IsNull() ? value->get_String() : String();
}

}  // namespace

// SHOW USERS

void Node_Show_Users::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    // The members hold the table and its fields from here until BuildResultTable, which
    // dereferences them without a test.
    mUsers = &RequireTable(ioEnvironment.get_Database(), kUserTable);
    mName = &RequireField(*mUsers, "fld_name");
    mIsAdmin = &RequireField(*mUsers, "fld_is_admin");
}

// The columns are added once, and the references they return are written anew for each record
// between BeginRow and AddRow. The walk moves the table's current record. An empty table gives the
// two columns and no rows.
void Node_Show_Users::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    I_Value& name = ioResult.AddString("fld_Name", 64);
    I_Value& isAdmin = ioResult.AddColumn("fld_IsAdmin", EValueType::kBoolean);
    for (bool more = mUsers->FirstRecord(); more; more = mUsers->NextRecord()) {
        ioResult.BeginRow();
        name.put_String(TextOf(*mName));
        const smart_ptr<I_Value> admin = mIsAdmin->GetValue();
        isAdmin.put_Boolean(admin && admin->get_Boolean());
        ioResult.AddRow();
    }
}

// SHOW GRANTS

Node_Show_User_Privileges::Node_Show_User_Privileges(smart_ptr<ENode> inUser) : mUser(std::move(inUser)) {}

// The name is printed only after a preparation has found one, so a node that is not yet prepared,
// or that lists every user, prints a single line.
void Node_Show_User_Privileges::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show user privileges");
    if (!mUserName.isEmpty()) {
        ioLines.push_back("  " + mUserName);
    }
}

void Node_Show_User_Privileges::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    // The node may be prepared again. Without this, the name of an earlier preparation would
    // remain when the expression now gives no text.
    mUserName.clear();
    if (mUser) {
        // The expression is resolved before it is asked for its text. If it gives none, mUserName
        // stays empty while mUser is set, and BuildResultTable then lists nothing.
        ResolveInPlace(mUser, ioEnvironment);
        if (const auto user = mUser->TryString(0)) {
            mUserName = String(*user);
        }
    }
    I_DatabaseEx& database = ioEnvironment.get_Database();
    mUsers = &RequireTable(database, kUserTable);
    mName = &RequireField(*mUsers, "fld_name");
    mPrivileges = &RequireTable(database, kPrivilegeTable);
    mFlags = &RequireField(*mPrivileges, "fld_privilege_flag");
    mOption = &RequireField(*mPrivileges, "fld_privilege_option");
    mObjectType = &RequireField(*mPrivileges, "fld_object_type");
    mObjectName = &RequireField(*mPrivileges, "fld_object_name");
    mToUser = BindLink(*mPrivileges, "Lnk_sysprivilege_sysuser");
    // The link returned is dropped: the call serves to fail the preparation when the table lacks
    // this link.
    BindLink(*mPrivileges, "Lnk_sysprivilege_sysprivilege");
}

void Node_Show_User_Privileges::BuildResultTable(SqlEnvironment&, ShowResult& ioResult, Node_Explain*) {
    // Each text belongs to one bit of the record's flags. Flags of 0x05 hold 0x01 and 0x04 and
    // give "Read Update ", with the last space kept. All five texts together take 39 characters,
    // within the 100 of the column.
    constexpr std::pair<std::uint32_t, std::u16string_view> kPrivilegeTexts[] = {{0x01, u"Read "},
                                                                                 {0x02, u"Insert "},
                                                                                 {0x04, u"Update "},
                                                                                 {0x08, u"Delete "},
                                                                                 {0x10, u"Alter schema "}};
    I_Value& userName = ioResult.AddString("userName", 64);
    I_Value& privilegeName = ioResult.AddVarChar("privilegeName", kFieldNoFlags, 100);
    I_Value& option = ioResult.AddColumn("privilegeOption", EValueType::kBoolean);
    I_Value& objectType = ioResult.AddString("privilegeObjectType", 20);
    I_Value& objectName = ioResult.AddVarChar("privilegeObjectName", kFieldNoFlags, 500);

    // A user who asks about one user is told nothing of the others: a name that no record holds has none.
    const bool isOneUser = mUser != nullptr;
    smart_ptr<I_RowSet> privileges;
    // The test is on mUser, not on the text of the name. A name that came out empty must not fall
    // into the first branch, which would list the privileges of everybody.
    if (!isOneUser) {
        privileges = mPrivileges->SelectAllRecords();
    } else if (!mUserName.isEmpty()) {
        // A clone of the field's value has the type that FindValue compares with, and writing the
        // wanted name into it leaves the field's own value alone.
        const smart_ptr<I_Value> wanted = mName->GetValue()->Clone(false);
        wanted->put_String(mUserName);
        const smart_ptr<I_RowSet> found = mName->FindValue(*wanted);
        // RecID 0 stands for no record, so a null set and an empty one end alike. If several
        // records held the name, only the first would count.
        const RecID user = found ? RowSetIterator(*found).FirstItem() : 0;
        if (user != 0) {
            privileges = mToUser->FindLinked(user, *mUsers, *mPrivileges);
        }
    }
    // The columns exist by now, so a user who is unknown or has no privileges gets an empty table,
    // not an error.
    if (!privileges) {
        return;
    }
    RowSetIterator records(*privileges);
    for (RecID record = records.FirstItem(); record != 0; record = records.NextItem()) {
        // Makes this the current record of the privileges table. The reads of mFlags, mObjectType,
        // mOption and mObjectName below depend on it.
        mPrivileges->put_RecID(record);
        ioResult.BeginRow();
        String user = isOneUser ? mUserName : String();
        if (!isOneUser) {
            // Follows the same link the other way, from the privilege to its user. The name can be
            // read only once mUsers stands on that record; if there is no owner or the move fails,
            // the name stays empty.
            const smart_ptr<I_RowSet> owners = mToUser->FindLinked(record, *mPrivileges, *mUsers);
            const RecID owner = owners ? RowSetIterator(*owners).FirstItem() : 0;
            if (owner != 0 && mUsers->put_RecID(owner)) {
                user = TextOf(*mName);
            }
        }
        userName.put_String(user);
        const std::uint32_t flags = mFlags->GetValue()->get_ULong();
        // Filled only for a database record. Server and project records show an empty privilege
        // name, whatever their flags are.
        String privilege;
        switch (mObjectType->GetValue()->get_ULong()) {
            case 0: objectType.put_String(u"Server"); break;
            case 1:
                objectType.put_String(u"Database");
                for (const auto& [bit, text] : kPrivilegeTexts) {
                    if ((flags & bit) != 0) {
                        privilege += text;
                    }
                }
                break;
            case 2: objectType.put_String(u"Project"); break;
            // One record of another object type ends the whole statement, even when rows were
            // added before it.
            default: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not server or database privileges");
        }
        privilegeName.put_String(privilege);
        option.put_Boolean(mOption->GetValue()->get_Boolean());
        const smart_ptr<I_Value> object = mObjectName->GetValue();
        objectName.put_String(!object || object->get_IsNull() ? String(u"*") : object->get_String());
        ioResult.AddRow();
    }
}

// SHOW STATUS

Statistics* Node_Show_Statistics::Find(SqlEnvironment& ioEnvironment, smart_ptr<I_Unknown>& outOwner) const {
    I_DatabaseEx& current = ioEnvironment.get_Database();
    switch (mKind) {
        case EKind::kKernel: return &gKernelStatistics;
        case EKind::kServer: return &gServerStatistics;
        case EKind::kDatabase: {
            if (mName.isEmpty()) {
                outOwner = &current;
                return &current.get_Statistics();
            }
            I_ManagedDatabase* managed = DatabaseManager::get_DatabaseManager()->get_Database(mName);
            const smart_ptr<I_DatabaseEx> database = managed ? QueryAs<I_DatabaseEx>(managed) : nullptr;
            if (!database) {
                throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mName);
            }
            // Another database is listed only where the connection may use it.
            ResolveDatabase(ioEnvironment, mName);
            outOwner = database;
            return &database->get_Statistics();
        }
        case EKind::kTable: {
            I_TableEx* table = current.FindTable(mName);
            if (!table) {
                throw xTableError(ERR_TABLE_NOT_FOUND, mName);
            }
            outOwner = table;
            return &table->get_Statistics();
        }
        case EKind::kLink: {
            I_Link* link = current.FindLink(mName);
            if (!link) {
                throw xLinkError(ERR_LINK_NOT_FOUND, mName);
            }
            outOwner = link;
            return &link->get_Statistics();
        }
        case EKind::kIndex: {
            I_Index* index = current.FindIndex(mName);
            if (!index) {
                throw xIndexError(ERR_INDEX_NOT_FOUND, mName);
            }
            outOwner = index;
            return &index->get_Statistics();
        }
        case EKind::kField: {
            I_TableEx* table = current.FindTable(mTableName);
            I_FieldEx* field = table ? table->FindField(mName) : nullptr;
            // A missing table, a missing field and a field that keeps no statistics all end in the
            // same error.
            if (!field || !field->get_Statistics()) {
                throw xFieldError(ERR_FIELD_NOT_FOUND, String());
            }
            outOwner = field;
            return field->get_Statistics();
        }
    }
    // Reached only by a kind outside the enumeration's values, since each case above returns or
    // throws.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using this object type");
}

void Node_Show_Statistics::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    // Find writes to a local first, so a failed preparation leaves mOwner as it was. For the
    // kernel and the server the local stays null, which clears an owner held before.
    smart_ptr<I_Unknown> owner;
    Find(ioEnvironment, owner);
    mOwner = std::move(owner);
}

void Node_Show_Statistics::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                            Node_Explain*) {
    // The object found when the statement was prepared may have been dropped or closed since: then the name
    // names another object, or none, and the statement fails as its preparation would now.
    const Statistics* statistics = Find(ioEnvironment, mOwner);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& value = ioResult.AddColumn("fld_value", EValueType::kLLong);
    I_Value& level = ioResult.AddColumn("fld_level", EValueType::kUShort);
    const auto dictionary = statistics->GetDictionary();
    // The index is both the place in the dictionary and the key of the counter, so the loop stops
    // at the shorter of the two. Ten names with eight keys give eight rows.
    for (unsigned index = 0; index < dictionary.size() && index < statistics->GetKeyCount(); ++index) {
        ioResult.BeginRow();
        name.put_Utf8(dictionary[index].name);
        value.put_LLong(statistics->Get(index));
        level.put_UShort(static_cast<std::uint16_t>(dictionary[index].level));
        ioResult.AddRow();
    }
}

}  // namespace ork::zsql
