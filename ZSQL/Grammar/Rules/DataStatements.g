// Statements that change records.

dataStatement
    :   insertStatement
    |   updateStatement
    |   deleteStatement
    |   mergeStatement
    |   truncateTableStatement
    |   loadDataStatement
    ;

// #(IMG_INSERT_INTO IDENT insertColumnsAndSource ["update" setClauseList])
insertStatement
    :   IMG_INSERT_INTO^ tableName insertColumnsAndSource
        ("on"! "duplicate"! "key"! "update" setClauseList)?
    ;

// "default" | [columnNameList] ["user" | "system"] (insertValues | queryExpression)
insertColumnsAndSource
    :   defaultValues
    |   ({LA(2) == IDENT && !AtSubquery()}? parenthesizedColumns)?
        ("overriding"! ("user" | "system") "value"!)?
        ({LA(1) == LITERAL_values}? insertValues | queryExpression)
    ;

defaultValues
    :   "default" "values"!
    ;

// #("values" #(ROW_VALUE_EXPR_LIST contextuallyTypedRow+))
insertValues
    :   "values"^ contextuallyTypedRowList
    ;

contextuallyTypedRowList
    :   contextuallyTypedRow (COMMA! contextuallyTypedRow)* { ## = Tree(ROW_VALUE_EXPR_LIST, ##); }
    ;

// #("update" IDENT setClauseList [searchCondition])
updateStatement
    :   "update"^ tableName "set"! setClauseList ("where"! searchCondition)?
    ;

// #(SET_CLAUSE_LIST setClause+)
setClauseList
    :   setClause (COMMA! setClause)* { ## = Tree(SET_CLAUSE_LIST, ##); }
    ;

// #(EQUAL IDENT [LBRACKET EXPR] updateSource)
setClause
    :   columnName (LBRACKET valueExpression RBRACKET!)? EQUAL^ updateSource
    ;

// "default" | ("values" | "value") IDENT | "null" | EXPR
updateSource
    :   "default"
    |   {LA(2) == LPAREN}? ("values" | "value") LPAREN! columnName RPAREN!
    |   nullOrValue
    ;

// #("delete" IDENT [searchCondition])
deleteStatement
    :   "delete"^ "from"! tableName ("where"! searchCondition)?
    ;

// Siblings: "merge" IDENT [IDENT] "using" (IDENT | queryExpression) [IDENT] joinSpecification
// mergeWhenClause+
mergeStatement
    :   "merge" ("into"!)? tableName (tableAlias)?
        "using" (tableName | subquery) (tableAlias)?
        joinSpecification (options { greedy = true; } : mergeWhenClause)+
    ;

// "matched" mergeUpdateOrDelete | "not" "source" mergeUpdateOrDelete | "not" mergeInsert
mergeWhenClause
    :   "when"!
        (   "matched" "then"! mergeUpdateOrDelete
        |   "not" "matched"!
            (   {LA(2) == LITERAL_source}? "by"! "source" "then"! mergeUpdateOrDelete
            |   ("by"! "target"!)? "then"! mergeInsert
            )
        )
    ;

// "update" setClauseList | "delete"
mergeUpdateOrDelete
    :   "update" "set"! setClauseList
    |   "delete"
    ;

// "insert" mergeInsertColumns (contextuallyTypedRow | "default")
mergeInsert
    :   "insert" mergeInsertColumns ("values"! contextuallyTypedRow | defaultValues)
    ;

// #(COLUMN_NAME_LIST IDENT*), empty when no list is written
mergeInsertColumns
    :   parenthesizedColumns
    |   { ## = Tree(COLUMN_NAME_LIST); }
    ;

// #("truncate" IDENT)
truncateTableStatement
    :   "truncate"^ ("table"!)? tableName
    ;

// Siblings: "load" ["local"] CONST_STR ["replace"] IDENT [STRING_LITERAL]
// [("fields" | "columns") STRING_LITERAL] ["lines" STRING_LITERAL] ["ignore" UINT] IDENT*
loadDataStatement
    :   "load" "data"! ("local")? "infile"! stringLiteral ("replace")? "into"! "table"! tableName
        ("character"! "set"! STRING_LITERAL)?
        (("fields" | "columns") "terminated"! "by"! STRING_LITERAL)?
        ("lines" "terminated"! "by"! STRING_LITERAL)?
        ("ignore" UINT "lines"!)?
        (LPAREN! columnName (COMMA! columnName)* RPAREN!)?
    ;
