/*
 * Moves values between SQL expressions and a table's record buffer, where each field has a current
 * value, an old value and a mark that says it was assigned. A FieldWriter evaluates an expression
 * into one field and sets that mark, which the table's update later goes by. Marks therefore must
 * not outlive the statement that set them, and an inner statement on the same table must put back
 * what it found.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void ClearChangedMarks(const I_TableEx& inTable) {
    for (const auto& field : inTable.get_Fields()) {
        field->put_IsValueChanged(false);
    }
}

StKeptRecordBuffer::StKeptRecordBuffer(I_TableEx& ioTable) : mTable(ioTable), mRecID(ioTable.get_RecID()) {
    for (const auto& field : ioTable.get_Fields()) {
        if (!field->get_IsMethod()) {
            mFields.push_back({field.get(), field->get_Value()->Clone(), field->get_OldValue(0)->Clone(),
                               field->get_IsValueChanged()});
        }
    }
}

StKeptRecordBuffer::~StKeptRecordBuffer() {
    // Record 0 stands for no current record. A record that can no longer be reached gives 0 as
    // well, and the fields are still restored below. The position comes first, so that the kept
    // values overwrite whatever reaching the record left in the fields.
    if (mRecID == 0 || !mTable.GoToRecord(mRecID, {})) {
        mTable.put_RecID(0);
    }
    for (const KeptField& kept : mFields) {
        // The mark is cleared for each field and comes back through get_ValueForUpdate only where
        // it was set before. The old value is assigned last, so it stands whatever that call did
        // to it.
        kept.field->put_IsValueChanged(false);
        I_Value& value = kept.isChanged ? *kept.field->get_ValueForUpdate() : *kept.field->get_Value();
        value.Assign(*kept.value);
        kept.field->get_OldValue(0)->Assign(*kept.old);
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
        // A trigger set to null here is passed over by FireBefore and FireAfter.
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
        // Without this scratch value, Write evaluates straight into the field.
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
        // The field is touched only after the evaluation. For `a = a + 1` with a at 5, the scratch
        // value becomes 6 while the field still reads 5. An expression that throws leaves the
        // field unmarked.
        mField->get_ValueForUpdate(mMode)->Assign(*mScratch);
    } else {
        AssignValueByCategory(*mField->get_ValueForUpdate(mMode), ioValue, 0);
    }
}

void FieldWriter::WriteData(ENode& ioValue) {
    // The bytes are fetched before the NULL test, so that the test speaks of this evaluation.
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

// Needs the scratch value, and so a writer made for update on an ARRAY field. The whole array is
// copied, changed in one place and assigned back. With 3 items, positions 1 to 3 pass, while 0 and
// 4 throw before the field is marked.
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

}  // namespace ork::zsql
