#include "ORK/prot/Kernel/Names/ORK_HashMap.h"

#include <unicode/unistr.h>

#include <bit>
#include <cstring>

#include "ZShared/Objects/ByteOrder.h"

namespace ork {
namespace {

std::uint32_t HashOfText(std::u16string_view inText) {
    return SuperFastHash(inText.data(), inText.size() * sizeof(char16_t));
}

char16_t ToAsciiLower(char16_t inUnit) {
    return inUnit >= u'A' && inUnit <= u'Z' ? static_cast<char16_t>(inUnit - u'A' + u'a') : inUnit;
}

std::uint32_t LoadPair(const std::uint8_t* inBytes) {
    return LoadNumber<std::uint16_t>(inBytes, std::endian::native != std::endian::little);
}

std::uint32_t LoadSignedByte(const std::uint8_t* inByte) {
    return static_cast<std::uint32_t>(LoadNumber<std::int8_t>(inByte));
}

std::uint32_t MixTail(std::uint32_t inHash, const std::uint8_t* inTail, std::size_t inLength) {
    switch (inLength) {
        case 3:
            inHash += LoadPair(inTail);
            inHash ^= inHash << 16;
            inHash ^= LoadSignedByte(inTail + 2) << 18;
            return inHash + (inHash >> 11);
        case 2:
            inHash += LoadPair(inTail);
            inHash ^= inHash << 11;
            return inHash + (inHash >> 17);
        case 1:
            inHash += LoadSignedByte(inTail);
            inHash ^= inHash << 10;
            return inHash + (inHash >> 1);
        default: return inHash;
    }
}

/// A UTF-16 unit as LoadPair reads it from the unit's own bytes.
std::uint32_t PairOfUnit(char16_t inUnit) {
    return std::endian::native == std::endian::little ? inUnit : SwapBytes(inUnit);
}

/// One step of SuperFastHash over two units.
std::uint32_t MixPair(std::uint32_t inHash, std::uint32_t inFirst, std::uint32_t inSecond) {
    inHash += inFirst;
    inHash ^= (inHash << 16) ^ (inSecond << 11);
    return inHash + (inHash >> 11);
}

/// Four units of a word, each below 0x80, with their capitals made small: a unit from 'A' to 'Z' is the one
/// whose lane reaches 0x80 when 0x80 - 'A' is added and not when 0x80 - 'Z' - 1 is, and no lane carries
/// into the next.
std::uint64_t SmallAsciiUnits(std::uint64_t inUnits) {
    constexpr std::uint64_t kLanes = 0x0001000100010001;
    const std::uint64_t fromA = inUnits + kLanes * (0x80 - u'A');
    const std::uint64_t beyondZ = inUnits + kLanes * (0x80 - u'Z' - 1);
    return inUnits | (fromA & ~beyondZ & kLanes * 0x80) >> 2;
}

/// SuperFastHash of the bytes of inName with its ASCII capitals made small, as if they had been copied out
/// small first; false when a unit is not ASCII, and the hash is then of no use.
bool HashOfSmallAscii(std::u16string_view inName, std::uint32_t& outHash) {
    const std::size_t count = inName.size();
    if (count == 0) {
        outHash = 0;
        return true;
    }
    const char16_t* units = inName.data();
    auto hash = static_cast<std::uint32_t>(count * sizeof(char16_t));
    std::uint64_t all = 0;
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four units at a time, the first in the word's low lane; any unit beyond ASCII shows in their union.
        for (; at + 4 <= count; at += 4) {
            std::uint64_t word;
            std::memcpy(&word, units + at, sizeof word);
            all |= word;
            word = SmallAsciiUnits(word & 0x007F007F007F007F);
            hash = MixPair(hash, word & 0xFFFF, word >> 16 & 0xFFFF);
            hash = MixPair(hash, word >> 32 & 0xFFFF, word >> 48);
        }
    }
    std::uint32_t unitsLeft = 0;
    for (std::size_t rest = at; rest < count; ++rest) {
        unitsLeft |= units[rest];
    }
    if (((all | all >> 16 | all >> 32 | all >> 48) & 0xFF80) != 0 || unitsLeft >= 0x80) {
        return false;
    }
    for (; at + 2 <= count; at += 2) {
        hash = MixPair(hash, PairOfUnit(ToAsciiLower(units[at])), PairOfUnit(ToAsciiLower(units[at + 1])));
    }
    if (at < count) {
        hash += PairOfUnit(ToAsciiLower(units[at]));
        hash ^= hash << 11;
        hash += hash >> 17;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    outHash = hash ^ (hash << 10);
    return true;
}

}  // namespace

std::uint32_t SuperFastHash(const void* inData, std::size_t inLength) {
    if (!inData || inLength == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(inData);
    auto hash = static_cast<std::uint32_t>(inLength);
    for (; inLength >= 4; inLength -= 4, bytes += 4) {
        hash += LoadPair(bytes);
        hash ^= (hash << 16) ^ (LoadPair(bytes + 2) << 11);
        hash += hash >> 11;
    }
    hash = MixTail(hash, bytes, inLength);
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    return hash ^ (hash << 10);
}

std::uint32_t HashOfName(std::u16string_view inName, bool inCaseSensitive) {
    if (inCaseSensitive) {
        return HashOfText(inName);
    }
    // An ASCII name is made small as it is hashed, unit by unit, with the hash it would have copied.
    if (std::uint32_t hash = 0; HashOfSmallAscii(inName, hash)) {
        return hash;
    }
    // Folded as the comparison folds, so that names which compare equal also hash alike.
    icu::UnicodeString folded(inName.data(), static_cast<std::int32_t>(inName.size()));
    folded.foldCase();
    return HashOfText({folded.getBuffer(), static_cast<std::size_t>(folded.length())});
}

bool AreNamesEqual(std::u16string_view inLeft, std::u16string_view inRight, bool inCaseSensitive) {
    return inLeft == inRight || (!inCaseSensitive && StringCompare(inLeft, inRight, false) == 0);
}

}  // namespace ork
