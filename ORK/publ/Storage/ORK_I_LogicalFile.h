#pragma once

#include <cstdint>

#include "ZShared/Files/I_File.h"

namespace ork {

/// Access by offset to a file whose pages are cached. Bytes never written read as zeros, also
/// past the end, and a write past the end makes the file longer.
///
/// Flush hands over what the object itself holds back; pages of an embedded file reach the disk
/// with their volume. LogicalFile_Imp adds typed and in-place access for the kernel's own use.
class I_LogicalFile : public Interface<I_LogicalFile, 1253, I_Storage> {
public:
    virtual std::uint64_t get_Length() const = 0;
    virtual void put_Length(std::uint64_t inLength) = 0;
    virtual bool get_IsEmpty() const = 0;

    /// The file that the object was made over.
    virtual smart_ptr<I_File> get_FileStorage() const = 0;

    /// True when the file holds numbers in the other byte order. Known after Create or Open.
    virtual bool get_NeedByteSwap() const = 0;

    /// Move bytes as they are, and answer inLength.
    virtual std::uint32_t Read(void* outBytes, std::uint64_t inOffset, std::uint32_t inLength) = 0;
    virtual std::uint32_t Write(const void* inBytes, std::uint64_t inOffset, std::uint32_t inLength) = 0;

    /// Fills a range with zero bytes, or for any other value with bytes of all ones.
    virtual void FillBy(std::uint64_t inOffset, std::uint64_t inLength, std::uint8_t inValue) = 0;
};

/// A file in memory whose pages logical files use in place. It takes no room in the page cache.
smart_ptr<I_File> CreateMemoryFile();

}  // namespace ork
