// SHOW and the properties of objects. SHOW and GET PROPERTY are queries.

// The image token is the root; the names follow in the order written, each an IDENT.
// #(IMG_SHOW_PROCEDURES ["all"] [IDENT])
// #(IMG_SHOW_PROPERTIES [propertyTarget])
// #(IMG_SHOW_GRANTS [CONST_STR | "current_user"])
// #(IMG_SHOW_STATUS [statusTarget])
// #(IMG_SHOW_SERVER_LOG UINT [UINT] ["start"] [CONST_STR])
// SHOW INDEX STYLES of a table is another spelling of SHOW INDEXES.
showStatement
    :   IMG_SHOW_BACKUPS | IMG_SHOW_CHANNELS | IMG_SHOW_CONNECTIONS | IMG_SHOW_DATABASES | IMG_SHOW_LOGS
    |   IMG_SHOW_PROJECTS | IMG_SHOW_USERS | IMG_SHOW_VARIABLES | IMG_SHOW_ZERRORS | IMG_SHOW_ZKEYWORDS
    |   (IMG_SHOW_EVENTS^ | IMG_SHOW_SEQUENCES^ | IMG_SHOW_TABLES^ | IMG_SHOW_TYPES^ | IMG_SHOW_ZIDENTS^)
        (showOwner)?
    |   (IMG_SHOW_CHECKS^ | IMG_SHOW_COLUMNS^ | IMG_SHOW_CONSTRAINTS^ | IMG_SHOW_INDEXES^) showTable
    |   (IMG_SHOW_KEYVALUES^ | IMG_SHOW_LINKS^ | IMG_SHOW_TRIGGERS^) (showTable)?
    |   styles:IMG_SHOW_INDEX_STYLES^ (showTable { #styles->setType(IMG_SHOW_INDEXES); })?
    |   IMG_SHOW_PROCEDURES^ ("all")? (showOwner)?
    |   IMG_SHOW_PROPERTIES^ ("of"! propertyTarget)?
    |   IMG_SHOW_GRANTS^ ({!AtOutputClause()}? ("for"! | "of"!) (stringLiteral | "current_user"))?
    |   IMG_SHOW_STATUS^ ({!AtOutputClause()}? ("for"! | "of"!)? statusTarget)?
    |   IMG_SHOW_SERVER_LOG^ UINT (COMMA! UINT)? ("from"! ("start" | "end"!))?
        ({!AtOutputClause()}? "for"! stringLiteral)?
    ;

showOwner
    :   ("from"! | "of"!) IDENT
    ;

// A table, and perhaps its database.
showTable
    :   showOwner (showOwner)?
    ;

// The keyword as a leaf, then the IDENT or tableDotColumn.
statusTarget
    :   "database" (databaseName)?
    |   ("table" | "link" | "index") IDENT
    |   ("column" | "field") tableDotColumn
    |   "server"
    ;

// #(IMG_GET_PROPERTY propertyNameList [propertyTarget])
getPropertyStatement
    :   IMG_GET_PROPERTY^ propertyNameList ("of"! propertyTarget)?
    ;

// #(IMG_SET_PROPERTY propertyNameList [propertyTarget] "to" propertyValue+)
setPropertyStatement
    :   IMG_SET_PROPERTY^ propertyNameList ("of"! propertyTarget)? "to" propertyValue (COMMA! propertyValue)*
    ;

// #(PROPERTY_NAME_LIST IDENT+)
propertyNameList
    :   IDENT (COMMA! IDENT)* { ## = Tree(PROPERTY_NAME_LIST, ##); }
    ;

// The keyword as a leaf ("style" for INDEX STYLE), then the names, columnReference or UINT.
propertyTarget
    :   "database" (databaseName)?
    |   ("table" | "link" | "procedure" | "sequence" | "trigger" | "type") IDENT
    |   {LA(2) == LITERAL_style}? "index"! "style" IDENT
    |   "index" indexName
    |   "field" columnReference
    |   "constraint" tableName DOT! constraintName
    |   "connection" (UINT)?
    |   "server"
    ;

propertyValue
    :   stringValue
    |   signedNumericLiteral
    |   dynamicParameter
    |   numericTruthValue
    |   "null"
    |   "default"
    ;
