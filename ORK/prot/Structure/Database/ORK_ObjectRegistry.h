#pragma once

#include <algorithm>
#include <vector>

#include "ORK/prot/Kernel/Names/ORK_HashMap.h"
#include "ORK/publ/Database/ORK_I_Database.h"

namespace ork {

/// A database's objects of one kind, in the order of their arrival. It owns them and finds them by name.
///
/// The newest few objects are found by comparing their names, and are filed by name only once more arrive:
/// most of the objects that come and go quickly, such as the tables of statements' results, are gone
/// before then, and leave without ever being filed. Finding them gives what filing them would.
template <class T>
class ObjectRegistry {
public:
    ObjectList<T> get_Objects() const { return mObjects; }
    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mObjects.size()); }
    auto begin() const { return mObjects.begin(); }
    auto end() const { return mObjects.end(); }

    /// A copy of the list, for a walk that adds or removes objects.
    std::vector<smart_ptr<T>> Snapshot() const { return mObjects; }

    /// Counts from 1; null outside the list.
    T* At(std::uint32_t inPosition) const {
        return inPosition >= 1 && inPosition <= mObjects.size() ? mObjects[inPosition - 1].get() : nullptr;
    }

    T* Find(const String& inName, bool inCaseSensitive = false) const {
        // The newest come first, as a name entered more than once is found under the latest.
        for (std::size_t index = mObjects.size(); index-- > mFiled;) {
            if (!mNames[index].isEmpty() && AreNamesEqual(mNames[index], inName, inCaseSensitive)) {
                return mObjects[index].get();
            }
        }
        return mByName.Find(inName, inCaseSensitive);
    }

    T* FindByID(std::int32_t inID) const {
        const auto found = std::ranges::find(mObjects, inID, [](const smart_ptr<T>& inObject) {
            return static_cast<std::int32_t>(inObject->get_ID());
        });
        return found == end() ? nullptr : found->get();
    }

    /// An object whose name differs from another's only in letter case, or null.
    T* FindAmbiguousName() const {
        FileNames();
        return mByName.FindDuplicateName(/*inCaseSensitive=*/false);
    }

    std::int32_t get_LargestID() const {
        std::int32_t largest = 0;
        for (const smart_ptr<T>& object : mObjects) {
            largest = std::max(largest, static_cast<std::int32_t>(object->get_ID()));
        }
        return largest;
    }

    bool Contains(const T& inObject) const { return IndexOf(inObject) != kAbsent; }

    /// The object must not be listed yet.
    void Add(smart_ptr<T> inObject) {
        if (mObjects.size() - mFiled >= kMostUnfiled) {
            FileNames();
        }
        mNames.push_back(inObject->get_Name());
        mObjects.push_back(std::move(inObject));
    }

    /// Does nothing for an object that is not listed.
    void Rename(T& inObject, const String& inName) {
        // A renamed object is found under its new name before any older one of that name.
        FileNames();
        if (const std::size_t index = IndexOf(inObject); index != kAbsent) {
            mByName.ReplaceKey(mNames[index], inName, &inObject);
            mNames[index] = inName;
        }
    }

    /// Does nothing for an object that is not listed.
    void Remove(T& inObject) {
        if (const std::size_t index = IndexOf(inObject); index != kAbsent) {
            // Released last: its destructor may come back to this list.
            const smart_ptr<T> object = mObjects[index];
            if (index < mFiled) {
                mByName.Remove(mNames[index], &inObject);
                --mFiled;
            }
            mNames.erase(mNames.begin() + index);
            mObjects.erase(mObjects.begin() + index);
        }
    }

    /// Removes the objects beyond the first inCount, the newest first.
    void Truncate(std::uint32_t inCount = 0) {
        while (get_Count() > inCount) {
            Remove(*mObjects.back());
        }
    }

    /// While a database is closed, the objects that it keeps are not found by name.
    void HideNames() {
        mByName.Clear();
        mFiled = mObjects.size();
    }

    void ShowNames() {
        mByName.Clear();
        mFiled = 0;
        FileNames();
    }

private:
    static constexpr std::size_t kAbsent = SIZE_MAX;
    /// So many of the newest objects at most are found without being filed.
    static constexpr std::size_t kMostUnfiled = 4;

    /// Files the objects that are not filed yet, in their order.
    void FileNames() const {
        for (; mFiled < mObjects.size(); ++mFiled) {
            mByName.Add(mNames[mFiled], mObjects[mFiled].get());
        }
    }

    /// Searches from the end, where the short-lived objects are.
    std::size_t IndexOf(const T& inObject) const {
        for (std::size_t index = mObjects.size(); index-- > 0;) {
            if (mObjects[index].get() == &inObject) {
                return index;
            }
        }
        return kAbsent;
    }

    std::vector<smart_ptr<T>> mObjects;
    /// The name under which each object was entered.
    std::vector<String> mNames;
    /// Filed by the names of the objects before mFiled; those after it are found by comparing names.
    mutable HashMap<T> mByName;
    mutable std::size_t mFiled = 0;
};

}  // namespace ork
