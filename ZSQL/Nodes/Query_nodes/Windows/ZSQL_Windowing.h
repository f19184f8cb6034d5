#pragma once

#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_ENode_Func_Window.h"

namespace ork::zsql {

struct SelectColumn;

/// The window functions of one SELECT.
class Windowing {
public:
    Node_Windows mClause;

    /// Finds the functions in the resolved columns, which outlive this, and gives each its window.
    void Prepare(Environment& ioScope, std::span<const SelectColumn> inColumns);

    /// The expressions that the windows evaluate on the rows, besides the columns.
    std::span<ENode* const> get_Keys() const { return mKeys; }

    /// Computes every function for the rows, ordering them once for each window.
    void Compute(const SourceRows& inRows) const {
        // Every query comes here, and most have no window function.
        if (!mFunctions.empty()) {
            ComputeFunctions(inRows);
        }
    }

private:
    void ComputeFunctions(const SourceRows& inRows) const;
    void CollectFunctions(ENode& ioExpression);

    /// One that is an argument of another comes before that.
    std::vector<ENode_Func_Window*> mFunctions;
    std::vector<ENode*> mKeys;
};

}  // namespace ork::zsql
