#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace ork {

/// A list of plain items that keeps up to kInPlace of them in the object itself and moves them all to the
/// heap only when it outgrows that room: for lists that nearly always hold one or two items and are made by
/// the thousand, such as the users of each file of a volume, where a vector took a block of the heap for
/// each.
template <class Item, std::size_t kInPlace>
requires std::is_trivially_copyable_v<Item> &&(kInPlace > 0) class InPlaceList {
public:
    InPlaceList() = default;
    InPlaceList(const InPlaceList& inOther) { Append(inOther.begin(), inOther.end()); }
    InPlaceList& operator=(const InPlaceList& inOther) {
        if (this != &inOther) {
            clear();
            Append(inOther.begin(), inOther.end());
        }
        return *this;
    }
    InPlaceList(InPlaceList&& ioOther) noexcept { TakeFrom(ioOther); }
    InPlaceList& operator=(InPlaceList&& ioOther) noexcept {
        if (this != &ioOther) {
            mHeap.reset();
            TakeFrom(ioOther);
        }
        return *this;
    }
    ~InPlaceList() = default;

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    Item* data() { return mHeap ? mHeap.get() : mInPlace; }
    const Item* data() const { return mHeap ? mHeap.get() : mInPlace; }
    Item* begin() { return data(); }
    Item* end() { return data() + mSize; }
    const Item* begin() const { return data(); }
    const Item* end() const { return data() + mSize; }
    Item& operator[](std::size_t inPosition) { return data()[inPosition]; }
    const Item& operator[](std::size_t inPosition) const { return data()[inPosition]; }
    Item& front() { return data()[0]; }
    const Item& front() const { return data()[0]; }
    Item& back() { return data()[mSize - 1]; }
    const Item& back() const { return data()[mSize - 1]; }

    void push_back(const Item& inItem) {
        // The item may lie in this list, so it is copied before the room moves.
        const Item item = inItem;
        Reserve(mSize + 1);
        data()[mSize++] = item;
    }
    void pop_back() { --mSize; }
    void reserve(std::size_t inCount) { Reserve(inCount); }
    /// Makes the list inCount items long; the items that this adds are left for the caller to write.
    void ResizeUnset(std::size_t inCount) {
        Reserve(inCount);
        mSize = inCount;
    }
    /// Keeps the room.
    void clear() { mSize = 0; }

    /// Removes every item equal to inItem, keeping the others' order.
    void EraseEqual(const Item& inItem) {
        const Item item = inItem;
        mSize = static_cast<std::size_t>(std::remove(begin(), end(), item) - begin());
    }

private:
    void Reserve(std::size_t inCount) {
        if (inCount <= mRoom) {
            return;
        }
        const std::size_t room = std::max(inCount, 2 * mRoom);
        std::unique_ptr<Item[]> grown = std::make_unique_for_overwrite<Item[]>(room);
        std::copy_n(data(), mSize, grown.get());
        mHeap = std::move(grown);
        mRoom = room;
    }
    void Append(const Item* inFirst, const Item* inLast) {
        Reserve(mSize + static_cast<std::size_t>(inLast - inFirst));
        mSize = static_cast<std::size_t>(std::copy(inFirst, inLast, end()) - begin());
    }
    /// This list holds nothing on the heap.
    void TakeFrom(InPlaceList& ioOther) {
        mSize = ioOther.mSize;
        mRoom = ioOther.mRoom;
        if (ioOther.mHeap) {
            mHeap = std::move(ioOther.mHeap);
        } else {
            std::copy_n(ioOther.mInPlace, mSize, mInPlace);
        }
        ioOther.mSize = 0;
        ioOther.mRoom = kInPlace;
    }

    std::unique_ptr<Item[]> mHeap;
    std::size_t mSize = 0;
    std::size_t mRoom = kInPlace;
    Item mInPlace[kInPlace]{};
};

}  // namespace ork
