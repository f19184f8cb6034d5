#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {

namespace {

/// A value that takes whatever the column holds: NULL too, and of a BLOB its data.
smart_ptr<I_Value> MakeValueFor(const I_FieldEx& inColumn) {
    smart_ptr<I_Value> value = HoldsReference(inColumn.get_Type()) ? CreateValue(EValueType::kBLOB)
                                                                   : inColumn.get_Value()->Clone(false);
    value->put_IsNullable(true);
    return value;
}

/// A key that the field does not fill in itself must be given, and its value is not nullable.
bool MustBeGiven(const I_FieldEx& inField) {
    return !inField.get_Identity() && !inField.get_IsMethod() &&
           FindFieldConstraint(inField, EConstraintKind::kPrimaryKey) != nullptr;
}

/// Looked up again when the NULL comes, since a trigger may have changed the table since the statement began.
void RefuseNullKey(const I_FieldEx& inField) {
    const I_Constraint* key = FindFieldConstraint(inField, EConstraintKind::kPrimaryKey);
    if (key && key->get_IsEnabled()) {
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, inField.get_TablePtr()->get_Name(),
                               key->get_Name());
    }
}

bool IsLargeObject(EValueType inType) {
    return HoldsReference(inType) || inType == EValueType::kText || inType == EValueType::kJSON;
}

}  // namespace

void ClearChangedMarks(const I_TableEx& inTable) {
    for (const auto& field : inTable.get_Fields()) {
        field->put_IsValueChanged(false);
    }
}

StatementTriggers::StatementTriggers(I_TableEx& ioTable, TriggerEvents inEvent)
    : mTable(&ioTable),
      mBefore(ioTable.get_Trigger(inEvent, ETriggerTime::kBefore, false)),
      mAfter(ioTable.get_Trigger(inEvent, ETriggerTime::kAfter, false)) {}

StatementTriggers::StatementTriggers(I_TableEx& ioTable, std::span<I_FieldEx* const> inAssigned)
    : StatementTriggers(ioTable, kOnUpdate) {
    const auto isAssigned = [&](std::int32_t inID) {
        return std::ranges::any_of(inAssigned,
                                   [&](const I_FieldEx* inField) { return inField->get_ID() == inID; });
    };
    for (I_Trigger** trigger : {&mBefore, &mAfter}) {
        if (*trigger && !FiresForUpdateOf(**trigger, isAssigned)) {
            *trigger = nullptr;
        }
    }
}

void StatementTriggers::FireChecked(I_Trigger& ioTrigger) const {
    mTable->CheckCanChangeRecords();
    ioTrigger.Fire(0, true);
}

// FieldWriter

FieldWriter::FieldWriter(I_FieldEx& ioField, EUpdateMode inMode)
    : mField(&ioField),
      mBlob(HoldsReference(ioField.get_Type()) ? QueryAs<I_FldBlob>(&ioField) : nullptr),
      mMode(inMode),
      mIsCalculated(ioField.get_IsMethod()),
      mRefusesNull(MustBeGiven(ioField)) {
    // The key's own value cannot hold a NULL, so the expression is evaluated beside it to see one.
    if (inMode == EUpdateMode::kForUpdate || mRefusesNull) {
        mScratch = ioField.get_Value()->Clone(false);
        mScratch->put_IsNullable(mScratch->get_IsNullable() || mRefusesNull);
    }
}

void FieldWriter::Write(ENode& ioValue) {
    if (mIsCalculated) {
        return;
    }
    if (mBlob) {
        WriteData(ioValue);
    } else if (mScratch) {
        AssignValueByCategory(*mScratch, ioValue, 0);
        if (mRefusesNull && mScratch->get_IsNull()) {
            RefuseNullKey(*mField);
        }
        mField->get_ValueForUpdate(mMode)->Assign(*mScratch);
    } else {
        AssignValueByCategory(*mField->get_ValueForUpdate(mMode), ioValue, 0);
    }
}

void FieldWriter::WriteData(ENode& ioValue) {
    const std::span<const std::byte> data = ioValue.GetBytes(0);
    if (ioValue.get_IsNull()) {
        mField->get_ValueForUpdate(mMode)->put_IsNull(true);
    } else {
        mBlob->WriteData({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    }
}

void FieldWriter::WriteDefault() {
    // A value that is NULL already would not be marked.
    mField->get_ValueForUpdate(mMode);
    mField->SetDefaultOrNull(mMode);
}

void FieldWriter::WriteItem(std::int64_t inPosition, ENode& ioValue) {
    auto& array = static_cast<I_ValueArray&>(*mScratch);
    array.Assign(*mField->get_Value());
    if (inPosition < 1 || inPosition > array.get_DimSize()) {
        throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, ToString(inPosition), ToString(array.get_DimSize()));
    }
    array.put_IsNull(false);
    AssignValueByCategory(*array.get_ValueAt(static_cast<std::uint32_t>(inPosition)), ioValue, 0, true);
    mField->get_ValueForUpdate(mMode)->Assign(array);
}

// RowCopier

RowCopier::RowCopier(const I_TableEx& inSource, std::span<I_FieldEx* const> inTargets) {
    const auto sources = inSource.get_Fields();
    for (std::size_t i = 0; i < inTargets.size(); ++i) {
        if (!inTargets[i]->get_IsMethod()) {
            mColumns.push_back({sources[i].get(), inTargets[i], MakeValueFor(*sources[i]),
                                HoldsReference(inTargets[i]->get_Type()), MustBeGiven(*inTargets[i])});
        }
    }
}

void RowCopier::CopyRow(RecID inRow) {
    for (const Column& column : mColumns) {
        column.source->ReadValue(inRow, *column.value);
        if (column.value->get_IsNull()) {
            if (column.refusesNull) {
                RefuseNullKey(*column.target);
            }
            if (column.target->get_Nullable()) {
                column.target->put_IsNull(true, EUpdateMode::kForAdd);
            }
        } else if (column.targetHoldsReference) {
            WriteData(column);
        } else {
            column.target->get_ValueForUpdate(EUpdateMode::kForAdd)->Assign(*column.value);
        }
    }
}

void RowCopier::WriteData(const Column& inColumn) {
    const EValueType sourceType = inColumn.source->get_Type();
    const EValueType targetType = inColumn.target->get_Type();
    if (IsBlobType(targetType) && !IsLargeObject(sourceType)) {
        throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED, Type2String(sourceType), Type2String(targetType));
    }
    if (inColumn.value->get_Category() == EValueCategory::kBinary) {
        inColumn.target->put_Value(*inColumn.value);
        return;
    }
    const std::string text = inColumn.value->get_String().toUtf8();
    QueryAs<I_FldBlob>(inColumn.target)
        ->WriteData({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace ork::zsql
