// Transactions, users and privileges.

// #(IMG_BEGIN_TRANSACTION [IDENT]) | #(IMG_SET_TRANSACTION transactionMode+) | "commit" | "rollback"
transactionStatement
    :   IMG_BEGIN_TRANSACTION^ (IDENT)?
    |   IMG_SET_TRANSACTION^ transactionMode (COMMA! transactionMode)*
    |   ("commit" | "rollback") ("work"!)?
    ;

// "uncommitted" | "committed" | "repeatable" | "serializable" | "only" | "write"
transactionMode
    :   "isolation"! "level"!
        ("read"! ("uncommitted" | "committed") | "repeatable" "read"! | "serializable")
    |   "read"! ("only" | "write")
    ;

// #(USER_CREATE userSpecification+)
// #(USER_DROP IDENT+)
// #(IMG_SET_PASSWORD IDENT [CONST_STR] "to" CONST_STR)
// #(("grant" | "revoke") privileges CONST_STR+)
userStatement
    :   IMG_CREATE_USER! userSpecification (COMMA! userSpecification)* { ## = Tree(USER_CREATE, ##); }
    |   IMG_DROP_USER! userName (COMMA! userName)* { ## = Tree(USER_DROP, ##); }
    |   IMG_SET_PASSWORD^ "of"! ("user"!)? userName ("identified"! "by"! stringLiteral)? "to" stringLiteral
    |   "grant"^ privileges "to"! granteeList
    |   "revoke"^ privileges "from"! granteeList
    ;

// IDENT [CONST_STR] ["admin"]
userSpecification
    :   userName ("identified"! "by"! ("password"!)? stringLiteral)? ("with"! "admin" "option"!)?
    ;

// ("all" | privilegeAction+) ["database" | "project"] IDENT
privileges
    :   ("all" | privilegeAction (COMMA! privilegeAction)*) ("privileges"!)?
        "on"! ("database" | "project")? IDENT DOT! STAR!
    ;

privilegeAction
    :   "none" | "read" | "insert" | "update" | "delete" | "alter"
    ;

granteeList
    :   stringLiteral (COMMA! stringLiteral)*
    ;
