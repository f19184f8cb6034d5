/*
 * Looks up the tables, links and fields that a maintenance statement names, throwing at the first
 * one that is missing.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Maintenance/ZSQL_MaintenanceTargets.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RequireObjects.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

I_FieldEx* GetField(const I_DatabaseEx& inDatabase, const ENode_Field_Desc& inName) {
    return &RequireField(RequireTable(inDatabase, inName.mTableName), inName.mFieldName);
}

}  // namespace

MaintenanceTargets::Objects MaintenanceTargets::Find(const I_DatabaseEx& inDatabase) const {
    Objects objects;
    // Each name adds exactly one pointer, so tables[i] belongs to tableNames[i]. Maintain depends
    // on this when it labels its steps.
    for (const String& name : tableNames) {
        objects.tables.push_back(&RequireTable(inDatabase, name));
    }
    for (const String& name : linkNames) {
        objects.links.push_back(&RequireLink(inDatabase, name));
    }
    for (const Child<ENode_Field_Desc>& name : fields) {
        objects.fields.push_back(GetField(inDatabase, *name));
    }
    return objects;
}

}  // namespace ork::zsql
