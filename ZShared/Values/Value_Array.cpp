/*
 * Holds a list of items of one type and converts it to and from a byte image. Once put_DimSize has
 * fixed the shape, an assigned array is converted to the present item type and count; until then
 * the array takes over those of the source. Items are made through MakeItem, which throws for a
 * type that cannot be held, so the list has no null pointers. Reading and writing images track
 * their nesting per thread, as items can be arrays themselves.
 */
#include "ZShared/Values/Value_Array.h"

#include <algorithm>

#include "ZShared/Codecs/VarInt.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

namespace {

/// The image begins with the code of ARRAY and the code of the items' type.
constexpr std::size_t kImageHeaderSize = 2;
/// The mark of a NULL item; that of any other is its size plus one.
constexpr std::uint64_t kNullItemMark = 0;

/// How many arrays the image that is being read or written is inside of.
thread_local int sImageDepth = 0;

int GetNextImageDepth() {
    if (sImageDepth >= kMaxArrayNesting) {
        throw xValueError(ERR_ARRAY_VALUE_INVALID, "arrays are nested too deeply");
    }
    return sImageDepth + 1;
}

void AppendVarInt(std::uint64_t inNumber, std::vector<std::uint8_t>& ioImage) {
    std::uint8_t bytes[kMaxVarIntSize];
    ioImage.insert(ioImage.end(), bytes, PutVarInt(bytes, inNumber));
}

/// Takes a number that must not exceed the bytes left after it by more than inSlack.
std::size_t TakeBoundedNumber(I_Value::Bytes& ioImage, std::size_t inSlack) {
    const std::optional<std::uint64_t> number = TakeVarInt(ioImage);
    // The test comes before the number is used, so a damaged count cannot ask for a huge list.
    // With 3 bytes left and a slack of 1, 4 passes and 5 throws.
    if (!number || *number > ioImage.size() + inSlack) {
        ThrowDamagedBytes(EValueType::kArray);
    }
    return *number;
}

void TakeItem(I_Value::Bytes& ioImage, I_Value& outItem) {
    const std::size_t mark = TakeBoundedNumber(ioImage, 1);
    if (mark == kNullItemMark) {
        return outItem.put_IsNull(true);
    }
    // Mark 4 stands for 3 bytes, and mark 1 for an item without bytes, which thus differs from
    // NULL.
    outItem.put_Data(ioImage.first(mark - 1));
    ioImage = ioImage.subspan(mark - 1);
}

// The cast is unchecked: callers must have seen the category kArray first.
const I_ValueArray& AsArray(const I_Value& inValue) {
    return static_cast<const I_ValueArray&>(inValue);
}

}  // namespace

Value_Array::Value_Array(bool inNullable, const DTFormat* inFormat)
    : Value_ByteKeyed(inNullable), mFormat(inFormat) {}

smart_ptr<I_Value> Value_Array::Clone(bool inWithData) const {
    auto copy = MakeRef<Value_Array>(get_IsNullable(), mFormat.get());
    copy->mItemsType = mItemsType;
    copy->mIsShapeFixed = mIsShapeFixed;
    if (inWithData) {
        // ConvertItems makes new items even for the same type, so the copy shares none with the
        // original.
        copy->mItems = ConvertItems(mItems, mItemsType, mItems.size());
        if (!get_IsNull()) {
            copy->MarkNotNull();
        }
    } else if (mIsShapeFixed) {
        copy->Reshape(mItemsType, mItems.size());
    }
    return copy;
}

// Shape and items

smart_ptr<I_Value> Value_Array::MakeItem(EValueType inType) const {
    smart_ptr<I_Value> item = CreateHeldValue(inType, mFormat.get());
    if (!item) {
        throw xValueError(ERR_ARRAY_VALUE_INVALID, String("items of type ") + Type2String(inType));
    }
    return item;
}

void Value_Array::Reshape(EValueType inItemsType, std::size_t inSize) {
    if (inItemsType != mItemsType) {
        // Called for its exception alone: a type that cannot be held throws before the old items
        // are dropped, even when inSize is 0.
        MakeItem(inItemsType);
        mItems.clear();
        mItemsType = inItemsType;
    }
    // Items that stay keep their values: from 5 to 3 the last two go, from 3 to 5 two new items
    // are added.
    mItems.resize(std::min(mItems.size(), inSize));
    while (mItems.size() < inSize) {
        mItems.push_back(MakeItem(mItemsType));
    }
}

Value_Array::Items Value_Array::ConvertItems(const Items& inSources, EValueType inType,
                                             std::size_t inCount) const {
    Items items;
    for (std::size_t i = 0; i < inCount; ++i) {
        items.push_back(MakeItem(inType));
        // Surplus sources are left out and missing ones leave new items untouched: with 2 sources
        // and a count of 3, the third item gets no value.
        if (i < inSources.size()) {
            items.back()->Assign(*inSources[i]);
        }
    }
    return items;
}

void Value_Array::AssignItems(const Items& inSources, EValueType inType) {
    const EValueType type = mIsShapeFixed ? mItemsType : inType;
    // The new list is complete before it replaces the old one, so a failing conversion leaves
    // items and type as they were.
    mItems = ConvertItems(inSources, type, mIsShapeFixed ? mItems.size() : inSources.size());
    mItemsType = type;
    MarkNotNull();
}

void Value_Array::put_ItemsType(EValueType inType) {
    if (inType != mItemsType) {
        MakeItem(inType);
        // Unlike Reshape, this keeps the contents and converts them.
        mItems = ConvertItems(mItems, inType, mItems.size());
        mItemsType = inType;
    }
}

void Value_Array::put_DimSize(std::uint32_t inSize) {
    Reshape(mItemsType, inSize);
    mIsShapeFixed = true;
}

I_Value* Value_Array::get_ValueAt(std::uint32_t inPosition) const {
    if (inPosition < 1 || inPosition > mItems.size()) {
        throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, ToString(inPosition), ToString(mItems.size()));
    }
    // The array keeps ownership. Writing through the pointer does not mark the array as not NULL;
    // put_ValueAt does.
    return mItems[inPosition - 1].get();
}

void Value_Array::put_ValueAt(const I_Value* inValue, std::uint32_t inPosition) {
    I_Value* item = get_ValueAt(inPosition);
    if (!inValue) {
        item->put_IsNull(true);
    } else if (inValue != item) {
        item->Assign(*inValue);
    }
    // Also after a null inValue: an array with a NULL item is not NULL itself.
    MarkNotNull();
}

void Value_Array::Blank() {
    // A fixed shape keeps its items, each set to NULL; otherwise the list is emptied and the loop
    // has nothing to do.
    if (!mIsShapeFixed) {
        mItems.clear();
    }
    for (const smart_ptr<I_Value>& item : mItems) {
        item->put_IsNull(true);
    }
}

// Other values

void Value_Array::put_LLong(std::int64_t inNumber) {
    throw xValueError(ERR_ARRAY_VALUE_INVALID, ToString(inNumber));
}

void Value_Array::put_ULLong(std::uint64_t inNumber) {
    throw xValueError(ERR_ARRAY_VALUE_INVALID, ToString(inNumber));
}

void Value_Array::put_Double(double inNumber) {
    throw xValueError(ERR_ARRAY_VALUE_INVALID, ToString(inNumber));
}

void Value_Array::Assign(const I_Value& inSource) {
    if (inSource.get_Category() != EValueCategory::kArray || inSource.get_IsNull()) {
        return I_Value::Assign(inSource);
    }
    const I_ValueArray& source = AsArray(inSource);
    Items items;
    for (std::uint32_t position = 1; position <= source.get_DimSize(); ++position) {
        items.emplace_back(source.get_ValueAt(position));
    }
    AssignItems(items, source.get_ItemsType());
}

int Value_Array::Compare(const I_Value& inOther, ECompareType inType) const {
    if (inOther.get_Category() != EValueCategory::kArray) {
        return CompareAcrossTypes(*this, inOther, inType);
    }
    if (get_IsNull() || inOther.get_IsNull()) {
        return CompareNulls(get_IsNull(), inOther.get_IsNull());
    }
    const I_ValueArray& other = AsArray(inOther);
    for (std::uint32_t i = 0; i < std::min(get_DimSize(), other.get_DimSize()); ++i) {
        // The first unequal pair decides, so {1, 9} comes before {2}. If all pairs are equal, the
        // shorter array comes first: {1, 2} before {1, 2, 0}.
        if (const int order = SmartCompare(*mItems[i], *other.get_ValueAt(i + 1), inType)) {
            return order;
        }
    }
    return CompareScalars(get_DimSize(), other.get_DimSize());
}

// The image

I_Value::Bytes Value_Array::get_Data() const {
    if (get_IsNull()) {
        // An empty array that is not NULL still gives its header, so put_Data can tell the two
        // apart.
        return {};
    }
    const StValue depth(sImageDepth, GetNextImageDepth());
    mImage = {static_cast<std::uint8_t>(EValueType::kArray), static_cast<std::uint8_t>(mItemsType)};
    AppendVarInt(mItems.size(), mImage);
    for (const smart_ptr<I_Value>& item : mItems) {
        const Bytes data = item->get_IsNull() ? Bytes() : item->get_Data();
        AppendVarInt(item->get_IsNull() ? kNullItemMark : data.size() + 1, mImage);
        mImage.insert(mImage.end(), data.begin(), data.end());
    }
    // The bytes belong to mImage, and the next call of get_Data on this array overwrites them.
    return mImage;
}

void Value_Array::put_Data(Bytes inBytes) {
    if (inBytes.empty()) {
        return put_IsNull(true);
    }
    if (inBytes.size() < kImageHeaderSize || static_cast<EValueType>(inBytes[0]) != EValueType::kArray) {
        ThrowDamagedBytes(EValueType::kArray);
    }
    const StValue depth(sImageDepth, GetNextImageDepth());
    Bytes rest = inBytes.subspan(kImageHeaderSize);
    // Each item takes at least one byte, its mark, so the count may not exceed the bytes that are
    // left.
    Reshape(static_cast<EValueType>(inBytes[1]), TakeBoundedNumber(rest, 0));
    for (const smart_ptr<I_Value>& item : mItems) {
        TakeItem(rest, *item);
    }
    if (!rest.empty()) {
        ThrowDamagedBytes(EValueType::kArray);
    }
    MarkNotNull();
}

// Array fields

void CheckSuportedArrayTypes(EValueType inItemsType) {
    const EValueCategory category = GetTypeCategory(inItemsType);
    const bool isSupported = IsNumeric(category) || IsTemporal(category) ||
                             category == EValueCategory::kString || category == EValueCategory::kBinary ||
                             category == EValueCategory::kVariant;
    // BLOB and PICTURE are binary by category and need the second test to be refused; VARBINARY
    // and TEXT pass.
    if (!isSupported || IsBlobType(inItemsType)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String("Array of ") + Type2String(inItemsType));
    }
}

void CheckSuportedArraySize(std::int64_t inSize) {
    if (inSize < 1 || inSize > kMaxArrayFieldSize) {
        throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, ToString(inSize), ToString(kMaxArrayFieldSize));
    }
}

// DECIMAL and DOUBLE count as different too, though both are served by DOUBLE values.
bool IsSameArrayBinaryRepresentationFor(EValueType inLeft, EValueType inRight) {
    // An image names its items' type, so only equal types share one.
    return inLeft == inRight;
}

}  // namespace ork
