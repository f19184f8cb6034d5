// Views, sequences, user-defined types, domains and schemas.

#include "ZSQL/Nodes/Quillfern_nodes/Types/ZSQL_Node_Type.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_Node_Sequence.h"

schemaObjectStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createViewStatement
    |   #(IMG_ALTER_VIEW view:IDENT node=viewSpecification[Text(view), {.isAlter = true}])
    |   node=dropViewStatement
    |   node=createSequenceStatement
    |   #(IMG_DROP_SEQUENCE sequence:IDENT) { node = MakeRef<Node_DropSequence>(Text(sequence)); }
    |   node=createTypeStatement
    |   node=dropTypeStatement
    |   domainOrSchemaStatement { node = MakeRef<Node_EmptyExpr>(); }
    ;

createViewStatement returns [smart_ptr<I_SqlNode> node] { Node_ViewDef::Options written; }
    :   #(  IMG_CREATE_VIEW
            ("replace" { written.orReplace = true; })? ("temporary" { written.isTemporary = true; })?
            name:IDENT ("exists" { written.ifNotExists = true; })? node=viewSpecification[Text(name), written]
        )
    ;

viewSpecification[const String& name, Node_ViewDef::Options written] returns [smart_ptr<I_SqlNode> node]
    { std::vector<String> columns; smart_ptr<Node_QueryExpr> query; }
    :   (columns=columnNameList)? query=read:queryExpression
        { node = MakeRef<Node_ViewDef>(name, std::move(columns), query, written, NamesReadBy(read)); }
    ;

// CASCADE and RESTRICT change nothing.
dropViewStatement returns [smart_ptr<I_SqlNode> node] { std::vector<String> names; }
    :   #(IMG_DROP_VIEW (ifExists:"exists")? #(VIEW_NAME_LIST names=identifiers))
        { node = MakeRef<Node_ViewDrop>(std::move(names), ifExists != nullptr); }
    ;

createSequenceStatement returns [smart_ptr<I_SqlNode> node] { SequenceOptions written; }
    :   #(  IMG_CREATE_SEQUENCE ("temporary" { written.mIsTemporary = true; })? name:IDENT
            ("increment" sequenceValue[written.mBounds.mIncrement])?
            ("minvalue" sequenceValue[written.mBounds.mMin])?
            ("maxvalue" sequenceValue[written.mBounds.mMax])?
            (start:"start" sequenceValue[written.mBounds.mStart])?
            ("no" "cycle" | "cycle" { written.mIsCycled = true; })?
            ("auto" { written.mIsAutoDropped = true; })?
        )
        { node = MakeRef<Node_CreateSequence>(Text(name), written, start != nullptr); }
    ;

sequenceValue[std::int64_t& value] { smart_ptr<ENode> literal; }
    :   literal=integerLiteral { value = Node_CreateSequence::ReadValue(*literal); }
    ;

// Of a qualified name, the last part counts. UNDER, INSTANTIABLE and FINAL change nothing.
createTypeStatement returns [smart_ptr<I_SqlNode> node] { const auto type = MakeRef<ENode_TypeDef>(); }
    :   #(  IMG_CREATE_TYPE (orReplace:"replace")? (ifNotExists:"exists")?
            (name:IDENT { type->mTypeName = Text(name); })+ ("under" UDF_TYPE_NAME)?
            (enumTypeDefinition[*type] | PREDEFINED_TYPE | (ATTRIBUTE_DEF)+)? (TYPE_OPTION)*
        )
        { node = MakeRef<Node_Type_Create>(type, orReplace != nullptr, ifNotExists != nullptr); }
    ;

enumTypeDefinition[ENode_TypeDef& type] { std::vector<String> texts; }
    :   (   ("enum" | "enum8") { type.mEnumCapacity = ENode_TypeDef::kEnum8Capacity; }
        |   "enum16"           { type.mEnumCapacity = ENode_TypeDef::kEnum16Capacity; }
        )
        texts=enumTexts { type.CollectEnumValues(String(), texts); }
        (#(ENUM_LOCALE_DEF locale:CONST_STR texts=enumTexts) { type.CollectEnumValues(Text(locale), texts); })*
    ;

dropTypeStatement returns [smart_ptr<I_SqlNode> node] { EDropBehavior behavior = EDropBehavior::kCascade; }
    :   #(IMG_DROP_TYPE (ifExists:"exists")? (name:IDENT)+ (behavior=dropBehavior)?)
        { node = MakeRef<Node_Type_Drop>(Text(name), ifExists != nullptr, behavior); }
    ;

// No object of the database stands for a domain or a schema.
domainOrSchemaStatement
    :   IMG_CREATE_DOMAIN | IMG_ALTER_DOMAIN | IMG_DROP_DOMAIN
    |   IMG_CREATE_SCHEMA | IMG_ALTER_SCHEMA | IMG_DROP_SCHEMA
    ;
