// Blocks and the statements inside them. In a block a statement has no SQL_STATEMENT node.

// #("begin" statements [exceptionPart])
compoundStatement
    :   "begin"^ statements (exceptionPart)? "end"!
    ;

// The statements' trees side by side.
statements
    :   (proceduralStatement)*
    ;

// A statement that ends with END, and ITERATE and LEAVE, take no ';'.
proceduralStatement { EnterNesting(); }
    :   (   compoundStatement
        |   ifStatement
        |   caseStatement
        |   loopStatement
        |   jumpStatement
        |   (   declareStatement
            |   cursorStatement
            |   executeStatement
            |   raiseStatement
            |   returnStatement
            |   statementDispatch
            )
            SEMI!
        )
        { LeaveNesting(); }
    ;

// #("exception" ("when" EXCEPTION_ERRORCODE+ statements)* ["others" statements])
exceptionPart
    :   "exception"^
        (   options { greedy = true; }
        :   {LA(2) != LITERAL_others}?
            "when" exceptionErrorCode ((COMMA! | "or"!) exceptionErrorCode)* "then"! statements
        )*
        ("when"! "others" "then"! statements)?
    ;

// EXCEPTION_ERRORCODE with the token's text.
exceptionErrorCode
    :   (UINT | IDENT | NUM_FLOAT | SQLSTATE) { ##->setType(EXCEPTION_ERRORCODE); }
    ;

// #(RAISE_ERROR [EXCEPTION_ERRORCODE [EXPR]])
raiseStatement
    :   ("raise"! | "raiseerror"!) (exceptionErrorCode (COMMA! valueExpression)?)?
        { ## = Tree(RAISE_ERROR, ##); }
    ;

// #("if" searchCondition statements ("elseif" searchCondition statements)* ["else" statements])
ifStatement
    :   "if"^ searchCondition "then"! statements
        ("elseif" searchCondition "then"! statements)*
        ("else" statements)?
        IMG_END_IF!
    ;

// #(CASE_SEARCHED ("when" searchCondition statements)+ ["else" statements])
// #(CASE_SIMPLE EXPR ("when" EXPR statements)+ ["else" statements])
caseStatement { int kind = CASE_SEARCHED; }
    :   "case"!
        (   ("when" searchCondition "then"! statements)+
        |   valueExpression ("when" valueExpression "then"! statements)+ { kind = CASE_SIMPLE; }
        )
        ("else" statements)?
        IMG_END_CASE! { ## = Tree(kind, ##); }
    ;

// #("while" searchCondition statements)
// #("repeat" statements searchCondition)
// #("loop" statements)
loopStatement
    :   "while"^ searchCondition "do"! statements IMG_END_WHILE!
    |   "repeat"^ statements "until"! searchCondition IMG_END_REPEAT!
    |   "loop"^ statements IMG_END_LOOP!
    ;

// #(("iterate" | "leave") [IDENT])
jumpStatement
    :   ("iterate"^ | "leave"^) ({!AtAssignment()}? IDENT)?
    ;

// "return" [EXPR], as siblings
returnStatement
    :   "return" (valueExpression)?
    ;

// #(DECLARE_CURSOR IDENT (IDENT | directSelectStatement))
// #(DECLARE_VARIABLE dataType [defaultClause] variableNameList)
declareStatement
    :   "declare"!
        (   {LA(2) == LITERAL_cursor}? cursorName "cursor"! "for"!
            ({LA(2) == SEMI}? variableName | directSelectStatement)
            { ## = Tree(DECLARE_CURSOR, ##); }
        |   names:variableNameList! dataType (defaultClause)?
            { ## = Tree(DECLARE_VARIABLE, ##, #names); }
        )
    ;

// #(("open" | "close") IDENT)
// #("fetch" [fetchOrientation] IDENT variableNameList)
cursorStatement
    :   ("open"^ | "close"^) cursorName
    |   "fetch"^ (fetchOrientation)? ("from"!)? cursorName "into"! variableNameList
    ;

// The keyword as a leaf; after "absolute" and "relative" a UINT.
fetchOrientation
    :   "next" | "prior" | "first" | "last" | "forward" | "backward"
    |   ("absolute" | "relative") UINT
    ;

// #("execute" IDENT [#("using" variableNameList)])
executeStatement
    :   "execute"^ variableName (bindUsingClause)?
    ;

bindUsingClause
    :   "using"^ variableNameList
    ;

// variableNameList directSelectStatement, as siblings
// #(ASSIGN_SIMPLE_LIST assignment+)
assignmentStatement
    :   ("set"!)?
        (   {AtAssignmentFromQuery()}? variableNameList EQUAL! directSelectStatement
        |   assignment (COMMA! assignment)* { ## = Tree(ASSIGN_SIMPLE_LIST, ##); }
        )
    ;

// columnReference [arrayElementReference] nullOrValue
assignment
    :   columnReference (arrayElementReference)? EQUAL! nullOrValue
    ;
