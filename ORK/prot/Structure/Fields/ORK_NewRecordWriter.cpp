#include "ORK/prot/Structure/Fields/ORK_NewRecordWriter.h"

#include <algorithm>

#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Fields/ORK_ZString.h"

namespace ork {

void NewRecordWriter::Settle(std::span<const smart_ptr<I_FieldEx>> inFields, std::size_t inFirst,
                             std::span<const FieldFlags> inFlags) {
    const std::size_t count = inFields.size() > inFirst ? inFields.size() - inFirst : 0;
    mColumns.resize(std::min(mColumns.size(), count));
    for (std::size_t i = inFirst; i < inFields.size(); ++i) {
        const std::size_t column = i - inFirst;
        if (column == mColumns.size()) {
            mColumns.push_back(ColumnOf(*inFields[i], inFlags[i]));
        } else if (!IsSettled(mColumns[column], *inFields[i], inFlags[i])) {
            mColumns[column] = ColumnOf(*inFields[i], inFlags[i]);
        }
    }
}

bool NewRecordWriter::IsSettled(const Column& inColumn, const I_FieldEx& inField, FieldFlags inFlags) {
    // An object at the same address with the same class casts to the same place.
    const bool isCalculated = (inFlags & kFieldMethod) != 0;
    return inColumn.field == &inField && *inColumn.type == typeid(inField) &&
           isCalculated == (inColumn.road == ERoad::kCalculated);
}

NewRecordWriter::Column NewRecordWriter::ColumnOf(I_FieldEx& inField, FieldFlags inFlags) {
    const std::type_info* type = &typeid(inField);
    if ((inFlags & kFieldMethod) != 0) {
        return {&inField, nullptr, type, ERoad::kCalculated};
    }
    if (auto* number = dynamic_cast<ZField_Numeric_imp*>(&inField)) {
        return {&inField, number, type, ERoad::kNumber};
    }
    if (auto* text = dynamic_cast<ZString*>(&inField)) {
        return {&inField, text, type, ERoad::kText};
    }
    return {&inField, nullptr, type, ERoad::kOwnWrite};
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
