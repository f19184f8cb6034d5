#pragma once

#include <span>
#include <vector>

#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"

namespace ork {

/// The key-value stores of one table or one link, in the order of their creation, and their IDs.
/// The owner makes the store objects, and keeps their items in the schema.
class KeyValueList {
public:
    explicit KeyValueList(EKeyValueKind inKind) : mKind(inKind) {}

    std::span<const smart_ptr<I_KeyValueEx>> get_Stores() const { return mStores; }
    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mStores.size()); }

    /// These log a warning when they find nothing. Case does not matter, and positions count from 1.
    smart_ptr<I_KeyValue> GetByName(const String& inName) const;
    smart_ptr<I_KeyValue> GetByPosition(std::uint32_t inPosition) const;
    smart_ptr<I_KeyValue> GetByID(std::int32_t inID) const;

    void CheckCanCreate(const I_DatabaseEx& inDatabase, const String& inName, bool inIsOwnerTemporary,
                        const KeyValueOptions& inOptions) const;
    /// Throws ERR_INSUFFICIENT_RESOURCES when none is left.
    std::int32_t TakeNextID(bool inTemporary);
    /// Creates the files of a new store, lists it and announces it.
    void AddNew(const smart_ptr<I_KeyValueEx>& inStore, const KeyValueOptions& inOptions);

    /// Removes the store and its files, and announces that. False when it is not one of the list.
    bool Drop(const I_DatabaseEx& inDatabase, I_KeyValue& ioStore);

    /// Loading empties the list and adds the stores of the schema.
    void Clear() { mStores.clear(); }
    void AddLoaded(smart_ptr<I_KeyValueEx> inStore);
    /// No persistent store will get this ID or a lower one.
    void MovePastID(std::int32_t inID);

private:
    I_KeyValueEx* Find(const String& inName) const;

    const EKeyValueKind mKind;
    std::vector<smart_ptr<I_KeyValueEx>> mStores;
    std::int32_t mNextID = 1;
    std::int32_t mNextTemporaryID = -1;
};

}  // namespace ork
