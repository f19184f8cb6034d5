#pragma once

#include <array>

#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"

namespace ork {

/// The lower-case name that SQL calls a function by, and another one if it has two.
using FunctionNames = std::array<std::string_view, 2>;

/// Registers a family whose members differ by a row of a table with static storage. A row has the member
/// `FunctionNames names`, and a node is made from its row.
template <class Function, class Row, std::size_t kCount>
void RegisterTable(FunctionMap& ioMap, const Row (&inTable)[kCount]) {
    for (const Row& row : inTable) {
        for (const std::string_view name : row.names) {
            if (!name.empty()) {
                ioMap.Register<Function>({name}, std::cref(row));
            }
        }
    }
}

}  // namespace ork
