#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryTRef.h"

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_NonJoin.h"
#include "ZSQL/Nodes/Query_nodes/From/ZSQL_Node_Table_Pivot.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_QuerySelect.h"

namespace ork::zsql {

smart_ptr<Node_TableRef> Node_QueryTRef::MakeFromItem(smart_ptr<Node_QueryExpr> inQuery,
                                                      const String& inAlias) {
    const auto* grouped = dynamic_cast<const Node_QueryTRef*>(inQuery.get());
    if (grouped && inAlias.isEmpty() && !grouped->get_IsArranged()) {
        return grouped->mTableRef;
    }
    return MakeRef<Node_Table_NonJoin>(std::move(inQuery), inAlias);
}

void Node_QueryTRef::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    if (dynamic_cast<const Node_Table_Pivot*>(mTableRef.get())) {
        Node_Table_Pivot::Refuse();
    }
    const auto from = MakeRef<Node_TableExpr>();
    from->mFrom = mTableRef;
    const auto star = MakeRef<SelectList_Elem_Star>(String(), /*inIsDouble=*/false);
    const auto list = MakeRef<Node_SelectList>(Children<SelectList_Elem>{star});
    mSelect = MakeRef<Node_QuerySelect>(/*inIsDistinct=*/false, list, std::vector<String>(), from);
    mSelect->PreprocessSql(ioEnvironment);
}

std::vector<ResultColumn> Node_QueryTRef::DescribeColumns(I_DatabaseEx& ioDatabase) {
    return mSelect->DescribeColumns(ioDatabase);
}

smart_ptr<I_TableEx> Node_QueryTRef::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    return mSelect->Run(ioEnvironment, ioExplain);
}

void Node_QueryTRef::ResetSql() {
    if (mSelect) {
        mSelect->ResetSql();
    }
}

}  // namespace ork::zsql
