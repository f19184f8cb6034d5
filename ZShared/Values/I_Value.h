#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_Collator;
class I_Type_Enumerated;
struct DTFormat;

enum class ECompareType : std::uint32_t {
    kNatural = 0,  ///< Texts compare as the value is set to: under its collator, by default.
    kBinary = 1,   ///< Texts compare exactly, in code point order.
};

/// One value of one type, or NULL. The object keeps its type for life and is refilled from record to record.
///
/// NULL. A nullable value starts NULL; a value that is not nullable is never NULL and becomes blank (0,
/// empty) when told to be. A NULL value reads as blank. Every setter clears NULL.
///
/// Conversion. Getters convert and never throw. Setters convert to the value's type: fractions are truncated
/// and text or bytes beyond the maximum length are cut, but a number that does not fit is refused with
/// ERR_NUMERIC_VALUE_OUT_OF_RANGE and a text that is no value of the type with another xValueError.
/// Dates and times are read and written as numbers in their packed form.
///
/// Order. NULL equals NULL and comes before everything else; NaN equals NaN and comes after every number.
class I_Value : public Interface<I_Value, 2201> {
public:
    using Bytes = std::span<const std::uint8_t>;

    virtual EValueType get_Type() const = 0;
    virtual EValueCategory get_Category() const = 0;

    /// A value of the same type, limits, settings and nullability: a copy, or else NULL (blank).
    virtual smart_ptr<I_Value> Clone(bool inWithData = true) const = 0;
    /// Makes this value what inModel.Clone(false) would make, in place, and says whether it could: a value of
    /// another class, or one that cannot be reset so, is left as it was.
    virtual bool ResetLike(const I_Value& /*inModel*/) { return false; }

    // NULL

    virtual bool get_IsNull() const = 0;
    /// True also blanks the content.
    virtual void put_IsNull(bool inIsNull) = 0;
    virtual bool get_IsNullable() const = 0;
    /// Lets the clone of a NOT NULL field's value hold NULL, for instance.
    virtual void put_IsNullable(bool inIsNullable) = 0;

    // Numbers. Narrow getters keep the low bits.

    virtual std::int64_t get_LLong() const = 0;
    virtual std::uint64_t get_ULLong() const { return static_cast<std::uint64_t>(get_LLong()); }
    virtual double get_Double() const { return static_cast<double>(get_LLong()); }
    virtual bool get_Boolean() const { return get_Double() != 0; }
    std::uint8_t get_Byte() const { return static_cast<std::uint8_t>(get_LLong()); }
    std::int16_t get_Short() const { return static_cast<std::int16_t>(get_LLong()); }
    std::uint16_t get_UShort() const { return static_cast<std::uint16_t>(get_LLong()); }
    std::int32_t get_Long() const { return static_cast<std::int32_t>(get_LLong()); }
    std::uint32_t get_ULong() const { return static_cast<std::uint32_t>(get_LLong()); }

    /// A ULLONG takes a negative number as its 64 bits, since expressions carry it that way.
    virtual void put_LLong(std::int64_t inNumber) = 0;
    virtual void put_ULLong(std::uint64_t inNumber) = 0;
    virtual void put_Double(double inNumber) = 0;
    /// An integer of up to 32 bits takes these bits in its own signedness, as index key points need.
    virtual void put_ULong(std::uint32_t inNumber) { put_LLong(inNumber); }
    void put_Long(std::int32_t inNumber) { put_LLong(inNumber); }
    void put_Short(std::int16_t inNumber) { put_LLong(inNumber); }
    void put_UShort(std::uint16_t inNumber) { put_LLong(inNumber); }
    void put_Byte(std::uint8_t inNumber) { put_LLong(inNumber); }
    void put_Boolean(bool inFlag) { put_LLong(inFlag ? 1 : 0); }

    // Text. put_String reads back what get_String writes; binary values use hexadecimal digits.

    /// Cut to inLimit units unless that is negative. Empty for NULL.
    String get_String(int inLimit = -1) const;
    /// Appends the text form, so that a caller can reuse its buffer. Nothing for NULL.
    virtual void AppendString(String& ioText) const = 0;
    /// The text of a string value, in place, until the value changes. Empty for other categories.
    virtual std::u16string_view get_TextView() const { return {}; }
    /// An empty text gives the blank value.
    virtual void put_String(std::u16string_view inText) = 0;
    void put_Utf8(std::string_view inText) { put_String(String(inText)); }

    // Bytes: the native number, the UTF-16 units, the binary data, or the image of a variant, an array or a
    // compound. They hold no padding and no pointer, so they can be hashed and stored.

    /// In place, until the value changes. The address is fixed for life in a fixed-size value.
    virtual Bytes get_Data() const = 0;
    /// The inverse of get_Data. The bytes need not be aligned; those of the wrong size or shape are refused.
    virtual void put_Data(Bytes inBytes) = 0;
    std::uint32_t get_ByteLength() const { return static_cast<std::uint32_t>(get_Data().size()); }
    /// Units for a string value, else bytes.
    virtual std::uint32_t get_Length() const { return get_ByteLength(); }

    // Limits

    /// The most bytes that the value can take: 2n + 2 for a string of n units. The present size if unbounded.
    virtual std::uint32_t get_Allocated() const { return get_ByteLength(); }
    /// Moves the limit of a bounded string or binary value; means nothing to the others.
    virtual void put_Allocated(std::uint32_t /*inBytes*/) {}
    /// The length of the longest text form, which is the limit of a string; 0 when there is none.
    virtual std::uint32_t get_MaxChars() const { return 0; }

    // Settings, null in the values that have no use for them

    virtual const I_Collator* get_Collator() const { return nullptr; }
    virtual const DTFormat* get_DTFormat() const { return nullptr; }
    virtual I_Type_Enumerated* get_EnumType() const { return nullptr; }

    // Other values

    /// Takes the other's content or NULL, converted to this type.
    virtual void Assign(const I_Value& inSource);
    /// -1, 0 or 1. Numbers of any two types compare exactly, and so do dates with date-times. A value of
    /// another family is converted to this type if it can be; see also SmartCompare.
    virtual int Compare(const I_Value& inOther, ECompareType inType = ECompareType::kNatural) const = 0;

    // Stored form: a slot of get_StorageSize() bytes, not aligned, without the NULL state. A number takes its
    // own bytes; a string its units, then zeros; a binary value a 16-bit count and its bytes, then zeros.
    // inSwap says that the file has the other byte order. Unbounded values have no slot: store get_Data().

    virtual std::uint32_t get_StorageSize() const { return 0; }
    virtual void ReadStored(const void* inSlot, bool inSwap);
    virtual void WriteStored(void* outSlot, bool inSwap) const;

    // Index form: a key, not aligned, that orders as Compare does. A fixed-size key is the native number.
    // A string key is a length byte and at most kMaxIndexChars units; a binary, variant or array key is a
    // varint length and the bytes; a compound key is described at I_ValueCompound.

    static constexpr std::uint32_t kMaxIndexChars = 127;

    /// The size of every key of this type, or 0 when it varies.
    virtual std::uint32_t get_FixedIndexSize() const { return 0; }
    /// The size of this value's key.
    virtual std::uint32_t get_ByteLengthForIndex() const = 0;
    /// The size of a stored key of this type, as its first bytes tell it.
    virtual std::uint32_t MeasureIndexValue(const void* inKey, bool inSwap) const = 0;
    /// Whether the key holds only the beginning of a text, so that other values may share it.
    virtual bool get_IsIndexKeyCut() const { return false; }

    /// Answers the size of the key.
    virtual std::uint32_t CopyToIndex(void* outKey, bool inSwap) const = 0;
    virtual void CopyFromIndex(const void* inKey, bool inSwap) = 0;
    /// This value's key against a stored one. Unless inCompareLength is 0, only that many characters of
    /// strings, bytes of binary values or parts of compounds are compared.
    virtual int CompareToIndexValue(const void* inKey, std::uint32_t inCompareLength, bool inSwap) const = 0;
    /// Two stored keys of this type. May run on several threads at once.
    virtual int CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const = 0;
};

/// FIXEDBINARY, VARBINARY, and the content of BLOB and PICTURE.
class I_ValueBinary : public Interface<I_ValueBinary, 2202, I_Value> {
public:
    /// Makes the value inLength bytes long (its limit at most) and not NULL, and hands them out for writing.
    virtual std::span<std::uint8_t> Resize(std::uint32_t inLength) = 0;
};

/// FLOAT and DOUBLE. Precision and scale are kept as declared; they do not round the number.
class I_ValueApproximate : public Interface<I_ValueApproximate, 2206, I_Value> {
public:
    virtual std::uint16_t get_Precision() const = 0;
    virtual void put_Precision(std::uint16_t inPrecision) = 0;
    virtual std::uint16_t get_Scale() const = 0;
    virtual void put_Scale(std::uint16_t inScale) = 0;
};

inline constexpr std::uint16_t gFloatDefaultPrecision = 7;
inline constexpr std::uint16_t gFloatDefaultScale = 6;
inline constexpr std::uint16_t gDoubleDefaultPrecision = 15;
inline constexpr std::uint16_t gDoubleDefaultScale = 14;

/// The key of several fields, compared part by part. It is NULL when all its parts are.
///
/// In its index form each part is a byte (0 for NULL, else 1) and the part's own key. When any part varies in
/// size, the 16-bit length of all that comes first.
class I_ValueCompound : public Interface<I_ValueCompound, 2210, I_Value> {
public:
    virtual std::uint32_t get_SubValueCount() const = 0;
    /// The part itself, to be read or changed; counted from 1, null beyond the count.
    virtual I_Value* get_SubValue(std::uint32_t inPosition) const = 0;
    virtual bool get_HasNullSubValue() const = 0;
    bool get_IsVariableLength() const { return get_FixedIndexSize() == 0; }
};

/// Holds a value of any type but compound; Assign and every setter change that type. An enumeration value is
/// held as its text. The image (get_Data) begins with the held type's code and is empty for NULL.
class I_ValueVariant : public Interface<I_ValueVariant, 2211, I_Value> {
public:
    /// Null when nothing is held.
    virtual const I_Value* get_VariantValue() const = 0;
    /// Holds a copy; null gives NULL.
    virtual void put_VariantValue(const I_Value* inValue) = 0;
    /// kEmpty when nothing is held.
    virtual EValueType get_VariantValueType() const = 0;
};

/// A row of nullable items of one type (VARIANT for mixed ones), counted from 1.
///
/// Once put_DimSize has fixed the shape, an assigned array is converted and cut or padded to it; until then
/// the value takes the shape of what is assigned. The image (get_Data) begins with the code of ARRAY.
class I_ValueArray : public Interface<I_ValueArray, 2212, I_Value> {
public:
    virtual EValueType get_ItemsType() const = 0;
    /// Converts the present items.
    virtual void put_ItemsType(EValueType inType) = 0;
    virtual std::uint32_t get_DimSize() const = 0;
    /// New items are NULL.
    virtual void put_DimSize(std::uint32_t inSize) = 0;

    /// The item itself, to be read or changed. A position outside the array is ERR_ARRAY_VALUE_BOUNDARY.
    virtual I_Value* get_ValueAt(std::uint32_t inPosition) const = 0;
    /// Assigns to the item (null gives NULL) and makes the array not NULL.
    virtual void put_ValueAt(const I_Value* inValue, std::uint32_t inPosition) = 0;
};

}  // namespace ork
