/*
 * Handles what the header's inline paths pass on: accesses that leave the held page, cross a
 * page's end or write to a page not yet dirty. The loops advance page by page through View or
 * Edit, which may repin mPage, so each span is used up before the next is asked for.
 */
#include "ORK/prot/LowLevel/Cache/ORK_PageCursor.h"

#include <algorithm>

namespace ork {

std::span<const std::uint8_t> PageCursor::ViewOtherPage(std::uint64_t inOffset) {
    const std::size_t place = inOffset % kPageSize;
    const std::uint64_t pageOffset = inOffset - place;
    // The page's start is compared, so a partly filled last page is still pinned; beyond it, mPage
    // keeps its old page.
    if (pageOffset >= mAspect.get_Length()) {
        mAspect.CheckReadable();
        return std::span(kZeroPage).subspan(place);
    }
    mAspect.PinForRead(mPage, pageOffset, EPin::kHold);
    return {mPage.get_Bytes() + place, kPageSize - place};
}

std::span<std::uint8_t> PageCursor::Edit(std::uint64_t inOffset, std::uint64_t inMaxLength) {
    const std::size_t place = inOffset % kPageSize;
    const std::size_t length = std::min<std::uint64_t>(inMaxLength, kPageSize - place);
    // Only a page already dirty may skip PinForWrite; then just the file's length may need to
    // grow.
    if (mPage.get_Offset() == inOffset - place && mPage.get_IsDirty()) {
        mAspect.ExtendWithinPage(inOffset + length);
    } else {
        mAspect.PinForWrite(mPage, inOffset, inOffset + length, EPin::kHold);
    }
    return {mPage.get_Bytes() + place, length};
}

void PageCursor::ReadAcrossPages(std::uint8_t* outBytes, std::uint64_t inOffset, std::uint32_t inLength) {
    // Ten bytes starting four before a page's end are copied as four, then six; a length of zero
    // touches no page.
    for (std::size_t done = 0; done < inLength;) {
        const auto source = View(inOffset + done);
        const std::size_t length = std::min(source.size(), inLength - done);
        std::memcpy(outBytes + done, source.data(), length);
        done += length;
    }
}

void PageCursor::WriteAcrossPages(const std::uint8_t* inBytes, std::uint64_t inOffset,
                                  std::uint32_t inLength) {
    // Edit already cuts the span to what is left, so no min is needed here.
    for (std::size_t done = 0; done < inLength;) {
        const auto target = Edit(inOffset + done, inLength - done);
        std::memcpy(target.data(), inBytes + done, target.size());
        done += target.size();
    }
}

void PageCursor::Fill(std::uint64_t inOffset, std::uint64_t inLength, std::uint8_t inByte) {
    for (std::uint64_t done = 0; done < inLength;) {
        const auto target = Edit(inOffset + done, inLength - done);
        std::memset(target.data(), inByte, target.size());
        done += target.size();
    }
}

}  // namespace ork
