#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/KeyValue/ORK_KeyStructure.h"
#include "ZShared/Files/I_Storage.h"

namespace ork {

class I_Database;
class I_DatabaseEx;
class I_Link;
class I_Location;
class I_OStream;
class I_TableEx;
class I_Value;
class Node_Explain;

enum class EKeyValueKind : std::uint32_t {
    kNone = 0,
    kOnIndex = 1,    ///< The key is a text.
    kWithKey = 2,    ///< The key has the parts that its creator chose.
    kForTables = 3,  ///< The key is two numbers and a text.
    kForTable = 4,   ///< The key is a RecID of the owning table and a text.
    kForLink = 5,    ///< The key is a pair of the owning link and a text.
};

struct KeyValueOptions {
    bool mIsCompressed = false;
    bool mIsTemporary = false;
    bool mIsInRam = false;
};

struct KeyValuePair {
    smart_ptr<I_Value> key;
    /// A VARIANT.
    smart_ptr<I_Value> value;
};

/// The segment size of the files of long values, for stores that are created from now on.
extern std::uint32_t gKeyValueSegmentSize;

/// Walks the pairs of a store in key order. A move answers whether it arrived at a pair. A walk begins with
/// First, and must begin anew after the store has changed.
class I_KeyValueIterator : public Interface<I_KeyValueIterator, 1152> {
public:
    virtual bool First() = 0;
    /// A walk cannot begin at the end: this answers false and keeps the position.
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;

    /// Null without a position. The iterator owns the values and refills them at the next such call.
    virtual const I_Value* GetKey() = 0;
    /// A VARIANT.
    virtual const I_Value* GetValue() = 0;
};

/// A named map from keys to values of any type, owned by a database, a table or a link, which must outlive
/// its use. It serves one thread at a time.
///
/// A key is a value as MakeKey gives it, or its text, in which the database's key delimiter separates the
/// parts. Texts in keys compare exactly and have 1 to 127 units; a write with any other key fails with
/// ERR_KEYVALUE_BAD_KEY. A write that fails leaves the store as it was.
class I_KeyValue : public Interface<I_KeyValue, 1101, I_Storage> {
public:
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual EKeyValueKind get_Kind() const = 0;
    virtual const KeyStructure& get_KeyStructure() const = 0;
    /// A temporary store, or one in RAM: it is not kept in the schema.
    virtual bool get_IsTemporary() const = 0;
    /// Only long values are compressed, and no pictures. A change converts those that are stored.
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool inCompressed) = 0;

    virtual std::uint64_t get_Count() const = 0;

    /// A new, empty key: a string, or a compound value with the parts of the key structure.
    virtual smart_ptr<I_Value> MakeKey() const = 0;

    /// The value in the type that it was stored with, valid until the store is next read.
    /// Null when there is no such pair.
    virtual const I_Value* Get(const I_Value& inKey) = 0;
    virtual const I_Value* Get(const String& inKey) = 0;

    /// Fails with ERR_KEYVALUE_NOT_UNIQUE_KEY when the key is present.
    virtual void Insert(const I_Value& inKey, const I_Value& inValue) = 0;
    virtual void Insert(const String& inKey, const I_Value& inValue) = 0;
    /// Fails with ERR_KEYVALUE_KEY_NOT_FOUND when the key is absent.
    virtual void Update(const I_Value& inKey, const I_Value& inValue) = 0;
    virtual void Update(const String& inKey, const I_Value& inValue) = 0;
    virtual void Upsert(const I_Value& inKey, const I_Value& inValue) = 0;
    virtual void Upsert(const String& inKey, const I_Value& inValue) = 0;
    /// False when there was no such pair.
    virtual bool Delete(const I_Value& inKey) = 0;
    virtual bool Delete(const String& inKey) = 0;

    /// True when no problem was found. The report may be null.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain = nullptr) = 0;
    virtual bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) = 0;
};

/// What a store does with many pairs at once, and what the kernel needs of it.
///
/// A mask is a structured key of which only the leading parts are given. It selects the pairs whose keys
/// begin with them. The deleting operations answer the number of pairs that they removed.
class I_KeyValueEx : public Interface<I_KeyValueEx, 1151, I_KeyValue> {
public:
    static constexpr std::uint32_t kNoLimit = UINT32_MAX;

    /// Fills a key from MakeKey. Throws ERR_KEYVALUE_BAD_KEY unless the text gives just its parts.
    virtual void ParseKey(std::u16string_view inText, I_Value& outKey) const = 0;
    /// The same, answering false instead.
    virtual bool TryParseKey(std::u16string_view inText, I_Value& outKey) const = 0;
    virtual String KeyToString(const I_Value& inKey) const = 0;

    /// The number under which the key's pair is kept; 0 when there is none.
    virtual RecID GetRecID(const I_Value& inKey) = 0;
    /// A VARIANT, valid until the store is next read. Null for 0.
    virtual const I_Value* GetVariantByRecID(RecID inRecID) = 0;

    virtual smart_ptr<I_KeyValueIterator> CreateIterator() = 0;

    /// Copies of the pairs, in key order.
    virtual std::vector<KeyValuePair> GetByMask(const I_Value& inMask, std::uint32_t inLimit = kNoLimit,
                                                std::uint32_t inOffset = 0) = 0;
    virtual std::vector<KeyValuePair> GetByMask(const String& inMask, std::uint32_t inLimit = kNoLimit,
                                                std::uint32_t inOffset = 0) = 0;

    virtual std::uint64_t DeleteByMask(const I_Value& inMask) = 0;
    virtual std::uint64_t DeleteByMask(const String& inMask) = 0;
    /// The pairs in whose key text the expression is found. One that does not compile matches nothing.
    virtual std::uint64_t DeleteByRegEx(const String& inExpression) = 0;
    virtual std::uint64_t DeleteAll() = 0;

    /// For the owner: removes what was kept for a deleted record, or for the two of an unlinked pair.
    virtual void DeletePairsOfRecords(std::initializer_list<RecID> inRecIDs) = 0;
};

class I_KeyValue_ForTable : public Interface<I_KeyValue_ForTable, 1102> {
public:
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
};

class I_KeyValue_ForLink : public Interface<I_KeyValue_ForLink, 1103> {
public:
    virtual smart_ptr<I_Link> get_Link() const = 0;
};

/// These only construct a store: its files, registration and storing are the owner's business.
/// CreateKeyValue makes the object for a stored item, or null for an unknown kind; an empty inStructure makes
/// a store with text keys.
smart_ptr<I_KeyValueEx> CreateKeyValue(I_DatabaseEx& inDatabase, std::int32_t inID, const String& inName,
                                       EKeyValueKind inKind);
smart_ptr<I_KeyValueEx> CreateKeyValueWithKey(I_DatabaseEx& inDatabase, std::int32_t inID,
                                              const String& inName, const KeyStructure& inStructure,
                                              bool inInRam);
smart_ptr<I_KeyValueEx> CreateKeyValue_ForTable(I_TableEx& inTable, std::int32_t inID, const String& inName,
                                                bool inInRam);
smart_ptr<I_KeyValueEx> CreateKeyValue_ForLink(I_Link& inLink, std::int32_t inID, const String& inName,
                                               bool inInRam);

/// A store of a table or a link is temporary just when its owner is: throws ERR_FEATURE_NOT_SUPPORTED for
/// options that say otherwise.
void CheckKeyValueSuitsOwner(EKeyValueKind inKind, bool inIsOwnerTemporary, const KeyValueOptions& inOptions);

}  // namespace ork
