// Links and the records they relate.

linkStatement
    :   createBinaryLinkStatement
    |   alterLinkStatement
    |   dropLinkStatement
    |   convertRdbLinkStatement
    |   copyLinksStatement
    |   linkRecordsStatement
    |   unlinkRecordsStatement
    ;

// #(IMG_CREATE_BINARY_LINK ["replace"] storageOptions ["order"] ["exists"] link table table
//   linkCardinality linkCardinality [referentialAction] [owner]); every name is an IDENT.
createBinaryLinkStatement
    :   IMG_CREATE_BINARY_LINK^ (orReplace)? storageOptions ("with"! "order")? (ifNotExists)? linkName
        "on"! "tables"! LPAREN! tableName COMMA! tableName RPAREN!
        "as"! linkCardinality "to"! linkCardinality
        ("on"! "delete"! referentialAction)? ("owner"! tableName)?
    ;

linkCardinality
    :   "one" | "many" | UINT
    ;

// #(IMG_ALTER_LINK IDENT (#("alter" referentialTriggeredAction) | #("rename" IDENT)))
alterLinkStatement
    :   IMG_ALTER_LINK^ linkName alterLinkAction
    ;

alterLinkAction
    :   "alter"^ referentialTriggeredAction
    |   renameAction
    ;

// #(IMG_DROP_LINK ["exists"] IDENT)
dropLinkStatement
    :   IMG_DROP_LINK^ (ifExists)? linkName
    ;

// #("rdblink" tableDotColumn tableDotColumn columnReference)
convertRdbLinkStatement
    :   "convert"! "rdblink"^ tableDotColumn EQUAL! tableDotColumn "into"! columnReference
    ;

// #("links" IDENT [IDENT] "to" IDENT [IDENT])
copyLinksStatement
    :   "copy"! "links"^ "from"! linkName ("and"! linkName)? "to" linkName ("and"! linkName)?
    ;

// #(IMG_LINK_RECORDS recordList IDENT ["each"] recordList IDENT ["using" IDENT] ["exists"])
linkRecordsStatement
    :   IMG_LINK_RECORDS^ recordList "of"! tableName
        "with"! ("each")? ("record"! | "records"!) recordList "of"! tableName
        ("using" linkName)? (ifNotExists)?
    ;

// #(IMG_UNLINK_RECORDS recordList IDENT ["each"] [recordList] [IDENT] ["using" IDENT] ["exists"])
unlinkRecordsStatement
    :   IMG_UNLINK_RECORDS^ recordList "of"! tableName
        "from"! ("each")? ("record"! | "records"!) (recordList)? ("of"! tableName)?
        ("using" linkName)? (ifExists)?
    ;

// queryExpression | (UINT | "last" | BINDING | columnReference)+
recordList
    :   {AtSubquery()}? subquery
    |   LPAREN! recordListItem (COMMA! recordListItem)* RPAREN!
    ;

recordListItem
    :   UINT
    |   "last"
    |   dynamicParameter
    |   columnReference
    ;
