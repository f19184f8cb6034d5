// Names and lists of names. A name is one IDENT leaf, without its quotes if it had any.

columnName     : IDENT ;
constraintName : IDENT ;
cursorName     : IDENT ;
databaseName   : IDENT ;
domainName     : IDENT ;
eventName      : IDENT ;
indexName      : IDENT ;
keyValueName   : IDENT ;
linkName       : IDENT ;
projectName    : IDENT ;
reportName     : IDENT ;
routineName    : IDENT ;
schemaName     : IDENT ;
sequenceName   : IDENT ;
tableName      : IDENT ;
triggerName    : IDENT ;
userName       : IDENT ;
variableName   : IDENT ;
viewName       : IDENT ;
windowName     : IDENT ;

// IDENT
tableAlias
    :   ("as"!)? IDENT
    ;

// [IDENT] IDENT: the schema comes first.
schemaQualifiedName
    :   IDENT (options { greedy = true; } : DOT! IDENT)?
    ;

// #(COLUMN_NAME_LIST IDENT+)
columnNameList
    :   columnName (options { greedy = true; } : {LA(2) == IDENT}? COMMA! columnName)*
        { ## = Tree(COLUMN_NAME_LIST, ##); }
    ;

// columnNameList
parenthesizedColumns
    :   LPAREN! columnNameList RPAREN!
    ;

// #(TABLE_NAME_LIST IDENT+)
tableNameList
    :   tableName (COMMA! tableName)* { ## = Tree(TABLE_NAME_LIST, ##); }
    ;

// #(LINK_NAME_LIST IDENT+)
linkNameList
    :   linkName (COMMA! linkName)* { ## = Tree(LINK_NAME_LIST, ##); }
    ;

// #(VIEW_NAME_LIST IDENT+)
viewNameList
    :   viewName (COMMA! viewName)* { ## = Tree(VIEW_NAME_LIST, ##); }
    ;

// #(VARIABLE_NAME_LIST IDENT+)
variableNameList
    :   variableName (COMMA! variableName)* { ## = Tree(VARIABLE_NAME_LIST, ##); }
    ;

// #(TABLE_DOT_COLUMN IDENT IDENT)
tableDotColumn
    :   tableName DOT! columnName { ## = Tree(TABLE_DOT_COLUMN, ##); }
    ;

// #(TABLE_DOT_COLUMN_LIST tableDotColumn+)
tableDotColumnList
    :   tableDotColumn (COMMA! tableDotColumn)* { ## = Tree(TABLE_DOT_COLUMN_LIST, ##); }
    ;

// c->a->*      #(COLUMN_REFERENCE IDENT (ARROW pathStep)*)
// t.c->a->*    #(COLUMN_REFERENCE IDENT IDENT pathStep*)
// NEW.c        #(COLUMN_REFERENCE ("new" | "old") IDENT)
columnReference
    :   (   {LA(2) == DOT}? IDENT DOT! IDENT (ARROW! pathStep)*
        |   IDENT (ARROW pathStep)*
        |   ("new" | "old") DOT! IDENT
        )
        { ## = Tree(COLUMN_REFERENCE, ##); }
    ;

pathStep
    :   IDENT | STAR | DOUBLE_STAR
    ;
