/*
 * Changes the type of a column by building a second column beside the old one and then swapping
 * them. ConvertField leads: it checks the request, has MakeConvertedCopy create and fill the new
 * column, and only then drops constraints and calls ReplaceField, which moves links, constraints,
 * the record and the ID over to the new column. Methods that read the old column are compiled
 * again at the end. A failure while checking or copying therefore leaves the old column in place
 * with its data.
 */
#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Key.h"
#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

namespace {

// Null fits any enumeration. A string must be one of the identifiers, index 0 meaning not found. A
// number may run from 0 to the count inclusive: with three identifiers, 0 and 3 fit, while -1 and
// 4 do not.
bool FitsEnumeration(const I_Value& inValue, const I_Type_Enumerated& inType) {
    if (inValue.get_IsNull()) {
        return true;
    }
    if (inValue.get_Category() == EValueCategory::kString) {
        return inType.get_IdentIndex(inValue.get_TextView()) != 0;
    }
    return inValue.get_Double() >= 0 && inValue.get_Double() <= inType.get_IdentsCount();
}

void CheckEnumConversion(I_FieldEx& inField, const I_Type_Enumerated& inType) {
    if (inType.get_IdentsCount() == 0) {
        return;
    }
    // One clone receives the value of each record in turn, so the field's own current value is not
    // overwritten by the scan.
    const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
    const smart_ptr<I_RowSet> records = inField.get_TablePtr()->SelectAllRecords();
    for (const RecID recID : *records) {
        inField.ReadValue(recID, *value);
        if (!FitsEnumeration(*value, inType)) {
            throw xValueError(ERR_ENUM_VALUE_INVALID, value->get_String(), inType.get_EnumName());
        }
    }
}

/// A text column that is converted to another text type keeps the storage encoding and the collation that it
/// had of its own: its values would otherwise be written anew in the table's encoding, which may not hold
/// them, and be ordered and keyed otherwise.
void TakeOwnTextSettings(I_FieldEx& ioNew, I_FieldEx& inOld) {
    I_Localizable* converted = QueryAs<I_Localizable>(&ioNew);
    const I_Localizable* old = QueryAs<I_Localizable>(&inOld);
    if (!converted || !old) {
        return;
    }
    // Only settings that the old column had of its own are copied; what it merely inherited is
    // left for the new column to inherit. The collation attributes are decided one by one for the
    // same reason.
    if (old->get_HasOwnStorageEncoding()) {
        converted->put_StorageEncoding(old->get_StorageEncoding());
    }
    if (old->get_HasOwnLocale()) {
        converted->put_LocaleName(old->get_LocaleName());
    }
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        if (old->get_HasOwnCollationAttribute(attribute)) {
            converted->put_CollationAttribute(attribute, old->get_CollationAttribute(attribute));
        }
    }
}

/// The properties that the application stored with the column describe the column, not its type, and go
/// with it; the mark of an index made for a constraint does not, since the conversion drops that index.
void TakeStoredProperties(I_FieldEx& ioNew, I_FieldEx& inOld) {
    auto* source = QueryAs<I_SchemaStorable>(&inOld);
    auto* target = QueryAs<I_SchemaStorable>(&ioNew);
    if (!source || !target) {
        return;
    }
    for (const smart_ptr<I_Property>& property : source->get_StoredProperties()) {
        if (property->get_Name() == kForceIndexedMark) {
            continue;
        }
        // A fresh property is made for the new column, so that the two columns do not share one
        // object.
        const smart_ptr<I_Property> copy = MakeStoredProperty(property->get_Name());
        copy->put_String(property->get_String());
        target->get_StoredProperties().Add(copy);
    }
}

void TransferFieldData(I_FieldEx& ioNew, I_FieldEx& inOld) {
    // A method's values are computed, so there is nothing to copy into it.
    if (ioNew.get_IsMethod()) {
        return;
    }
    // A pointer on either side counts, also a conversion from pointer to pointer. If the global
    // setting asks for it, the new column then starts with nulls instead of converted values.
    const bool involvesPointer =
        inOld.get_Type() == EValueType::kObjectPtr || ioNew.get_Type() == EValueType::kObjectPtr;
    if (involvesPointer && gOnChangeTypeZeroedObjectPtr) {
        NullifyFieldValues(ioNew);
    } else {
        CopyFieldValues(ioNew, inOld);
    }
}

}  // namespace

smart_ptr<I_Field> Table::ConvertField(I_Field& ioField, EValueType inType, FieldFlags inFlags,
                                       I_PropertyContainer* inProperties) {
    // This reference keeps the old column alive through ReplaceField, which takes it out of the
    // record but still needs its ID and the methods that depend on it.
    const smart_ptr<I_FieldEx> old = &OwnField(ioField);
    CheckEncryptionKeyOfOwner();
    QueryAs<I_EncryptableEx>(old)->CheckEncryptionKeyOfOwner();
    // A request for these two types is no error: the column comes back unchanged, after the key
    // checks but before all others.
    if (inType == EValueType::kRecID || inType == EValueType::kOID) {
        return old;
    }
    CheckConversion(*old, inType, inFlags, inProperties);

    // Nothing changes until the converted column stands complete beside the old one.
    const smart_ptr<I_PropertyContainer> properties =
        inProperties && inProperties->get_Count() != 0 ? inProperties : old->get_Properties();
    const smart_ptr<I_FieldEx> converted = MakeConvertedCopy(*old, inType, inFlags, properties.get());

    WarnConsumers("Convert field ", *old);
    DropConstraintsOnField(*old, true);
    ReplaceField(*old, *converted);
    // Has to follow ReplaceField, since the foreign keys are asked about the new column and know
    // it only from then on.
    IndexForForeignKeys(*converted);
    ForgetCompiledExpressions(*mDatabase);
    return converted;
}

void Table::IndexForForeignKeys(I_FieldEx& ioField) {
    // A foreign key outlasts the conversion, and indexes its column for as long as it lasts.
    const bool isReferring = std::ranges::any_of(mConstraints, [&](const auto& inConstraint) {
        return inConstraint->get_Kind() == EConstraintKind::kForeignKey && inConstraint->IsOnField(ioField);
    });
    // A column that already has an index, or whose type forbids one, is left as it is without an
    // error.
    if (isReferring && mStorage->get_IsOpen() && !ioField.get_Indexed() &&
        (ioField.get_ForbiddenFlags() & kFieldIndexed) == 0) {
        ioField.DoPutIndexed(true);
    }
}

void Table::CheckConversion(I_FieldEx& inField, EValueType inType, FieldFlags inFlags,
                            I_PropertyContainer* inProperties) {
    // Positions up to mHiddenFieldCount are refused: with 3 hidden fields, position 4 is the first
    // that can be converted.
    if (mRecord->IndexOfField(inField) <= mHiddenFieldCount) {
        throw xFieldError(ERR_FIELD_CANT_BE_DROPPED, inField.get_Name());
    }
    CheckFieldsCanChange();
    // A stored column cannot be turned into a method by passing method properties, but a column
    // that is a method already may receive new ones.
    if (!inField.get_IsMethod() && (FindProperty(inProperties, Prop_MethodSql::kName) ||
                                    FindProperty(inProperties, Prop_MethodTree::kName))) {
        throw xFieldError(ERR_FIELD_CANT_BE_METHOD, inField.get_Name());
    }
    // Reads the whole column, so a single value outside the enumeration refuses the conversion
    // before anything is changed.
    if (const auto type = GetObjectProperty<I_Type_Enumerated>(inProperties, Prop_EnumType::kName)) {
        CheckEnumConversion(inField, *type);
    }
    if (inType == EValueType::kArray) {
        CheckArrayProperties(inProperties);
    }

    CheckFieldCanLeave(inField, false);
    // The converted column is temporary if the flags say so or the table is. Its links must agree:
    // in a permanent table, kFieldTemporary is refused for a column under a constraint with a
    // permanent link.
    const bool isTemporary = (inFlags & kFieldTemporary) != 0 || get_IsTemporary();
    for (const auto& constraint : mConstraints) {
        const I_Link* link = constraint->get_Link();
        if (link && constraint->IsOnField(inField) && link->get_IsTemporary() != isTemporary) {
            throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
        }
    }
}

smart_ptr<I_FieldEx> Table::MakeConvertedCopy(I_FieldEx& inField, EValueType inType, FieldFlags inFlags,
                                              I_PropertyContainer* inProperties) {
    const smart_ptr<I_FieldEx> copy = CreateFieldByType(inField.get_Name(), inType);
    // Encryption, encoding and collation are settled before the storage is created and filled, so
    // that the values are written and compared under them from the start.
    QueryAs<I_EncryptableEx>(copy)->TakeEncryptionFrom(*QueryAs<I_EncryptableEx>(&inField));
    copy->InitTemporary(*this, inType, inFlags, inProperties);
    TakeOwnTextSettings(*copy, inField);
    TakeStoredProperties(*copy, inField);
    // With closed storage there are no values to move, so the copy consists of its definition
    // alone.
    if (!mStorage->get_IsOpen()) {
        return copy;
    }

    I_FldStorage& storage = *copy->get_FldStorage();
    try {
        storage.Create();
        TransferFieldData(*copy, inField);
        // Values that differ in the old type can become equal in the new one, as the texts "1" and
        // "1.0" do when read as numbers. Uniqueness is therefore tested on the converted data.
        if (copy->get_Unique() && HoldsDuplicates(*copy)) {
            throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, get_Name() + "." + inField.get_Name(),
                                   inField.get_IndexName());
        }
    } catch (...) {
        // Removes the half-made storage; the old column has not been touched yet.
        storage.ThrowOut();
        throw;
    }
    return copy;
}

// Links and constraints are pointed to the new column first, then the record swaps the two. The
// new column takes the old ID only after the old one is retired, so that both are not in service
// under one ID.
void Table::ReplaceField(I_FieldEx& ioOld, I_FieldEx& ioNew) {
    for (const auto& link : mLinks) {
        if (I_LinkOnValues* onValues = QueryAs<I_LinkOnValues>(link)) {
            onValues->ReplaceField(ioOld, ioNew);
        }
    }
    for (const auto& constraint : mConstraints) {
        DynamicCast<Constraint_Imp>(constraint)->ReplaceField(ioOld, ioNew);
    }
    mRecord->ReplaceField(ioOld, ioNew);
    RetireField(ioOld);
    ioNew.ChangeID(ioOld.get_ID());
    AddDependent(*QueryAs<I_EncryptableEx>(&ioNew));
    QueryAs<I_SchemaStorable>(&ioNew)->put_SchemaOwner(this);
    if (I_FldObjectPtr* pointer = QueryAs<I_FldObjectPtr>(&ioNew)) {
        pointer->Register();
    }
    // Without open storage there is neither an index to open nor a place to store the definition.
    if (mStorage->get_IsOpen()) {
        ioNew.OpenIndex();
        StoreChild(ioNew, ioNew.get_IsHidden());
    }
    RecompileReadersOf(ioOld, ioNew);
}

// Must run after the record holds the new column: it bears the same name as the old one, so
// compiling again can find it there. The old column serves only to recognize the methods that
// depended on it.
void Table::RecompileReadersOf(const I_FieldEx& inOld, I_FieldEx& inNew) {
    for (const auto& field : get_Fields()) {
        if (I_Method* method = field->get_Method(); method && method->DependsOn(inOld)) {
            method->Compile();
        }
    }
    // The conversion may have changed what they compute.
    FieldList readers{&inNew};
    AppendDependentFields(readers);
    // The first entry is the new column itself, put there to start the search, and is skipped. The
    // others lose their index, which is built again from the records when next needed, and their
    // compound indexes are redone.
    for (I_FieldEx* reader : FieldSpan(readers).subspan(1)) {
        reader->get_FldStorage()->DropIndex();
        ReindexCompoundIndexesOf(*reader);
    }
}

}  // namespace ork
