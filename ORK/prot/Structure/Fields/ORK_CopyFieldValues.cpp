#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// The field's value is only a reference to its data.
bool HoldsReferences(const I_Field& inField) {
    return IsBlobType(inField.get_Type()) || inField.get_Type() == EValueType::kJSONB;
}

/// A value that carries a record of inSource to inDestination. The data of a BLOB travels as bytes to a
/// field of bytes, and as text to any other.
smart_ptr<I_Value> MakeCarrier(const I_FieldEx& inDestination, const I_FieldEx& inSource) {
    if (HoldsReferences(inSource)) {
        const bool takesBytes = HoldsReferences(inDestination) ||
                                inDestination.get_Value()->get_Category() == EValueCategory::kBinary;
        return CreateValue(takesBytes ? EValueType::kVarBinary : EValueType::kText);
    }
    smart_ptr<I_Value> carrier = inSource.get_Value()->Clone(false);
    carrier->put_IsNullable(true);
    return carrier;
}

/// What the destination is to store for the carried value.
const I_Value& Convert(const I_Value& inCarrier, const I_FieldEx& inDestination, I_Value& ioConverted) {
    if (HoldsReferences(inDestination) && inCarrier.get_Category() == EValueCategory::kString &&
        !inCarrier.get_IsNull()) {
        // The way back from a BLOB reads its bytes as narrow text.
        const std::string text = ToUtf8(inCarrier.get_TextView());
        ioConverted.put_Data({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    } else if (HoldsReferences(inDestination)) {
        return inCarrier;
    } else {
        ioConverted.Assign(inCarrier);
    }
    return ioConverted;
}

I_FieldEx& AddPlainField(I_TableEx& ioTable, const I_FieldEx& inSource) {
    const smart_ptr<I_PropertyContainer> properties = inSource.get_Properties();
    properties->RemoveByName(Prop_MethodSql::kName);
    FieldFlags flags = inSource.get_Flags() & ~(kFieldMethod | kFieldIdentity);
    if (inSource.get_Type() == EValueType::kRecID) {
        flags |= kFieldFromRecID;
    }
    if (inSource.get_Nullable()) {
        flags |= kFieldNullable;
    }
    return *ioTable.CreateFieldEx(inSource.get_Name(), GetPlainType(inSource.get_Type()), flags,
                                  properties.get());
}

}  // namespace

void CopyFieldValues(I_FieldEx& ioDestination, I_FieldEx& inSource) {
    const auto* pointer = QueryAs<I_FldObjectPtr>(&ioDestination);
    if (pointer && HoldsReferences(inSource)) {
        NullifyFieldValues(ioDestination);
        return;
    }
    const smart_ptr<I_Table> target = pointer ? pointer->get_Target() : nullptr;
    const smart_ptr<I_Value> carrier = MakeCarrier(ioDestination, inSource);
    const smart_ptr<I_Value> converted = HoldsReferences(ioDestination)
                                             ? CreateValue(EValueType::kVarBinary)
                                             : ioDestination.get_Value()->Clone(false);
    const smart_ptr<I_RowSet> records = inSource.get_TablePtr()->SelectAllRecords();
    for (const RecID recID : *records) {
        inSource.ReadValue(recID, *carrier);
        if (target && carrier->get_ULong() != 0 && !target->get_RecordExists(carrier->get_ULong())) {
            carrier->put_IsNull(true);
        }
        ioDestination.WriteValue(recID, Convert(*carrier, ioDestination, *converted));
    }
}

void NullifyFieldValues(I_FieldEx& ioField) {
    const smart_ptr<I_Value> null = ioField.get_Value()->Clone(false);
    null->put_IsNull(true);
    AssignToRecords(ioField, *null, ioField.get_TablePtr()->SelectAllRecords().get());
}

void FillFieldWithZero(I_FieldEx& ioDestination, I_FieldEx& inSource) {
    const smart_ptr<I_Value> zero = ioDestination.ConvertValue(*CreateValueULong(0));
    const std::uint32_t count = inSource.get_TablePtr()->get_RecordCount();
    for (std::uint32_t position = 0; position < count; ++position) {
        ioDestination.WriteValue(position + 1, *zero);
    }
}

smart_ptr<I_Table> CopyTableAsPlainTable(I_TableEx& inSource, const String& inName, ETableKind inKind,
                                         EStorageType inStorageType) {
    const smart_ptr<I_TableEx> copy =
        inSource.get_DatabasePtr()->CreateTableEx(inName, inKind, inStorageType);
    std::vector<std::pair<I_FieldEx*, I_FieldEx*>> columns;
    for (const smart_ptr<I_FieldEx>& field : inSource.get_Fields()) {
        columns.emplace_back(field.get(), &AddPlainField(*copy, *field));
    }
    for (bool hasRecord = inSource.FirstRecord(); hasRecord; hasRecord = inSource.NextRecord()) {
        for (const auto& [source, destination] : columns) {
            destination->CopyValueFrom(*source);
        }
        copy->AddRecord();
    }
    return copy;
}

}  // namespace ork
