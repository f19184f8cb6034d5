// Constants, and the values that may follow DEFAULT.

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

literal returns [smart_ptr<ENode> node]
    :   node=signedNumericLiteral
    |   node=generalLiteral
    ;

unsignedNumericLiteral returns [smart_ptr<ENode> node]
    :   integer:CONST_UINT  { node = MakeIntegerLiteral(integer->getText()); }
    |   real:CONST_DOUBLE   { node = MakeDoubleLiteral(real->getText()); }
    |   bits:NUM_HEX        { node = MakeHexNumberLiteral(bits->getText()); }
    ;

signedNumericLiteral returns [smart_ptr<ENode> node]
    :   node=unsignedNumericLiteral
    |   integer:CONST_NEG_UINT  { node = MakeIntegerLiteral(integer->getText(), true); }
    |   real:CONST_NEG_DOUBLE   { node = MakeDoubleLiteral(real->getText(), true); }
    ;

integerLiteral returns [smart_ptr<ENode> node]
    :   positive:CONST_UINT     { node = MakeExactIntegerLiteral(positive->getText()); }
    |   negative:CONST_NEG_UINT { node = MakeExactIntegerLiteral(negative->getText(), true); }
    ;

generalLiteral returns [smart_ptr<ENode> node] { EValueType type; }
    :   text:CONST_STR          { node = MakeRef<ENode_Str>(Text(text)); }
    |   type=typed:literalType  { node = MakeTypedLiteral(type, typed->getText()); }
    ;

literalType returns [EValueType type = EValueType::kEmpty]
    :   CONST_DATE                            { type = EValueType::kDate; }
    |   CONST_TIME                            { type = EValueType::kTime; }
    |   (CONST_DATETIME | CONST_TIMESTAMP)    { type = EValueType::kDateTime; }
    |   (CONST_BOOLEAN | CONST_BIT)           { type = EValueType::kBoolean; }
    |   CONST_INT_BYTE                        { type = EValueType::kByte; }
    |   CONST_INT_SHORT                       { type = EValueType::kShort; }
    |   CONST_INT_USHORT                      { type = EValueType::kUShort; }
    |   CONST_INT_MEDIUM                      { type = EValueType::kMedium; }
    |   CONST_INT_UMEDIUM                     { type = EValueType::kUMedium; }
    |   CONST_INT_LONG                        { type = EValueType::kLong; }
    |   CONST_INT_ULONG                       { type = EValueType::kULong; }
    |   CONST_INT_LLONG                       { type = EValueType::kLLong; }
    |   CONST_INT_ULLONG                      { type = EValueType::kULLong; }
    |   CONST_FLOAT                           { type = EValueType::kFloat; }
    |   CONST_MONEY                           { type = EValueType::kMoney; }
    |   (CONST_STR_HEX | CONST_BINARY_FIXED)  { type = EValueType::kFixedBinary; }
    |   CONST_BINARY_VAR                      { type = EValueType::kVarBinary; }
    |   CONST_BLOB                            { type = EValueType::kBLOB; }
    |   CONST_BLOB_PICTURE                    { type = EValueType::kPicture; }
    |   CONST_BLOB_TEXT                       { type = EValueType::kText; }
    ;

nullLiteral returns [smart_ptr<ENode> node]
    :   "null" { node = MakeRef<ENode_Null>(); }
    ;

truthLiteral returns [smart_ptr<ENode> node]
    :   "true"    { node = MakeRef<ENode_Int>(1, EValueType::kBoolean); }
    |   "false"   { node = MakeRef<ENode_Int>(0, EValueType::kBoolean); }
    |   "unknown" { node = MakeRef<ENode_Null>(); }
    ;

userKeyword returns [smart_ptr<ENode> node]
    :   "current_user" { node = MakeRef<ENode_Current_User>(); }
    |   "user"         { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kUser); }
    |   "session_user" { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kSessionUser); }
    |   "system_user"  { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kSystemUser); }
    ;

defaultClause returns [smart_ptr<ENode> node]
    :   #("default" node=defaultOption)
    ;

// Never an expression: one that is to be computed is an ENode_Method_Str, which holds its text.
defaultOption returns [smart_ptr<ENode> node]
    :   node=literal
    |   node=userKeyword
    |   node=truthLiteral
    |   node=nullLiteral
    |   node=arrayValueConstructor
    |   "array"                      { node = MakeRef<ENode_Array>(); }
    |   "method" text:STRING_LITERAL { node = MakeRef<ENode_Method_Str>(Text(text)); }
    ;
