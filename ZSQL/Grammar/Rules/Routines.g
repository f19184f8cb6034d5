// Procedures, functions and triggers.

routineStatement
    :   procedureStatement
    |   functionStatement
    |   triggerStatement
    ;

// #(IMG_CREATE_PROCEDURE ["replace"] IDENT procedureParameter* compoundStatement)
// #(IMG_DROP_PROCEDURE ["exists"] IDENT)
procedureStatement
    :   IMG_CREATE_PROCEDURE^ (orReplace)? routineName procedureParameterList compoundStatement
    |   IMG_DROP_PROCEDURE^ (ifExists)? routineName
    ;

// #(IMG_CREATE_FUNCTION ["replace"] IDENT functionParameter* "returns" dataType compoundStatement)
// #(IMG_DROP_FUNCTION ["exists"] IDENT)
functionStatement
    :   IMG_CREATE_FUNCTION^ (orReplace)? routineName functionParameterList
        "returns" dataType compoundStatement
    |   IMG_DROP_FUNCTION^ (ifExists)? routineName
    ;

procedureParameterList
    :   LPAREN! (procedureParameter (COMMA! procedureParameter)*)? RPAREN!
    ;

// ["in" | "out" | "inout"] functionParameter
procedureParameter
    :   ("in" | "out" | "inout")? functionParameter
    ;

functionParameterList
    :   LPAREN! (functionParameter (COMMA! functionParameter)*)? RPAREN!
    ;

// IDENT dataType [defaultOption]
functionParameter
    :   IDENT dataType (EQUAL! defaultOption)?
    ;

// #("call" IDENT valueOrNull*)
callStatement
    :   "call"^ routineName arguments
    ;

// #(IMG_CREATE_TRIGGER ["replace"] ["exists"] IDENT ("before" | "after" | "instead") triggerEvents
//   compoundStatement)
// #(IMG_ALTER_TRIGGER IDENT ("enable" | "disable"))
// #(IMG_DROP_TRIGGER ["exists"] IDENT)
triggerStatement
    :   IMG_CREATE_TRIGGER^ (orReplace)? (ifNotExists)? triggerName
        ("before" | "after" | "instead" "of"!) triggerEvents compoundStatement
    |   IMG_ALTER_TRIGGER^ triggerName ("enable" | "disable")
    |   IMG_DROP_TRIGGER^ (ifExists)? triggerName
    ;

// #(TRIGGER_DML dmlEvent+ IDENT ["referencing" (("old" | "new") IDENT)+] "for" ["row" [searchCondition]])
// #(TRIGGER_DDL ddlEvent+)
// #(TRIGGER_DB databaseEvent+)
triggerEvents
    :   dmlEvent (eventSeparator dmlEvent)* "on"! tableName
        ("referencing" (("old" | "new") tableAlias)+)?
        "for" "each"! ("row" ("when"! searchCondition)? | "statement"!)
        { ## = Tree(TRIGGER_DML, ##); }
    |   ddlEvent (eventSeparator ddlEvent)* "on"! "database"!
        { ## = Tree(TRIGGER_DDL, ##); }
    |   databaseEvent (eventSeparator databaseEvent)* "on"! "database"!
        { ## = Tree(TRIGGER_DB, ##); }
    ;

eventSeparator
    :   COMMA! | "or"!
    ;

// "insert" | "delete" | "update" [columnNameList]
dmlEvent
    :   "insert" | "delete" | "update" ("of"! columnNameList)?
    ;

ddlEvent
    :   "alter" | "drop" | "create" | "grant" | "ddl"
    ;

databaseEvent
    :   "logon" | "logoff" | "startup" | "shutdown"
    ;
