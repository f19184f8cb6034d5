#pragma once

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// The records in ascending order and without repeats, so that files are read from front to back.
/// Null stands for all records of the table that holds the field's values.
smart_ptr<const I_RowSet> InStorageOrder(const I_FieldEx& inField, const I_RowSet* inRecords);

/// Hands each record's RecID and value to inFormula, in ascending order, until it answers false.
template <class Formula>
void UseFormula(I_FieldEx& inField, const I_RowSet* inRecords, Formula&& inFormula) {
    const smart_ptr<const I_RowSet> records = InStorageOrder(inField, inRecords);
    const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    for (const RecID recID : *records) {
        inField.ReadValue(recID, *value);
        if (!inFormula(recID, std::as_const(*value))) {
            return;
        }
    }
}

}  // namespace ork
