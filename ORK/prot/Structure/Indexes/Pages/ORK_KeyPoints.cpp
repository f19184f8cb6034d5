#include "ORK/prot/Structure/Indexes/Pages/ORK_KeyPoints.h"

#include <algorithm>

#include "ZShared/Containers/CopyBytes.h"

namespace ork {
namespace {

constexpr std::size_t kMaxRememberedKeySize = 127;

}  // namespace

KeyPoints::KeyPoints(std::size_t inMaxKeySize)
    : mSlotSize(kHintSize + std::min(inMaxKeySize, kMaxRememberedKeySize)) {}

void KeyPoints::AddKeyPoint(std::uint32_t inPage, std::uint32_t inPhysicalPage,
                            std::span<const std::byte> inKey) {
    if (inKey.size() > mSlotSize - kHintSize || inPhysicalPage == kUnknown) {
        return;
    }
    const std::size_t slot = inPage * mSlotSize;
    if (slot >= mSlots.size()) {
        mSlots.resize(slot + mSlotSize, std::byte{0});
    }
    put_PhysicalAt(slot, inPhysicalPage);
    CopyBytes(inKey, &mSlots[slot + kHintSize]);
}

void KeyPoints::MovePhysicalPage(std::uint32_t inPage, std::uint32_t inPhysicalPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size() && PhysicalAt(slot) != kUnknown) {
        put_PhysicalAt(slot, inPhysicalPage);
    }
}

void KeyPoints::Forget(std::uint32_t inPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        put_PhysicalAt(slot, kUnknown);
    }
}

void KeyPoints::OnPageInserted(std::uint32_t inPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        mSlots.insert(mSlots.begin() + static_cast<std::ptrdiff_t>(slot), mSlotSize, std::byte{0});
    }
}

void KeyPoints::OnPageRemoved(std::uint32_t inPage) {
    if (const std::size_t slot = inPage * mSlotSize; slot < mSlots.size()) {
        const auto first = mSlots.begin() + static_cast<std::ptrdiff_t>(slot);
        mSlots.erase(first, first + static_cast<std::ptrdiff_t>(mSlotSize));
    }
}

void KeyPoints::Clear() {
    mSlots.clear();
}

}  // namespace ork
