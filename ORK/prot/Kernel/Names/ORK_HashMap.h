#pragma once

#include <cstdint>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

std::uint32_t SuperFastHash(const void* inData, std::size_t inLength);

/// The hash of a name's UTF-16 bytes; of those of its case-folded form unless case counts.
std::uint32_t HashOfName(std::u16string_view inName, bool inCaseSensitive);
bool AreNamesEqual(std::u16string_view inLeft, std::u16string_view inRight, bool inCaseSensitive);

/// Finds objects, which it does not own, by name. A name may be added more than once;
/// a lookup then finds the latest. It takes no lock. Adding, finding and removing take a time that does not
/// grow with the number of objects, nor with how many share a name, so that a statement that names
/// thousands of columns stays linear.
template <class Object>
class HashMap {
public:
    explicit HashMap(bool inCaseSensitive = false) : mCaseSensitive(inCaseSensitive) {}

    /// A copy has iterators of its own.
    HashMap(const HashMap& inOther) : mAdded(inOther.mAdded), mCaseSensitive(inOther.mCaseSensitive) {
        for (auto item = inOther.mItems.begin(); item != inOther.mItems.end(); ++item) {
            const auto copy = mItems.insert(mItems.end(), *item);
            if (!mLatest.Find(copy->hash)) {
                mLatest.Put(copy->hash, copy);
            }
        }
    }
    HashMap& operator=(const HashMap& inOther) {
        if (this != &inOther) {
            HashMap copy(inOther);
            *this = std::move(copy);
        }
        return *this;
    }
    HashMap(HashMap&&) noexcept = default;
    HashMap& operator=(HashMap&&) noexcept = default;
    ~HashMap() = default;

    std::size_t get_Count() const { return mItems.size(); }
    void Clear() {
        mItems.clear();
        mByValue.clear();
        mHasByValue = false;
        mLatest.Clear();
    }

    /// An empty name adds nothing.
    void Add(const String& inName, Object* inValue) {
        if (inName.isEmpty()) {
            return;
        }
        const auto item = mItems.insert(Item{inName, HashOf(inName), ++mAdded, inValue}).first;
        if (mHasByValue) {
            mByValue.emplace(inValue, item);
        }
        // The latest of a hash comes first among the items of that hash.
        mLatest.Put(item->hash, item);
    }

    /// Null when the name is absent.
    Object* Find(std::u16string_view inName) const { return Find(inName, mCaseSensitive); }

    /// A map that ignores case can also be asked for an exact spelling.
    Object* Find(std::u16string_view inName, bool inCaseSensitive) const {
        // Many lists are empty, such as a database's links or views: a name is not hashed to find nothing.
        if (mItems.empty()) {
            return nullptr;
        }
        const std::uint32_t hash = HashOf(inName);
        const auto* latest = mLatest.Find(hash);
        if (!latest) {
            return nullptr;
        }
        for (auto item = *latest; item != mItems.end() && item->hash == hash; ++item) {
            if (AreNamesEqual(item->key, inName, inCaseSensitive)) {
                return item->value;
            }
        }
        return nullptr;
    }

    /// False when the name does not hold that object.
    bool Remove(std::u16string_view inName, const Object* inValue) {
        const std::uint32_t hash = HashOf(inName);
        ListByValue();
        const auto [first, last] = mByValue.equal_range(inValue);
        auto found = last;
        for (auto entry = first; entry != last; ++entry) {
            if (entry->second->hash == hash &&
                (found == last || entry->second->added > found->second->added)) {
                found = entry;
            }
        }
        if (found == last) {
            return false;
        }
        const auto item = found->second;
        if (auto* latest = mLatest.Find(hash); *latest == item) {
            const auto next = std::next(item);
            if (next != mItems.end() && next->hash == hash) {
                *latest = next;
            } else {
                mLatest.Erase(hash);
            }
        }
        mItems.erase(item);
        mByValue.erase(found);
        return true;
    }

    /// Changes nothing and answers false when a non-empty old name does not hold the object.
    bool Rename(const String& inOldName, const String& inNewName, Object* inValue) {
        if (!inOldName.isEmpty() && !Remove(inOldName, inValue)) {
            return false;
        }
        Add(inNewName, inValue);
        return true;
    }

    /// Adds the new name whether or not the old one held the object.
    void ReplaceKey(const String& inOldName, const String& inNewName, Object* inValue) {
        Remove(inOldName, inValue);
        Add(inNewName, inValue);
    }

    /// An object whose name another one has too, or null.
    Object* FindDuplicateName(bool inCaseSensitive) const {
        for (auto item = mItems.begin(); item != mItems.end(); ++item) {
            for (auto other = std::next(item); other != mItems.end() && other->hash == item->hash; ++other) {
                if (AreNamesEqual(item->key, other->key, inCaseSensitive)) {
                    return item->value;
                }
            }
        }
        return nullptr;
    }

    std::uint32_t HashOf(std::u16string_view inName) const { return HashOfName(inName, mCaseSensitive); }

private:
    struct Item {
        String key;
        std::uint32_t hash;
        std::uint64_t added;  ///< Counts the additions, so that the latest of a name comes first.
        Object* value;
    };

    /// By hash, and among equal hashes the latest first.
    struct ByHash {
        using is_transparent = void;
        bool operator()(const Item& inLeft, const Item& inRight) const {
            return inLeft.hash != inRight.hash ? inLeft.hash < inRight.hash : inLeft.added > inRight.added;
        }
        bool operator()(const Item& inItem, std::uint32_t inHash) const { return inItem.hash < inHash; }
        bool operator()(std::uint32_t inHash, const Item& inItem) const { return inHash < inItem.hash; }
    };

    using Items = std::set<Item, ByHash>;

    /// Most maps never remove a name, such as those of a query's columns, so where each object stands is
    /// listed at the first removal, and kept from then on.
    void ListByValue() {
        if (!mHasByValue) {
            for (auto item = mItems.begin(); item != mItems.end(); ++item) {
                mByValue.emplace(item->value, item);
            }
            mHasByValue = true;
        }
    }

    /// The first item of each hash in a table of its own, searched from the hash's slot onwards: one place in
    /// memory to reach instead of the tree's dozen steps, or the bucket and node of a hash table of nodes.
    class FirstItems {
    public:
        typename Items::iterator* Find(std::uint32_t inHash) {
            if (mSlots.empty()) {
                return nullptr;
            }
            for (std::size_t place = PlaceOf(inHash);; place = (place + 1) & Mask()) {
                Slot& slot = mSlots[place];
                if (!slot.isUsed) {
                    return nullptr;
                }
                if (slot.hash == inHash) {
                    return &slot.item;
                }
            }
        }
        const typename Items::iterator* Find(std::uint32_t inHash) const {
            return const_cast<FirstItems*>(this)->Find(inHash);
        }

        void Put(std::uint32_t inHash, typename Items::iterator inItem) {
            if (auto* known = Find(inHash)) {
                *known = inItem;
                return;
            }
            // At most half the slots are used, so that a search meets a free one soon.
            if (2 * (mCount + 1) > mSlots.size()) {
                Grow();
            }
            Place({inItem, inHash, true});
            ++mCount;
        }

        void Erase(std::uint32_t inHash) {
            std::size_t place = PlaceOf(inHash);
            while (!mSlots[place].isUsed || mSlots[place].hash != inHash) {
                place = (place + 1) & Mask();
            }
            mSlots[place].isUsed = false;
            --mCount;
            // The slots that follow, up to a free one, move back where a search from their own place
            // would no longer reach them across the freed slot.
            for (std::size_t next = (place + 1) & Mask(); mSlots[next].isUsed; next = (next + 1) & Mask()) {
                const std::size_t home = PlaceOf(mSlots[next].hash);
                const bool isReachable = ((next - home) & Mask()) < ((next - place) & Mask());
                if (!isReachable) {
                    mSlots[place] = mSlots[next];
                    mSlots[next].isUsed = false;
                    place = next;
                }
            }
        }

        void Clear() {
            mSlots.clear();
            mCount = 0;
        }

    private:
        struct Slot {
            typename Items::iterator item;
            std::uint32_t hash = 0;
            bool isUsed = false;
        };

        std::size_t Mask() const { return mSlots.size() - 1; }
        std::size_t PlaceOf(std::uint32_t inHash) const {
            return static_cast<std::size_t>((inHash * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
        }
        void Place(const Slot& inSlot) {
            std::size_t place = PlaceOf(inSlot.hash);
            while (mSlots[place].isUsed) {
                place = (place + 1) & Mask();
            }
            mSlots[place] = inSlot;
        }
        void Grow() {
            std::vector<Slot> old =
                std::exchange(mSlots, std::vector<Slot>(std::max<std::size_t>(8, 2 * mSlots.size())));
            for (const Slot& slot : old) {
                if (slot.isUsed) {
                    Place(slot);
                }
            }
        }

        std::vector<Slot> mSlots;
        std::size_t mCount = 0;
    };

    Items mItems;
    /// Where each object stands in mItems, so that removing one need not look through a crowded name.
    std::unordered_multimap<const Object*, typename Items::iterator> mByValue;
    bool mHasByValue = false;
    /// The first item of each hash in mItems. A lookup starts there instead of descending the tree of items,
    /// a dozen steps through memory the processor seldom holds where a database has a thousand tables.
    FirstItems mLatest;
    std::uint64_t mAdded = 0;
    bool mCaseSensitive;
};

}  // namespace ork
