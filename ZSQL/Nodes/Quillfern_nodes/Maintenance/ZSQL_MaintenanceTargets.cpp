#include "ZSQL/Nodes/Quillfern_nodes/Maintenance/ZSQL_MaintenanceTargets.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

I_TableEx* GetTable(const I_DatabaseEx& inDatabase, const String& inName) {
    I_TableEx* table = inDatabase.FindTable(inName);
    if (!table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, inName);
    }
    return table;
}

I_Link* GetLink(const I_DatabaseEx& inDatabase, const String& inName) {
    I_Link* link = inDatabase.FindLink(inName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, inName);
    }
    return link;
}

I_FieldEx* GetField(const I_DatabaseEx& inDatabase, const ENode_Field_Desc& inName) {
    I_FieldEx* field = GetTable(inDatabase, inName.mTableName)->FindField(inName.mFieldName);
    if (!field) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inName.mFieldName);
    }
    return field;
}

}  // namespace

MaintenanceTargets::Objects MaintenanceTargets::Find(const I_DatabaseEx& inDatabase) const {
    Objects objects;
    for (const String& name : tableNames) {
        objects.tables.push_back(GetTable(inDatabase, name));
    }
    for (const String& name : linkNames) {
        objects.links.push_back(GetLink(inDatabase, name));
    }
    for (const Child<ENode_Field_Desc>& name : fields) {
        objects.fields.push_back(GetField(inDatabase, *name));
    }
    return objects;
}

}  // namespace ork::zsql
