#pragma once

#include <algorithm>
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
    const auto collect = [&](std::uint32_t inCount, auto inGetAt) {
        for (std::uint32_t position = 1; position <= inCount; ++position) {
            if (Object& object = *inGetAt(position); inFilter(object)) {
                objects.push_back(&object);
            }
        }
    };
    using Position = std::uint32_t;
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
        collect(inDatabase.get_StoredProcedureCount(),
                [&](Position inAt) { return inDatabase.get_StoredProcedure(inAt); });
    }
    return objects;
}

/// The same in the connection's dump order.
template <class Object, class Filter>
std::vector<Object*> GetSortedSchemaObjects(const I_DatabaseEx& inDatabase, Filter inFilter) {
    std::vector<Object*> objects = GetSchemaObjects<Object>(inDatabase, inFilter);
    if (GetCurrentDumpSortOrder() == EDumpSortOrder::kByName) {
        std::ranges::sort(objects, {}, &Object::get_Name);
    }
    return objects;
}

}  // namespace ork
