#pragma once

#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_Constraint;
class I_DatabaseEx;
class I_Index;
class I_IndexStyle;
class I_Link;
class I_Sequence;
class I_StoredProcedure;
class I_Trigger;
class I_Type;
}  // namespace ork

namespace ork::zsql {

// How the catalogue statements find the objects they name. A name that is a variable or parameter visible
// to the statement, with a value that is not NULL, stands for the object named by that value, so that a
// routine can name objects through its variables. The lookups that take a database first refuse a closed one
// with ERR_OS_FILE_NOT_OPEN. A miss throws the object's not-found error with the name that was looked up.

/// The name as the statement means it: the value of a variable of that name, when it has one.
String ResolveName(const SqlEnvironment& inEnvironment, const String& inName);

/// An empty name is the statement's database; otherwise the open database of that name, which a connection
/// of the host's server may list only when its handler allows it (ERR_CONNECTION_OPERATION_REFUSED_ACL).
/// ERR_DB_NOT_FOUND names what was looked up, and is empty when there is no name and no database.
smart_ptr<I_DatabaseEx> ResolveDatabase(SqlEnvironment& ioEnvironment, const String& inName);

/// Throws ERR_OS_FILE_NOT_OPEN for a closed database.
void CheckIsOpen(const I_DatabaseEx& inDatabase);

smart_ptr<I_TableEx> ResolveTable(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                  const String& inName);

/// A table or a view of that database, a view with its query ready to run against it; neither is not an
/// error here. A name of both kinds is ERR_DATABASE_AMBIGUOUS_IDENTIFIER.
TableOrView ResolveTableOrView(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName);

smart_ptr<I_Constraint> ResolveConstraint(SqlEnvironment& ioEnvironment, I_TableEx& ioTable,
                                          const String& inName);
smart_ptr<I_Index> ResolveIndex(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                const String& inName);
smart_ptr<I_IndexStyle> ResolveIndexStyle(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                          const String& inName);
smart_ptr<I_Link> ResolveLink(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName);
smart_ptr<I_StoredProcedure> ResolveProcedure(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                              const String& inName);
smart_ptr<I_Sequence> ResolveSequence(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                      const String& inName);
smart_ptr<I_Trigger> ResolveTrigger(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase,
                                    const String& inName);
smart_ptr<I_Type> ResolveType(SqlEnvironment& ioEnvironment, I_DatabaseEx& ioDatabase, const String& inName);

}  // namespace ork::zsql
