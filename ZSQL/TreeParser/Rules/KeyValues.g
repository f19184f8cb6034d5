// Key-value stores.

#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValueDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValue_Changes.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValue_Get.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

keyValueStoreStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createKeyValueStatement
    |   node=dropKeyValueStatement
    |   node=keyValueStatement
    ;

// FOR TABLES makes a plain store.
createKeyValueStatement returns [smart_ptr<Node_CreateKeyValue> node = MakeRef<Node_CreateKeyValue>()]
    { KeyValueTarget target; }
    :   #(  IMG_CREATE_KEYVALUE
            ("replace" { node->mOrReplace = true; })?
            ("temporary" { node->mOptions.mIsTemporary = true; })?
            ("ram" { node->mOptions.mIsInRam = true; })?
            ("compressed" { node->mOptions.mIsCompressed = true; })?
            ("exists" { node->mIfNotExists = true; })?
            target=keyValueTarget { node->mTarget = target; }
            ("tables" | "key" keyValueKeyTypes[node->mKeyStructure])?
        )
    ;

keyValueKeyTypes[KeyStructure& types]
    :   (#(PREDEFINED_TYPE code:.) { types.push_back(static_cast<EValueType>(code->getType())); })+
    ;

dropKeyValueStatement returns [smart_ptr<I_SqlNode> node] { KeyValueTarget target; bool ifExists = false; }
    :   #(IMG_DROP_KEYVALUE ("exists" { ifExists = true; })? target=keyValueTarget)
        { node = MakeRef<Node_DropKeyValue>(target, ifExists); }
    ;

keyValueTarget returns [KeyValueTarget target]
    :   name:IDENT { target.name = Text(name); }
        (   (   "table" { target.owner = KeyValueTarget::EOwner::kTable; }
            |   "link"  { target.owner = KeyValueTarget::EOwner::kLink; }
            )
            owner:IDENT { target.ownerName = Text(owner); }
        )?
    ;

keyValueStatement returns [smart_ptr<I_SqlNode> node]
    { KeyValueTarget target; KeySelection selection; Node_QueryExpr::Limit limit; }
    :   #(  "keyvalue" target=keyValueTarget
            (   node=keyValueWrite[target]
            |   "get" selection=keySelection (limit=limitClause)?
                { node = MakeRef<Node_KeyValue_Get>(target, std::move(selection), limit); }
            |   "delete" selection=keySelection
                { node = MakeRef<Node_KeyValue_Delete>(target, std::move(selection)); }
            )
        )
    ;

keyValueWrite[const KeyValueTarget& target] returns [smart_ptr<Node_KeyValue_Set> node]
    { smart_ptr<ENode> key; smart_ptr<ENode> value; smart_ptr<Node_Link_ListOfRecords> records; }
    :   (   "insert" { node = MakeRef<Node_KeyValue_Set>(target, Node_KeyValue_Set::EOperation::kInsert); }
        |   "update" { node = MakeRef<Node_KeyValue_Set>(target, Node_KeyValue_Set::EOperation::kUpdate); }
        |   "upsert" { node = MakeRef<Node_KeyValue_Set>(target, Node_KeyValue_Set::EOperation::kUpsert); }
        )
        (key=keyValueKey value=keyValueValue { node->AddPair(key, value); })+
        (   record:UINT                              { node->put_Record(ReadUnsigned(record->getText())); }
        |   #(KV_LIST_KV records=recordList[String()]) { node->put_Records(records); }
        )?
    ;

keySelection returns [KeySelection selection] { smart_ptr<ENode> key; }
    :   (   "like"  { selection.match = KeySelection::EMatch::kLike; }
        |   "rlike" { selection.match = KeySelection::EMatch::kRLike; }
        )?
        ("all" | (key=keyValueKey { selection.keys.emplace_back(key); })+)
    ;

keyValueKey returns [smart_ptr<ENode> node]
    :   node=stringOrIdentifier
    |   node=bindParameter
    ;

keyValueValue returns [smart_ptr<ENode> node]
    :   node=literal
    |   node=bindParameter
    |   node=arrayValueConstructor
    |   name:IDENT { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    ;
