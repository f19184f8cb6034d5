// Scheduled events.

// #(IMG_CREATE_EVENT ["replace"] ["exists"] IDENT [IDENT] eventSchedule [eventCompletion]
//   ["enabled" | "disabled"] ["comment" CONST_STR] eventBody)
// #(IMG_ALTER_EVENT IDENT [eventSchedule] ["rename" IDENT] [eventCompletion] ["comment" CONST_STR]
//   ["enabled" | "disabled"] [eventBody])
// #(IMG_DROP_EVENT ["exists"] IDENT)
eventStatement
    :   IMG_CREATE_EVENT^ (orReplace)? (ifNotExists)? eventName ("for"! ("database"!)? databaseName)?
        eventSchedule (eventCompletion)? ("enabled" | "disabled")? ("comment" stringLiteral)? eventBody
    |   IMG_ALTER_EVENT^ eventName ({LA(2) == LITERAL_schedule}? eventSchedule)?
        ("rename" "to"! eventName)? (eventCompletion)? ("comment" stringLiteral)?
        ("enabled" | "disabled")? (eventBody)?
    |   IMG_DROP_EVENT^ (ifExists)? eventName
    ;

// timestampExpression [PLUS intervalValue]
// "every" intervalValue ["starts" timestampExpression] ["ends" timestampExpression]
eventSchedule
    :   "on"! "schedule"!
        (   "at"! timestampExpression (PLUS "interval"! intervalValue)?
        |   "every" intervalValue ("starts" timestampExpression)? ("ends" timestampExpression)?
        )
    ;

// CONST_TIMESTAMP | "current_timestamp" [UINT]
timestampExpression
    :   "timestamp"! text:STRING_LITERAL { #text->setType(CONST_TIMESTAMP); }
    |   "current_timestamp" (LPAREN! UINT RPAREN!)?
    ;

// UINT IDENT: the amount and its unit.
intervalValue
    :   UINT IDENT
    ;

// "completion" ["not"]
eventCompletion
    :   "on"! "completion" ("not")? "preserve"!
    ;

// #(EXPR_RANGE statementBody); the text of EXPR_RANGE is the body as written.
eventBody
    :   keyword:"do"! statementBody { ## = Adopt(Leaf(EXPR_RANGE, SourceAfter(keyword)), ##); }
    ;
