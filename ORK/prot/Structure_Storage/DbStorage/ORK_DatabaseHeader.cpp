/*
 * Reads and writes the block at a fixed place in the main file that marks it as a database. The
 * block holds the magic, six 16-bit words and the example text. Setters change only memory and
 * mark the header dirty; Write stores the whole block and clears the mark, as Read does after
 * loading.
 */
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DatabaseHeader.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Files/I_File.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

constexpr std::uint64_t kPlaceInFile = 1024;
constexpr std::string_view kMagic = "QUIL";
constexpr std::size_t kWordsOffset = 4;
// The magic takes 4 bytes and the six words 12, so the example starts at 16 and the block is 16 +
// 64 = 80 bytes long.
constexpr std::size_t kExampleOffset = 16;
constexpr std::uint32_t kStoredSize = kExampleOffset + DatabaseHeader::kExampleSize;

}  // namespace

DatabaseHeader DatabaseHeader::ReadFrom(I_File& inMainFile) {
    DatabaseHeader header;
    header.Read(inMainFile, VolumeHeader::ReadFrom(inMainFile).isOtherByteOrder);
    return header;
}

void DatabaseHeader::SetWord(EWord inWord, std::uint16_t inValue) {
    mWords[inWord] = inValue;
    mIsDirty = true;
}

std::string_view DatabaseHeader::get_StructureExample() const {
    // The stored length may exceed the area in a damaged file: 65535 is cut to 64 here.
    const std::string_view area(mExample.data(), std::min<std::size_t>(mWords[kExampleLength], kExampleSize));
    return area.substr(0, area.find('\0'));
}

void DatabaseHeader::put_StructureExample(std::string_view inExample) {
    const std::string_view kept = inExample.substr(0, kExampleSize);
    // Counts the characters before the cut at the first zero: for "ab", a zero and "cd" the length
    // is 5, yet only "ab" is copied and read back.
    SetWord(kExampleLength, static_cast<std::uint16_t>(kept.size()));
    mExample = {};
    std::ranges::copy(kept.substr(0, kept.find('\0')), mExample.begin());
}

bool DatabaseHeader::get_HoldsBytesPastExample() const {
    const std::size_t length = std::min<std::size_t>(mWords[kExampleLength], kExampleSize);
    return std::ranges::any_of(mExample.begin() + length, mExample.end(),
                               [](char inByte) { return inByte != '\0'; });
}

void DatabaseHeader::Read(I_File& inFile, bool inNeedSwap) {
    // A read that fails below leaves version 0 instead of an earlier value.
    mWords[kVersion] = 0;
    std::uint8_t bytes[kStoredSize];
    if (inFile.Read(bytes, kPlaceInFile, kStoredSize) != kStoredSize ||
        std::memcmp(bytes, kMagic.data(), kMagic.size()) != 0) {
        ThrowNotADatabase(inFile);
    }
    for (std::size_t i = 0; i < kWordCount; ++i) {
        mWords[i] = LoadNumber<std::uint16_t>(bytes + kWordsOffset + i * sizeof(std::uint16_t), inNeedSwap);
    }
    std::memcpy(mExample.data(), bytes + kExampleOffset, kExampleSize);
    if (mWords[kExampleLength] == 0) {
        mWords[kIsStructureEncrypted] = 0;
    }
    mIsDirty = false;
}

void DatabaseHeader::Write(I_File& ioFile, bool inNeedSwap) {
    std::uint8_t bytes[kStoredSize];
    std::ranges::copy(kMagic, bytes);
    for (std::size_t i = 0; i < kWordCount; ++i) {
        StoreNumber<std::uint16_t>(bytes + kWordsOffset + i * sizeof(std::uint16_t), mWords[i], inNeedSwap);
    }
    std::memcpy(bytes + kExampleOffset, mExample.data(), kExampleSize);
    ioFile.Write(bytes, kPlaceInFile, kStoredSize);
    mIsDirty = false;
}

}  // namespace ork
