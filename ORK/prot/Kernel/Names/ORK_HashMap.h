#pragma once

#include <cstdint>
#include <iterator>
#include <string>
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
///
/// Its items lie in one list and their names in one text, so that a map of a table's fields takes a few
/// blocks of the heap however many fields it files, rather than a node and a copy of the name for each.
template <class Object>
class HashMap {
public:
    explicit HashMap(bool inCaseSensitive = false) : mCaseSensitive(inCaseSensitive) {}

    std::size_t get_Count() const { return mItems.size() - mFree.size(); }
    void Clear() {
        mItems.clear();
        mFree.clear();
        mUnits.clear();
        mDeadUnits = 0;
        mByValue.clear();
        mHasByValue = false;
        mLatest.Clear();
    }

    /// An empty name adds nothing.
    void Add(const String& inName, Object* inValue) {
        if (inName.isEmpty()) {
            return;
        }
        if (mItems.empty()) {
            mItems.reserve(kFirstRoom);
            mUnits.reserve(kFirstRoom * kUsualNameLength);
        }
        const std::uint32_t hash = HashOf(inName);
        const std::uint32_t at = TakeSlot();
        Item& item = mItems[at];
        item = {static_cast<std::uint32_t>(mUnits.size()),
                static_cast<std::uint32_t>(inName.length()),
                hash,
                kNone,
                kNone,
                ++mAdded,
                inValue};
        mUnits.append(inName.view());
        if (mHasByValue) {
            mByValue.emplace(inValue, at);
        }
        // The latest of a hash heads the chain of that hash, which runs from the newest to the oldest.
        if (std::uint32_t* latest = mLatest.Find(hash)) {
            item.older = *latest;
            mItems[*latest].newer = at;
            *latest = at;
        } else {
            mLatest.Put(hash, at);
        }
    }

    /// Null when the name is absent.
    Object* Find(std::u16string_view inName) const { return Find(inName, mCaseSensitive); }

    /// A map that ignores case can also be asked for an exact spelling.
    Object* Find(std::u16string_view inName, bool inCaseSensitive) const {
        // Many lists are empty, such as a database's links or views: a name is not hashed to find nothing.
        if (get_Count() == 0) {
            return nullptr;
        }
        const std::uint32_t* latest = mLatest.Find(HashOf(inName));
        if (!latest) {
            return nullptr;
        }
        for (std::uint32_t at = *latest; at != kNone; at = mItems[at].older) {
            if (AreNamesEqual(KeyOf(mItems[at]), inName, inCaseSensitive)) {
                return mItems[at].value;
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
            const Item& item = mItems[entry->second];
            if (item.hash == hash && (found == last || item.added > mItems[found->second].added)) {
                found = entry;
            }
        }
        if (found == last) {
            return false;
        }
        const std::uint32_t at = found->second;
        mByValue.erase(found);
        Unlink(at);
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

    /// An object whose name another one has too, or null. Of the hashes that hold such names the smallest
    /// is taken, and in it the latest object that an older one shares its name with.
    Object* FindDuplicateName(bool inCaseSensitive) const {
        const Item* duplicate = nullptr;
        for (const Item& head : mItems) {
            if (head.length == 0 || head.newer != kNone || (duplicate && duplicate->hash < head.hash)) {
                continue;
            }
            for (const Item* item = &head; item && !(duplicate && duplicate->hash == head.hash);
                 item = OlderOf(*item)) {
                for (const Item* other = OlderOf(*item); other; other = OlderOf(*other)) {
                    if (AreNamesEqual(KeyOf(*item), KeyOf(*other), inCaseSensitive)) {
                        duplicate = item;
                        break;
                    }
                }
            }
        }
        return duplicate ? duplicate->value : nullptr;
    }

    std::uint32_t HashOf(std::u16string_view inName) const { return HashOfName(inName, mCaseSensitive); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    /// Most maps are of a table's fields or a database's objects of one kind: a few, with short names.
    static constexpr std::size_t kFirstRoom = 8;
    static constexpr std::size_t kUsualNameLength = 12;

    /// A free item has no name, as an empty name is never added.
    struct Item {
        std::uint32_t start;  ///< Where the name lies in mUnits.
        std::uint32_t length;
        std::uint32_t hash;
        std::uint32_t newer;  ///< The item of the same hash added after this one, or kNone.
        std::uint32_t older;
        /// Counts the additions, so that a removal takes the latest of an object's names.
        std::uint64_t added;
        Object* value;
    };

    std::u16string_view KeyOf(const Item& inItem) const {
        return {mUnits.data() + inItem.start, inItem.length};
    }
    const Item* OlderOf(const Item& inItem) const {
        return inItem.older == kNone ? nullptr : &mItems[inItem.older];
    }

    std::uint32_t TakeSlot() {
        if (mFree.empty()) {
            mItems.emplace_back();
            return static_cast<std::uint32_t>(mItems.size() - 1);
        }
        const std::uint32_t at = mFree.back();
        mFree.pop_back();
        return at;
    }

    /// Takes the item out of its chain and frees it; the text keeps its name until half of it is dead.
    void Unlink(std::uint32_t inAt) {
        Item& item = mItems[inAt];
        if (item.older != kNone) {
            mItems[item.older].newer = item.newer;
        }
        if (item.newer != kNone) {
            mItems[item.newer].older = item.older;
        } else if (item.older != kNone) {
            *mLatest.Find(item.hash) = item.older;
        } else {
            mLatest.Erase(item.hash);
        }
        mDeadUnits += item.length;
        item.length = 0;
        mFree.push_back(inAt);
        if (get_Count() == 0) {
            Clear();
        } else if (2 * mDeadUnits > mUnits.size()) {
            PackUnits();
        }
    }

    /// Keeps only the names of the items in use, which then lie where their order of items puts them.
    void PackUnits() {
        std::u16string packed;
        packed.reserve(mUnits.size() - mDeadUnits);
        for (Item& item : mItems) {
            if (item.length != 0) {
                const std::u16string_view key = KeyOf(item);
                item.start = static_cast<std::uint32_t>(packed.size());
                packed.append(key);
            }
        }
        mUnits = std::move(packed);
        mDeadUnits = 0;
    }

    /// Most maps never remove a name, such as those of a query's columns, so where each object stands is
    /// listed at the first removal, and kept from then on.
    void ListByValue() {
        if (!mHasByValue) {
            for (std::uint32_t at = 0; at < mItems.size(); ++at) {
                if (mItems[at].length != 0) {
                    mByValue.emplace(mItems[at].value, at);
                }
            }
            mHasByValue = true;
        }
    }

    /// The latest item of each hash in a table of its own, searched from the hash's slot onwards: one place
    /// in memory to reach instead of a tree's dozen steps, or the bucket and node of a hash table of nodes.
    class FirstItems {
    public:
        std::uint32_t* Find(std::uint32_t inHash) {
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
        const std::uint32_t* Find(std::uint32_t inHash) const {
            return const_cast<FirstItems*>(this)->Find(inHash);
        }

        /// The hash must not be there yet.
        void Put(std::uint32_t inHash, std::uint32_t inItem) {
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
            std::uint32_t item = 0;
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
            std::vector<Slot> old = std::exchange(
                mSlots, std::vector<Slot>(std::max<std::size_t>(2 * kFirstRoom, 2 * mSlots.size())));
            for (const Slot& slot : old) {
                if (slot.isUsed) {
                    Place(slot);
                }
            }
        }

        std::vector<Slot> mSlots;
        std::size_t mCount = 0;
    };

    std::vector<Item> mItems;
    /// The items given back by removals, taken again before the list grows.
    std::vector<std::uint32_t> mFree;
    /// The names of the items, one after another.
    std::u16string mUnits;
    /// The units in mUnits of names removed.
    std::size_t mDeadUnits = 0;
    /// Where each object stands in mItems, so that removing one need not look through a crowded name.
    std::unordered_multimap<const Object*, std::uint32_t> mByValue;
    bool mHasByValue = false;
    /// The latest item of each hash in mItems, where a lookup starts.
    FirstItems mLatest;
    std::uint64_t mAdded = 0;
    bool mCaseSensitive;
};

}  // namespace ork
