/*
 * Copies one record at a time from source fields to target fields. The constructors pair the
 * fields once, and AddColumn keeps with each pair a reusable value and two flags, so that Copy has
 * only to read, test for NULL and assign. Copy fills the target fields but does not add the record
 * itself.
 */
#include "ORK/publ/Database/ORK_RecordCopier.h"

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

bool IsLargeObject(EValueType inType) {
    return HoldsReference(inType) || inType == EValueType::kText || inType == EValueType::kJSON;
}

/// A value that takes whatever the field holds: NULL too, and of a BLOB its data.
smart_ptr<I_Value> MakeValueFor(const I_FieldEx& inField) {
    smart_ptr<I_Value> value = HoldsReference(inField.get_Type()) ? CreateValue(EValueType::kBLOB)
                                                                  : inField.get_Value()->Clone(false);
    // Nullable even where the field is not, because Copy learns of a NULL by asking this value.
    value->put_IsNullable(true);
    return value;
}

}  // namespace

// Asks only whether a primary key is there. Whether it is enabled is looked up by RefuseNullKey,
// at the time of the copy.
bool MustBeGiven(const I_FieldEx& inField) {
    return !inField.get_Identity() && !inField.get_IsMethod() &&
           FindFieldConstraint(inField, EConstraintKind::kPrimaryKey) != nullptr;
}

void RefuseNullKey(const I_FieldEx& inField) {
    const I_Constraint* key = FindFieldConstraint(inField, EConstraintKind::kPrimaryKey);
    if (key && key->get_IsEnabled()) {
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, inField.get_TablePtr()->get_Name(),
                               key->get_Name());
    }
}

RecordCopier::RecordCopier(std::span<const std::pair<I_FieldEx*, I_FieldEx*>> inColumns) {
    for (const auto& [source, target] : inColumns) {
        AddColumn(*source, *target);
    }
}

// Pairs by position, the first target with the first source field and so on, so the source needs
// at least as many fields as there are targets.
RecordCopier::RecordCopier(const I_TableEx& inSource, std::span<I_FieldEx* const> inTargets) {
    const auto sources = inSource.get_Fields();
    for (std::size_t i = 0; i < inTargets.size(); ++i) {
        AddColumn(*sources[i], *inTargets[i]);
    }
}

void RecordCopier::AddColumn(I_FieldEx& inSource, I_FieldEx& inTarget) {
    if (!inTarget.get_IsMethod()) {
        mColumns.push_back({&inSource, &inTarget, MakeValueFor(inSource), HoldsReference(inTarget.get_Type()),
                            MustBeGiven(inTarget)});
    }
}

void RecordCopier::Copy(RecID inSource) {
    // For record 0 nothing is read from the table: the targets take what the source fields hold at
    // the moment, without the NULL handling below.
    if (inSource == 0) {
        for (const Column& column : mColumns) {
            column.target->CopyValueFrom(*column.source);
        }
        return;
    }
    for (const Column& column : mColumns) {
        column.source->ReadValue(inSource, *column.value);
        if (column.value->get_IsNull()) {
            if (column.refusesNull) {
                RefuseNullKey(*column.target);
            }
            // A NULL for a target that is not nullable is passed over, and the field keeps what it
            // held.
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

void RecordCopier::WriteData(const Column& inColumn) {
    const EValueType sourceType = inColumn.source->get_Type();
    const EValueType targetType = inColumn.target->get_Type();
    if (IsBlobType(targetType) && !IsLargeObject(sourceType)) {
        throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED, Type2String(sourceType), Type2String(targetType));
    }
    if (inColumn.value->get_Category() == EValueCategory::kBinary) {
        inColumn.target->put_Value(*inColumn.value);
        return;
    }
    // Text is stored as its UTF-8 bytes, so "é" takes two. The string must outlive the call, which
    // gets a pointer into it.
    const std::string text = inColumn.value->get_String().toUtf8();
    QueryAs<I_FldBlob>(inColumn.target)
        ->WriteData({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace ork
