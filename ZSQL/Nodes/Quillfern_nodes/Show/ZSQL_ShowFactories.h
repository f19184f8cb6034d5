#pragma once

#include <cstdint>
#include <span>

#include "ZShared/Objects/Unknown.h"

namespace ork {
class ENode;
class String;
}  // namespace ork

namespace ork::zsql {

class Node_QueryExpr;

/// The object whose counters SHOW STATUS lists. The numbers are those the statement's kind is known by.
enum class EShowStatisticsKind : std::uint32_t {
    kDatabase = 0,
    kKernel = 1,
    kField = 2,
    kLink = 3,
    kIndex = 4,
    kServer = 5,
    kTable = 6,
};

// The nodes of the SHOW statements, one factory for each form, so that whoever builds them from a
// statement's tree needs none of their classes. Each makes its node from the arguments as written and does
// nothing more: names are looked up when the statement runs. An empty database name stands for the
// statement's own database, an empty table name for every table.

smart_ptr<Node_QueryExpr> MakeNodeShowBackups();
smart_ptr<Node_QueryExpr> MakeNodeShowChannels();
smart_ptr<Node_QueryExpr> MakeNodeShowConnections();
smart_ptr<Node_QueryExpr> MakeNodeShowDatabases();
smart_ptr<Node_QueryExpr> MakeNodeShowLogs();
smart_ptr<Node_QueryExpr> MakeNodeShowProjects();
smart_ptr<Node_QueryExpr> MakeNodeShowUsers();
smart_ptr<Node_QueryExpr> MakeNodeShowVariables();
smart_ptr<Node_QueryExpr> MakeNodeShowZErrors();
/// The messages in the language named instead of the connection's. No statement builds it.
smart_ptr<Node_QueryExpr> MakeNodeShowZErrorsForLanguage(const String& inLanguage);
/// No statement builds it.
smart_ptr<Node_QueryExpr> MakeNodeShowZLanguages();

smart_ptr<Node_QueryExpr> MakeNodeShowChecks(const String& inTableName, const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowColumns(const String& inTableName, const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowConstraints(const String& inTableName, const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowIndexes(const String& inTableName, const String& inDatabaseName);
/// The owner's name is kept and printed; every store of the database is listed.
smart_ptr<Node_QueryExpr> MakeNodeShowKeyValues(const String& inOwnerName, const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowLinks(const String& inTableName, const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowTriggers(const String& inTableName, const String& inDatabaseName);

smart_ptr<Node_QueryExpr> MakeNodeShowIdents(const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowSequences(const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowTables(const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowTypes(const String& inDatabaseName);
smart_ptr<Node_QueryExpr> MakeNodeShowProcedures(const String& inDatabaseName, bool inAll);

/// inTokenNames is the tree parser's table of token names, which outlives every node.
smart_ptr<Node_QueryExpr> MakeNodeShowKeywords(std::span<const char* const> inTokenNames);
smart_ptr<Node_QueryExpr> MakeNodeShowLog(const String& inLogName, std::uint64_t inChunkSize,
                                          std::uint64_t inOffset, bool inFromEnd);
/// inUser is null for every user.
smart_ptr<Node_QueryExpr> MakeNodeShowUserPrivileges(smart_ptr<ENode> inUser);
smart_ptr<Node_QueryExpr> MakeNodeShowStatistics(EShowStatisticsKind inKind, const String& inName);
/// The field that inTableName and inFieldName name.
smart_ptr<Node_QueryExpr> MakeNodeShowStatisticsForField(EShowStatisticsKind inKind,
                                                         const String& inTableName,
                                                         const String& inFieldName);

/// The events of the database named.
smart_ptr<Node_QueryExpr> MakeNodeEventsShowDef(const String& inDatabaseName);
/// The events of every database, each with its database's name.
smart_ptr<Node_QueryExpr> MakeNodeEventsShowDefAll();

}  // namespace ork::zsql
