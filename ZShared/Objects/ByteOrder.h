#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "ZShared/Objects/Types.h"

// Stored numbers. A file is written in the byte order that its header names; `inSwap` says that this is
// not the order of this machine. The bytes need no alignment.

namespace ork {

template <class T>
concept StoredNumber = std::is_arithmetic_v<T> || std::is_enum_v<T>;

template <StoredNumber T>
constexpr T SwapBytes(T inNumber) {
    if constexpr (sizeof(T) == 1) {
        return inNumber;
    } else if constexpr (sizeof(T) == 2) {
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(inNumber)));
    } else if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(inNumber)));
    } else {
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(inNumber)));
    }
}

template <StoredNumber T>
T LoadNumber(const void* inBytes, bool inSwap = false) {
    T number;
    std::memcpy(&number, inBytes, sizeof number);
    return inSwap ? SwapBytes(number) : number;
}

/// The type is always spelled out, so that the stored width never follows from an expression.
template <StoredNumber T>
void StoreNumber(void* outBytes, std::type_identity_t<T> inNumber, bool inSwap = false) {
    const T number = inSwap ? SwapBytes(inNumber) : inNumber;
    std::memcpy(outBytes, &number, sizeof number);
}

}  // namespace ork
