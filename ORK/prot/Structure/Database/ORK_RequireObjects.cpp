/*
 * Looks up a table, field or link by name and turns a null result into an exception that carries
 * the name, so that callers get a reference and need no null check.
 */
#include "ORK/publ/Database/ORK_RequireObjects.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

I_TableEx& RequireTable(const I_DatabaseEx& inDatabase, const String& inName) {
    I_TableEx* table = inDatabase.FindTable(inName);
    if (!table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, inName);
    }
    // A plain reference: no smart_ptr is made here, so the caller gets no share in the ownership.
    return *table;
}

I_FieldEx& RequireField(const I_TableEx& inTable, const String& inName) {
    I_FieldEx* field = inTable.FindField(inName);
    if (!field) {
        throw xFieldError(ERR_FIELD_NOT_FOUND, inName);
    }
    return *field;
}

I_Link& RequireLink(const I_DatabaseEx& inDatabase, const String& inName) {
    I_Link* link = inDatabase.FindLink(inName);
    if (!link) {
        throw xLinkError(ERR_LINK_NOT_FOUND, inName);
    }
    return *link;
}

}  // namespace ork
