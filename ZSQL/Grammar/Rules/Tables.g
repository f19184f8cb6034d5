// Tables, their columns, constraints and indexes.

tableStatement
    :   createTableStatement
    |   alterTableStatement
    |   dropTableStatement
    |   createIndexStatement
    |   dropIndexStatement
    ;

// #(IMG_CREATE_TABLE ["replace"] storageOptions ["exists"] IDENT
//   (tableElementList ["delete" | "preserve"] | directSelectStatement))
createTableStatement
    :   IMG_CREATE_TABLE^ (orReplace)? storageOptions (ifNotExists)? tableName
        (   tableElementList ("on"! "commit"! ("delete" | "preserve") "rows"!)?
        |   "as"! directSelectStatement
        )
    ;

// [["global" | "local"] "temporary"] ["ram" | "system"]
storageOptions
    :   (("global" | "local")? "temporary")? ("ram" | "system")?
    ;

// #(TBL_ELEM_LIST (columnDefinition | tableConstraintDefinition)+)
tableElementList
    :   LPAREN! tableElement (COMMA! tableElement)* RPAREN! { ## = Tree(TBL_ELEM_LIST, ##); }
    ;

tableElement
    :   columnDefinition
    |   tableConstraintDefinition
    ;

// #(COLUMN_DEF IDENT dataType [#(COLUMN_CONSTRAINT_LIST columnConstraintDefinition+)])
columnDefinition
    :   columnName dataType (columnConstraintList)? { ## = Tree(COLUMN_DEF, ##); }
    ;

columnConstraintList
    :   (columnConstraintDefinition)+ { ## = Tree(COLUMN_CONSTRAINT_LIST, ##); }
    ;

// #(COLUMN_CONSTRAINT [constraintNameDefinition] columnConstraint)
columnConstraintDefinition
    :   (constraintNameDefinition)? columnConstraint { ## = Tree(COLUMN_CONSTRAINT, ##); }
    ;

// The first keyword as a leaf, or the tree of the rule called. COLLATE leaves only its IDENT and
// ON UPDATE nothing.
columnConstraint
    :   "not" "null"!
    |   "null"
    |   "unique"
    |   "primary" "key"!
    |   defaultClause
    |   referencesSpecification
    |   checkConstraintDefinition
    |   methodClause
    |   "collate"! IDENT
    |   "on"! "update"! defaultOption!
    |   "indexed" | "words" | "hash" | "compressed" | "temporary"
    |   "autoincrement" | "auto_increment" | "identity"
    ;

// #("constraint" IDENT)
constraintNameDefinition
    :   "constraint"^ constraintName
    ;

// #("check" searchCondition CHECK_TEXT); the text is all that stands between the parentheses.
checkConstraintDefinition
    :   check:"check"! open:LPAREN! searchCondition close:RPAREN!
        { ## = Adopt(#check, ##, Leaf(CHECK_TEXT, SourceBetween(open, close))); }
    ;

// #(TBL_CONSTRAINT_DEF [constraintNameDefinition] constraint)
tableConstraintDefinition
    :   (constraintNameDefinition)?
        (   uniqueConstraintDefinition
        |   indexConstraintDefinition
        |   referentialConstraintDefinition
        |   checkConstraintDefinition
        )
        { ## = Tree(TBL_CONSTRAINT_DEF, ##); }
    ;

// #("primary" indexedColumns) | #("unique" [IDENT] indexedColumns)
uniqueConstraintDefinition
    :   "primary"^ "key"! indexedColumns
    |   "unique"^ (indexName)? indexedColumns
    ;

// #(INDEX_CONSTRAINT_DEF [IDENT] indexedColumns)
indexConstraintDefinition
    :   ("index"! | "key"!) (indexName)? indexedColumns { ## = Tree(INDEX_CONSTRAINT_DEF, ##); }
    ;

// ["default" | "hash"] #(COLUMNS_LENS_LIST (IDENT [UINT])+)
indexedColumns
    :   ("using"! ("default" | "hash"))? columnLengthList
    ;

columnLengthList
    :   LPAREN! columnLength (COMMA! columnLength)* RPAREN! { ## = Tree(COLUMNS_LENS_LIST, ##); }
    ;

columnLength
    :   columnName (LPAREN! UINT RPAREN!)?
    ;

// #("foreign" columnNameList referencesSpecification)
referentialConstraintDefinition
    :   "foreign"^ "key"! parenthesizedColumns referencesSpecification
    ;

// #("references" IDENT [columnNameList] ["full" | "partial"] [referentialTriggeredAction])
referencesSpecification
    :   "references"^ tableName (parenthesizedColumns)? ("match"! ("full" | "partial"))?
        (options { greedy = true; } : referentialTriggeredAction)?
    ;

// ("update" | "delete") referentialAction, then perhaps the same for the other keyword
referentialTriggeredAction
    :   "on"!
        (   "update" referentialAction ({LA(2) == LITERAL_delete}? "on"! "delete" referentialAction)?
        |   "delete" referentialAction ({LA(2) == LITERAL_update}? "on"! "update" referentialAction)?
        )
    ;

// "cascade" | "restrict" | "null" | "default" | "action" (NO ACTION) | "no" (NO CASCADE)
referentialAction
    :   "cascade"
    |   "restrict"
    |   "set"! ("null" | "default")
    |   {LA(2) == LITERAL_action}? "no"! "action"
    |   "no" "cascade"!
    ;

// #(IMG_ALTER_TABLE IDENT alterTableAction+)
alterTableStatement
    :   IMG_ALTER_TABLE^ tableName alterTableAction (COMMA! alterTableAction)*
    ;

// #("rename" IDENT)
// #(IMG_DROP_INDEX IDENT)
// #("add" (columnDefinition+ | tableConstraintDefinition+))
// #("alter" IDENT alterColumnAction)
// #("drop" ("constraint" ["exists"] IDENT | "primary" | ["exists"] IDENT [dropBehavior]))
// #("change" IDENT columnDefinition)
// #("modify" columnDefinition)
alterTableAction
    :   renameAction
    |   IMG_DROP_INDEX^ indexName
    |   "add"^ ({LA(1) != LPAREN || LA(2) == IDENT}? ("column"!)? addedColumns | addedConstraints)
    |   "alter"^ ("column"!)? columnName alterColumnAction
    |   "drop"^
        (   "constraint" (ifExists)? constraintName
        |   "primary" "key"!
        |   ("column"!)? (ifExists)? columnName (dropBehavior)?
        )
    |   "change"^ ("column"!)? columnName columnDefinition
    |   "modify"^ ("column"!)? columnDefinition
    ;

addedColumns
    :   columnDefinition
    |   LPAREN! columnDefinition (COMMA! columnDefinition)* RPAREN!
    ;

addedConstraints
    :   tableConstraintDefinition
    |   LPAREN! tableConstraintDefinition (COMMA! tableConstraintDefinition)* RPAREN!
    ;

// "drop" | #("set" defaultClause) | #("rename" IDENT)
alterColumnAction
    :   "drop" "default"!
    |   "set"^ defaultClause
    |   renameAction
    ;

// #("rename" IDENT)
renameAction
    :   "rename"^ ("as"!)? IDENT
    ;

// #(IMG_DROP_TABLE ["exists"] IDENT [dropBehavior])
dropTableStatement
    :   IMG_DROP_TABLE^ (ifExists)? tableName (dropBehavior)?
    ;

// #(IMG_CREATE_INDEX ["unique"] IDENT IDENT indexedColumns): the index, then its table.
createIndexStatement
    :   IMG_CREATE_INDEX^ ("unique")? indexName "on"! tableName indexedColumns
    ;

// #(IMG_DROP_INDEX IDENT IDENT): the index, then its table.
dropIndexStatement
    :   IMG_DROP_INDEX^ indexName "on"! tableName
    ;
