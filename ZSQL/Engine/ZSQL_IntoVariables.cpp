/*
 * Checks that a query result fits a list of variables, then copies its current record into them by
 * position. The check comes first, since the copy reads one field per target without testing the
 * count.
 */
#include "ZSQL/Engine/ZSQL_IntoVariables.h"

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Table/ORK_I_Table.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void CheckCardinality(const I_Table& inResult, std::size_t inTargetCount, bool inSingleRow) {
    if (inResult.get_FieldCount() > inTargetCount) {
        throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
    }
    if (inResult.get_FieldCount() < inTargetCount || (inSingleRow && inResult.get_RecordCount() > 1)) {
        throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
    }
}

void RowToValueNodes(const I_Table& inResult, std::span<const smart_ptr<ENode_ParameterDef>> inTargets) {
    const bool isEmpty = inResult.get_RecordCount() == 0;
    std::uint16_t position = 0;
    for (const smart_ptr<ENode_ParameterDef>& target : inTargets) {
        // Fields count from 1, hence the increment before use. An empty result reads no field.
        const auto value = isEmpty ? nullptr : ReadFieldContent(*inResult.get_Field(++position));
        target->Assign(ValueOrNull(value.get()));
    }
}

}  // namespace ork::zsql
