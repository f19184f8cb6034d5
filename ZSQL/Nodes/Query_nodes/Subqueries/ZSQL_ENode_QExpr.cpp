/*
 * Gives the result of a sub-query as a single value or as an array. Resolving prepares the query,
 * keeps its first column and sets mReader on its rows; each evaluation then calls CountRows, which
 * brings the rows up to date for the record, before it moves the reader over them.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_QExpr.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Array.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

template <class Base>
void ENode_OnSubquery<Base>::PrepareSubquery(Environment& ioEnvironment) {
    mSubquery.Prepare(ioEnvironment, this->mArgs);
    if (mSubquery.get_Columns().empty()) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    mSubquery.KeepColumns(1);
    mReader = RowReader(mSubquery.get_Rows());
    // Volatility is passed outward, so that the enclosing query counts as volatile as well.
    if (mSubquery.get_IsVolatile() && ioEnvironment.mOuterScope) {
        ioEnvironment.mOuterScope->mIsVolatile = true;
    }
}

template <class Base>
std::uint32_t ENode_OnSubquery<Base>::CountRows(RecID inRecID) {
    if (mSubquery.get_Columns().size() != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    if (mSubquery.get_IsVolatile()) {
        // Must come before Refresh, which could otherwise go on using the rows of the last
        // evaluation.
        mSubquery.Invalidate();
    }
    mSubquery.Refresh(inRecID);
    return mSubquery.get_Rows().get_Count();
}

smart_ptr<ENode> ENode_QExpr::Resolve(Environment& ioEnvironment) {
    PrepareSubquery(ioEnvironment);
    if (CountSelectItems(get_Query()).value_or(mSubquery.get_Columns().size()) != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    // A star that passes the count above is still refused, with a different error.
    if (SelectsStar(get_Query())) {
        throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    }
    DescribeAs(*mReader.get_Cells().front());
    return nullptr;
}

const I_Collator* ENode_QExpr::get_Collator() const {
    // There are no cells until PrepareSubquery has made the reader.
    return mReader.get_Cells().empty() ? nullptr : mReader.get_Cells().front()->get_Collator();
}

const I_Value& ENode_QExpr::Load(RecID inRecID) {
    const std::uint32_t count = CountRows(inRecID);
    if (count > 1) {
        throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    }
    // The count is 0 or 1 here and serves as the row number: 1 shows the only row, and 0 shows
    // none, which makes the value NULL.
    mReader.MoveTo(count);
    return mReader.get_Cells().front()->GetValue(0);
}

smart_ptr<ENode> ENode_Array_By_Query::Resolve(Environment& ioEnvironment) {
    PrepareSubquery(ioEnvironment);
    return nullptr;
}

EExprType ENode_Array_By_Query::get_ResultType() const {
    return mReader.get_Cells().empty() ? EExprType::kNull : mReader.get_Cells().front()->get_Type();
}

smart_ptr<ENode_Array> ENode_Array_By_Query::GetArray(RecID inRecID) {
    const std::uint32_t count = CountRows(inRecID);
    Children<ENode> items;
    items.reserve(count);
    for (std::uint32_t row = 1; row <= count; ++row) {
        mReader.MoveTo(row);
        items.emplace_back(CreateItemNodeFromValue(mReader.get_Cells().front()->GetValue(0)));
    }
    // A query without rows gives an empty array, not NULL.
    return AnswerNotNull(MakeRef<ENode_Array>(std::move(items)));
}

}  // namespace ork::zsql
