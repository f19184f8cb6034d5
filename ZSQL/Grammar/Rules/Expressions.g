// Values, from the loosest operator down to the primaries.

// #(EXPR operand), where
//   operand = #(operator operand operand) | #(UNARY_MINUS primaryWithCast) | primaryWithCast
// Operators group from the left.
valueExpression
    :   additiveExpression ((SHIFT_LEFT^ | SHIFT_RIGHT^) additiveExpression)* { ## = Tree(EXPR, ##); }
    ;

additiveExpression
    :   multiplicativeExpression ((PLUS^ | MINUS^ | CONCAT^) multiplicativeExpression)*
    ;

multiplicativeExpression
    :   unaryExpression ((STAR^ | SLASH^ | PERCENT^) unaryExpression)*
    ;

unaryExpression
    :   (PLUS!)? primaryWithCast
    |   sign:MINUS^ primaryWithCast { #sign->setType(UNARY_MINUS); }
    ;

// NULL is no primary; these two rules let it stand for a whole value.
// "null" | valueExpression
nullOrValue
    :   "null"
    |   valueExpression
    ;

// An argument of a function, where NOT NULL is another spelling of NULL.
// "null" | valueExpression
valueOrNull
    :   {LA(2) == LITERAL_null}? "not"! "null"
    |   nullOrValue
    ;

// primary [#(PG_CAST dataType)]: the cast is the primary's sibling.
primaryWithCast
    :   primary (pgCast)?
    ;

pgCast
    :   DOUBLE_COLON! dataType { ## = Tree(PG_CAST, ##); }
    ;

primary { EnterNesting(); }
    :   (   {LA(2) == LPAREN}? routineInvocation (accessor)?
        |   valuePrimary
        |   builtInFunction
        |   xmlValueFunction
        )
        { LeaveNesting(); }
    ;

valuePrimary
    :   valueExpressionPrimary (accessor)?
    ;

// #(FIELD_REFERENCE IDENT) | arrayElementReference, as the sibling of what it is applied to
accessor
    :   DOT! IDENT { ## = Tree(FIELD_REFERENCE, ##); }
    |   arrayElementReference
    ;

// Parentheses leave no node: (a + b) is an EXPR and a sub-query a QUERY_EXPRESSION.
valueExpressionPrimary
    :   {AtSubquery()}? subquery
    |   LPAREN! valueExpression RPAREN!
    |   columnReference
    |   unsignedValueSpecification
    |   truthValue
    |   caseExpression
    |   ifFunction
    |   castSpecification
    |   arrayValueConstructor
    |   fileBindReference
    |   aggregateOrWindowFunction
    |   groupingOperation
    ;

// DOLLAR UINT UINT: offset and length in the bind file.
fileBindReference
    :   DOLLAR LPAREN! UINT COMMA! UINT RPAREN!
    ;

// #("case" searchedWhenClause+ [nullOrValue]) | #("case" EXPR simpleWhenClause+ [nullOrValue])
// #("nullif" EXPR EXPR)
// #("coalesce" EXPR+)
caseExpression
    :   "case"^ ((searchedWhenClause)+ | valueExpression (simpleWhenClause)+) ("else"! nullOrValue)? "end"!
    |   "nullif"^ LPAREN! valueExpression COMMA! valueExpression RPAREN!
    |   "coalesce"^ LPAREN! valueExpression (COMMA! valueExpression)* RPAREN!
    ;

// #("when" searchCondition nullOrValue)
searchedWhenClause
    :   "when"^ searchCondition "then"! nullOrValue
    ;

// #("when" EXPR nullOrValue)
simpleWhenClause
    :   "when"^ valueExpression "then"! nullOrValue
    ;

// #("if" searchCondition nullOrValue nullOrValue)
ifFunction
    :   "if"^ LPAREN! searchCondition COMMA! nullOrValue COMMA! nullOrValue RPAREN!
    ;

// #("cast" nullOrValue dataType)
castSpecification
    :   "cast"^ LPAREN! nullOrValue "as"! dataType RPAREN!
    ;

// arrayBracketValue | #(ARRAY_BY_QUERY queryExpression)
arrayValueConstructor
    :   "array"! (arrayBracketValue | subquery { ## = Tree(ARRAY_BY_QUERY, ##); })
    ;

// #(ARRAY_VALUE ("null" | EXPR | arrayBracketValue)+)
arrayBracketValue { EnterNesting(); }
    :   LBRACKET! arrayElement (COMMA! arrayElement)* RBRACKET! { ## = Tree(ARRAY_VALUE, ##); LeaveNesting(); }
    ;

arrayElement
    :   nullOrValue
    |   arrayBracketValue
    ;

// #(ARRAY_BOUNDS indexOrSlice)
arrayElementReference
    :   LBRACKET! indexOrSlice RBRACKET! { ## = Tree(ARRAY_BOUNDS, ##); }
    ;

// #(ARRAY_BOUND EXPR) | #(ARRAY_SLICE [EXPR] COLON [EXPR]); [:1] is a slice, not a parameter.
indexOrSlice { int kind = ARRAY_SLICE; }
    :   (   {LA(1) == COLON}? sliceEnd
        |   valueExpression (sliceEnd | { kind = ARRAY_BOUND; })
        )
        { ## = Tree(kind, ##); }
    ;

sliceEnd
    :   COLON (valueExpression)?
    ;
