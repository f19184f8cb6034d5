/*
 * Turns the definition of one column into a field of a table. Resolve settles the type and the
 * default and has to run first; CreateField then derives the field's type, flags and properties,
 * makes the field and gives it its default. A serial column becomes an integer field whose default
 * draws from a new sequence. The two free functions at the end handle a default by itself, apart
 * from any column definition.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_Node_FieldDef.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"
#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_MethodNesting.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork::zsql {

namespace {

using enum EValueType;

// A zero length, precision or scale counts as not given, and adds no property.
template <class Property>
void AddUnlessZero(I_PropertyContainer& ioProperties, std::uint32_t inNumber) {
    if (inNumber != 0) {
        ioProperties.Add(MakeRef<Property>(inNumber));
    }
}

/// The sequence is dropped with the field.
void DrawDefaultFromNewSequence(I_FieldEx& ioField) {
    I_DatabaseEx& database = *ioField.get_TablePtr()->get_DatabasePtr();
    const SequenceOptions options{.mIsTemporary = ioField.get_TablePtr()->get_IsTemporary(),
                                  .mIsAutoDropped = true};
    // The sequence is created without a name, so the default expression below asks it for the one
    // it has.
    const smart_ptr<I_Sequence> sequence = database.CreateSequence({}, options);
    try {
        ioField.put_DefaultExpression("nextval('" + sequence->get_Name() + "')");
    } catch (...) {
        // Without the default nothing would use the sequence, so it goes before the error is
        // passed on.
        database.DropSequence(sequence);
        throw;
    }
}

}  // namespace

void Node_FieldDef::Resolve(Environment& ioEnvironment) {
    mType->Resolve(ioEnvironment);
    if (!IsIdentifierName(mName)) {
        throw xFieldError(ERR_FIELD_BAD_NAME, mName);
    }
    // Asked after the type is resolved, as an empty type has nothing to make a field from.
    if (mType->mDataType == kEmpty) {
        throw xFieldError(ERR_FIELD_WRONG_TYPE, mName, Type2String(kEmpty));
    }
    if (mDefault) {
        ResolveDefault(mDefault, ioEnvironment);
    }
}

EValueType Node_FieldDef::get_FieldType() const {
    // The serial types do not reach the field: kSerial32 gives kLong and kSerial64 gives kLLong.
    // Code that must know a column is serial has to ask mType, as ApplyDefault does.
    switch (const EValueType type = mType->get_ValueType()) {
        case kSerial32: return kLong;
        case kSerial64: return kLLong;
        default: return type;
    }
}

FieldFlags Node_FieldDef::GetFieldFlags() const {
    // The method flag follows from the text, so mFlags need not carry it.
    return mMethodText.isEmpty() ? mFlags : mFlags | kFieldMethod;
}

smart_ptr<I_PropertyContainer> Node_FieldDef::MakeFieldProperties() const {
    smart_ptr<I_PropertyContainer> properties = MakeProperties();
    AddTypeProperties(*properties);
    if (!mMethodText.isEmpty()) {
        properties->Add(MakeRef<Prop_MethodSql>(mMethodText));
    }
    return properties;
}

void Node_FieldDef::AddTypeProperties(I_PropertyContainer& ioProperties) const {
    // A property is a signed number, and every field caps a length far below that.
    const std::uint32_t length = std::min<std::uint32_t>(mType->mLength, INT32_MAX);
    // For an array the value type is kArray while mDataType holds the type of the items. Strings
    // leave out a zero length, but binary and BLOB-like types pass it on. A length of 3000000000
    // arrives here as 2147483647. Types that are not listed need no property.
    switch (mType->get_ValueType()) {
        case kArray:
            ioProperties.Add(MakeRef<Prop_ArrayItemType>(mType->mDataType));
            ioProperties.Add(MakeRef<Prop_ArrayItemCount>(mType->mArrayItemsCount));
            break;
        case kString:
        case kVarChar:
            AddUnlessZero<Prop_MaxLen>(ioProperties, length);
            if ((mFlags & kFieldIndexByWords) != 0) {
                ioProperties.Add(MakeRef<Prop_ByWords>(true));
            }
            break;
        case kFixedBinary:
        case kVarBinary: ioProperties.Add(MakeRef<Prop_MaxLen>(length)); break;
        case kBLOB:
        case kText:
        case kPicture: ioProperties.Add(MakeRef<Prop_SegmentSize>(length)); break;
        case kFloat:
        case kDouble:
        case kDecimal:
            AddUnlessZero<Prop_Precision>(ioProperties, mType->mPrecision);
            AddUnlessZero<Prop_Scale>(ioProperties, mType->mScale);
            break;
        case kEnum8:
        case kEnum16:
            ioProperties.Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(mType->get_UserType())));
            break;
        default: break;
    }
}

void Node_FieldDef::ApplyDefault(I_FieldEx& ioField) const {
    const EValueType type = mType->get_ValueType();
    // The serial types are tested first; mDefault counts for the other types.
    if (type == kSerial32 || type == kSerial64) {
        DrawDefaultFromNewSequence(ioField);
    } else if (mDefault) {
        SetFieldDefault(ioField, *mDefault);
    }
}

smart_ptr<I_FieldEx> Node_FieldDef::CreateField(I_TableEx& ioTable) const {
    smart_ptr<I_FieldEx> field =
        ioTable.CreateFieldEx(mName, get_FieldType(), GetFieldFlags(), MakeFieldProperties().get());
    // The field is in the table from here on, and both the nesting check and the default need it
    // there. If either fails, the field is taken out again, so the table is left without a
    // half-made column.
    try {
        if (!mMethodText.isEmpty()) {
            RequireMethodNestingInBounds(*field);
        }
        ApplyDefault(*field);
    } catch (...) {
        ioTable.DropField(*field);
        throw;
    }
    return field;
}

void ResolveDefault(smart_ptr<ENode>& ioDefault, Environment& ioEnvironment) {
    if (!ioDefault->get_IsConstant()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Result of not-const expression as a default value");
    }
    ResolveInPlace(ioDefault, ioEnvironment);
}

void SetFieldDefault(I_FieldEx& ioField, ENode& ioDefault) {
    // NULL is let through, as it puts no content into such a field.
    if (HoldsReference(ioField.get_Type()) && ioDefault.get_ConstKind() != EConstKind::kNull) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Default value of a BLOB-like field");
    }
    // An expression is handed over as text, not turned into a value here.
    if (const auto* method = dynamic_cast<const ENode_Method_Str*>(&ioDefault)) {
        ioField.put_DefaultExpression(method->get_Text());
        return;
    }
    // The constant is assigned to a clone of the field's value, so it takes on the field's type
    // while the field's own value stays untouched.
    const smart_ptr<I_Value> value = ioField.get_Value()->Clone(false);
    AssignValueByCategory(*value, ioDefault, 0);
    ioField.put_DefaultValue(value.get());
}

}  // namespace ork::zsql
