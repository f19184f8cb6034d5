// SHOW statements: each lists objects or the state of the engine as a query.

#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_EventDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Databases.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Lists.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Schema.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Server.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_TableParts.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Tables.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Users.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

// A variant that takes no names ignores any children.
showStatement returns [smart_ptr<Node_QueryExpr> node] { String t, d; bool all = false; smart_ptr<ENode> user; }
    :   IMG_SHOW_BACKUPS { node = MakeRef<Node_Show_Backups>(); }
    |   IMG_SHOW_CHANNELS { node = MakeRef<Node_Show_Channels>(); }
    |   IMG_SHOW_CONNECTIONS { node = MakeRef<Node_Show_Connections>(); }
    |   IMG_SHOW_LOGS { node = MakeRef<Node_Show_Logs>(); }
    |   IMG_SHOW_DATABASES { node = MakeRef<Node_Show_Databases>(); }
    |   IMG_SHOW_PROJECTS { node = MakeRef<Node_Show_Projects>(); }
    |   IMG_SHOW_VARIABLES { node = MakeRef<Node_Show_Variables>(); }
    |   IMG_SHOW_ZERRORS { node = MakeRef<Node_Show_ZErrors>(); }
    // The words are those of this parser's own vocabulary.
    |   IMG_SHOW_ZKEYWORDS { node = MakeRef<Node_Show_Keywords>(std::span<const char* const>(tokenNames, NUM_TOKENS)); }
    |   #(IMG_SHOW_ZIDENTS (d=showName)?) { node = MakeRef<Node_Show_Idents>(d); }
    |   node=showLog
    |   node=showStatus
    |   IMG_SHOW_USERS { node = MakeRef<Node_Show_Users>(); }
    |   #(IMG_SHOW_GRANTS (user=userValue)?) { node = MakeRef<Node_Show_User_Privileges>(user); }
    |   #(IMG_SHOW_TABLES (d=showName)?) { node = MakeRef<Node_Show_Tables>(d); }
    |   #(IMG_SHOW_CHECKS t=showName (d=showName)?) { node = MakeRef<Node_Show_Checks>(t, d); }
    |   #(IMG_SHOW_COLUMNS t=showName (d=showName)?) { node = MakeRef<Node_Show_Columns>(t, d); }
    |   #(IMG_SHOW_CONSTRAINTS t=showName (d=showName)?) { node = MakeRef<Node_Show_Constraints>(t, d); }
    |   #(IMG_SHOW_INDEXES t=showName (d=showName)?) { node = MakeRef<Node_Show_Indexes>(t, d); }
    |   #(IMG_SHOW_SEQUENCES (d=showName)?) { node = MakeRef<Node_Show_Sequences>(d); }
    |   #(IMG_SHOW_TYPES (d=showName)?) { node = MakeRef<Node_Show_Types>(d); }
    |   #(IMG_SHOW_KEYVALUES showOwnerAndDatabase[t, d]) { node = MakeRef<Node_Show_KeyValues>(t, d); }
    |   #(IMG_SHOW_LINKS showOwnerAndDatabase[t, d]) { node = MakeRef<Node_Show_Links>(t, d); }
    |   #(IMG_SHOW_TRIGGERS showOwnerAndDatabase[t, d]) { node = MakeRef<Node_Show_Triggers>(t, d); }
    |   #(IMG_SHOW_PROCEDURES ("all" { all = true; })? (d=showName)?) { node = MakeRef<Node_Show_Procedures>(d, all); }
    // The lexer folds SHOW INDEX STYLES of a table into SHOW INDEXES; alone it names nothing to list.
    |   styles:IMG_SHOW_INDEX_STYLES { throw syntax::NoViableAltException(styles); }
    |   node=showPropertiesQuery
    |   #(IMG_SHOW_EVENTS (d=showName { all = true; })?)
        { node = all ? MakeRef<Node_EventsShowDef>(d) : MakeRef<Node_EventsShowDef>(); }
    ;

// SHOW LOG chunk [, offset] [FROM START]: without START the chunk is counted from the end.
showLog returns [smart_ptr<Node_QueryExpr> node] { std::uint64_t offset = 0; bool fromEnd = true; String log; }
    :   #(  IMG_SHOW_SERVER_LOG chunk:UINT
            (at:UINT { offset = ReadUnsigned64(at->getText()); })?
            ("start" { fromEnd = false; })?
            (name:CONST_STR { log = Text(name); })?
        )
        { node = MakeRef<Node_Show_Log>(log, ReadUnsigned64(chunk->getText()), offset, fromEnd); }
    ;

// One name is the database's; of two, the first is the owner's. An empty first name counts as none.
showOwnerAndDatabase[String& owner, String& database] { String first; }
    :   (   first=showName { database = first; }
            (database=showName { owner = first; })?
        )?
    ;

// SHOW STATUS without a target lists the kernel's counters.
showStatus returns [smart_ptr<Node_QueryExpr> node]
    { using EKind = Node_Show_Statistics::EKind; EKind kind = EKind::kKernel; String name; smart_ptr<ENode_Field_Desc> field; }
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
            node = field ? MakeRef<Node_Show_Statistics>(kind, field->mTableName, field->mFieldName)
                         : MakeRef<Node_Show_Statistics>(kind, name);
        }
    ;

showName returns [String name]
    :   n:IDENT { name = Text(n); }
    ;
