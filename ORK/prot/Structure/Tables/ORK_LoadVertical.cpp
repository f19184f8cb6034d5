/*
 * Reads a table column by column, each field over all the records before the next, and keeps none
 * of the values.
 */
#include "ORK/publ/Table/ORK_LoadVertical.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

void LoadVertical_Field(I_FieldEx& inField, const I_RowSet& inRecords) {
    // The reads fill one clone over and over, not the field's own current value.
    const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    for (const RecID recID : inRecords) {
        inField.ReadValue(recID, *value);
    }
}

void LoadVertical_Table(I_Table& inTable) {
    const I_TableEx* table = QueryAs<I_TableEx>(&inTable);
    if (!table || !table->get_IsTrueTable()) {
        return;
    }
    const smart_ptr<I_RowSet> records = table->SelectAllRecords();
    for (const auto& field : table->get_Fields()) {
        LoadVertical_Field(*field, *records);
    }
}

}  // namespace ork
