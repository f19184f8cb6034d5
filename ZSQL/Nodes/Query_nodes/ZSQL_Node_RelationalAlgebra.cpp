#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_RelationalAlgebra.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"

namespace ork::zsql {

void Node_RelationalAlgebra::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    mLeftQuery->CheckStandsAlone();
    mRightQuery->CheckStandsAlone();
    mLeftQuery->PreprocessSql(ioEnvironment);
    mRightQuery->PreprocessSql(ioEnvironment);
}

std::vector<ResultColumn> Node_RelationalAlgebra::DescribeColumns(I_DatabaseEx& ioDatabase) {
    const auto left = MakeEmptyResult(ioDatabase, mLeftQuery->DescribeColumns(ioDatabase));
    const auto right = MakeEmptyResult(ioDatabase, mRightQuery->DescribeColumns(ioDatabase));
    return ColumnsOf(*CombineRecords(ESetOperation::kUnionAll, *left, *right));
}

smart_ptr<I_TableEx> Node_RelationalAlgebra::DoExecuteSql(SqlEnvironment& ioEnvironment,
                                                          Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, {}, {}, u"Union/Intersect/Except");
    const smart_ptr<I_TableEx> left = mLeftQuery->Run(ioEnvironment, step.get());
    const smart_ptr<I_TableEx> right = mRightQuery->Run(ioEnvironment, step.get());
    smart_ptr<I_TableEx> result = CombineRecords(mOperation, *left, *right);
    step.put_Rows(result->get_RecordCount());
    return result;
}

void Node_RelationalAlgebra::ResetSql() {
    mLeftQuery->ResetSql();
    mRightQuery->ResetSql();
}

bool Node_RelationalAlgebra::get_IsReusable() const {
    return mLeftQuery->get_IsReusable() && mRightQuery->get_IsReusable();
}

}  // namespace ork::zsql
