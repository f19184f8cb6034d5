// GET PROPERTY, SET PROPERTY and SHOW PROPERTIES, and what they name after OF.

#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_Node_Property.h"

getPropertyQuery returns [smart_ptr<Node_QueryExpr> node]
    { std::vector<String> names; EPropertyKind kind = EPropertyKind::kGlobal; PropertyTargetNames target; }
    :   #(IMG_GET_PROPERTY names=propertyNameList (kind=propertyTarget[target])? { RequireEnd(_t); })
        { node = MakeGetProperty(kind, std::move(target), std::move(names)); }
    ;

showPropertiesQuery returns [smart_ptr<Node_QueryExpr> node]
    { EPropertyKind kind = EPropertyKind::kGlobal; PropertyTargetNames target; }
    :   #(IMG_SHOW_PROPERTIES (kind=propertyTarget[target])? { RequireEnd(_t); })
        { node = MakeShowProperty(kind, std::move(target)); }
    ;

setPropertyStatement returns [smart_ptr<Node_SetProperty> node]
    { std::vector<String> names; EPropertyKind kind = EPropertyKind::kGlobal; PropertyTargetNames target;
      Children<ENode> values; }
    :   #(IMG_SET_PROPERTY names=propertyNameList (kind=propertyTarget[target])?
            "to" values=propertyValueList { RequireEnd(_t); })
        { node = MakeSetProperty(kind, std::move(target), std::move(names), std::move(values)); }
    ;

propertyNameList returns [std::vector<String> names]
    :   #(PROPERTY_NAME_LIST { names.reserve(4); } (name:IDENT { names.push_back(Text(name)); })+)
    ;

// The keyword and the names that follow it are siblings.
propertyTarget[PropertyTargetNames& ioTarget] returns [EPropertyKind kind = EPropertyKind::kGlobal]
    { smart_ptr<ENode_Field_Desc> field; }
    :   "database" (database:IDENT { ioTarget.names.push_back(Text(database)); })?
        { kind = EPropertyKind::kDatabase; }
    |   kind=namedPropertyKind name:IDENT { ioTarget.names.push_back(Text(name)); }
    |   "field" field=columnReference { kind = EPropertyKind::kField; ioTarget.field = field; }
    |   "constraint" table:IDENT constraint:IDENT
        {
            kind = EPropertyKind::kConstraint;
            ioTarget.names = {Text(table), Text(constraint)};
        }
    |   "connection" (number:UINT { ioTarget.connection = ReadUnsigned(number->getText()); })?
        { kind = EPropertyKind::kConnection; }
    |   "server" { kind = EPropertyKind::kServer; }
    ;

namedPropertyKind returns [EPropertyKind kind = EPropertyKind::kTable]
    :   "table"
    |   "link"      { kind = EPropertyKind::kLink; }
    |   "procedure" { kind = EPropertyKind::kProcedure; }
    |   "sequence"  { kind = EPropertyKind::kSequence; }
    |   "trigger"   { kind = EPropertyKind::kTrigger; }
    |   "type"      { kind = EPropertyKind::kType; }
    |   "style"     { kind = EPropertyKind::kIndexStyle; }
    |   "index"     { kind = EPropertyKind::kIndex; }
    ;
