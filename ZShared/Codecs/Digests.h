#pragma once

#include <cstddef>
#include <cstdint>

namespace ork {

class String;

/// The CRC-32 of zip and PNG. It is not 0 for a page of zeros.
std::uint32_t CRC32(const void* inData, std::size_t inLength);

/// MurmurHash3 (x86, 32 bits, seed 0) of all the bytes added. Its results are stored: never change it.
class MurMurHash {
public:
    void Add(const void* inData, std::size_t inLength);

    /// Leaves the object ready for the next input.
    std::uint32_t Calculate();

private:
    std::uint32_t mHash = 0;
    std::uint32_t mPartialBlock = 0;
    std::size_t mLength = 0;
};

/// The MD5 digest of the text's UTF-8 form as 32 lower-case hexadecimal digits.
String GetMD5(const String& inText);

}  // namespace ork
