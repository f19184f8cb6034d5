/*
 * Turns the names written in a statement into the objects they stand for, or throws the error of
 * the object's kind. A name first passes through ResolveName, which lets a variable supply the
 * real one, and is then looked up. ResolveDatabase also asks whether the client may use a database
 * other than the statement's own; the functions that take a database do not repeat that question,
 * so callers get the database from it first. Most lookups share the template Resolve, while
 * tables-or-views and constraints have their own rules.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Managers/DatabaseManager.h"

namespace ork::zsql {
namespace {

/// The object of that name in an open database, or the error of its kind.
template <class Error, class Lookup>
auto Resolve(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName, ErrorCode inCode,
             Lookup inLookup) {
    // Tested before the lookup, so that a closed database is reported as such and not as a missing
    // object.
    CheckIsOpen(ioDatabase);
    const String name = ResolveName(ioEnvironment, inName);
    auto found = inLookup(name);
    if (!found) {
        // The error carries the name that was looked up, which is the variable's value when a
        // variable supplied it.
        throw Error(inCode, name);
    }
    return found;
}

// Asks the client's handler about the database, with a separate question for projects. Where no
// handler exists there is nobody to ask, and the call returns without refusing.
void CheckAllowed(const I_DatabaseEx& inDatabase, const String& inName) {
    I_ClientHandler* handler = GetClientHandler();
    if (!handler) {
        return;
    }
    const bool allowed =
        get_IsProject(&inDatabase) ? handler->IsProjectAllowed(inName) : handler->IsDatabaseAllowed(inName);
    if (!allowed) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED_ACL);
    }
}

}  // namespace

// If a variable named "v" holds "person", the name "v" becomes "person". The value is not looked
// up as a variable in turn. A name without a variable, or whose variable gives no text, is
// returned as written, and an empty name stays empty for the caller to interpret.
String ResolveName(const SqlEnvironment& inEnvironment, const String& inName) {
    if (inName.isEmpty()) {
        return inName;
    }
    const smart_ptr<ENode_Indirect> variable = FindParameterDef(inEnvironment, inName);
    if (!variable) {
        return inName;
    }
    const std::optional<std::u16string_view> value = variable->TryString(0);
    // The text is only a view, so it is copied into a String while the variable is still held.
    return value ? String(*value) : inName;
}

void CheckIsOpen(const I_DatabaseEx& inDatabase) {
    if (!inDatabase.get_IsOpen()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, inDatabase.get_Name());
    }
}

// Does not test that the database is open; callers that need this use CheckIsOpen or a function
// that calls it.
smart_ptr<I_DatabaseEx> ResolveDatabase(SqlEnvironment& ioEnvironment, const String& inName) {
    if (inName.isEmpty()) {
        // An environment may have no database of its own, so the empty name can fail too.
        if (!ioEnvironment.mpDatabase) {
            throw xDBError(ERR_DB_NOT_FOUND, String());
        }
        return ioEnvironment.mpDatabase;
    }
    const String name = ResolveName(ioEnvironment, inName);
    I_ManagedDatabase* managed = DatabaseManager::get_DatabaseManager()->get_Database(name);
    // A managed object that does not offer I_DatabaseEx is treated like an unknown name.
    smart_ptr<I_DatabaseEx> database = managed ? QueryAs<I_DatabaseEx>(managed) : nullptr;
    if (!database) {
        throw xDBError(ERR_DB_NOT_FOUND, name);
    }
    // Compares the objects, not the names, so the statement's own database needs no permission
    // even when it is named explicitly.
    if (database.get() != ioEnvironment.mpDatabase) {
        CheckAllowed(*database, name);
    }
    return database;
}

smart_ptr<I_TableEx> ResolveTable(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                  const String& inName) {
    // FindTable gives a bare pointer; wrapping it in the lambda makes Resolve hold and return a
    // reference.
    return Resolve<xTableError>(
        ioEnvironment, ioDatabase, inName, ERR_TABLE_NOT_FOUND,
        [&](const String& inFound) { return smart_ptr<I_TableEx>(ioDatabase.FindTable(inFound)); });
}

// Finding nothing is no error here: both members are then null, and the caller has to test them.
// At most one is set, since a name that fits a table and a view is refused as ambiguous.
TableOrView ResolveTableOrView(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                               const String& inName) {
    CheckIsOpen(ioDatabase);
    const String name = ResolveName(ioEnvironment, inName);
    TableOrView found = {ioDatabase.FindTable(name), ioDatabase.FindView(name)};
    if (found.table && found.view) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, name);
    }
    return found;
}

// Searches one table, not a database, and makes no test that the database is open. A table that
// cannot hold constraints gives the same error as a missing one, which names both the table and
// the constraint.
smart_ptr<I_Constraint> ResolveConstraint(SqlEnvironment& ioEnvironment, I_TableEx& ioTable,
                                          const String& inName) {
    const String name = ResolveName(ioEnvironment, inName);
    const auto* constraints = QueryAs<I_Constrainable>(&ioTable);
    smart_ptr<I_Constraint> found = constraints ? constraints->get_Constraint(name) : nullptr;
    if (!found) {
        throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, ioTable.get_Name(), name);
    }
    return found;
}

// The lambda captures ioDatabase by reference, which holds because Resolve calls it before
// returning. The functions below rely on the same.
smart_ptr<I_Index> ResolveIndex(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                const String& inName) {
    return Resolve<xIndexError>(ioEnvironment, ioDatabase, inName, ERR_INDEX_NOT_FOUND,
                                [&](const String& inFound) { return ioDatabase.get_Index(inFound); });
}

smart_ptr<I_IndexStyle> ResolveIndexStyle(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                          const String& inName) {
    return Resolve<xIndexStyleError>(
        ioEnvironment, ioDatabase, inName, ERR_INDEX_NOT_FOUND,
        [&](const String& inFound) { return ioDatabase.get_IndexStyle(inFound); });
}

smart_ptr<I_Link> ResolveLink(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName) {
    return Resolve<xLinkError>(ioEnvironment, ioDatabase, inName, ERR_LINK_NOT_FOUND,
                               [&](const String& inFound) { return ioDatabase.get_Link(inFound); });
}

smart_ptr<I_StoredProcedure> ResolveProcedure(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                              const String& inName) {
    return Resolve<xStoredProcedureError>(
        ioEnvironment, ioDatabase, inName, ERR_SP_NOT_FOUND,
        [&](const String& inFound) { return ioDatabase.get_StoredProcedure(inFound); });
}

smart_ptr<I_Sequence> ResolveSequence(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                      const String& inName) {
    return Resolve<xSequenceError>(ioEnvironment, ioDatabase, inName, ERR_SEQUENCE_NOT_FOUND,
                                   [&](const String& inFound) { return ioDatabase.get_Sequence(inFound); });
}

// The trigger is sought by its name in the whole database, so no table is needed to find it.
smart_ptr<I_Trigger> ResolveTrigger(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                    const String& inName) {
    return Resolve<xTriggerError>(ioEnvironment, ioDatabase, inName, ERR_TRIGGER_NOT_FOUND,
                                  [&](const String& inFound) { return ioDatabase.get_Trigger(inFound); });
}

smart_ptr<I_Type> ResolveType(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName) {
    return Resolve<xTypeError>(ioEnvironment, ioDatabase, inName, ERR_TYPE_NOT_FOUND,
                               [&](const String& inFound) { return ioDatabase.get_Type(inFound); });
}

}  // namespace ork::zsql
