/*
 * Takes a snapshot of a query's result column and later builds a stored field like it. The
 * constructor reads name, type, flags and default from the column itself, but encryption and
 * locale settings from its base field. CreateField makes the field and passes on all of this
 * except the index, which CreateIndex adds in a separate call once the values are in.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_ColumnModel.h"

#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork::zsql {

namespace {

/// An identity is not among them: its values would change with the RecIDs.
constexpr FieldFlags kInheritedFlags =
    kFieldNullable | kFieldCompressed | kFieldIndexByWords | kFieldIndexHashed;

FieldFlags IndexFlagsOf(const I_FieldEx& inColumn) {
    // A column without a stored field behind it, or one that is calculated, has no index to pass
    // on.
    if (!inColumn.get_BaseField()->get_FldStorage() || inColumn.get_IsMethod()) {
        return kFieldNoFlags;
    }
    // A join may repeat a record.
    const FieldFlags kept =
        inColumn.get_JoinColumnIndex() == 0 ? kFieldIndexed | kFieldUnique : kFieldIndexed;
    return inColumn.get_Flags() & kept;
}

}  // namespace

ColumnModel::ColumnModel(const I_FieldEx& inColumn)
    : mName(inColumn.get_Name()),
      mType(GetPlainType(inColumn.get_Type())),
      mFlags(inColumn.get_Flags() & kInheritedFlags),
      mIndexFlags(IndexFlagsOf(inColumn)),
      mProperties(inColumn.get_Properties()),
      mDefaultValue(inColumn.get_DefaultValue()),
      mDefaultExpression(inColumn.get_DefaultExpression()) {
    // CreateField hands these properties to the new field, which is to store values, so the
    // formula must not go with them.
    mProperties->RemoveByName(Prop_MethodSql::kName);
    ReadSettings(*inColumn.get_BaseField());
}

void ColumnModel::ReadSettings(I_FieldEx& inStored) {
    if (const auto* encryptable = QueryAs<I_EncryptableEx>(&inStored)) {
        mEncryptor = encryptable->get_Encryptor();
        mDecryptor = encryptable->get_Decryptor();
    }
    const auto* localizable = QueryAs<I_Localizable>(&inStored);
    if (!localizable) {
        return;
    }
    // Only settings of the field's own are taken. An inherited one stays empty here, so that
    // ApplySettings does not turn it into the new field's own.
    if (localizable->get_HasOwnLocale()) {
        mLocaleName = localizable->get_LocaleName();
    }
    if (localizable->get_HasOwnIOEncoding()) {
        mIOEncoding = localizable->get_IOEncoding();
    }
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        if (localizable->get_HasOwnCollationAttribute(attribute)) {
            mCollation.emplace_back(attribute, localizable->get_CollationAttribute(attribute));
        }
    }
}

I_FieldEx& ColumnModel::CreateField(I_TableEx& ioTable) const {
    I_FieldEx& field = *ioTable.CreateFieldEx(mName, mType, mFlags, mProperties.get());
    // A constant default wins over an expression; at most one of the two is set.
    if (mDefaultValue) {
        field.put_DefaultValue(mDefaultValue.get());
    } else if (!mDefaultExpression.isEmpty()) {
        field.put_DefaultExpression(mDefaultExpression);
    }
    ApplySettings(field);
    return field;
}

void ColumnModel::ApplySettings(I_FieldEx& ioField) const {
    if (mEncryptor) {
        QueryAs<I_EncryptableEx>(&ioField)->EncryptWith(mEncryptor, mDecryptor);
    }
    auto* localizable = QueryAs<I_Localizable>(&ioField);
    if (!mLocaleName.isEmpty()) {
        localizable->put_LocaleName(mLocaleName);
    }
    if (!mIOEncoding.isEmpty()) {
        localizable->put_IOEncoding(mIOEncoding);
    }
    for (const auto& [attribute, value] : mCollation) {
        localizable->put_CollationAttribute(attribute, value);
    }
}

void ColumnModel::CreateIndex(I_FieldEx& ioField) const {
    // Unique is tested first: with both flags set only put_Unique is called, and with neither the
    // field gets no index.
    if ((mIndexFlags & kFieldUnique) != 0) {
        ioField.put_Unique(true);
    } else if ((mIndexFlags & kFieldIndexed) != 0) {
        ioField.put_Indexed(true);
    }
}

}  // namespace ork::zsql
