/*
 * Finds the owner that a statement names, by ownerName, and then the store by name within it,
 * throwing a different error for a missing table, link or store.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueTarget.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

I_TableEx& KeyValueTarget::GetTable(I_DatabaseEx& inDatabase) const {
    I_TableEx* table = inDatabase.FindTable(ownerName);
    if (!table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, ownerName);
    }
    return *table;
}

I_Link& KeyValueTarget::GetLink(I_DatabaseEx& inDatabase) const {
    I_Link* link = inDatabase.FindLink(ownerName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, ownerName);
    }
    return *link;
}

smart_ptr<I_KeyValueEx> KeyValueTarget::GetStore(I_DatabaseEx& inDatabase) const {
    // VisitOwner deduces one return type for its three branches, so get_KeyValue must return the
    // same type for database, table and link.
    const smart_ptr<I_KeyValue> store =
        VisitOwner(inDatabase, [this](const auto& inOwner) { return inOwner.get_KeyValue(name); });
    if (!store) {
        throw xKeyValueError(ERR_KEYVALUE_NOT_FOUND, name);
    }
    return QueryAs<I_KeyValueEx>(store);
}

}  // namespace ork::zsql
