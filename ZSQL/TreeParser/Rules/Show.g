// SHOW statements: each lists objects or the state of the engine as a query.

#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowFactories.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

// A variant that takes no names ignores any children.
showStatement returns [smart_ptr<Node_QueryExpr> node] { String t, d; bool all = false; smart_ptr<ENode> user; }
    :   IMG_SHOW_BACKUPS { node = MakeNodeShowBackups(); }
    |   IMG_SHOW_CHANNELS { node = MakeNodeShowChannels(); }
    |   IMG_SHOW_CONNECTIONS { node = MakeNodeShowConnections(); }
    |   IMG_SHOW_LOGS { node = MakeNodeShowLogs(); }
    |   IMG_SHOW_DATABASES { node = MakeNodeShowDatabases(); }
    |   IMG_SHOW_PROJECTS { node = MakeNodeShowProjects(); }
    |   IMG_SHOW_VARIABLES { node = MakeNodeShowVariables(); }
    |   IMG_SHOW_ZERRORS { node = MakeNodeShowZErrors(); }
    // The words are those of this parser's own vocabulary.
    |   IMG_SHOW_ZKEYWORDS { node = MakeNodeShowKeywords(std::span<const char* const>(tokenNames, NUM_TOKENS)); }
    |   #(IMG_SHOW_ZIDENTS (d=showName)?) { node = MakeNodeShowIdents(d); }
    |   node=showLog
    |   node=showStatus
    |   IMG_SHOW_USERS { node = MakeNodeShowUsers(); }
    |   #(IMG_SHOW_GRANTS (user=userValue)?) { node = MakeNodeShowUserPrivileges(user); }
    |   #(IMG_SHOW_TABLES (d=showName)?) { node = MakeNodeShowTables(d); }
    |   #(IMG_SHOW_CHECKS t=showName (d=showName)?) { node = MakeNodeShowChecks(t, d); }
    |   #(IMG_SHOW_COLUMNS t=showName (d=showName)?) { node = MakeNodeShowColumns(t, d); }
    |   #(IMG_SHOW_CONSTRAINTS t=showName (d=showName)?) { node = MakeNodeShowConstraints(t, d); }
    |   #(IMG_SHOW_INDEXES t=showName (d=showName)?) { node = MakeNodeShowIndexes(t, d); }
    |   #(IMG_SHOW_SEQUENCES (d=showName)?) { node = MakeNodeShowSequences(d); }
    |   #(IMG_SHOW_TYPES (d=showName)?) { node = MakeNodeShowTypes(d); }
    |   #(IMG_SHOW_KEYVALUES showOwnerAndDatabase[t, d]) { node = MakeNodeShowKeyValues(t, d); }
    |   #(IMG_SHOW_LINKS showOwnerAndDatabase[t, d]) { node = MakeNodeShowLinks(t, d); }
    |   #(IMG_SHOW_TRIGGERS showOwnerAndDatabase[t, d]) { node = MakeNodeShowTriggers(t, d); }
    |   #(IMG_SHOW_PROCEDURES ("all" { all = true; })? (d=showName)?) { node = MakeNodeShowProcedures(d, all); }
    // The lexer folds SHOW INDEX STYLES of a table into SHOW INDEXES; alone it names nothing to list.
    |   styles:IMG_SHOW_INDEX_STYLES { throw syntax::NoViableAltException(styles); }
    |   node=showPropertiesQuery
    |   #(IMG_SHOW_EVENTS (d=showName { all = true; })?)
        { node = all ? MakeNodeEventsShowDef(d) : MakeNodeEventsShowDefAll(); }
    ;

// SHOW LOG chunk [, offset] [FROM START]: without START the chunk is counted from the end.
showLog returns [smart_ptr<Node_QueryExpr> node] { std::uint64_t offset = 0; bool fromEnd = true; String log; }
    :   #(  IMG_SHOW_SERVER_LOG chunk:UINT
            (at:UINT { offset = ReadUnsigned64(at->getText()); })?
            ("start" { fromEnd = false; })?
            (name:CONST_STR { log = Text(name); })?
        )
        { node = MakeNodeShowLog(log, ReadUnsigned64(chunk->getText()), offset, fromEnd); }
    ;

// One name is the database's; of two, the first is the owner's. An empty first name counts as none.
showOwnerAndDatabase[String& owner, String& database] { String first; }
    :   (   first=showName { database = first; }
            (database=showName { owner = first; })?
        )?
    ;

// SHOW STATUS without a target lists the kernel's counters.
showStatus returns [smart_ptr<Node_QueryExpr> node]
    { using EKind = EShowStatisticsKind; EKind kind = EKind::kKernel; String name; smart_ptr<ENode_Field_Desc> field; }
    :   #(  IMG_SHOW_STATUS
            (   "database" { kind = EKind::kDatabase; } (name=showName)?
            |   "table" { kind = EKind::kTable; } name=showName
            |   "link" { kind = EKind::kLink; } name=showName
            |   "index" { kind = EKind::kIndex; } name=showName
            |   ("column" | "field") { kind = EKind::kField; } field=tableDotColumn
            |   "server" { kind = EKind::kServer; }
            )?
        )
        {
            node = field ? MakeNodeShowStatisticsForField(kind, field->mTableName, field->mFieldName)
                         : MakeNodeShowStatistics(kind, name);
        }
    ;

showName returns [String name]
    :   n:IDENT { name = Text(n); }
    ;
