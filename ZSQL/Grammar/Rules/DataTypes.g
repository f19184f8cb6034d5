// Data types.

// simpleDataType | #(ARRAY_TYPE simpleDataType UINT*) | simpleDataType "multiset"
// The elements of a collection have a type of one word.
dataType { EnterNesting(); }
    :   (   {LA(2) == LITERAL_multiset}? simpleDataType "multiset"
        |   {LA(2) == LITERAL_array || LA(2) == LBRACKET}?
            simpleDataType ("array"! (arraySize)? | (arraySize)+) { ## = Tree(ARRAY_TYPE, ##); }
        |   simpleDataType
        )
        { LeaveNesting(); }
    ;

arraySize
    :   LBRACKET! UINT RBRACKET!
    ;

// predefinedType | userDefinedTypeName | #(ROW_TYPE (IDENT dataType)+)
simpleDataType
    :   predefinedType
    |   userDefinedTypeName
    |   "row"! LPAREN! IDENT dataType (COMMA! IDENT dataType)* RPAREN! { ## = Tree(ROW_TYPE, ##); }
    ;

// #(UDF_TYPE_NAME schemaQualifiedName)
userDefinedTypeName
    :   schemaQualifiedName { ## = Tree(UDF_TYPE_NAME, ##); }
    ;

// #(PREDEFINED_TYPE code [MAX_LENGTH] [PRECISION] [SCALE] [ZONE])
// The node type of `code` is an EValueType, not a token type; the texts of the others are numbers.
predefinedType { EValueType type; }
    :   (   type=oneWordType
        |   type=integerType
        |   type=fractionalType
        |   type=timeType
        |   type=sizedType
        )
        { ## = PredefinedType(type, ##); }
    ;

// #(PREDEFINED_TYPE code)
keyValueKeyType { EValueType type; }
    :   (   type=binaryIntegerType
        |   "varbinary"! { type = EValueType::kVarBinary; }
        |   "varchar"! { type = EValueType::kVarChar; }
        )
        { ## = PredefinedType(type, nullptr); }
    ;

binaryIntegerType! returns [EValueType type = EValueType::kEmpty]
    :   "byte"   { type = EValueType::kByte; }
    |   "short"  { type = EValueType::kShort; }
    |   "ushort" { type = EValueType::kUShort; }
    |   "long"   { type = EValueType::kLong; }
    |   "ulong"  { type = EValueType::kULong; }
    |   "llong"  { type = EValueType::kLLong; }
    |   "ullong" { type = EValueType::kULLong; }
    ;

oneWordType! returns [EValueType type = EValueType::kEmpty]
    :   type=binaryIntegerType
    |   "boolean"   { type = EValueType::kBoolean; }
    |   "uchar"     { type = EValueType::kByte; }
    |   "medium"    { type = EValueType::kMedium; }
    |   "umedium"   { type = EValueType::kUMedium; }
    |   "serial32"  { type = EValueType::kSerial32; }
    |   "serial64"  { type = EValueType::kSerial64; }
    |   "money"     { type = EValueType::kMoney; }
    |   "date"      { type = EValueType::kDate; }
    |   "variant"   { type = EValueType::kVariant; }
    |   "objectptr" { type = EValueType::kObjectPtr; }
    ;

// The display width and ZEROFILL have no effect.
integerType! returns [EValueType type = EValueType::kBoolean]
    :   "bit" (length)?
    |   "tinyint" type=signedness[EValueType::kByte, EValueType::kByte]
    |   "smallint" type=signedness[EValueType::kShort, EValueType::kUShort]
    |   "mediumint" type=signedness[EValueType::kMedium, EValueType::kUMedium]
    |   ("integer" | "int") type=signedness[EValueType::kLong, EValueType::kULong]
    |   "bigint" type=signedness[EValueType::kLLong, EValueType::kULLong]
    ;

signedness![EValueType whenSigned, EValueType whenUnsigned] returns [EValueType type = whenSigned]
    :   (length)? ("unsigned" { type = whenUnsigned; })? ("zerofill")?
    ;

fractionalType returns [EValueType type = EValueType::kDouble]
    :   (   "real"!
        |   "double"! ("precision"!)? (precisionAndScale)?
        |   "float"! (precisionAndScale)? { type = EValueType::kFloat; }
        |   ("numeric"! | "decimal"! | "dec"!) (precisionAndScale)? { type = EValueType::kDecimal; }
        )
        ("unsigned"!)? ("zerofill"!)?
    ;

timeType returns [EValueType type = EValueType::kDateTime]
    :   ("time"! { type = EValueType::kTime; } | "datetime"! | "timestamp"!)
        (LPAREN! precision RPAREN!)? ({LA(2) == LITERAL_time}? timeZone)?
    ;

// Each type has the length that it gets when none is written.
sizedType returns [EValueType type = EValueType::kString]
    :   ("character"! | "char"!) ("varying"! length { type = EValueType::kVarChar; } | lengthOr["1"])
    |   "string"! lengthOr["20"]
    |   "varchar"! lengthOr["2044"]     { type = EValueType::kVarChar; }
    |   "fixedbinary"! lengthOr["20"]   { type = EValueType::kFixedBinary; }
    |   "varbinary"! lengthOr["2044"]   { type = EValueType::kVarBinary; }
    |   "blob"! lengthOr["512"]         { type = EValueType::kBLOB; }
    |   "picture"! lengthOr["512"]      { type = EValueType::kPicture; }
    |   "json"! lengthOr["512"]         { type = EValueType::kJSON; }
    |   ("tinytext"! | "text"! | "mediumtext"! | "longtext"!) lengthOr["512"] { type = EValueType::kText; }
    ;

lengthOr[std::string_view fallback]
    :   length
    |   { ## = Leaf(MAX_LENGTH, fallback); }
    ;

length
    :   LPAREN! digits:UINT RPAREN! { #digits->setType(MAX_LENGTH); }
    ;

precisionAndScale
    :   LPAREN! precision (COMMA! digits:UINT { #digits->setType(SCALE); })? RPAREN!
    ;

precision
    :   digits:UINT { #digits->setType(PRECISION); }
    ;

timeZone
    :   "with"! "time"! "zone"! { ## = Leaf(ZONE, "1"); }
    ;
