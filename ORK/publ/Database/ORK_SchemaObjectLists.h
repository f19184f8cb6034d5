/*
 * Walks a database's schema objects by position and gathers plain pointers to those that a filter
 * accepts. One template does the walk and picks the count and the lookup for the object type at
 * compile time; a second calls it and may reorder the result by name. The inline functions bind
 * the two to a type and a filter, so a Collect function and its Get twin hold the same objects and
 * can differ only in order. Nothing is cached: a call walks the schema again, and the database
 * keeps ownership of what the list points to.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"

namespace ork {

/// The tables, links, index styles, views, triggers or stored procedures that pass a filter, in the
/// database's order. The pointers are valid while its schema stays as it is.
template <class Object, class Filter>
std::vector<Object*> GetSchemaObjects(const I_DatabaseEx& inDatabase, Filter inFilter) {
    std::vector<Object*> objects;
    // Positions count from 1, so a count of 3 visits 1, 2 and 3, and a count of 0 gives an empty
    // list. The count is taken once, before the walk, so a filter must not create or drop objects.
    const auto collect = [&](std::uint32_t inCount, auto inGetAt) {
        for (std::uint32_t position = 1; position <= inCount; ++position) {
            // The lookup may answer a plain pointer or a smart_ptr. A smart_ptr is gone after this
            // initializer, and the reference stays good because the database itself holds the
            // object.
            if (Object& object = *inGetAt(position); inFilter(object)) {
                objects.push_back(&object);
            }
        }
    };
    using Position = std::uint32_t;
    // The branches that do not match are discarded at compile time. They have to be, since binding
    // an Object& to another kind's lookup would not compile.
    if constexpr (std::same_as<Object, I_TableEx>) {
        collect(inDatabase.get_TableCount(), [&](Position inAt) { return inDatabase.get_TableEx(inAt); });
    } else if constexpr (std::same_as<Object, I_Link>) {
        collect(inDatabase.get_LinkCount(), [&](Position inAt) { return inDatabase.get_Link(inAt); });
    } else if constexpr (std::same_as<Object, I_IndexStyle>) {
        collect(inDatabase.get_IndexStyleCount(),
                [&](Position inAt) { return inDatabase.get_IndexStyle(inAt); });
    } else if constexpr (std::same_as<Object, I_View>) {
        collect(inDatabase.get_ViewCount(), [&](Position inAt) { return inDatabase.get_View(inAt); });
    } else if constexpr (std::same_as<Object, I_Trigger>) {
        collect(inDatabase.get_TriggerCount(), [&](Position inAt) { return inDatabase.get_Trigger(inAt); });
    } else {
        // Stored procedures take the last branch, so an unrelated type, such as I_Sequence, fails
        // to compile here until it gets a branch of its own.
        collect(inDatabase.get_StoredProcedureCount(),
                [&](Position inAt) { return inDatabase.get_StoredProcedure(inAt); });
    }
    return objects;
}

/// The same in the connection's dump order.
template <class Object, class Filter>
std::vector<Object*> GetSortedSchemaObjects(const I_DatabaseEx& inDatabase, Filter inFilter) {
    std::vector<Object*> objects = GetSchemaObjects<Object>(inDatabase, inFilter);
    // Any other order leaves the list as the walk made it.
    if (GetCurrentDumpSortOrder() == EDumpSortOrder::kByName) {
        // Only the pointers move: tables b and a at positions 1 and 2 are listed as a, b, and keep
        // their positions in the database.
        std::ranges::sort(objects, {}, &Object::get_Name);
    }
    return objects;
}

// The lists that dumps and copies of a database walk. The collecting forms keep the database's order, and
// the XML dump uses them; the sorting forms follow the connection's dump order, and the SQL dump uses them.
// No list holds a temporary object: a dump or a copy has no place for one.

inline bool IsDumpedTable(const I_TableEx& inTable) {
    return !inTable.get_IsTemporary();
}
// This filter and the system one never accept the same table, so a caller that walks both lists
// meets no table twice.
inline bool IsDumpedUserTable(const I_TableEx& inTable) {
    return !inTable.get_IsTemporary() && !inTable.get_IsSystem();
}
inline bool IsDumpedSystemTable(const I_TableEx& inTable) {
    return inTable.get_IsSystem();
}

/// User and system tables.
inline std::vector<I_TableEx*> CollectTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_TableEx>(inDatabase, IsDumpedTable);
}
// Sorted by name, user and system tables mix; a caller that needs them apart takes the two
// narrower lists.
inline std::vector<I_TableEx*> GetTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_TableEx>(inDatabase, IsDumpedTable);
}
inline std::vector<I_TableEx*> CollectUserTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_TableEx>(inDatabase, IsDumpedUserTable);
}
inline std::vector<I_TableEx*> GetUserTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_TableEx>(inDatabase, IsDumpedUserTable);
}
inline std::vector<I_TableEx*> CollectSystemTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_TableEx>(inDatabase, IsDumpedSystemTable);
}
inline std::vector<I_TableEx*> GetSystemTablesForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_TableEx>(inDatabase, IsDumpedSystemTable);
}

inline std::vector<I_IndexStyle*> CollectIndexStylesForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_IndexStyle>(inDatabase, std::not_fn(&I_IndexStyle::get_IsTemporary));
}
inline std::vector<I_IndexStyle*> GetIndexStylesForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_IndexStyle>(inDatabase, std::not_fn(&I_IndexStyle::get_IsTemporary));
}

/// System links are no temporary links: they are dumped, with their pairs.
inline std::vector<I_Link*> CollectLinksForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_Link>(inDatabase, std::not_fn(&I_Link::get_IsTemporary));
}
inline std::vector<I_Link*> GetLinksForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_Link>(inDatabase, std::not_fn(&I_Link::get_IsTemporary));
}

inline std::vector<I_View*> CollectViewsForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_View>(inDatabase, std::not_fn(&I_View::get_IsTemporary));
}
// The sort knows nothing of dependencies: by name, a view may come before another that it reads.
inline std::vector<I_View*> GetViewsForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_View>(inDatabase, std::not_fn(&I_View::get_IsTemporary));
}

inline std::vector<I_StoredProcedure*> CollectProceduresForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_StoredProcedure>(inDatabase, [](const I_StoredProcedure&) { return true; });
}
inline std::vector<I_StoredProcedure*> GetProceduresForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_StoredProcedure>(inDatabase,
                                                     [](const I_StoredProcedure&) { return true; });
}

// Every trigger passes, enabled or not, and whether it is on a table, a view or the database.
inline std::vector<I_Trigger*> CollectTriggersForDump(const I_DatabaseEx& inDatabase) {
    return GetSchemaObjects<I_Trigger>(inDatabase, [](const I_Trigger&) { return true; });
}
inline std::vector<I_Trigger*> GetTriggersForDump(const I_DatabaseEx& inDatabase) {
    return GetSortedSchemaObjects<I_Trigger>(inDatabase, [](const I_Trigger&) { return true; });
}

}  // namespace ork
