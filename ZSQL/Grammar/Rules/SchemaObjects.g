// Views, sequences, user-defined types, domains and schemas.

schemaObjectStatement
    :   viewStatement
    |   sequenceStatement
    |   typeStatement
    |   domainStatement
    |   schemaStatement
    ;

// #(IMG_CREATE_VIEW ["replace"] ["temporary"] IDENT ["exists"] viewSpecification)
// #(IMG_ALTER_VIEW IDENT viewSpecification)
// #(IMG_DROP_VIEW ["exists"] viewNameList [dropBehavior])
viewStatement
    :   IMG_CREATE_VIEW^ (orReplace)? ("temporary")? viewName (ifNotExists)? viewSpecification
    |   IMG_ALTER_VIEW^ viewName viewSpecification
    |   IMG_DROP_VIEW^ (ifExists)? viewNameList (dropBehavior)?
    ;

// [columnNameList] queryExpression
viewSpecification
    :   (parenthesizedColumns)? "as"! queryExpression ("with"! "check"! "option"!)?
    ;

// #(IMG_CREATE_SEQUENCE ["temporary"] IDENT sequenceOptions)
// #(IMG_DROP_SEQUENCE IDENT)
sequenceStatement
    :   IMG_CREATE_SEQUENCE^ ("temporary")? sequenceName sequenceOptions
    |   IMG_DROP_SEQUENCE^ sequenceName
    ;

// ["increment" n] ["minvalue" n] ["maxvalue" n] ["start" n] [["no"] "cycle"] ["auto"],
// each n a signedInteger
sequenceOptions
    :   ("increment" ("by"!)? signedInteger)?
        ("minvalue" signedInteger | {LA(2) == LITERAL_minvalue}? "no"! "minvalue"!)?
        ("maxvalue" signedInteger | {LA(2) == LITERAL_maxvalue}? "no"! "maxvalue"!)?
        ("start" ("with"!)? signedInteger)?
        (("no")? "cycle")?
        ("with"! "auto" "drop"!)?
    ;

// #(IMG_CREATE_TYPE ["replace"] ["exists"] schemaQualifiedName userDefinedTypeBody)
// #(IMG_ALTER_TYPE schemaQualifiedName alterTypeAction)
// #(IMG_DROP_TYPE ["exists"] schemaQualifiedName [dropBehavior])
typeStatement
    :   IMG_CREATE_TYPE^ (orReplace)? (ifNotExists)? schemaQualifiedName userDefinedTypeBody
    |   IMG_ALTER_TYPE^ schemaQualifiedName alterTypeAction
    |   IMG_DROP_TYPE^ (ifExists)? schemaQualifiedName (dropBehavior)?
    ;

// ["under" userDefinedTypeName] [representation] userDefinedTypeOption* methodSpecification*
userDefinedTypeBody
    :   ("under" userDefinedTypeName)? ("as"! representation)? (userDefinedTypeOption)*
        (methodSpecification (COMMA! methodSpecification)*)?
    ;

// attributeDefinition* | predefinedType | ("enum" | "enum8" | "enum16") CONST_STR* enumLocaleDefinition*
representation
    :   LPAREN! (attributeDefinition (COMMA! attributeDefinition)*)? RPAREN!
    |   predefinedType
    |   ("enum" | "enum8" | "enum16") enumValues
    ;

// #(ATTRIBUTE_DEF IDENT dataType [defaultClause])
attributeDefinition
    :   IDENT dataType (defaultClause)? { ## = Tree(ATTRIBUTE_DEF, ##); }
    ;

enumValues
    :   stringLiteralList (COMMA! enumLocaleDefinition)*
    ;

// #(ENUM_LOCALE_DEF CONST_STR CONST_STR*): the locale, then its names of the values.
enumLocaleDefinition
    :   stringLiteral COLON! stringLiteralList { ## = Tree(ENUM_LOCALE_DEF, ##); }
    ;

// #(TYPE_OPTION ["not"] ("instantiable" | "final"))
userDefinedTypeOption
    :   ("not")? ("instantiable" | "final") { ## = Tree(TYPE_OPTION, ##); }
    ;

// ["overriding"] ["instance" | "static" | "constructor"] "method" IDENT procedureParameter*
// "returns" dataType
methodSpecification
    :   ("overriding")? ("instance" | "static" | "constructor")? "method" IDENT
        procedureParameterList "returns" dataType
    ;

// #("rename" schemaQualifiedName)
// #("drop" locale)
// #("change" changedEnumValue)
// #("add" "value" value (locale text)*)
// #("add" "values" value* enumLocaleDefinition*)
// Locales, values and texts are CONST_STR.
alterTypeAction
    :   "rename"^ ("as"! | "to"!) schemaQualifiedName
    |   "drop"^ "values"! stringLiteral
    |   "change"^ "value"! changedEnumValue
    |   "add"^
        (   "value" stringLiteral (COMMA! stringLiteral COLON! stringLiteral)*
        |   "values" (enumValues | enumLocaleDefinition (COMMA! enumLocaleDefinition)*)
        )
    ;

// old new | #(COLON locale old new)
changedEnumValue
    :   stringLiteral (COLON^ stringLiteral)? "to"! stringLiteral
    ;

// #(IMG_CREATE_DOMAIN IDENT predefinedType [defaultClause] domainConstraint*)
// #(IMG_ALTER_DOMAIN IDENT alterDomainAction)
// #(IMG_DROP_DOMAIN IDENT [dropBehavior])
domainStatement
    :   IMG_CREATE_DOMAIN^ domainName "as"! predefinedType (defaultClause)? (domainConstraint)*
    |   IMG_ALTER_DOMAIN^ domainName alterDomainAction
    |   IMG_DROP_DOMAIN^ domainName (dropBehavior)?
    ;

// [constraintNameDefinition] checkConstraintDefinition, then the keywords of its characteristics as leaves
domainConstraint
    :   (constraintNameDefinition)? checkConstraintDefinition
        (constraintCheckTime (deferrability)? | deferrability (constraintCheckTime)?)?
    ;

constraintCheckTime
    :   "initially" ("deferred" | "immediate")
    ;

deferrability
    :   ("not")? "deferrable"
    ;

// "set" defaultClause | "add" domainConstraint | DROP_DOMAIN_DEFAULT | #(DROP_DOMAIN_CONSTRAINT IDENT)
alterDomainAction
    :   "set" defaultClause
    |   "add" domainConstraint
    |   "drop"!
        (   "default"! { ## = Tree(DROP_DOMAIN_DEFAULT); }
        |   "constraint"! constraintName { ## = Tree(DROP_DOMAIN_CONSTRAINT, ##); }
        )
    ;

// #(IMG_CREATE_SCHEMA ["exists"] [IDENT] ["authorization" IDENT])
// #(IMG_ALTER_SCHEMA IDENT ("rename" | "owner") IDENT)
// #(IMG_DROP_SCHEMA IDENT [dropBehavior])
schemaStatement
    :   IMG_CREATE_SCHEMA^ (ifNotExists)?
        (schemaName ("authorization" userName)? | "authorization" userName)
    |   IMG_ALTER_SCHEMA^ schemaName ("rename" ("to"!)? schemaName | "owner" "to"! userName)
    |   IMG_DROP_SCHEMA^ schemaName (dropBehavior)?
    ;
