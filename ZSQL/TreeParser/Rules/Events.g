// Scheduled events.

#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_EventDef.h"

eventStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createEventStatement
    |   node=alterEventStatement
    |   node=dropEventStatement
    ;

createEventStatement returns [smart_ptr<I_SqlNode> node]
    {   Node_EventCreateDef::Options options; String database; smart_ptr<Node_Schedule> schedule;
        EventClauses clauses; }
    :   #(  IMG_CREATE_EVENT
            ("replace" { options.orReplace = true; })?
            ("exists" { options.ifNotExists = true; })?
            name:IDENT
            (db:IDENT { database = Text(db); })?
            schedule=eventSchedule
            (eventCompletion[clauses])?
            ("enabled" { clauses.enabled = true; } | "disabled" { clauses.enabled = false; })?
            ("comment" comment:CONST_STR { clauses.comment = Text(comment); })?
            body:EXPR_RANGE { clauses.actionText = Text(body); }
        )
        { node = MakeRef<Node_EventCreateDef>(Text(name), options, database, schedule, std::move(clauses)); }
    ;

// Only the clauses written reach the stored event.
alterEventStatement returns [smart_ptr<I_SqlNode> node]
    { String newName; smart_ptr<Node_Schedule> schedule; EventClauses clauses; }
    :   #(  IMG_ALTER_EVENT name:IDENT
            (schedule=eventSchedule)?
            ("rename" renamed:IDENT { newName = Text(renamed); })?
            (eventCompletion[clauses])?
            ("comment" comment:CONST_STR { clauses.comment = Text(comment); })?
            ("enabled" { clauses.enabled = true; } | "disabled" { clauses.enabled = false; })?
            (body:EXPR_RANGE { clauses.actionText = Text(body); })?
        )
        { node = MakeRef<Node_EventAlterDef>(Text(name), newName, schedule, std::move(clauses)); }
    ;

dropEventStatement returns [smart_ptr<I_SqlNode> node]
    :   #(IMG_DROP_EVENT (ifExists:"exists")? name:IDENT)
        { node = MakeRef<Node_EventDropDef>(Text(name), ifExists != nullptr); }
    ;

eventCompletion[EventClauses& clauses]
    :   "completion" { clauses.preserve = true; } ("not" { clauses.preserve = false; })?
    ;

// AT time [+ INTERVAL n unit], or EVERY n unit [STARTS time] [ENDS time].
eventSchedule returns [smart_ptr<Node_Schedule> node] { smart_ptr<ENode> time, interval, starts, ends; }
    :   time=timestampValue (PLUS interval=timeInterval)?
        { node = MakeRef<Node_ScheduleAtDef>(time, interval); }
    |   "every" interval=timeInterval ("starts" starts=timestampValue)? ("ends" ends=timestampValue)?
        { node = MakeRef<Node_ScheduleEveryDef>(interval, starts, ends); }
    ;
