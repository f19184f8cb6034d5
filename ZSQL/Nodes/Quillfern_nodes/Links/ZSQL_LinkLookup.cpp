/*
 * Turns the names in link statements into live objects, and throws when a name, a pair of tables
 * or a read-only database rules the statement out. What it returns is borrowed from the database,
 * so callers must not free it.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_RequireObjects.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

I_Link& RequireLink(const SqlEnvironment& inEnvironment, const String& inName) {
    I_Link* link = inEnvironment.get_Database().FindLink(inName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, inName);
    }
    return *link;
}

I_TableEx& RequireTable(const SqlEnvironment& inEnvironment, const String& inName) {
    return ork::RequireTable(inEnvironment.get_Database(), inName);
}

I_Link* FindOnlyLinkBetween(const I_TableEx& inOne, const I_TableEx& inOther) {
    I_Link* found = nullptr;
    for (const smart_ptr<I_Link>& link : inOne.get_Links()) {
        // std::exchange hands back the earlier match: null for the first joining link, which is
        // kept, and that link when a second one turns up, which throws.
        if (link->IsLinkBetween(inOne, inOther) && std::exchange(found, link.get())) {
            throw xLinkError(ERR_LINK_LINKS_AMBIGUITY);
        }
    }
    return found;
}

void RequireWritableDatabase(const SqlEnvironment& inEnvironment) {
    if (inEnvironment.get_Database().get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

}  // namespace ork::zsql
