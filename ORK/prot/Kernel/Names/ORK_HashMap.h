#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

std::uint32_t SuperFastHash(const void* inData, std::size_t inLength);

/// The hash of a name's UTF-16 bytes; of those of its case-folded form unless case counts.
std::uint32_t HashOfName(std::u16string_view inName, bool inCaseSensitive);
bool AreNamesEqual(std::u16string_view inLeft, std::u16string_view inRight, bool inCaseSensitive);

/// Finds objects, which it does not own, by name. A name may be added more than once;
/// a lookup then finds the latest. It takes no lock.
template <class Object>
class HashMap {
public:
    explicit HashMap(bool inCaseSensitive = false) : mCaseSensitive(inCaseSensitive) {}

    std::size_t get_Count() const { return mItems.size(); }
    void Clear() { mItems.clear(); }

    /// An empty name adds nothing.
    void Add(const String& inName, Object* inValue) {
        if (inName.isEmpty()) {
            return;
        }
        const std::uint32_t hash = HashOf(inName);
        mItems.insert(std::ranges::lower_bound(mItems, hash, {}, &Item::hash), Item{inName, hash, inValue});
    }

    /// Null when the name is absent.
    Object* Find(std::u16string_view inName) const { return Find(inName, mCaseSensitive); }

    /// A map that ignores case can also be asked for an exact spelling.
    Object* Find(std::u16string_view inName, bool inCaseSensitive) const {
        for (const Item& item : GetItemsHashedLike(inName)) {
            if (AreNamesEqual(item.key, inName, inCaseSensitive)) {
                return item.value;
            }
        }
        return nullptr;
    }

    /// False when the name does not hold that object.
    bool Remove(std::u16string_view inName, const Object* inValue) {
        const auto candidates = GetItemsHashedLike(inName);
        const auto found = std::ranges::find(candidates, inValue, &Item::value);
        if (found == candidates.end()) {
            return false;
        }
        mItems.erase(found);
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
            for (auto other = item + 1; other != mItems.end() && other->hash == item->hash; ++other) {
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
        Object* value;
    };

    auto GetItemsHashedLike(std::u16string_view inName) const {
        return std::ranges::equal_range(mItems, HashOf(inName), {}, &Item::hash);
    }

    /// In ascending order of hash.
    std::vector<Item> mItems;
    bool mCaseSensitive;
};

}  // namespace ork
