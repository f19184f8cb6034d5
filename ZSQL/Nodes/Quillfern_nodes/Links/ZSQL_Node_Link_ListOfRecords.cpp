/*
 * Produces the RecIDs that a link statement works on, either from a list of expressions or from
 * the single column of a query. Expressions are resolved once in preprocessing and evaluated at
 * each read; a query is run at each read and reset afterwards. Both ways pass their numbers
 * through the same range check and keep repeated RecIDs.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_Link_ListOfRecords.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Derived.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

RecID ToRecID(std::int64_t inNumber) {
    // The test comes before the cast, which could otherwise turn a number that is too large into
    // the RecID of some other record.
    if (!std::in_range<RecID>(inNumber)) {
        throw xValueError(ERR_NUMERIC_VALUE_OUT_OF_RANGE, ToString(inNumber) + " for RecID");
    }
    return static_cast<RecID>(inNumber);
}

}  // namespace

smart_ptr<ENode> Node_Link_ListOfRecords::MakeLastItem(const String& inTableName) {
    if (inTableName.isEmpty()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LAST without a table");
    }
    // Only a call holding the table's name is built here; the last RecID is worked out when the
    // list is read.
    return CreateFunctionNode("last_recid_of_table", {MakeRef<ENode_Str>(inTableName)});
}

void Node_Link_ListOfRecords::PreprocessSql(SqlEnvironment& ioEnvironment) {
    for (Child<ENode>& item : mItems) {
        ResolveInPlace(item, ioEnvironment);
    }
    if (mQuery) {
        mQuery->PreprocessSql(ioEnvironment);
    }
}

void Node_Link_ListOfRecords::ResetSql() {
    if (mQuery) {
        mQuery->ResetSql();
    }
}

std::vector<RecID> Node_Link_ListOfRecords::ReadRecIDs(SqlEnvironment& ioEnvironment,
                                                       Node_Explain* ioExplain) {
    if (mQuery) {
        return ReadQuery(ioEnvironment, ioExplain);
    }
    std::vector<RecID> recIDs;
    for (const Child<ENode>& item : mItems) {
        // The reset makes the item compute afresh, so a statement that is run again does not see
        // an earlier result.
        item->Reset();
        recIDs.push_back(ToRecID(item->TryLLong(0).value_or(0)));
    }
    return recIDs;
}

std::vector<RecID> Node_Link_ListOfRecords::ReadQuery(SqlEnvironment& ioEnvironment,
                                                      Node_Explain* ioExplain) {
    // This guard also resets the query when running or reading it throws. It is declared before
    // the result, so the result is released first.
    const StOnExit reset([this] { mQuery->ResetSql(); });
    const smart_ptr<I_TableEx> result = mQuery->Run(ioEnvironment, ioExplain);
    if (result->get_FieldCount() != 1) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    I_FieldEx& column = *result->get_Fields().front();
    const smart_ptr<I_Value> value = ColumnType::Of(column).value;
    // The value must be able to hold NULL, whatever the column allows, because the rows are read
    // into it one after another.
    value->put_IsNullable(true);

    std::vector<RecID> recIDs;
    const smart_ptr<const ArraySet> rows = ListRecords(*result);
    for (const RecID row : *rows) {
        column.ReadValue(row, *value);
        recIDs.push_back(ToRecID(value->get_LLong()));
    }
    return recIDs;
}

}  // namespace ork::zsql
