#include "ZShared/Files/File_RAM.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// Calls inVisit(position, offset in the range, count) for each part of the range that lies in one page.
template <class Visitor>
void ForEachPagePart(std::uint64_t inPosition, std::size_t inCount, Visitor inVisit) {
    std::size_t done = 0;
    while (done < inCount) {
        const std::uint64_t position = inPosition + done;
        const std::size_t count =
            std::min(inCount - done, File_RAM::kPageSize - position % File_RAM::kPageSize);
        inVisit(position, done, count);
        done += count;
    }
}

}  // namespace

void File_RAM::DoCreate() {
    mPages.clear();
    mExists = true;
}

void File_RAM::DoOpen() {
    if (!mExists) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, get_Path());
    }
}

void File_RAM::DoClose() {
    mClosedLength = get_Length();
}

void File_RAM::DoThrowOut() {
    mPages.clear();
    mClosedLength = 0;
    mExists = false;
}

void File_RAM::DoPutLength(std::uint64_t inLength) {
    if (inLength >= get_Length()) {
        return;
    }
    const std::size_t pageCount = (inLength + kPageSize - 1) / kPageSize;
    mPages.resize(std::min(mPages.size(), pageCount));

    // What was cut off must read as zeros when the file grows again.
    const std::size_t usedBytes = inLength % kPageSize;
    if (usedBytes != 0 && HasPageAt(inLength)) {
        std::memset(GetPageDataFromPos(inLength), 0, kPageSize - usedBytes);
    }
}

std::uint32_t File_RAM::DoRead(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    auto* target = static_cast<std::byte*>(outBuffer);
    ForEachPagePart(inPosition, inCount, [&](std::uint64_t inAt, std::size_t inOffset, std::size_t inLength) {
        if (HasPageAt(inAt)) {
            std::memcpy(target + inOffset, GetPageDataFromPos(inAt), inLength);
        } else {
            std::memset(target + inOffset, 0, inLength);
        }
    });
    return inCount;
}

void File_RAM::DoWrite(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    const auto* source = static_cast<const std::byte*>(inBuffer);
    ForEachPagePart(inPosition, inCount, [&](std::uint64_t inAt, std::size_t inOffset, std::size_t inLength) {
        std::memmove(GetPageDataFromPos(inAt), source + inOffset, inLength);
    });
}

File_RAM::Page& File_RAM::AllocatePage(std::size_t inIndex) {
    if (inIndex >= mPages.size()) {
        mPages.resize(inIndex + 1);
    }
    mPages[inIndex] = std::make_unique<Page>();
    return *mPages[inIndex];
}

}  // namespace ork
