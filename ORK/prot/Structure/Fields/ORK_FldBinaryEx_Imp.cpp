#include "ORK/prot/Structure/Fields/ORK_FldBinaryEx_Imp.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

bool HoldsPictures(const I_Value& inValue) {
    const auto* array = dynamic_cast<const I_ValueArray*>(&inValue);
    return (array ? array->get_ItemsType() : Unwrap(inValue).get_Type()) == EValueType::kPicture;
}

}  // namespace

// FldBinaryEx_Imp

FieldFlags FldBinaryEx_Imp::get_ForbiddenFlags() const {
    return kFieldIndexed | kFieldUnique | kFieldIndexByWords | kFieldIdentity | kFieldTemporary |
           kFieldIndexHashed;
}

smart_ptr<FldStorage> FldBinaryEx_Imp::MakeStorage(FieldFlags inFlags) {
    return MakeRef<BinaryExStorage>(*this, inFlags);
}

void FldBinaryEx_Imp::SetCompressed(bool inCompressed) {
    SwitchCompression(inCompressed, [value = MakeNullableValue()](StoredBytes inImage) {
        value->put_Data(inImage);
        return HoldsPictures(*value);
    });
}

std::uint32_t FldBinaryEx_Imp::ReadStored(RecID inRecID, I_Value& outValue) {
    const StoredBytes image = get_Values().ViewValue(inRecID);
    if (image.empty()) {
        outValue.put_IsNull(true);
    } else {
        outValue.put_Data(image);
    }
    return static_cast<std::uint32_t>(image.size());
}

std::uint32_t FldBinaryEx_Imp::WriteValue(RecID inRecID, const I_Value& inValue) {
    if (inValue.get_Type() != get_Type() && !inValue.get_IsNull()) {
        const String kind = get_TypeString();
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            "Writing " + kind + "-field with not " + kind + "-type value ");
    }
    return Field_Imp::WriteValue(inRecID, inValue);
}

std::uint32_t FldBinaryEx_Imp::WriteStored(RecID inRecID, const I_Value& inValue) {
    const StoredBytes image = inValue.get_IsNull() ? StoredBytes() : inValue.get_Data();
    get_Values().WriteValue(inRecID, image, HasFlags(kFieldCompressed) && !HoldsPictures(inValue));
    return static_cast<std::uint32_t>(image.size());
}

void FldBinaryEx_Imp::ReleaseStored(RecID inRecID) {
    get_Values().WriteValue(inRecID, {}, false);
}

String FldBinaryEx_Imp::DefaultToText(const I_Value& inDefault) const {
    return DataToHexString(inDefault.get_Data().data(), inDefault.get_ByteLength());
}

void FldBinaryEx_Imp::DefaultFromText(const String& inText, I_Value& outDefault) const {
    if (inText != u"NULL") {
        outDefault.put_Data(DataFromHexString(inText));
    }
}

bool FldBinaryEx_Imp::DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    {
        const StExplainItem step(ioExplain, u"Field", get_Name(), u"Diagnose");
        const LiveRecords records = get_LiveRecords();
        if (!get_Values().get_VarCharFile().DiagnoseValues(ioReport, inLevel, &records, kPageSize)) {
            return false;
        }
    }
    const StExplainItem step(ioExplain, u"Field.SegmentFile", get_Name(), u"Diagnose");
    return DiagnoseChains(ioReport, inLevel);
}

void FldBinaryEx_Imp::ReportSharedChain(I_OStream& ioReport, std::span<const RecID>) const {
    ioReport << ". already in use.\n";
}

// ZArray

void ZArray::ApplyShape(I_Value& ioArray) const {
    I_ValueArray& array = *QueryAs<I_ValueArray>(&ioArray);
    array.put_DimSize(mItemCount);
    array.put_ItemsType(mItemType);
}

smart_ptr<I_Value> ZArray::MakeValue(const I_PropertyContainer* inProperties) {
    mItemType = static_cast<EValueType>(
        GetLongProperty(inProperties, Prop_ArrayItemType::kName, static_cast<std::int32_t>(mItemType)));
    mItemCount =
        GetLongProperty(inProperties, Prop_ArrayItemCount::kName, static_cast<std::int32_t>(mItemCount));
    smart_ptr<I_Value> value = Field_Imp::MakeValue(inProperties);
    ApplyShape(*value);
    return value;
}

smart_ptr<I_PropertyContainer> ZArray::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = FldBinaryEx_Imp::get_Properties();
    properties->Add(MakeRef<Prop_ArrayItemType>(mItemType));
    properties->Add(MakeRef<Prop_ArrayItemCount>(mItemCount));
    return properties;
}

void ZArray::put_DefaultValue(const I_Value* inValue) {
    try {
        Field_Imp::put_DefaultValue(inValue);
    } catch (const xValueError&) {
        Field_Imp::put_DefaultValue(nullptr);
    }
}

void ZArray::ChangeShape(EValueType inItemType, std::uint32_t inItemCount) {
    const SchemaChange change(*this);
    const smart_ptr<I_PropertyContainer> properties = get_Properties();
    properties->get_Property(Prop_ArrayItemType::kName)->put_Long(static_cast<std::int32_t>(inItemType));
    properties->get_Property(Prop_ArrayItemCount::kName)->put_Long(static_cast<std::int32_t>(inItemCount));
    CheckArrayProperties(properties.get());
    ConvertToType(*properties);

    mItemType = inItemType;
    mItemCount = inItemCount;
    change.PutNumber(ESchemaItem::kFieldItemType, static_cast<std::int64_t>(mItemType));
    change.PutNumber(ESchemaItem::kFieldItemCount, mItemCount);

    const smart_ptr<I_Value> oldDefault = std::exchange(mDefaultValue, nullptr);
    AdjustValues([this](I_Value& ioValue) {
        ioValue.put_IsNull(true);
        ApplyShape(ioValue);
    });
    if (oldDefault) {
        put_DefaultValue(oldDefault.get());
    }
    ReadRecord(get_CurrentRecID());
}

void ZArray::StoreOwnValues() {
    FldBinaryEx_Imp::StoreOwnValues();
    StoreNumber(ESchemaItem::kFieldItemType, static_cast<std::int64_t>(mItemType));
    StoreNumber(ESchemaItem::kFieldItemCount, mItemCount);
}

void ZArray::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    Field_Imp::MakeProperties(ioFlags, ioProperties);
    ioProperties.Add(MakeRef<Prop_ArrayItemType>(GetStoredNumber(ESchemaItem::kFieldItemType)));
    ioProperties.Add(MakeRef<Prop_ArrayItemCount>(GetStoredNumber(ESchemaItem::kFieldItemCount)));
    CheckArrayProperties(&ioProperties);
}

void ZArray::CheckAgainstSchema() {
    Field_Imp::CheckAgainstSchema();
    CheckAttribute(GetStoredNumber(ESchemaItem::kFieldItemType) == static_cast<std::int64_t>(mItemType),
                   "ItemType");
    CheckAttribute(GetStoredNumber(ESchemaItem::kFieldItemCount) == mItemCount, "ItemCount");
}

}  // namespace ork
