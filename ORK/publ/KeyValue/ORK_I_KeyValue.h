#pragma once

#include <cstdint>
#include <vector>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_DatabaseEx;
class I_Link;
class I_OStream;
class I_TableEx;

enum class EKeyValueKind : std::uint32_t {
    kNone = 0,
    kOnIndex = 1,
    kWithKey = 2,
    kForTables = 3,
    kForTable = 4,
    kForLink = 5,
};

/// The types of the parts of a structured key.
using KeyStructure = std::vector<EValueType>;

struct KeyValueOptions {
    bool mIsCompressed = false;
    bool mIsTemporary = false;
    bool mIsInRam = false;
};

/// A named map from keys to values of any type, owned by a database, a table or a link.
class I_KeyValue : public Interface<I_KeyValue, 1101, I_Storage> {
public:
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual EKeyValueKind get_Kind() const = 0;
    /// A temporary store, or one in RAM: it is not kept in the schema.
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool inCompressed) = 0;

    /// True when no problem was found. ioReport may be null.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
};

/// The kernel's side of a store.
class I_KeyValueEx : public Interface<I_KeyValueEx, 1151, I_KeyValue> {
public:
    /// Removes the pairs of a record that has been deleted. Only a table's store has any.
    virtual void DeletePairsOfRecord(RecID inRecID) = 0;
};

/// These only construct a store: its files, registration and storing are the owner's business.
/// CreateKeyValue makes the object for a stored item; an empty inStructure makes a store with text keys.
smart_ptr<I_KeyValueEx> CreateKeyValue(I_DatabaseEx& inDatabase, std::int32_t inID, const String& inName,
                                       EKeyValueKind inKind);
smart_ptr<I_KeyValueEx> CreateKeyValueWithKey(I_DatabaseEx& inDatabase, std::int32_t inID,
                                              const String& inName, const KeyStructure& inStructure,
                                              bool inInRam);
smart_ptr<I_KeyValueEx> CreateKeyValue_ForTable(I_TableEx& inTable, std::int32_t inID, const String& inName,
                                                bool inInRam);
smart_ptr<I_KeyValueEx> CreateKeyValue_ForLink(I_Link& inLink, std::int32_t inID, const String& inName,
                                               bool inInRam);

/// Reads a comma-separated list of type names, or of type codes. inCheck refuses types unfit for a key.
KeyStructure ParseKeyStructure(const String& inText, bool inByName, bool inCheck);

}  // namespace ork
