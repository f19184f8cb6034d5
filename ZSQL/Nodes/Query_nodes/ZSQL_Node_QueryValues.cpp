#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryValues.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Results/ORK_TableOnENodes.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void Node_QueryValues::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    SqlEnvironment scope = MakeQueryScope(ioEnvironment);
    const std::size_t width = mRows.front().size();
    for (Children<ENode>& row : mRows) {
        if (row.size() != width) {
            throw xCardinalitySQLError(row.size() < width ? ERR_TOO_FEW_VALUES : ERR_TOO_MUCH_VALUES);
        }
        for (auto& value : row) {
            ResolveInPlace(value, scope);
        }
    }
}

std::vector<ResultColumn> Node_QueryValues::DescribeColumns(I_DatabaseEx& ioDatabase) {
    std::vector<ResultColumn> columns;
    for (std::size_t index = 0; index < mRows.front().size(); ++index) {
        columns.push_back({ColumnNameAt({}, index + 1), ColumnTypeOfRows(ioDatabase, mRows, index)});
    }
    return columns;
}

smart_ptr<I_TableEx> Node_QueryValues::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Select on values");
    step.put_Rows(static_cast<std::uint32_t>(mRows.size()));
    ResetSql();
    return MakeTableOnENodes(ioEnvironment.get_Database(), mRows);
}

void Node_QueryValues::ResetSql() {
    for (const Children<ENode>& row : mRows) {
        std::ranges::for_each(row, &ENode::Reset);
    }
}

}  // namespace ork::zsql
