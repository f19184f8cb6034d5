/*
 * Drops a table together with the foreign keys that refer to it. Preprocessing refuses a missing
 * table, or a referenced one under RESTRICT. Execution looks the name up again, since it keeps no
 * pointer from the first step, then removes the foreign keys and the table, in that order.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_DropTable.h"

#include <algorithm>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableUse.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

namespace {

bool IsReferenced(const I_TableEx& inTable) {
    return std::ranges::any_of(inTable.get_Links(),
                               [&](const auto& inLink) { return inLink->get_Owner() == &inTable; });
}

// Collects the keys into a list of their own, so that the caller can drop them without disturbing
// the walk over links and positions.
std::vector<smart_ptr<I_Constraint>> FindForeignKeysTo(const I_TableEx& inTable) {
    std::vector<smart_ptr<I_Constraint>> keys;
    for (const auto& link : inTable.get_Links()) {
        // Table 1 of a link is the one referred to, and table 2 is the one whose constraints hold
        // the foreign key.
        if (link->get_Kind() != ELinkKind::kOnValues || link->GetTable(1) != &inTable) {
            continue;
        }
        const I_Constrainable& constraints = QueryAs<I_TableEx>(link->GetTable(2))->get_Constrainable();
        // Constraint positions count from 1, so the last one equals the count.
        for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
            if (auto constraint = constraints.get_Constraint(position); link == constraint->get_Link()) {
                keys.push_back(std::move(constraint));
            }
        }
    }
    return keys;
}

}  // namespace

void Node_DropTable::PreprocessSql(SqlEnvironment& ioEnvironment) {
    const I_TableEx* table = ioEnvironment.get_Database().FindTable(mName);
    if (!table && !mIfExists) {
        throw xTableError(ERR_TABLE_NOT_FOUND, mName);
    }
    if (table && mBehavior == EDropBehavior::kRestrict && IsReferenced(*table)) {
        throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
    }
}

void Node_DropTable::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    I_TableEx* table = database.FindTable(mName);
    // With IF EXISTS a missing table is no error, and no schema change is noted.
    if (!table) {
        return;
    }
    // Stands before the first drop, so that a table in use keeps its foreign keys.
    CheckTableIsNotInUse(*table);
    for (const auto& key : FindForeignKeysTo(*table)) {
        key->get_Table().get_Constrainable().DropConstraint(*key);
    }
    database.DropTable(table);
    ioEnvironment.NoteSchemaChange();
}

}  // namespace ork::zsql
