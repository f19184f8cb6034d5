/*
 * Finds the objects of a database by name, position or ID and keeps the name lists current when
 * objects are registered, dropped or renamed. The Find methods return a bare pointer and stay
 * silent on a miss, while nearly all the public getters pass their result through Found, which
 * logs the miss and still returns null. Most kinds live in lists that do the searching themselves.
 * Indexes are the exception: a vector holds them in order of registration and a separate map files
 * them by case-folded name, and the two must change together.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZShared/Strings/CaseFolding.h"

namespace ork {
namespace {

/// Passes on what a lookup found; a miss is logged with the name or number that was asked for.
template <class T, class Key>
T* Found(T* inObject, const char* inLabel, const char* inMessage, const Key& inKey) {
    if (!inObject) {
        // A number has to become a string first: added to a character pointer, it would move the
        // pointer instead. With the key 3, "No link at " would shrink to "link at ".
        if constexpr (std::integral<Key>) {
            LogWarning(inLabel, inMessage + ToString(inKey));
        } else {
            LogWarning(inLabel, inMessage + inKey);
        }
    }
    // A miss is not an error here: null goes back to the caller, who has to test for it.
    return inObject;
}

}  // namespace

// Tables

I_TableEx* Database_imp::FindTable(const String& inName) const {
    // Most names are no client's, and are looked up as they stand, without a copy.
    const auto find = [&](const String& inKept) {
        // User tables are searched before system tables, so a user table wins if both lists hold
        // the name.
        I_TableEx* table = mTables.Find(inKept, mIdentsCaseSensitive);
        return table ? table : mSysTables.Find(inKept, mIdentsCaseSensitive);
    };
    return IsClientTableName(inName) ? find(AddClientSuffix(inName)) : find(inName);
}

I_TableEx* Database_imp::get_TableEx(const String& inName) const {
    return Found(FindTable(inName), "Get Table", "No table with name ", inName);
}

// Positions cover the user tables only; a system table can be reached by name but not by position.
I_TableEx* Database_imp::get_TableEx(std::uint32_t inPosition) const {
    return Found(mTables.At(inPosition), "Get Table", "No table with index ", inPosition);
}

smart_ptr<I_Table> Database_imp::get_Table(const String& inName) const {
    return get_TableEx(inName);
}

smart_ptr<I_Table> Database_imp::get_Table(std::uint32_t inPosition) const {
    return get_TableEx(inPosition);
}

// Unlike the other ID lookups in this group of getters, a miss is not logged. System tables are
// not searched.
smart_ptr<I_Table> Database_imp::get_TableByID(std::int32_t inID) const {
    return mTables.FindByID(inID);
}

// Files the table under the name it reports now, whereas OnTableRenamed is handed the new name and
// does not ask the table for it.
void Database_imp::RegisterTableName(I_TableEx& inTable) {
    mTables.Rename(inTable, inTable.get_Name());
}

void Database_imp::OnTableRenamed(I_TableEx& inTable, const String& inNewName) {
    mTables.Rename(inTable, inNewName);
}

// Indexes

I_Index* Database_imp::FindIndex(const String& inName) const {
    // Index names are matched by their folded form, whatever mIdentsCaseSensitive says. Several
    // indexes may share one name; the one registered first is returned, and once it is
    // unregistered the next one takes its place.
    const auto found = mIndexNames.find(CaseFolded(inName));
    return found == mIndexNames.end() || found->second.empty() ? nullptr : found->second.front();
}

// Leaves out the indexes whose first field belongs to a system table. An index with no first
// field, or whose field has no table, counts as a user index. The list is built anew on each call,
// and its pointers hold no references.
std::vector<I_Index*> Database_imp::UserIndexes() const {
    std::vector<I_Index*> indexes;
    for (const smart_ptr<I_Index>& index : mIndexes) {
        const I_FieldEx* field = index->get_Field(1);
        const I_TableEx* table = field ? field->get_TablePtr() : nullptr;
        if (!table || !mSysTables.Contains(*table)) {
            indexes.push_back(index.get());
        }
    }
    return indexes;
}

// Counts the same filtered list that get_Index numbers, so count and positions agree. With one
// system index followed by two user indexes the count is 2, and position 1 is the first user
// index.
std::uint32_t Database_imp::get_IndexCount() const {
    return static_cast<std::uint32_t>(UserIndexes().size());
}

smart_ptr<I_Index> Database_imp::get_Index(const String& inName) const {
    return Found(FindIndex(inName), "Get Index", "No index with name ", inName);
}

smart_ptr<I_Index> Database_imp::get_Index(std::uint32_t inPosition) const {
    const std::vector<I_Index*> indexes = UserIndexes();
    // Positions start at 1. Testing the lower bound keeps position 0 from wrapping round in the
    // unsigned subtraction.
    I_Index* index = inPosition >= 1 && inPosition <= indexes.size() ? indexes[inPosition - 1] : nullptr;
    return Found(index, "get_Index()", "No Index with index ", inPosition);
}

// The vector holds the reference to the index, while the name map holds bare pointers. An index
// must therefore leave the map no later than the vector. Duplicates are not checked for here.
void Database_imp::RegisterIndex(I_Index& inIndex) {
    mIndexes.emplace_back(&inIndex);
    mIndexNames[CaseFolded(inIndex.get_Name())].push_back(&inIndex);
}

void Database_imp::UnRegisterIndex(I_Index& inIndex) {
    // From both ends at once: the short-lived indexes are at the back, and a close takes the tables in the
    // order that registered their indexes. An index object is registered once at a time.
    std::size_t front = 0;
    // back is one past the last entry still to be tested. With five entries the loop tests 4 and
    // 0, then 3 and 1, then 2, and stops when the ends meet.
    std::size_t back = mIndexes.size();
    while (front < back) {
        // The value back stands for "not found", since both tested positions lie below it.
        const std::size_t at = mIndexes[back - 1].get() == &inIndex ? back - 1
                               : mIndexes[front].get() == &inIndex  ? front
                                                                    : back;
        if (at != back) {
            // This extra reference keeps the index alive while its name is read and the vector
            // closes the gap. If the list held the last reference, the object is destroyed only on
            // return, when both collections are consistent again.
            const smart_ptr<I_Index> releasedLast = mIndexes[at];
            UnfileIndexName(inIndex);
            // The erase keeps the remaining indexes in order, which get_Index by position and the
            // search from both ends rely on.
            mIndexes.erase(mIndexes.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
        --back;
        ++front;
    }
}

void Database_imp::UnfileIndexName(const I_Index& inIndex) {
    // An entry is erased with its last index, so no empty entries pile up in the map. The erase
    // invalidates the iterator, so callers must not use it afterwards.
    const auto unfile = [&](auto inEntry) {
        std::erase(inEntry->second, &inIndex);
        if (inEntry->second.empty()) {
            mIndexNames.erase(inEntry);
        }
    };
    // Finding the name is not enough: the entry must hold this very index. If it was renamed from
    // A to B and another index is filed under B, that entry exists but is the wrong one, and the
    // search below finds it under A.
    if (const auto entry = mIndexNames.find(CaseFolded(inIndex.get_Name()));
        entry != mIndexNames.end() && std::ranges::find(entry->second, &inIndex) != entry->second.end()) {
        unfile(entry);
        return;
    }
    // An index renamed while it was listed is still filed under its former name.
    for (auto entry = mIndexNames.begin(); entry != mIndexNames.end(); ++entry) {
        // The search goes by address, not by name. The return after unfile is needed, because
        // stepping on from an erased entry would be invalid.
        if (std::ranges::find(entry->second, &inIndex) != entry->second.end()) {
            unfile(entry);
            return;
        }
    }
}

// Links

I_Link* Database_imp::FindLink(const String& inName) const {
    // Links, like tables, views and triggers, follow the database's setting for case in
    // identifiers.
    return mLinks.Find(inName, mIdentsCaseSensitive);
}

smart_ptr<I_Link> Database_imp::get_Link(const String& inName) const {
    return Found(FindLink(inName), "Get Link", "No link with name ", inName);
}

smart_ptr<I_Link> Database_imp::get_Link(std::uint32_t inPosition) const {
    return Found(mLinks.At(inPosition), "Get Link", "No link at ", inPosition);
}

smart_ptr<I_Link> Database_imp::get_LinkByID(std::int32_t inID) const {
    return Found(mLinks.FindByID(inID), "Get Link", "No link with ID ", inID);
}

// Registering a link that is already listed changes nothing, so it takes up one position only.
void Database_imp::RegisterLink(I_Link& inLink) {
    // The pointers of the system tables, which are made before the schema, are not listed.
    if (mSchema && !mLinks.Contains(inLink)) {
        mLinks.Add(&inLink);
    }
}

void Database_imp::UnRegisterLink(I_Link& inLink) {
    mLinks.Remove(inLink);
}

void Database_imp::OnLinkRenamed(I_Link& inLink, const String& inNewName) {
    mLinks.Rename(inLink, inNewName);
}

// Key-value stores

I_KeyValueEx* Database_imp::FindKeyValue(const String& inName) const {
    // The setting for case is not passed on here, nor for types, sequences and stored procedures;
    // the list's own default applies.
    return mKeyValues.Find(inName);
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(const String& inName) const {
    return Found(FindKeyValue(inName), "Get KeyValue", "No KeyValue with name ", inName);
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(std::uint32_t inPosition) const {
    return Found(mKeyValues.At(inPosition), "Get KeyValue", "No KeyValue at ", inPosition);
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValueByID(std::int32_t inID) const {
    return Found(mKeyValues.FindByID(inID), "GetKeyValueByID()", "No KeyValue with ID ", inID);
}

// DoCreateKeyValue adds its new store to the list directly; the test here keeps a store that is
// already listed from being added twice.
void Database_imp::RegisterKeyValue(I_KeyValueEx& inStore) {
    if (!mKeyValues.Contains(inStore)) {
        mKeyValues.Add(&inStore);
    }
}

void Database_imp::UnRegisterKeyValue(I_KeyValueEx& inStore) {
    mKeyValues.Remove(inStore);
}

// Types

I_Type* Database_imp::FindType(const String& inName) const {
    return mTypes.Find(inName);
}

smart_ptr<I_Type> Database_imp::get_Type(const String& inName) const {
    return Found(FindType(inName), "Get Type", "No type with name ", inName);
}

smart_ptr<I_Type> Database_imp::get_Type(std::uint32_t inPosition) const {
    return Found(mTypes.At(inPosition), "Get Type", "No type with index ", inPosition);
}

smart_ptr<I_Type> Database_imp::get_TypeByID(std::int32_t inID) const {
    return Found(mTypes.FindByID(inID), "Get Type", "No type with ID ", inID);
}

void Database_imp::OnTypeRenamed(I_Type& inType, const String& inNewName) {
    mTypes.Rename(inType, inNewName);
}

// Index styles

I_IndexStyle* Database_imp::FindIndexStyle(const String& inName) const {
    // A style is renamed without the database being told.
    const auto found = std::ranges::find(mIndexStyles, inName, &I_IndexStyle::get_Name);
    return found == mIndexStyles.end() ? nullptr : found->get();
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(const String& inName) const {
    return Found(FindIndexStyle(inName), "Get Index style", "No index style with name ", inName);
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(std::uint32_t inPosition) const {
    return Found(mIndexStyles.At(inPosition), "Get Index style", "No index style with index ", inPosition);
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyleByID(std::uint32_t inID) const {
    return Found(mIndexStyles.FindByID(inID), "Get Index style", "No index style with ID ", inID);
}

// Sequences

I_Sequence* Database_imp::FindSequence(const String& inName) const {
    return mSequences.Find(inName);
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(const String& inName) const {
    return Found(FindSequence(inName), "Get Sequence", "No Sequence with name ", inName);
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(std::uint32_t inPosition) const {
    return Found(mSequences.At(inPosition), "Get Sequence", "No Sequence with index ", inPosition);
}

smart_ptr<I_Sequence> Database_imp::get_SequenceByID(std::int32_t inID) const {
    return Found(mSequences.FindByID(inID), "Get Sequence", "No Sequence with ID ", inID);
}

// Refiles the sequence under its new name; until this runs, the list has not been told of the
// change.
void Database_imp::OnSequenceRenamed(I_Sequence& inSequence, const String& inNewName) {
    mSequences.Rename(inSequence, inNewName);
}

// Views

I_View* Database_imp::FindView(const String& inName) const {
    return mViews.Find(inName, mIdentsCaseSensitive);
}

smart_ptr<I_View> Database_imp::get_View(const String& inName) const {
    return Found(FindView(inName), "Get View", "No view with name ", inName);
}

smart_ptr<I_View> Database_imp::get_View(std::uint32_t inPosition) const {
    return Found(mViews.At(inPosition), "Get View", "No view with index ", inPosition);
}

smart_ptr<I_View> Database_imp::get_ViewByID(std::int32_t inID) const {
    return Found(mViews.FindByID(inID), "Get View", "No view with ID ", inID);
}

void Database_imp::OnViewRenamed(I_View& inView, const String& inNewName) {
    mViews.Rename(inView, inNewName);
}

// Stored procedures

I_StoredProcedure* Database_imp::FindStoredProcedure(const String& inName) const {
    return mProcedures.Find(inName);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(const String& inName) const {
    return Found(FindStoredProcedure(inName), "Get SP", "No SP with name ", inName);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(std::uint32_t inPosition) const {
    return Found(mProcedures.At(inPosition), "Get SP", "No SP with index ", inPosition);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedureByID(std::int32_t inID) const {
    return Found(mProcedures.FindByID(inID), "Get SP", "No SP with ID ", inID);
}

void Database_imp::OnStoredProcedureRenamed(I_StoredProcedure& inProcedure, const String& inNewName) {
    mProcedures.Rename(inProcedure, inNewName);
}

// Triggers

I_Trigger* Database_imp::FindTrigger(const String& inName) const {
    // Silent on a miss, so it suits a test whether a name is taken; get_Trigger would log a
    // warning for each free name.
    return mTriggers.Find(inName, mIdentsCaseSensitive);
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(const String& inName) const {
    return Found(FindTrigger(inName), "Get Trigger", "No trigger with name ", inName);
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(std::uint32_t inPosition) const {
    return Found(mTriggers.At(inPosition), "Get Trigger", "No trigger with index ", inPosition);
}

smart_ptr<I_Trigger> Database_imp::get_TriggerByID(std::int32_t inID) const {
    return Found(mTriggers.FindByID(inID), "Get Trigger", "No trigger with ID ", inID);
}

void Database_imp::OnTriggerRenamed(I_Trigger& inTrigger, const String& inNewName) {
    mTriggers.Rename(inTrigger, inNewName);
}

}  // namespace ork
