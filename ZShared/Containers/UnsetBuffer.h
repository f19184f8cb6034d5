#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace ork {

/// A growable run of plain items whose growth leaves the new ones unset, for a run that is filled right
/// after: growing costs no clearing unless a value is given. A vector whose allocator constructs nothing
/// would still visit each item as the vector grows and again as it goes, a loop that an optimised build drops
/// but a build instrumented for coverage keeps, once for each byte of a volume's map.
template <class Item>
requires std::is_trivially_copyable_v<Item> && std::is_trivially_default_constructible_v<Item>
class UnsetBuffer {
public:
    UnsetBuffer() = default;
    UnsetBuffer(UnsetBuffer&& ioOther) noexcept
        : mItems(std::move(ioOther.mItems)),
          mSize(std::exchange(ioOther.mSize, 0)),
          mRoom(std::exchange(ioOther.mRoom, 0)) {}
    UnsetBuffer& operator=(UnsetBuffer&& ioOther) noexcept {
        mItems = std::move(ioOther.mItems);
        mSize = std::exchange(ioOther.mSize, 0);
        mRoom = std::exchange(ioOther.mRoom, 0);
        return *this;
    }

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    Item* data() { return mItems.get(); }
    const Item* data() const { return mItems.get(); }
    Item* begin() { return data(); }
    Item* end() { return data() + mSize; }
    const Item* begin() const { return data(); }
    const Item* end() const { return data() + mSize; }
    Item& operator[](std::size_t inPosition) { return mItems[inPosition]; }
    const Item& operator[](std::size_t inPosition) const { return mItems[inPosition]; }

    /// Keeps the room.
    void clear() { mSize = 0; }

    /// Keeps the first items; the added ones are unset. Shrinking keeps the room.
    void ResizeUnset(std::size_t inCount) {
        if (inCount > mRoom) {
            const std::size_t room = std::max(inCount, 2 * mRoom);
            std::unique_ptr<Item[]> grown = std::make_unique_for_overwrite<Item[]>(room);
            std::copy_n(mItems.get(), mSize, grown.get());
            mItems = std::move(grown);
            mRoom = room;
        }
        mSize = inCount;
    }

    /// Keeps the first items; the added ones are inValue.
    void resize(std::size_t inCount, Item inValue) {
        const std::size_t kept = std::min(inCount, mSize);
        ResizeUnset(inCount);
        std::fill(begin() + kept, end(), inValue);
    }

private:
    std::unique_ptr<Item[]> mItems;
    std::size_t mSize = 0;
    std::size_t mRoom = 0;
};

}  // namespace ork
