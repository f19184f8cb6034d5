/*
 * Builds the nodes of the SHOW statements and hands each back as its base class, Node_QueryExpr,
 * so that only this unit includes the concrete node headers. The functions keep no state and touch
 * no database; they pass their arguments straight to a constructor. A new SHOW form needs its
 * node's header included here and a function declared in the matching header.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowFactories.h"

#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_EventDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Databases.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Lists.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Schema.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Server.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_TableParts.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Tables.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Users.h"

namespace ork::zsql {

smart_ptr<Node_QueryExpr> MakeNodeShowBackups() {
    return MakeRef<Node_Show_Backups>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowChannels() {
    return MakeRef<Node_Show_Channels>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowConnections() {
    return MakeRef<Node_Show_Connections>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowDatabases() {
    return MakeRef<Node_Show_Databases>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowLogs() {
    return MakeRef<Node_Show_Logs>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowProjects() {
    return MakeRef<Node_Show_Projects>();
}

// The node comes back unbound: its tables and fields are set by DoPreprocessSql, which has to run
// before rows are built.
smart_ptr<Node_QueryExpr> MakeNodeShowUsers() {
    return MakeRef<Node_Show_Users>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowVariables() {
    return MakeRef<Node_Show_Variables>();
}

smart_ptr<Node_QueryExpr> MakeNodeShowZErrors() {
    return MakeRef<Node_Show_ZErrors>();
}

// Picks the constructor that takes a language; the factory above uses the one without arguments.
smart_ptr<Node_QueryExpr> MakeNodeShowZErrorsForLanguage(const String& inLanguage) {
    return MakeRef<Node_Show_ZErrors>(inLanguage);
}

smart_ptr<Node_QueryExpr> MakeNodeShowZLanguages() {
    return MakeRef<Node_Show_ZLanguages>();
}

// Here and in the factories below that take two names, both are Strings, so the compiler would not
// notice them swapped. The table's or owner's name comes first, the database's second.
smart_ptr<Node_QueryExpr> MakeNodeShowChecks(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Checks>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowColumns(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Columns>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowConstraints(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Constraints>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowIndexes(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Indexes>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowKeyValues(const String& inOwnerName, const String& inDatabaseName) {
    return MakeRef<Node_Show_KeyValues>(inOwnerName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowLinks(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Links>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowTriggers(const String& inTableName, const String& inDatabaseName) {
    return MakeRef<Node_Show_Triggers>(inTableName, inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowIdents(const String& inDatabaseName) {
    return MakeRef<Node_Show_Idents>(inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowSequences(const String& inDatabaseName) {
    return MakeRef<Node_Show_Sequences>(inDatabaseName);
}

// The node's constructor takes its String by value and stores it, so the caller's string need not
// outlive the call.
smart_ptr<Node_QueryExpr> MakeNodeShowTables(const String& inDatabaseName) {
    return MakeRef<Node_Show_Tables>(inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowTypes(const String& inDatabaseName) {
    return MakeRef<Node_Show_Types>(inDatabaseName);
}

smart_ptr<Node_QueryExpr> MakeNodeShowProcedures(const String& inDatabaseName, bool inAll) {
    return MakeRef<Node_Show_Procedures>(inDatabaseName, inAll);
}

// A span owns nothing: passing it on copies no names, only the reference to the caller's array.
smart_ptr<Node_QueryExpr> MakeNodeShowKeywords(std::span<const char* const> inTokenNames) {
    return MakeRef<Node_Show_Keywords>(inTokenNames);
}

// Chunk size and offset have the same type, so their order must match the node's constructor;
// swapped, they would still compile.
smart_ptr<Node_QueryExpr> MakeNodeShowLog(const String& inLogName, std::uint64_t inChunkSize,
                                          std::uint64_t inOffset, bool inFromEnd) {
    return MakeRef<Node_Show_Log>(inLogName, inChunkSize, inOffset, inFromEnd);
}

// Null is passed through and lists every user's privileges. An expression that yields no text is
// something else: it lists none.
smart_ptr<Node_QueryExpr> MakeNodeShowUserPrivileges(smart_ptr<ENode> inUser) {
    return MakeRef<Node_Show_User_Privileges>(std::move(inUser));
}

// Leaves the node's table name empty, so a field has to go through MakeNodeShowStatisticsForField.
// The kernel and the server ignore inName, and for a database an empty one means the statement's
// own.
smart_ptr<Node_QueryExpr> MakeNodeShowStatistics(EShowStatisticsKind inKind, const String& inName) {
    return MakeRef<Node_Show_Statistics>(inKind, inName);
}

// The node reads the table's name only for kField. With kTable and the names "a" and "b" it would
// look for a table "b", because the last argument becomes the name of the object sought.
smart_ptr<Node_QueryExpr> MakeNodeShowStatisticsForField(EShowStatisticsKind inKind,
                                                         const String& inTableName,
                                                         const String& inFieldName) {
    return MakeRef<Node_Show_Statistics>(inKind, inTableName, inFieldName);
}

smart_ptr<Node_QueryExpr> MakeNodeEventsShowDef(const String& inDatabaseName) {
    return MakeRef<Node_EventsShowDef>(inDatabaseName);
}

// Every database is asked for by the constructor without arguments, not by an empty name.
smart_ptr<Node_QueryExpr> MakeNodeEventsShowDefAll() {
    return MakeRef<Node_EventsShowDef>();
}

}  // namespace ork::zsql
