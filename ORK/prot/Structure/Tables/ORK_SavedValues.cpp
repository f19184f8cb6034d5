/*
 * Copies field values so that they outlive a change of the record, and writes them back on demand.
 * A field whose value is only an integer reference gets a BLOB value filled with the data; other
 * fields get a clone. Save appends to a list, and Restore replays it in the same order.
 */
#include "ORK/prot/Structure/Tables/ORK_SavedValues.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

bool HoldsReference(I_FieldEx& inField) {
    const EValueType type = inField.get_Type();
    return (IsBlobType(type) || type == EValueType::kJSONB) && IsInteger(inField.get_Value()->get_Category());
}

smart_ptr<I_Value> MakeDetachedValue(I_FieldEx& inField) {
    return HoldsReference(inField) ? CreateValue(EValueType::kBLOB) : inField.get_Value()->Clone(false);
}

smart_ptr<I_Value> CopyCurrentValue(I_FieldEx& inField) {
    // A NULL field has no data to fetch, so a clone is enough even where the field holds
    // references.
    if (!HoldsReference(inField) || inField.get_IsNull()) {
        return inField.get_Value()->Clone();
    }
    I_FldBlob& blob = *QueryAs<I_FldBlob>(&inField);
    smart_ptr<I_Value> copy = MakeDetachedValue(inField);
    blob.ReadData(QueryAs<I_ValueBinary>(copy)->Resize(blob.get_DataSize()));
    return copy;
}

void SavedValues::Save(I_FieldEx& inField, std::span<const RecID> inRecords) {
    for (const RecID recID : inRecords) {
        // The list keeps a bare pointer to the field, which must live until Restore.
        mValues.push_back({&inField, recID, MakeDetachedValue(inField)});
        inField.ReadValue(recID, *mValues.back().value);
    }
}

void SavedValues::Restore() const {
    for (const auto& [field, recID, value] : mValues) {
        field->WriteValue(recID, *value);
    }
}

}  // namespace ork
