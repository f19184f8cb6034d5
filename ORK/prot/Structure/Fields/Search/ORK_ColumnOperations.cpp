/*
 * Runs a formula object over a field's records, either to replace their values or to work out one
 * aggregate. The formula carries the state: executing the task feeds it, and the result is read
 * from it afterwards.
 */
#include "ORK/publ/Field/ORK_ColumnOperations.h"

#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"

namespace ork {
namespace {

/// Runs the formula over the records, and counts the scan.
template <class Formula>
smart_ptr<I_Value> Aggregate(I_FieldEx& inField, const I_RowSet* inRecords) {
    // The formula is held here because the task is a temporary, gone before the result is fetched.
    // The statistic goes up once per call, however many records were visited.
    const auto formula = MakeRef<Formula>();
    MakeRef<UseFormula>(inField, *formula, inRecords)->Execute();
    inField.get_Statistics()->Increment(Field_Statistics::kFindNotIndexed);
    return formula->get_Result();
}

}  // namespace

void AssignToRecords(I_FieldEx& ioField, const I_Value& inValue, I_RowSet* inRecords) {
    const auto formula = MakeRef<ReplaceFormula>(inValue);
    MakeRef<ApplyFormula>(ioField, *formula, inRecords)->Execute();
}

smart_ptr<I_Value> ColumnMinimum(I_FieldEx& inField, I_RowSet* inRecords) {
    return Aggregate<MinFormula>(inField, inRecords);
}

smart_ptr<I_Value> ColumnMaximum(I_FieldEx& inField, I_RowSet* inRecords) {
    return Aggregate<MaxFormula>(inField, inRecords);
}

smart_ptr<I_Value> ColumnSum(I_FieldEx& inField, I_RowSet* inRecords) {
    return Aggregate<SumFormula>(inField, inRecords);
}

smart_ptr<I_Value> ColumnAverage(I_FieldEx& inField, I_RowSet* inRecords) {
    return Aggregate<AvgFormula>(inField, inRecords);
}

}  // namespace ork
