#include "ORK/prot/Kernel/Names/ORK_HashMap.h"

#include <unicode/unistr.h>

#include <array>

#include "ZShared/Objects/ByteOrder.h"

namespace ork {
namespace {

constexpr std::size_t kMaxShortName = 128;

std::uint32_t HashOfText(std::u16string_view inText) {
    return SuperFastHash(inText.data(), inText.size() * sizeof(char16_t));
}

bool IsShortAscii(std::u16string_view inName) {
    return inName.size() <= kMaxShortName &&
           std::ranges::all_of(inName, [](char16_t inUnit) { return inUnit < 0x80; });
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
    if (IsShortAscii(inName)) {
        // Only the name's own units are written and read, so the rest stays as it is.
        std::array<char16_t, kMaxShortName> lower;
        std::ranges::transform(inName, lower.begin(), ToAsciiLower);
        return HashOfText({lower.data(), inName.size()});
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
