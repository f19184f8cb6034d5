#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

// Bytes as text, on one line. The readers skip white space and throw xValueError (ERR_VALUE_INVALID) at
// any other character that does not belong.

/// Two upper-case digits for each byte. Stored texts are compared with it: never change the case.
String DataToHexString(const void* inData, std::size_t inLength);
/// An odd number of digits is refused, since no byte has one digit.
std::vector<std::uint8_t> DataFromHexString(std::u16string_view inText);

/// Reads hexadecimal text that comes in pieces, as DataFromHexString reads it whole: a digit left at the end
/// of one piece makes a byte with the first digit of the next.
class HexDecoder {
public:
    /// Appends the piece's bytes.
    void Add(std::u16string_view inPiece, std::vector<std::uint8_t>& ioBytes);
    /// Refuses a digit left over, and starts again.
    void Finish();

private:
    std::uint32_t mBits = 0;
    int mBitCount = 0;
};

/// Eight digits for each byte, the highest bit first. The reader drops an incomplete last group.
String DataToBinString(const void* inData, std::size_t inLength);
std::vector<std::uint8_t> DataFromBinString(std::u16string_view inText);

/// Standard Base64 with padding; the reader does not insist on the padding.
String DataToBase64(const void* inData, std::size_t inLength);
std::vector<std::uint8_t> DataFromBase64(std::u16string_view inText);

}  // namespace ork
