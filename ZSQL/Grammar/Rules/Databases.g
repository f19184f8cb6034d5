// Whole databases and projects, and their maintenance. A location is a stringValue.

databaseStatement
    :   createDatabaseStatement
    |   dropDatabaseStatement
    |   useDatabaseStatement
    |   backupStatement
    |   restoreStatement
    |   cloneStatement
    |   registrationStatement
    ;

// #(IMG_CREATE_DATABASE ["exists"] IDENT [setPropertyStatement])
createDatabaseStatement
    :   IMG_CREATE_DATABASE^ (ifNotExists)? databaseName ("with"! setPropertyStatement)?
    ;

// #((IMG_DROP_DATABASE | IMG_DROP_PROJECT) ["exists"] IDENT)
dropDatabaseStatement
    :   (IMG_DROP_DATABASE^ | IMG_DROP_PROJECT^) (ifExists)? IDENT
    ;

// #("use" IDENT)
useDatabaseStatement
    :   "use"^ ("database"!)? databaseName
    ;

// #((IMG_BACKUP_DATABASE | IMG_BACKUP_PROJECT) [IDENT] [location] ["diagnose"])
// #(IMG_BACKUP_DATABASE_SQLITE IDENT)
backupStatement
    :   (IMG_BACKUP_DATABASE^ | IMG_BACKUP_PROJECT^) (IDENT)? ("to"! stringValue)? ("with"! "diagnose")?
    |   IMG_BACKUP_DATABASE_SQLITE^ databaseName
    ;

// #(head IDENT location ["as" IDENT])
restoreStatement
    :   (IMG_RESTORE_BACKUP_DATABASE^ | IMG_RESTORE_BACKUP_DATABASE_SQLITE^ | IMG_RESTORE_BACKUP_PROJECT^)
        IDENT "from"! stringValue ("as" IDENT)?
    ;

// #(IMG_CLONE_DATABASE ["structure"] location [setPropertyStatement])
// #(IMG_CLONE_PROJECT location [setPropertyStatement])
cloneStatement
    :   (IMG_CLONE_DATABASE^ ("data"! | "structure")? | IMG_CLONE_PROJECT^)
        "to"! stringValue ("with"! setPropertyStatement)?
    ;

// Siblings: head IDENT [location]
registrationStatement
    :   (IMG_REGISTER_DATABASE | IMG_REGISTER_PROJECT) IDENT (stringValue)?
    |   (IMG_UNREGISTER_DATABASE | IMG_UNREGISTER_PROJECT) IDENT
    ;

// #("diagnose" [maintainedObjects | "link" linkNameList] [diagnoseVerbosity] [location])
// #(("reindex" | "repair") [maintainedObjects])
// "compact" | "defragment"
// Siblings: IMG_DROP_CONNECTIONS IDENT
// Siblings: IMG_DROP_LOG ("all" | CONST_STR)
maintenanceStatement
    :   "diagnose"^ (maintainedObjects | "link" linkNameList) (diagnoseVerbosity)? (stringValue)?
    |   ("reindex"^ | "repair"^) maintainedObjects
    |   "compact"
    |   "defragment"
    |   IMG_DROP_CONNECTIONS ("for"! | "of"!) "database"! databaseName
    |   IMG_DROP_LOG ("all" | stringLiteral)
    ;

// nothing for the database | "table" tableNameList | "field" tableDotColumnList
maintainedObjects
    :   "database"!
    |   "table" tableNameList
    |   "field" tableDotColumnList
    ;

// The level as a leaf.
diagnoseVerbosity
    :   ("verbose"!)? ("none" | "low" | "normal" | "high" | "veryhigh")
    ;
