// Queries: set operations, SELECT, joins, recursive tables and output clauses.

// queryExpression ["json" | forXmlClause | forReportClause]
directSelectStatement
    :   queryExpression ("for"! ("json" | forXmlClause | forReportClause))?
    ;

// #("with" IDENT [columnNameList] queryExpression directSelectStatement)
withStatement
    :   "with"^ IDENT (parenthesizedColumns)? "as"! subquery directSelectStatement
    ;

// queryExpression
subquery
    :   LPAREN! queryExpression RPAREN!
    ;

// #(QUERY_EXPRESSION body [orderByClause] [limitClause]), where
//   body = #(("union" | "except" | "intersect") body ["all"] body) | queryPrimary
queryExpression { EnterNesting(); }
    :   queryExpressionBody (orderByClause)? (limitClause)? { ## = Tree(QUERY_EXPRESSION, ##); LeaveNesting(); }
    ;

queryExpressionBody
    :   queryTerm (("union"^ | "except"^) ("all")? queryTerm)*
    ;

queryTerm
    :   queryPrimary ("intersect"^ ("all")? queryPrimary)*
    ;

// The tree of the rule called | #(("table" | "link") IDENT)
queryPrimary { bool pivoted = false; }
    :   querySpecification
    |   tableValueConstructor
    |   "table"^ tableName
    |   "link"^ linkName
    |   operand:tableReference[pivoted] { RequireJoinOrSubquery(#operand); }
    |   showStatement
    |   getPropertyStatement
    |   callStatement
    |   recursiveTable
    ;

// #("values" #(ROW_VALUE_EXPR_LIST rowValueExpression+))
tableValueConstructor
    :   "values"^ rowValueExpressionList
    ;

rowValueExpressionList
    :   rowValueExpression (COMMA! rowValueExpression)* { ## = Tree(ROW_VALUE_EXPR_LIST, ##); }
    ;

// #("order" sortSpecification+)
orderByClause
    :   "order"^ "by"! sortSpecification (COMMA! sortSpecification)*
    ;

// sortKey ["asc" | "desc"] [NULLS_ORDER_FIRST]
sortSpecification
    :   sortKey ("asc" | "desc")?
        ("nulls"! (first:"first" { #first->setType(NULLS_ORDER_FIRST); } | "last"!))?
    ;

// columnReference | UINT
sortKey
    :   columnReference
    |   UINT
    ;

// #("limit" UINT) | #("limit" UINT UINT) after a comma | #("limit" UINT "offset" UINT)
limitClause
    :   "limit"^ UINT ((COMMA! | "offset") UINT)?
    ;

// #("select" [setQuantifier] selectList ["into" variableNameList] [tableExpression])
querySpecification
    :   "select"^ (setQuantifier)? selectList ("into" variableNameList)? (tableExpression)?
    ;

// #(SELECT_LIST selectSublist+)
selectList
    :   selectSublist (COMMA! selectSublist)* { ## = Tree(SELECT_LIST, ##); }
    ;

// #(SELECT_ELEM_LIST [IDENT] (STAR | DOUBLE_STAR))
// #(SELECT_ELEM_LIST ("null" | generalValueExpression) [IDENT | CONST_STR])
selectSublist
    :   (   asterisk
        |   {AtQualifiedAsterisk()}? tableName DOT! asterisk
        |   {!IsPredicateTail(2)}? "null" (asClause)?
        |   generalValueExpression (asClause)?
        )
        { ## = Tree(SELECT_ELEM_LIST, ##); }
    ;

asterisk
    :   STAR | DOUBLE_STAR
    ;

asClause
    :   ("as"!)? (IDENT | stringLiteral)
    ;

// fromClause [#("where" searchCondition)] [groupByClause] [#("having" searchCondition)] [windowClause]
// [PIVOT_FLAG]
tableExpression { bool pivoted = false; }
    :   fromClause[pivoted] (whereClause)? (groupByClause)? (havingClause)? (windowClause)?
        pivotFlag[pivoted]
    ;

pivotFlag[bool pivoted]
    :   { ## = pivoted ? Tree(PIVOT_FLAG) : nullptr; }
    ;

// #("from" ["distinct"] tableReference+)
fromClause[bool& pivoted]
    :   "from"^ ("distinct")? tableReference[pivoted] (COMMA! tableReference[pivoted])*
    ;

whereClause
    :   "where"^ searchCondition
    ;

// #("group" ["rollup"] sortKey+)
groupByClause
    :   group:"group"! "by"! sortKey (COMMA! sortKey)*
        ({LA(2) == LITERAL_rollup}? "with"! rollup:"rollup"!)?
        { ## = Adopt(#group, #rollup, ##); }
    ;

havingClause
    :   "having"^ searchCondition
    ;

// tablePrimary | joinedTable | #("pivot" tableReference pivotClause); joins nest to the left.
tableReference[bool& pivoted]
    :   tablePrimary
        (   join:joinedTable[currentAST.root]! { ## = #join; }
        |   "pivot"^ pivotClause { pivoted = true; }
        )*
    ;

// #(NON_JOIN_TABLE (IDENT | queryExpression) [IDENT])
tablePrimary
    :   (tableName | subquery) (tableAlias)? { ## = Tree(NON_JOIN_TABLE, ##); }
    ;

// #("join" tableReference tablePrimary [joinSpecification] ["natural"] [joinType])
joinedTable[syntax::RefAST left]
    :   (natural:"natural"!)? (type:joinType!)? join:"join"! tablePrimary
        ({LA(2) != LITERAL_duplicate}? joinSpecification)?
        { ## = Adopt(#join, left, ##, #natural, #type); }
    ;

// "left" | "right" | "full" | "inner" | "cross"
joinType
    :   ("left" | "right" | "full") ("outer"!)?
    |   "inner"
    |   "cross"
    ;

// #("using" columnNameList)
// #("on" IDENT ["ParentDirection" | "ChildDirection"]): along the link of that name
// #("on" searchCondition)
joinSpecification
    :   "using"^ parenthesizedColumns
    |   "on"^
        (   {AtLoneName()}? linkName ("to"! ("ParentDirection" | "ChildDirection"))?
        |   searchCondition
        )
    ;

// generalSetFunction IDENT columnNameList IDENT: the column, its values and the alias.
pivotClause
    :   LPAREN! generalSetFunction "for"! columnName "in"! parenthesizedColumns RPAREN! "as"! IDENT
    ;

// Siblings: the direction keyword, recursionStart, [recursionLevel], (IDENT | searchCondition),
// ["root" | "roots"], [("column" | "columns") recursiveColumn+]
recursiveTable
    :   ("descendants" | "ascendants" | "ancestors" | "brothers") "of"! recursionStart (recursionLevel)?
        "using"! ({AtLoneName()}? linkName | searchCondition)
        ({LA(2) == LITERAL_root || LA(2) == LITERAL_roots}? "with"! ("root" | "roots"))?
        (   {LA(2) == LITERAL_column || LA(2) == LITERAL_columns}?
            "with"! ("column" | "columns") recursiveColumn (COMMA! recursiveColumn)*
        )?
    ;

// UINT | IDENT | searchCondition
recursionStart
    :   uintOrVariable
    |   LPAREN! searchCondition RPAREN!
    ;

// ("on" | "to") ("last" | UINT | IDENT)
recursionLevel
    :   ("on" | "to") ("last" "level"! | "level"! uintOrVariable)
    ;

// ("level" | "is_leaf") [IDENT]
recursiveColumn
    :   ("level" | "is_leaf") ("as"!)? (IDENT)?
    ;

// "xml" ("raw" | "auto") ["element" | "elements"] ["cdata"]
forXmlClause
    :   "xml" ("raw" | "auto") (COMMA!)? ("element" | "elements")? (("with"! | "use"!)? "cdata")?
    ;

// "report" IDENT IDENT reportOptions
forReportClause
    :   "report" projectName DOT! reportName reportOptions
    ;

// ["pdf" | "html" | "jpg"] ["pages" uintOrVariable uintOrVariable] ["encode" "base64"]
reportOptions
    :   ("as"! ("pdf" | "html" | "jpg"))?
        ("pages" uintOrVariable "to"! uintOrVariable)?
        ("encode" "base64")?
    ;
