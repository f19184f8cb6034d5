// DIAGNOSE, REINDEX, REPAIR, COMPACT and DEFRAGMENT.

#include "ZSQL/Nodes/Quillfern_nodes/Maintenance/ZSQL_Node_Maintenance.h"

maintenanceStatement returns [smart_ptr<I_SqlNode> node] { MaintenanceTargets targets; }
    :   node=diagnoseStatement
    |   #("reindex" targets=maintenanceTargets) { node = MakeRef<Node_Reindex>(std::move(targets)); }
    |   #("repair" targets=maintenanceTargets)  { node = MakeRef<Node_Repair>(std::move(targets)); }
    |   "compact"                               { node = MakeRef<Node_Compact>(); }
    |   "defragment"                            { node = MakeRef<Node_Defragment>(); }
    ;

diagnoseStatement returns [smart_ptr<I_SqlNode> node]
    { MaintenanceTargets targets; EVerboseLevel level = EVerboseLevel::kNone; smart_ptr<ENode> folder; }
    :   #("diagnose" targets=maintenanceTargets (level=diagnoseLevel)? (folder=stringOrIdentifier)?)
        { node = MakeRef<Node_Diagnose>(std::move(targets), level, folder); }
    ;

maintenanceTargets returns [MaintenanceTargets targets]
    { std::vector<String> names; Children<ENode_Field_Desc> fields; }
    :   (   "table" names=tableNameList       { targets.tableNames = std::move(names); }
        |   "link" names=linkNameList         { targets.linkNames = std::move(names); }
        |   "field" fields=tableDotColumnList { targets.fields = std::move(fields); }
        )?
    ;

diagnoseLevel returns [EVerboseLevel level = EVerboseLevel::kNone]
    :   "none"
    |   "low"      { level = EVerboseLevel::kLow; }
    |   "normal"   { level = EVerboseLevel::kNormal; }
    |   "high"     { level = EVerboseLevel::kHigh; }
    |   "veryhigh" { level = EVerboseLevel::kVeryHigh; }
    ;
