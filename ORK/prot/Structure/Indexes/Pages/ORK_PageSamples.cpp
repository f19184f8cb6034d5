/*
 * Keeps up to eight evenly spread keys of a page, with their places, in cache lines found by the
 * physical page number. Record replaces a page's samples as a whole, OnInserted and OnRemoved
 * shift the places along with the entries so that the samples still fit after a change, and Forget
 * just clears the page's bit in mSampledPages, which decides whether a slot is looked at.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_PageSamples.h"

#include <algorithm>

namespace ork {
namespace {

constexpr std::size_t kMaxKeySize = 8;
/// A smaller page is searched in a step or two anyway.
constexpr std::uint32_t kMinEntryCount = 32;

}  // namespace

// With 8-byte pointers a Slot takes 32 bytes: eight 4-byte keys bring it to 64, one line, while
// eight 8-byte keys bring it to 96, which rounds up to two.
PageSamples::PageSamples(std::size_t inKeySize)
    : mKeySize(inKeySize <= kMaxKeySize ? inKeySize : 0),
      mLinesPerPage((sizeof(Slot) + kSampleCount * mKeySize + kLineSize - 1) / kLineSize) {}

void PageSamples::Record(std::uint32_t inPhysicalPage, const std::byte* inKeys, std::size_t inKeyStride,
                         std::uint32_t inEntryCount) {
    // Counts and places are kept in 16 bits. A page outside the limits also drops its older
    // samples, which would describe its former entries.
    if (!get_IsOn() || inEntryCount < kMinEntryCount || inEntryCount > UINT16_MAX) {
        Forget(inPhysicalPage);
        return;
    }
    if (inPhysicalPage >= mPageCount) {
        mPageCount = inPhysicalPage + 1;
        mLines.resize(std::size_t{mPageCount} * mLinesPerPage);
        mSampledPages.put_MaxValue(mPageCount);
    }
    // Taken after the resize, which may move the lines.
    Slot& slot = *SlotAt(inPhysicalPage);
    slot.keys = inKeys;
    slot.entryCount = static_cast<std::uint16_t>(inEntryCount);
    slot.sampleCount = kSampleCount;
    mSampledPages.Append(inPhysicalPage);
    std::byte* key = KeysOf(slot);
    for (std::uint32_t sample = 0; sample < kSampleCount; ++sample, key += mKeySize) {
        // Entry 0 is the first sample; 100 entries give places 0, 12, 25, 37, 50, 62, 75 and 87.
        const std::uint32_t place = sample * inEntryCount / kSampleCount;
        slot.places[sample] = static_cast<std::uint16_t>(place);
        std::copy_n(inKeys + place * inKeyStride, mKeySize, key);
    }
}

void PageSamples::OnInserted(std::uint32_t inPhysicalPage, std::uint32_t inEntry, std::uint32_t inCount) {
    if (!HasSamples(inPhysicalPage)) {
        return;
    }
    Slot* slot = SlotAt(inPhysicalPage);
    if (slot->entryCount + inCount > UINT16_MAX) {
        Forget(inPhysicalPage);
        return;
    }
    slot->entryCount = static_cast<std::uint16_t>(slot->entryCount + inCount);
    for (std::uint32_t sample = 0; sample < slot->sampleCount; ++sample) {
        // The entry at the insertion point itself moves up, so a sample of it does too.
        if (slot->places[sample] >= inEntry) {
            slot->places[sample] = static_cast<std::uint16_t>(slot->places[sample] + inCount);
        }
    }
}

void PageSamples::OnRemoved(std::uint32_t inPhysicalPage, std::uint32_t inFirst, std::uint32_t inEnd) {
    if (!HasSamples(inPhysicalPage)) {
        return;
    }
    Slot* slot = SlotAt(inPhysicalPage);
    if (inEnd > slot->entryCount || inFirst >= inEnd) {
        Forget(inPhysicalPage);
        return;
    }
    const std::uint32_t removed = inEnd - inFirst;
    std::byte* keys = KeysOf(*slot);
    std::uint32_t kept = 0;
    for (std::uint32_t sample = 0; sample < slot->sampleCount; ++sample) {
        const std::uint32_t place = slot->places[sample];
        if (place >= inFirst && place < inEnd) {
            continue;
        }
        // Removing entries 10 to 19 from samples at 0, 12 and 25 drops the one at 12 and moves 25
        // to 15.
        slot->places[kept] = static_cast<std::uint16_t>(place < inFirst ? place : place - removed);
        std::copy_n(keys + sample * mKeySize, mKeySize, keys + kept * mKeySize);
        ++kept;
    }
    slot->entryCount = static_cast<std::uint16_t>(slot->entryCount - removed);
    slot->sampleCount = static_cast<std::uint16_t>(kept);
    if (kept == 0) {
        mSampledPages.Remove(inPhysicalPage);
    }
}

void PageSamples::Forget(std::uint32_t inPhysicalPage) {
    mSampledPages.Remove(inPhysicalPage);
}

void PageSamples::Clear() {
    mLines.clear();
    mSampledPages.put_MaxValue(0);
    mPageCount = 0;
}

}  // namespace ork
