/*
 * Implements the values that are a single native number, whose bytes, slot and index key all go
 * through LoadNumber and StoreNumber, with the byte order swapped on request. Reading ends in Set,
 * which also clears the NULL state, so a caller that stores NULL must mark it separately, as the
 * compound key does with its flag.
 */
#include "ZShared/Values/Value_Imp.h"

#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

template <class T, class Face>
std::int64_t Value_Fixed<T, Face>::get_LLong() const {
    // A plain cast of NaN or an out-of-range number would be undefined in C++. Unsigned 64-bit
    // numbers above the signed range turn negative: the largest gives -1.
    if constexpr (std::is_floating_point_v<T>) {
        return TruncateToLLong(mNumber);
    } else {
        return static_cast<std::int64_t>(mNumber);
    }
}

template <class T, class Face>
void Value_Fixed<T, Face>::put_Data(I_Value::Bytes inBytes) {
    // LoadNumber reads sizeof(T) bytes, so the size must be tested first.
    if (inBytes.size() != sizeof(T)) {
        ThrowDamagedBytes(this->get_Type());
    }
    Set(LoadNumber<T>(inBytes.data()));
}

template <class T, class Face>
int Value_Fixed<T, Face>::Compare(const I_Value& inOther, ECompareType inType) const {
    const bool otherIsNull = inOther.get_IsNull();
    // Only with the same type and category can the other's bytes be loaded as a T below.
    if (inOther.get_Type() != this->get_Type() || inOther.get_Category() != this->get_Category()) {
        return CompareAcrossTypes(*this, inOther, inType);
    }
    if (this->get_IsNull() || otherIsNull) {
        return CompareNulls(this->get_IsNull(), otherIsNull);
    }
    return CompareScalars(mNumber, LoadNumber<T>(inOther.get_Data().data()));
}

template <class T, class Face>
void Value_Fixed<T, Face>::ReadStored(const void* inSlot, bool inSwap) {
    Set(LoadNumber<T>(inSlot, inSwap));
}

template <class T, class Face>
void Value_Fixed<T, Face>::WriteStored(void* outSlot, bool inSwap) const {
    StoreNumber<T>(outSlot, mNumber, inSwap);
}

template <class T, class Face>
std::uint32_t Value_Fixed<T, Face>::CopyToIndex(void* outKey, bool inSwap) const {
    WriteStored(outKey, inSwap);
    return sizeof(T);
}

// The length is ignored and NULL is not tested: the caller must deal with NULL first.
template <class T, class Face>
int Value_Fixed<T, Face>::CompareToIndexValue(const void* inKey, std::uint32_t, bool inSwap) const {
    return CompareScalars(mNumber, LoadNumber<T>(inKey, inSwap));
}

template <class T, class Face>
int Value_Fixed<T, Face>::CompareIndexValues(const void* inLeft, const void* inRight, bool inSwap) const {
    // The keys are compared as numbers, not byte by byte: in little-endian order 256 is 00 01 and
    // would sort before 1, which is 01 00.
    return CompareScalars(LoadNumber<T>(inLeft, inSwap), LoadNumber<T>(inRight, inSwap));
}

template class Value_Fixed<std::uint8_t>;
template class Value_Fixed<std::int16_t>;
template class Value_Fixed<std::uint16_t>;
template class Value_Fixed<std::int32_t>;
template class Value_Fixed<std::uint32_t>;
template class Value_Fixed<std::int64_t>;
template class Value_Fixed<std::uint64_t>;
template class Value_Fixed<double>;
template class Value_Fixed<float, I_ValueApproximate>;
template class Value_Fixed<double, I_ValueApproximate>;

}  // namespace ork
