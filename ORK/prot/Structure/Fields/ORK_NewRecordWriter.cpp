#include "ORK/prot/Structure/Fields/ORK_NewRecordWriter.h"

#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Fields/ORK_ZString.h"

namespace ork {

void NewRecordWriter::Settle(std::span<const smart_ptr<I_FieldEx>> inFields, std::size_t inFirst,
                             std::span<const FieldFlags> inFlags) {
    mColumns.clear();
    for (std::size_t i = inFirst; i < inFields.size(); ++i) {
        mColumns.push_back(ColumnOf(*inFields[i], inFlags[i]));
    }
}

NewRecordWriter::Column NewRecordWriter::ColumnOf(I_FieldEx& inField, FieldFlags inFlags) {
    if ((inFlags & kFieldMethod) != 0) {
        return {&inField, nullptr, ERoad::kCalculated};
    }
    if (auto* number = dynamic_cast<ZField_Numeric_imp*>(&inField)) {
        return {&inField, number, ERoad::kNumber};
    }
    if (auto* text = dynamic_cast<ZString*>(&inField)) {
        return {&inField, text, ERoad::kText};
    }
    return {&inField, nullptr, ERoad::kOwnWrite};
}

void NewRecordWriter::Write(RecID inRecID) const {
    for (const Column& column : mColumns) {
        switch (column.road) {
            case ERoad::kNumber:
                static_cast<ZField_Numeric_imp*>(column.typed)->WriteNewRecord(inRecID);
                break;
            case ERoad::kText: static_cast<ZString*>(column.typed)->WriteNewRecord(inRecID); break;
            case ERoad::kOwnWrite:
                column.field->WriteRecord(inRecID);
                column.field->put_IsValueChanged(false);
                break;
            case ERoad::kCalculated: column.field->put_IsValueChanged(false); break;
        }
    }
}

}  // namespace ork
