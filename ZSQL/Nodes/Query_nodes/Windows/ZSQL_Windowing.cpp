/*
 * Collects the window functions of the select columns, binds each to its window and computes them
 * for a set of rows. The clause is prepared first, since BindWindow looks named windows up in it.
 */
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_Windowing.h"

#include <map>

#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_SelectList.h"

namespace ork::zsql {

void Windowing::Prepare(Environment& ioScope, std::span<const SelectColumn> inColumns) {
    mClause.Prepare(ioScope);
    for (const SelectColumn& column : inColumns) {
        CollectFunctions(*column.expression);
    }
    for (ENode_Func_Window* function : mFunctions) {
        function->BindWindow(ioScope, mClause);
        for (const auto& key : function->get_Window().get_Keys()) {
            mKeys.push_back(key.get());
        }
    }
}

void Windowing::CollectFunctions(ENode& ioExpression) {
    // Arguments go first, so an inner function has its values before an outer one reads them.
    for (const auto& argument : ioExpression.get_Args()) {
        CollectFunctions(*argument);
    }
    if (auto* function = dynamic_cast<ENode_Func_Window*>(&ioExpression)) {
        mFunctions.push_back(function);
    }
}

void Windowing::ComputeFunctions(const SourceRows& inRows) const {
    std::map<const Node_WindowSpec*, WindowRows> ordered;
    for (ENode_Func_Window* function : mFunctions) {
        const Node_WindowSpec& window = function->get_Window();
        // Keyed by the spec's address: functions that share a window object share one sort, while
        // equal windows at different addresses are sorted separately.
        const auto [entry, isNew] = ordered.try_emplace(&window);
        if (isNew) {
            entry->second = window.PrepareRows(inRows);
        }
        function->Compute(entry->second);
    }
}

}  // namespace ork::zsql
