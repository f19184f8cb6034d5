/*
 * Keeps one slot of fixed size per logical page in a flat array, found by multiplying the page
 * number by the slot size. A second array, used once the index is large, holds the hints under the
 * same page numbers. Inserting or removing a page therefore has to shift both arrays, or later
 * pages would answer with their neighbours' keys.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_KeyPoints.h"

#include <algorithm>

#include "ZShared/Containers/CopyBytes.h"

namespace ork {
namespace {

constexpr std::size_t kMaxRememberedKeySize = 127;
/// From how many pages on an index keeps the hints of each page.
constexpr std::size_t kLeastHintedPageCount = 1024;

}  // namespace

// A longest key of 20 bytes gives slots of 24, one of 500 gives slots of 131.
KeyPoints::KeyPoints(std::size_t inMaxKeySize)
    : mSlotSize(kHintSize + std::min(inMaxKeySize, kMaxRememberedKeySize)) {}

void KeyPoints::AddKeyPoint(std::uint32_t inPage, const Hints& inHints, std::span<const std::byte> inKey) {
    // A longer key would run into the next page's slot, and physical page 0 would mark the slot as
    // unknown.
    if (inKey.size() > mSlotSize - kHintSize || inHints.physicalPage == kUnknown) {
        return;
    }
    const std::size_t slot = inPage * mSlotSize;
    if (slot >= mSlots.size()) {
        mSlots.resize(slot + mSlotSize, std::byte{0});
        // Once hints exist they grow along with the slots. If page 1024 is the first to need them,
        // 1025 are made, those of the earlier pages empty.
        if (!mPageHints.empty() || inPage >= kLeastHintedPageCount) {
            mPageHints.resize(mSlots.size() / mSlotSize);
        }
    }
    put_PhysicalAt(slot, inHints.physicalPage);
    CopyBytes(inKey, &mSlots[slot + kHintSize]);
    if (inPage < mPageHints.size()) {
        mPageHints[inPage] = PageHint(inHints.keys, inHints.entryCount);
    }
}

void KeyPoints::UpdateHints(std::uint32_t inPage, std::uint32_t inEntryCount, const std::byte* inKeys) {
    if (inPage < mPageHints.size() && FindPhysicalPage(inPage) != kUnknown) {
        const PageHint hint(inKeys, inEntryCount);
        if (mPageHints[inPage] != hint) {
            mPageHints[inPage] = hint;
        }
    }
}

void KeyPoints::MovePhysicalPage(std::uint32_t inPage, std::uint32_t inPhysicalPage) {
    // An unknown slot stays unknown, since a physical page would make Find return bytes that are
    // not the page's first key.
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size() && PhysicalAt(slot) != kUnknown) {
        put_PhysicalAt(slot, inPhysicalPage);
    }
}

void KeyPoints::Forget(std::uint32_t inPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        // The key bytes and the page hint stay behind, but Find and FindHints stop at the unknown
        // physical page.
        put_PhysicalAt(slot, kUnknown);
    }
}

void KeyPoints::OnPageInserted(std::uint32_t inPage) {
    // A page beyond the slots has nothing behind it to shift.
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        mSlots.insert(mSlots.begin() + static_cast<std::ptrdiff_t>(slot), mSlotSize, std::byte{0});
    }
    if (inPage < mPageHints.size()) {
        mPageHints.insert(mPageHints.begin() + inPage, PageHint{});
    }
}

void KeyPoints::OnPageRemoved(std::uint32_t inPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        const auto first = mSlots.begin() + static_cast<std::ptrdiff_t>(slot);
        mSlots.erase(first, first + static_cast<std::ptrdiff_t>(mSlotSize));
    }
    if (inPage < mPageHints.size()) {
        mPageHints.erase(mPageHints.begin() + inPage);
    }
}

void KeyPoints::Clear() {
    mSlots.clear();
    mPageHints.clear();
}

}  // namespace ork
