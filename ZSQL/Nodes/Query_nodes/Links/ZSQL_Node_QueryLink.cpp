#include "ZSQL/Nodes/Query_nodes/Links/ZSQL_Node_QueryLink.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_Join.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr std::uint16_t kBranches[] = {1, 2};

smart_ptr<JoinOperand> WholeTable(I_TableEx& inTable) {
    return MakeRef<JoinOperand>(TableOrAlias{&inTable}, inTable.SelectAllRecords());
}

}  // namespace

void Node_QueryLink::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    mLink = &RequireLink(ioEnvironment, mLinkName);
    if (!mLink->GetTable(1)) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, "NULL", mLinkName);
    }
}

I_TableEx& Node_QueryLink::TableOf(std::uint16_t inBranch) const {
    return *QueryAs<I_TableEx>(mLink->GetTable(inBranch));
}

String Node_QueryLink::ColumnNameOf(std::uint16_t inBranch) const {
    const String name = "fld_" + TableOf(inBranch).get_Name() + "_RecID";
    return inBranch == 2 && &TableOf(1) == &TableOf(2) ? name + "_2" : name;
}

std::vector<ResultColumn> Node_QueryLink::DescribeColumns(I_DatabaseEx&) {
    std::vector<ResultColumn> columns;
    for (const std::uint16_t branch : kBranches) {
        columns.push_back({ColumnNameOf(branch), ColumnType::Of(*TableOf(branch).FindField("RecID"))});
    }
    return columns;
}

smart_ptr<I_TableEx> Node_QueryLink::DoExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) {
    const smart_ptr<I_TableEx> pairs = Join(JoinPair{WholeTable(TableOf(1)), WholeTable(TableOf(2)), mLink},
                                            {.fields = std::span<I_FieldEx* const>(), .explain = ioExplain});
    const auto result = MakeRef<Table_Indirect>(*pairs);
    for (const std::uint16_t branch : kBranches) {
        result->AddField(*TableOf(branch).FindField("RecID"), ColumnNameOf(branch), branch);
    }
    result->SelectBaseRecords();
    return result;
}

}  // namespace ork::zsql
