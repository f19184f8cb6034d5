#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"

#include <algorithm>

#include "ORK/prot/LowLevel/Cache/ORK_PageCursor.h"

namespace ork {

void File_Paged::put_Length(std::uint64_t inLength) {
    mPages.put_Length(inLength);
}

std::uint32_t File_Paged::Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    mPages.CheckReadable();
    const std::uint64_t length = mPages.get_Length();
    const auto count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(inCount, length - std::min(length, inPosition)));
    PageCursor(mPages).Read(outBuffer, inPosition, count);
    return count;
}

std::uint32_t File_Paged::Write(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    PageCursor(mPages).Write(inBuffer, inPosition, inCount);
    return inCount;
}

}  // namespace ork
