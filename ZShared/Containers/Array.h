#pragma once

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// A counted list whose positions start at 1; position 0 means "none". It is what interfaces hand out:
/// inside a class, use the standard containers.
template <class T>
class Array final : public RefCounted<> {
public:
    using Items = std::vector<T>;

    Array() = default;
    explicit Array(Items inItems) : mItems(std::move(inItems)) {}
    Array(std::initializer_list<T> inItems) : mItems(inItems) {}

    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mItems.size()); }
    bool get_IsEmpty() const { return mItems.empty(); }

    typename Items::const_reference get_ItemAt(std::uint32_t inPosition) const {
        assert(Holds(inPosition));
        return mItems[inPosition - 1];
    }

    void put_ItemAt(T inItem, std::uint32_t inPosition) {
        assert(Holds(inPosition));
        mItems[inPosition - 1] = std::move(inItem);
    }

    /// The position of the first equal item, or 0. Pointers are equal when they point to one object.
    template <class Item>
    std::uint32_t FindIndex(const Item& inItem) const {
        const auto found = std::find(begin(), end(), inItem);
        return found == end() ? 0 : static_cast<std::uint32_t>(found - begin()) + 1;
    }

    void AddItem(T inItem) { mItems.push_back(std::move(inItem)); }

    /// Inserts after inPosition: 0 is the front, and a position beyond the count appends.
    void InsertItem(T inItem, std::uint32_t inPosition) {
        mItems.insert(mItems.begin() + std::min(inPosition, get_Count()), std::move(inItem));
    }

    /// Does nothing for a position that holds no item.
    void RemoveItemAt(std::uint32_t inPosition) {
        if (Holds(inPosition)) {
            mItems.erase(mItems.begin() + (inPosition - 1));
        }
    }

    template <class Item>
    void RemoveItem(const Item& inItem) {
        RemoveItemAt(FindIndex(inItem));
    }

    void Clear() { mItems.clear(); }

    Items& get_Items() { return mItems; }
    const Items& get_Items() const { return mItems; }

    auto begin() { return mItems.begin(); }
    auto end() { return mItems.end(); }
    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    bool Holds(std::uint32_t inPosition) const { return inPosition >= 1 && inPosition <= mItems.size(); }

    Items mItems;
};

/// Holds a reference to each item.
template <class T>
using ArrayOfSmartPtrs = Array<smart_ptr<T>>;

/// Does not own its items.
template <class T>
using ArrayOfPtrs = Array<T*>;

template <class T>
using ArrayOfClasses = Array<T>;

template <class T>
using ArrayOfSimples = Array<T>;

}  // namespace ork
