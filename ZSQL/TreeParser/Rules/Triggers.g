// Triggers.

#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Node_TriggerDef.h"

triggerStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createTriggerStatement
    |   #(  IMG_ALTER_TRIGGER altered:IDENT
            (   "enable" { node = MakeRef<Node_TriggerAlterDef>(Text(altered), true); }
            |   "disable" { node = MakeRef<Node_TriggerAlterDef>(Text(altered), false); }
            )
        )
    |   #(IMG_DROP_TRIGGER (ifExists:"exists")? dropped:IDENT)
        { node = MakeRef<Node_TriggerDropDef>(Text(dropped), ifExists != nullptr); }
    ;

// The REFERENCING names are the trigger's rows in its WHEN condition and body, and nowhere else.
createTriggerStatement returns [smart_ptr<I_SqlNode> node]
    {   Node_Trigger_Def::Options options; Children<Node_Trigger_Event> events; String object;
        smart_ptr<ENode_Pred> condition; smart_ptr<I_SqlNode> body; }
    :   #(  IMG_CREATE_TRIGGER
            ("replace" { options.orReplace = true; })?
            ("exists" { options.ifNotExists = true; })?
            name:IDENT { EnterTrigger(); }
            (   "before" { options.time = ETriggerTime::kBefore; }
            |   "after" { options.time = ETriggerTime::kAfter; }
            |   "instead" { options.time = ETriggerTime::kInsteadOf; }
            )
            (   #(TRIGGER_DB triggerEventList[events])
            |   #(TRIGGER_DDL triggerEventList[events])
            |   #(  TRIGGER_DML triggerEventList[events] table:IDENT { object = Text(table); }
                    ("referencing" triggerTransitionNames)?
                    "for" ("row" { options.forEachRow = true; } (condition=searchCondition)?)?
                    { RequireEnd(_t); }
                )
            )
            body=triggerBody
        )
        {   node = MakeRef<Node_Trigger_Def>(Text(name), options, std::move(events), object, condition, body);
            LeaveTrigger(); }
    ;

triggerEventList[Children<Node_Trigger_Event>& events] { smart_ptr<Node_Trigger_Event> event; }
    :   (event=triggerEvent { events.emplace_back(event); })*
    ;

triggerEvent returns [smart_ptr<Node_Trigger_Event> node] { std::vector<String> columns; }
    :   "insert"    { node = MakeRef<Node_Trigger_Event>(kOnInsert); }
    |   "delete"    { node = MakeRef<Node_Trigger_Event>(kOnDelete); }
    |   "update"    { node = MakeRef<Node_Trigger_Event>(kOnUpdate); }
        (columns=columnNameList { node->put_Columns(std::move(columns)); })?
    |   "startup"   { node = MakeRef<Node_Trigger_Event>(kOnStartUp); }
    |   "shutdown"  { node = MakeRef<Node_Trigger_Event>(kOnShutdown); }
    |   "logon"     { node = MakeRef<Node_Trigger_Event>(kOnLogOn); }
    |   "logoff"    { node = MakeRef<Node_Trigger_Event>(kOnLogOff); }
    |   "alter"     { node = MakeRef<Node_Trigger_Event>(kOnDdlAlter); }
    |   "create"    { node = MakeRef<Node_Trigger_Event>(kOnDdlCreate); }
    |   "drop"      { node = MakeRef<Node_Trigger_Event>(kOnDdlDrop); }
    |   "grant"     { node = MakeRef<Node_Trigger_Event>(kOnDdlGrant); }
    |   "ddl"       { node = MakeRef<Node_Trigger_Event>(kOnDdlAlter | kOnDdlCreate | kOnDdlDrop | kOnDdlGrant); }
    ;

// A later name for the same row replaces an earlier one.
triggerTransitionNames
    :   (   "new" newName:IDENT { mNewRowAlias = FoldAsciiCase(Text(newName)); }
        |   "old" oldName:IDENT { mOldRowAlias = FoldAsciiCase(Text(oldName)); }
        )+
    ;

// The body is a block of its own, inside no other.
triggerBody returns [smart_ptr<I_SqlNode> node]
    :   node=compoundStatement[false]
    ;
