// Key-value stores.

keyValueStoreStatement
    :   createKeyValueStatement
    |   dropKeyValueStatement
    |   keyValueStatement
    ;

// #(IMG_CREATE_KEYVALUE ["replace"] ["temporary"] ["ram"] ["compressed"] ["exists"] IDENT
//   [keyValueOwner | "tables" | "key" keyValueKeyType+])
createKeyValueStatement
    :   IMG_CREATE_KEYVALUE^ (orReplace)? ("temporary")? ("ram")? ("compressed")? (ifNotExists)?
        keyValueName
        (   "for"! (keyValueOwner | "tables")
        |   "with"! "key" LPAREN! keyValueKeyType (COMMA! keyValueKeyType)* RPAREN!
        )?
    ;

// #(IMG_DROP_KEYVALUE ["exists"] IDENT [keyValueOwner])
dropKeyValueStatement
    :   IMG_DROP_KEYVALUE^ (ifExists)? keyValueName ("of"! keyValueOwner)?
    ;

// ("table" | "link") IDENT
keyValueOwner
    :   "table" tableName
    |   "link" linkName
    ;

// #("keyvalue" IDENT [keyValueOwner] keyValueOperation)
keyValueStatement
    :   "keyvalue"^ keyValueName ("of"! keyValueOwner)? keyValueOperation
    ;

// ("insert" | "update" | "upsert") keyValuePair+ [UINT | #(KV_LIST_KV recordList)]
// "get" keyValueSelection [limitClause]
// "delete" keyValueSelection
keyValueOperation
    :   ("insert" | "update" | "upsert") LPAREN! keyValuePair (COMMA! keyValuePair)* RPAREN!
        ("for"! ("record"!)? (UINT | keyValueRecordList))?
    |   "get" keyValueSelection (limitClause)?
    |   "delete" keyValueSelection
    ;

// ["like" | "rlike"] ("all" | keyValueKey+)
keyValueSelection
    :   ("like" | "rlike")? LPAREN! ("all" | keyValueKey (COMMA! keyValueKey)*) RPAREN!
    ;

// keyValueKey (literal | IDENT | BINDING | #(ARRAY_VALUE ...))
keyValuePair
    :   keyValueKey COLON! (literal | variableName | dynamicParameter | numericTruthValue | "array"! arrayBracketValue)
    ;

// CONST_STR | IDENT | BINDING
keyValueKey
    :   stringValue
    |   dynamicParameter
    ;

keyValueRecordList
    :   recordList { ## = Tree(KV_LIST_KV, ##); }
    ;
