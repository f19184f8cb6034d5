// BACKUP, RESTORE and CLONE of whole databases and projects.

#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Backup.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Clone.h"
#include "ZSQL/Nodes/Quillfern_nodes/Copies/ZSQL_Node_Restore.h"

copyStatement returns [smart_ptr<I_SqlNode> node]
    :   node=backupStatement
    |   node=restoreStatement
    |   node=cloneStatement
    ;

backupStatement returns [smart_ptr<I_SqlNode> node]
    :   #(IMG_BACKUP_DATABASE node=backupParts[EzObjectKind::kDatabase])
    |   #(IMG_BACKUP_PROJECT node=backupParts[EzObjectKind::kProject])
    |   #(IMG_BACKUP_DATABASE_SQLITE name:IDENT)
        { node = MakeRef<Node_Backup>(nullptr, false, EzObjectKind::kSqliteDatabase, Text(name)); }
    ;

// A first identifier is the name of the database; a location follows it.
backupParts[EzObjectKind inKind] returns [smart_ptr<I_SqlNode> node]
    { String name; smart_ptr<ENode> path; bool diagnose = false; }
    :   (options { greedy = true; } : id:IDENT { name = Text(id); })?
        (path=stringOrIdentifier)?
        ("diagnose" { diagnose = true; })?
        { node = MakeRef<Node_Backup>(path, diagnose, inKind, name); }
    ;

restoreStatement returns [smart_ptr<I_SqlNode> node]
    :   #(IMG_RESTORE_BACKUP_DATABASE node=restoreParts[EzObjectKind::kDatabase])
    |   #(IMG_RESTORE_BACKUP_PROJECT node=restoreParts[EzObjectKind::kProject])
    |   #(IMG_RESTORE_BACKUP_DATABASE_SQLITE node=restoreParts[EzObjectKind::kSqliteDatabase])
    ;

restoreParts[EzObjectKind inKind] returns [smart_ptr<I_SqlNode> node]
    { smart_ptr<ENode> path; String target; }
    :   name:IDENT path=stringOrIdentifier ("as" as:IDENT { target = Text(as); })?
        { node = MakeRef<Node_Restore>(path, inKind, Text(name), target); }
    ;

cloneStatement returns [smart_ptr<I_SqlNode> node]
    { bool withData = true; smart_ptr<ENode> path; smart_ptr<Node_SetProperty> with; }
    :   #(IMG_CLONE_DATABASE ("structure" { withData = false; })? path=stringOrIdentifier
            (with=setPropertyStatement)? { RequireEnd(_t); })
        { node = MakeRef<Node_Clone>(path, withData, EzObjectKind::kDatabase, with); }
    |   #(IMG_CLONE_PROJECT path=stringOrIdentifier (with=setPropertyStatement)? { RequireEnd(_t); })
        { node = MakeRef<Node_Clone>(path, true, EzObjectKind::kProject, with); }
    ;
