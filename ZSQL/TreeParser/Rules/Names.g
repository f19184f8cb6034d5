// Lists of names, and operands that are a name or a text.

columnNameList returns [std::vector<String> names]
    :   #(COLUMN_NAME_LIST names=identifiers)
    ;

linkNameList returns [std::vector<String> names]
    :   #(LINK_NAME_LIST names=identifiers)
    ;

tableNameList returns [std::vector<String> names]
    :   #(TABLE_NAME_LIST names=identifiers)
    ;

variableNameList returns [std::vector<String> names]
    :   #(VARIABLE_NAME_LIST names=identifiers)
    ;

identifiers returns [std::vector<String> names]
    :   (name:IDENT { names.push_back(Text(name)); })*
    ;

columnReferenceList returns [Children<ENode_Field_Desc> columns]
    :   #(COLUMN_NAME_LIST (name:IDENT { columns.emplace_back(MakeRef<ENode_Field_Desc>(Text(name))); })+)
    ;

stringOrIdentifier returns [smart_ptr<ENode> node]
    :   text:CONST_STR { node = MakeRef<ENode_Str>(Text(text)); }
    |   name:IDENT     { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    ;
