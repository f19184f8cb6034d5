// Types, as they were written. Whoever uses one judges whether it makes sense.

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"

dataType returns [smart_ptr<ENode_TypeDef> type = MakeRef<ENode_TypeDef>()]
    :   baseDataType[*type]
    |   #(ARRAY_TYPE baseDataType[*type] (size:UINT { type->mArrayItemsCount = ReadUnsigned(size->getText()); })+)
    ;

baseDataType[ENode_TypeDef& type] { smart_ptr<ENode_TypeDef> field; }
    :   predefinedType[type]
    |   userDefinedTypeName[type]
    |   #(  ROW_TYPE
            (name:IDENT field=dataType { field->mTypeName = Text(name); type.mAttributes.emplace_back(field); })*
        )
    ;

// The first child's node type is the value type. It may equal any token type, so it is not matched.
predefinedType[ENode_TypeDef& type]
    :   #(  PREDEFINED_TYPE
            { type.mDataType = static_cast<EValueType>(_t->getType()); _t = _t->getNextSibling(); }
            (typeParameter[type])*
        )
    ;

typeParameter[ENode_TypeDef& type]
    :   length:MAX_LENGTH   { type.mLength = ReadUnsigned(length->getText()); }
    |   precision:PRECISION { type.mPrecision = ReadUnsigned(precision->getText(), UINT16_MAX); }
    |   scale:SCALE         { type.mScale = ReadUnsigned(scale->getText(), UINT16_MAX); }
    |   ZONE                { type.mTimeZone = true; }
    ;

// Of a qualified name, the last part counts.
userDefinedTypeName[ENode_TypeDef& type]
    :   #(UDF_TYPE_NAME (name:IDENT { type.mTypeName = Text(name); })+) { type.mDataType = EValueType::kUserType; }
    ;
