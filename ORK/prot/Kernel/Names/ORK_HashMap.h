#pragma once

#include <cstdint>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>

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
            mByValue.emplace(item->value, mItems.insert(mItems.end(), *item));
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
    }

    /// An empty name adds nothing.
    void Add(const String& inName, Object* inValue) {
        if (inName.isEmpty()) {
            return;
        }
        const auto item = mItems.insert(Item{inName, HashOf(inName), ++mAdded, inValue}).first;
        mByValue.emplace(inValue, item);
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
        for (auto item = mItems.lower_bound(hash); item != mItems.end() && item->hash == hash; ++item) {
            if (AreNamesEqual(item->key, inName, inCaseSensitive)) {
                return item->value;
            }
        }
        return nullptr;
    }

    /// False when the name does not hold that object.
    bool Remove(std::u16string_view inName, const Object* inValue) {
        const std::uint32_t hash = HashOf(inName);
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
        mItems.erase(found->second);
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

    Items mItems;
    /// Where each object stands in mItems, so that removing one need not look through a crowded name.
    std::unordered_multimap<const Object*, typename Items::iterator> mByValue;
    std::uint64_t mAdded = 0;
    bool mCaseSensitive;
};

}  // namespace ork
