// Constants and parameters. A constant is one leaf that keeps its text; nothing is evaluated here.

literal
    :   signedNumericLiteral
    |   generalLiteral
    ;

unsignedValueSpecification
    :   unsignedNumericLiteral
    |   generalLiteral
    |   dynamicParameter
    |   userKeyword
    |   "value"
    |   currentTimestamp
    ;

// #("current_timestamp" [UINT]): the clock when the statement runs; a precision in parentheses is kept as the child.
currentTimestamp
    :   "current_timestamp"^ (options { greedy = true; } : {LA(2) == UINT}? LPAREN! UINT RPAREN!)?
    ;

userKeyword
    :   "user" | "current_user" | "session_user" | "system_user"
    ;

truthValue
    :   "true" | "false" | "unknown"
    ;

// CONST_UINT | CONST_DOUBLE | NUM_HEX
unsignedNumericLiteral
    :   integer:UINT { #integer->setType(CONST_UINT); }
    |   real:NUM_FLOAT { #real->setType(CONST_DOUBLE); }
    |   NUM_HEX
    ;

// unsignedNumericLiteral | CONST_NEG_UINT | CONST_NEG_DOUBLE; the text never has the sign.
signedNumericLiteral
    :   (PLUS!)? unsignedNumericLiteral
    |   MINUS!
        (   integer:UINT { #integer->setType(CONST_NEG_UINT); }
        |   real:NUM_FLOAT { #real->setType(CONST_NEG_DOUBLE); }
        )
    ;

// CONST_UINT | CONST_NEG_UINT
signedInteger
    :   (PLUS!)? positive:UINT { #positive->setType(CONST_UINT); }
    |   MINUS! negative:UINT { #negative->setType(CONST_NEG_UINT); }
    ;

generalLiteral
    :   stringLiteral
    |   hexStringLiteral
    |   typedLiteral
    ;

// CONST_STR; adjacent literals are one string.
stringLiteral
    :   (options { greedy = true; } : STRING_LITERAL)+ { ## = Joined(CONST_STR, ##); }
    ;

// CONST_STR*
stringLiteralList
    :   LPAREN! (stringLiteral (COMMA! stringLiteral)*)? RPAREN!
    ;

// CONST_STR_HEX
hexStringLiteral
    :   STRING_LITERAL_HEX (options { greedy = true; } : STRING_LITERAL)*
        { ## = Joined(CONST_STR_HEX, ##); }
    ;

// DATE '2020-01-01': one leaf of the kind that literalKind gives, with the string's text.
typedLiteral { int kind; }
    :   kind=literalKind! text:STRING_LITERAL { #text->setType(kind); }
    ;

literalKind! returns [int kind = 0]
    :   "date"                                            { kind = CONST_DATE; }
    |   "time"                                            { kind = CONST_TIME; }
    |   "datetime"                                        { kind = CONST_DATETIME; }
    |   "timestamp"                                       { kind = CONST_TIMESTAMP; }
    |   ("bit" | "boolean")                               { kind = CONST_BOOLEAN; }
    |   ("tinyint" | "byte" | "uchar")                    { kind = CONST_INT_BYTE; }
    |   ("smallint" | "short")                            { kind = CONST_INT_SHORT; }
    |   "ushort"                                          { kind = CONST_INT_USHORT; }
    |   ("mediumint" | "medium")                          { kind = CONST_INT_MEDIUM; }
    |   "umedium"                                         { kind = CONST_INT_UMEDIUM; }
    |   ("integer" | "int" | "long")                      { kind = CONST_INT_LONG; }
    |   "ulong"                                           { kind = CONST_INT_ULONG; }
    |   ("bigint" | "llong")                              { kind = CONST_INT_LLONG; }
    |   "ullong"                                          { kind = CONST_INT_ULLONG; }
    |   "float"                                           { kind = CONST_FLOAT; }
    |   "double"                                          { kind = CONST_DOUBLE; }
    |   "money"                                           { kind = CONST_MONEY; }
    |   "fixedbinary"                                     { kind = CONST_BINARY_FIXED; }
    |   "varbinary"                                       { kind = CONST_BINARY_VAR; }
    |   "blob"                                            { kind = CONST_BLOB; }
    |   "picture"                                         { kind = CONST_BLOB_PICTURE; }
    |   ("tinytext" | "text" | "mediumtext" | "longtext") { kind = CONST_BLOB_TEXT; }
    ;

// BINDING, whose text is the parameter's number; each statement counts its '?' from 1.
dynamicParameter
    :   QUESTION! { ## = NextBinding(); }
    |   COLON! number:UINT { #number->setType(BINDING); }
    ;

// CONST_UINT with the text 1 or 0.
numericTruthValue
    :   "true"! { ## = Leaf(CONST_UINT, "1"); }
    |   "false"! { ## = Leaf(CONST_UINT, "0"); }
    ;

// CONST_STR | IDENT
stringValue
    :   stringLiteral
    |   variableName
    ;

// UINT | IDENT
uintOrVariable
    :   UINT
    |   variableName
    ;

// #("default" defaultOption)
defaultClause
    :   "default"^ defaultOption
    ;

// As the rule called, but ARRAY[] is the leaf "array".
defaultOption
    :   literal
    |   userKeyword
    |   truthValue
    |   "null"
    |   methodClause
    |   {LA(3) == RBRACKET}? "array" LBRACKET! RBRACKET!
    |   "array"! arrayBracketValue
    ;

// "method" STRING_LITERAL
methodClause
    :   "method" LPAREN! STRING_LITERAL RPAREN!
    ;
