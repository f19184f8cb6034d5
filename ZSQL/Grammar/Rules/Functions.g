// Calls: by name, with a syntax of their own, aggregates, window functions and XML.

// #(FUNC IDENT valueOrNull*)
routineInvocation
    :   name:functionName arguments { #name->setType(IDENT); ## = Tree(FUNC, ##); }
    ;

functionName
    :   IDENT | "left" | "log" | "right" | "not" | "replace" | "insert" | "repeat" | "truncate"
    ;

// valueOrNull*
arguments
    :   LPAREN! (argument (COMMA! argument)*)? RPAREN!
    ;

// NOT x, as in HEAD(s, NOT ','), has the tree of the call NOT(x).
argument
    :   {LA(2) != LITERAL_null && LA(2) != LPAREN}? name:"not" valueExpression
        { #name->setType(IDENT); ## = Tree(EXPR, Tree(FUNC, ##)); }
    |   valueOrNull
    ;

// #(keyword valueOrNull+), the arguments in the order written
// #("trim" ["leading" | "trailing" | "both"] trimOperands)
builtInFunction
    :   ("char_length"^ | "character_length"^ | "octet_length"^ | "bit_length"^ | "upper"^ | "lower"^)
        LPAREN! valueOrNull RPAREN!
    |   "position"^ LPAREN! valueOrNull "in"! valueOrNull RPAREN!
    |   "substring"^ LPAREN! valueOrNull "from"! valueOrNull ("for"! valueOrNull)? RPAREN!
    |   "trim"^ LPAREN! ("leading" | "trailing" | "both")? trimOperands RPAREN!
    |   bitFunction
    ;

// #(TRIM_ARGS text [characters])
trimOperands
    :   first:valueOrNull! ("from"! valueOrNull)? { ## = Tree(TRIM_ARGS, ##, #first); }
    ;

// #(("bit_and" | "bit_or" | "bit_xor") valueOrNull valueOrNull)
// #((BIT_AND_AGGR | BIT_OR_AGGR | BIT_XOR_AGGR) valueOrNull EXPR_RANGE)
bitFunction { const syntax::RefToken start = LT(1); int aggregate = 0; }
    :   (   "bit_and"^ { aggregate = BIT_AND_AGGR; }
        |   "bit_or"^ { aggregate = BIT_OR_AGGR; }
        |   "bit_xor"^ { aggregate = BIT_XOR_AGGR; }
        )
        LPAREN! valueOrNull
        (COMMA! valueOrNull RPAREN! | { ##->setType(aggregate); } RPAREN! sourceRange[start])
    ;

// aggregateFunction | #("over" (aggregateFunction | rankingFunction) windowNameOrSpecification)
aggregateOrWindowFunction
    :   aggregateFunction ("over"^ windowNameOrSpecification)?
    |   rankingFunction "over"^ windowNameOrSpecification
    ;

// The keyword as a leaf.
rankingFunction
    :   ("row_number" | "rank" | "dense_rank" | "percent_rank" | "cume_dist") LPAREN! RPAREN!
    ;

// The call's tree; a filterClause follows it as siblings.
aggregateFunction
    :   generalSetFunction (filterClause)?
    |   statisticalSetFunction
    |   orderedSetFunction
    |   xmlAggregate
    ;

// #(keyword [setQuantifier] valueOrNull EXPR_RANGE) | #("count" STAR EXPR_RANGE)
// The text of EXPR_RANGE is the call exactly as written.
generalSetFunction { const syntax::RefToken start = LT(1); }
    :   (   "count"^ LPAREN! (STAR | quantifiedArgument)
        |   ("avg"^ | "max"^ | "min"^ | "sum"^) LPAREN! quantifiedArgument
        )
        RPAREN! sourceRange[start]
    ;

// #(keyword [setQuantifier] valueOrNull EXPR_RANGE)
// #(("corr" | "covar") valueOrNull valueOrNull EXPR_RANGE)
statisticalSetFunction { const syntax::RefToken start = LT(1); }
    :   (   ("std"^ | "stddev"^ | "stddev_pop"^) LPAREN! quantifiedArgument
        |   ("corr"^ | "covar"^) LPAREN! valueOrNull COMMA! valueOrNull
        )
        RPAREN! sourceRange[start]
    ;

// #("group_concat" [setQuantifier] valueOrNull [orderByClause] [CONST_STR] [UINT] EXPR_RANGE)
// #(("first" | "last") valueOrNull [orderByClause] EXPR_RANGE)
orderedSetFunction { const syntax::RefToken start = LT(1); }
    :   "group_concat"^ LPAREN! quantifiedArgument (orderByClause)?
        ("separator"! stringLiteral)? ("max_length"! UINT)? RPAREN! sourceRange[start]
    |   ("first"^ | "last"^) LPAREN! valueOrNull (orderByClause)? RPAREN! sourceRange[start]
    ;

quantifiedArgument
    :   (setQuantifier)? valueOrNull
    ;

setQuantifier
    :   "distinct" | "all"
    ;

sourceRange[syntax::RefToken start]
    :   { ## = Leaf(EXPR_RANGE, SourceFrom(start)); }
    ;

// "filter" "where" searchCondition
filterClause
    :   "filter" LPAREN! "where" searchCondition RPAREN!
    ;

// #("grouping" columnReference+)
groupingOperation
    :   "grouping"^ LPAREN! columnReference (COMMA! columnReference)* RPAREN!
    ;

// #("window" windowDefinition+)
windowClause
    :   "window"^ windowDefinition (COMMA! windowDefinition)*
    ;

// #(WINDOW_DEF IDENT windowSpecification)
windowDefinition
    :   windowName "as"! windowSpecification { ## = Tree(WINDOW_DEF, ##); }
    ;

windowNameOrSpecification
    :   windowName
    |   windowSpecification
    ;

// [IDENT] [#("partition" columnReference+)] [orderByClause] [windowFrameClause]
windowSpecification
    :   LPAREN! (windowName)? (windowPartitionClause)? (orderByClause)? (windowFrameClause)? RPAREN!
    ;

windowPartitionClause
    :   "partition"^ "by"! columnReference (COMMA! columnReference)*
    ;

// ("rows" | "range") (windowFrameStart | #("between" bound bound)) [windowFrameExclusion]
windowFrameClause
    :   ("rows" | "range") (windowFrameStart | windowFrameBetween) (windowFrameExclusion)?
    ;

// IMG_UNBOUNDED_PRECEDING | IMG_CURRENT_ROW | #("preceding" (UINT | BINDING))
windowFrameStart
    :   IMG_UNBOUNDED_PRECEDING
    |   IMG_CURRENT_ROW
    |   (UINT | dynamicParameter) "preceding"^
    ;

windowFrameBetween
    :   "between"^ windowFrameBound "and"! windowFrameBound
    ;

// windowFrameStart | IMG_UNBOUNDED_FOLLOWING | #("following" (UINT | BINDING))
windowFrameBound
    :   IMG_UNBOUNDED_PRECEDING
    |   IMG_UNBOUNDED_FOLLOWING
    |   IMG_CURRENT_ROW
    |   (UINT | dynamicParameter) ("preceding"^ | "following"^)
    ;

// #("exclude" ("current" | "group" | "ties" | "no"))
windowFrameExclusion
    :   "exclude"^
        (row:IMG_CURRENT_ROW { #row->setType(LITERAL_current); } | "group" | "ties" | "no" "others"!)
    ;

// #("xmlelement" IDENT [#("xmlattributes" xmlNamedValues)] primary*)
// #("xmlforest" xmlNamedValues)
xmlValueFunction
    :   "xmlelement"^ LPAREN! word:IDENT! { RequireWord(word, "name"); } IDENT
        ({LA(2) == LITERAL_xmlattributes}? COMMA! xmlAttributes)? (COMMA! primary)* RPAREN!
    |   "xmlforest"^ xmlNamedValues
    ;

xmlAttributes
    :   "xmlattributes"^ xmlNamedValues
    ;

// (primary [IDENT])+
xmlNamedValues
    :   LPAREN! primary ("as"! IDENT)? (COMMA! primary ("as"! IDENT)?)* RPAREN!
    ;

// #("xmlagg" (valuePrimary | xmlValueFunction) [orderByClause])
xmlAggregate { EnterNesting(); }
    :   "xmlagg"^ LPAREN! (valuePrimary | xmlValueFunction) (orderByClause)? RPAREN! { LeaveNesting(); }
    ;
