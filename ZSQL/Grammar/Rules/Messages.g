// Statements that reach outside the database: mail, reports, channels and PRINT.

// mailStatement | reportStatement
// #("notify" EXPR EXPR): the channel and the message
// #(("subscribe" | "unsubscribe" | "print") EXPR)
messageStatement
    :   mailStatement
    |   reportStatement
    |   "notify"^ "channel"! valueExpression "with"! valueExpression
    |   ("subscribe"^ | "unsubscribe"^) "channel"! valueExpression
    |   "print"^ valueExpression
    ;

// #("__mail" sender recipient subject body ["__attach" attachList] server port ["__timeout" seconds]
//   ["__user" user password] ["__ssl" (truthValue | IDENT)])
mailStatement
    :   "__mail"^ "__from"! stringValue "__to"! stringValue "__subject"! stringValue "__body"! stringValue
        ("__attach" attachList)?
        "__smtp"! stringValue "__port"! uintOrVariable
        ("__timeout" uintOrVariable)?
        ("__user" stringValue "__password"! stringValue)?
        ("__ssl" (truthValue | variableName))?
    ;

// #(ATTACH_LIST (stringValue stringValue)+): each file and the name it is sent under.
attachList
    :   attachment (COMMA! attachment)* { ## = Tree(ATTACH_LIST, ##); }
    ;

attachment
    :   stringValue "as"! stringValue
    ;

// Siblings: "report" IDENT IDENT "from" stringValue "using" stringValue reportOptions
// ["execute" stringValue] ["with" (IDENT stringValue)+]
reportStatement
    :   "report" projectName DOT! reportName "from" stringValue "using" stringValue reportOptions
        ("execute" stringValue)? ("with" reportParameter (COMMA! reportParameter)*)?
    ;

reportParameter
    :   IDENT EQUAL! stringValue
    ;
