#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"

namespace ork {

/// Reads and writes a cached file by offset, holding on to the page last used. An access within
/// that page is a comparison and a copy. Bytes past the end of the file read as zeros.
class PageCursor {
public:
    /// inAspect outlives the cursor.
    explicit PageCursor(File_Aspect_Cached& inAspect) : mAspect(inAspect) {}

    void Read(void* outBytes, std::uint64_t inOffset, std::uint32_t inLength) {
        const std::uint64_t place = inOffset - mPage.get_Offset();
        if (inLength != 0 && IsWithinPage(place, inLength)) [[likely]] {
            std::memcpy(outBytes, mPage.get_Bytes() + place, inLength);
            return;
        }
        ReadAcrossPages(static_cast<std::uint8_t*>(outBytes), inOffset, inLength);
    }

    void Write(const void* inBytes, std::uint64_t inOffset, std::uint32_t inLength) {
        const std::uint64_t place = inOffset - mPage.get_Offset();
        if (inLength != 0 && IsWithinPage(place, inLength) && mPage.get_IsDirty()) [[likely]] {
            std::memcpy(mPage.get_Bytes() + place, inBytes, inLength);
            mAspect.ExtendWithinPage(inOffset + inLength);
            return;
        }
        WriteAcrossPages(static_cast<const std::uint8_t*>(inBytes), inOffset, inLength);
    }

    /// The bytes from inOffset to the end of its page, valid until the cursor's next use.
    std::span<const std::uint8_t> View(std::uint64_t inOffset) {
        const std::uint64_t place = inOffset - mPage.get_Offset();
        if (place < kPageSize) [[likely]] {
            return {mPage.get_Bytes() + place, kPageSize - place};
        }
        return ViewOtherPage(inOffset);
    }

    void Fill(std::uint64_t inOffset, std::uint64_t inLength, std::uint8_t inByte);

    /// The bytes from inOffset to inEnd, which lie in one page, to be written: the page is taken as Write
    /// takes it, and the file grows to inEnd. Valid until the cursor's next use.
    std::span<std::uint8_t> EditWithinPage(std::uint64_t inOffset, std::uint64_t inEnd) {
        return Edit(inOffset, inEnd - inOffset);
    }

    void DetachFromPage() { mPage.Release(); }

private:
    static bool IsWithinPage(std::uint64_t inPlace, std::uint32_t inLength) {
        return inLength <= kPageSize && inPlace <= kPageSize - inLength;
    }

    std::span<const std::uint8_t> ViewOtherPage(std::uint64_t inOffset);
    std::span<std::uint8_t> Edit(std::uint64_t inOffset, std::uint64_t inMaxLength);
    void ReadAcrossPages(std::uint8_t* outBytes, std::uint64_t inOffset, std::uint32_t inLength);
    void WriteAcrossPages(const std::uint8_t* inBytes, std::uint64_t inOffset, std::uint32_t inLength);

    File_Aspect_Cached& mAspect;
    PageRef mPage;
};

}  // namespace ork
