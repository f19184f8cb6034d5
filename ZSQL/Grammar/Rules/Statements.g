// Entry rules and the choice among statements.

{
public:
    static std::span<const char* const> TokenNames() { return {tokenNames, NUM_TOKENS}; }
}

// One statement of a text; the last may lack its ';'.
// #(SQL_STATEMENT statementBody) | SQL_STATEMENT_EMPTY
sqlStatement
    :   emptyStatement
    |   statementBody (EOF! | SEMI!) { ## = Tree(SQL_STATEMENT, ##); }
    ;

// One statement of a script, where a missing ';' may mean that the text was cut short.
command
    :   emptyStatement
    |   statementBody SEMI! { ## = Tree(SQL_STATEMENT, ##); }
    ;

emptyStatement
    :   SEMI! { ## = Tree(SQL_STATEMENT_EMPTY); }
    ;

// A text that is one condition or value, such as the formula of a calculated field.
// searchCondition
expression
    :   searchCondition EOF!
    ;

statementBody
    :   compoundStatement
    |   statementDispatch
    ;

statementDispatch { EnterNesting(); }
    :   (   {AtAssignment()}? assignmentStatement
        |   directSelectStatement
        |   withStatement
        |   dataStatement
        |   tableStatement
        |   schemaObjectStatement
        |   routineStatement
        |   linkStatement
        |   keyValueStoreStatement
        |   transactionStatement
        |   userStatement
        |   eventStatement
        |   databaseStatement
        |   maintenanceStatement
        |   setPropertyStatement
        |   messageStatement
        )
        { LeaveNesting(); }
    ;

// Options that many statements share. Each leaves one leaf.

// "replace"
orReplace : "or"! "replace" ;

// "exists"
ifExists : "if"! "exists" ;

// "exists"
ifNotExists : "if"! "not"! "exists" ;

// "cascade" | "restrict"
dropBehavior : "cascade" | "restrict" ;
