#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Encryptor;

/// Names an item of the schema, by its ID or by the object that it stands for.
struct SchemaItemRef {
    SchemaItemRef(RecID inItemID) : mItemID(inItemID) {}
    SchemaItemRef(const I_SchemaStorable& inObject) : mItemID(inObject.get_ItemID()) {}

    RecID mItemID;
};

/// The schema of one database: a tree with an item for each stored object, under the item of the object's
/// owner, and below it an item for each of the object's settings. Every setting is kept as text.
///
/// Writes are skipped silently while the schema is closed or read-only, and for an object without an item.
class I_Schema : public Interface<I_Schema, 1951> {
public:
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;

    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual std::uint64_t get_Size() const = 0;

    /// In batch mode the writing of settings does not count as schema changes.
    virtual bool get_BatchMode() const = 0;
    virtual void put_BatchMode(bool inOn) = 0;

    /// Between these a caller that writes many items, as the fields of a wide new table, has them stored at
    /// less cost: the indexes of the system tables take them all when the last EndBulk comes, or at once
    /// where a deletion, a flush or a close needs them meanwhile, and the changes are gathered as between
    /// BeginGatheringChanges and EndGatheringChanges. StSchemaBulk pairs them.
    virtual void BeginBulk() = 0;
    virtual void EndBulk() = 0;

    /// Counts the changes made through this object, and those of temporary objects, which store nothing
    /// and only increment it.
    virtual std::uint64_t get_ChangesCounter() const = 0;
    virtual void IncrementChangesCounter() = 0;

    /// Mark a run of changes, as StSchemaChangesGathered does. Once the count of changes is stored, the
    /// changes are added up and the stored count is written at the next flush, once for all of them rather
    /// than once for each, whether a gathering is open or not: what is stored comes out the same.
    virtual void BeginGatheringChanges() = 0;
    virtual void EndGatheringChanges() = 0;

    /// Makes an item under the item of the object's owner, and gives the object its ID.
    virtual RecID CreateItem(I_SchemaStorable& ioObject) = 0;
    /// Deletes the object's item, if it has one, with everything below it.
    virtual void DeleteItem(I_SchemaStorable& ioObject) = 0;
    /// The items of one kind under inParent, in ascending order.
    virtual std::vector<RecID> FindItems(SchemaItemRef inParent, ESchemaItem inKind) const = 0;

    /// The setting's text, however it was written; nothing when it is not stored.
    virtual std::optional<String> FindValue(SchemaItemRef inObject, ESchemaItem inSetting) const = 0;
    /// A setting that is not stored reads as the empty text, or 0, and clears outFound.
    String GetStringValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound = nullptr) const;
    std::int32_t GetIntValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound = nullptr) const;
    std::int64_t GetLLongValue(SchemaItemRef inObject, ESchemaItem inSetting, bool* outFound = nullptr) const;

    /// Takes a text of any length: one too long for the short column goes to the long one.
    virtual void PutStringValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                                bool inCountChange = true) = 0;
    /// Always writes to the long column.
    virtual void PutTextValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                              bool inCountChange = true) = 0;
    void PutIntValue(SchemaItemRef inObject, ESchemaItem inSetting, std::int64_t inValue,
                     bool inCountChange = true);
    virtual void DeleteValue(SchemaItemRef inObject, ESchemaItem inSetting) = 0;

    /// Hands the system tables the ciphers in which they are stored.
    virtual void SetEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) = 0;
    /// Rewrites the system tables: reads them with inDecryptor and writes them with inEncryptor.
    virtual void ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) = 0;

    /// Refuses the database as a damaged file, naming the file that holds the schema: for what is stored in
    /// the schema and cannot be as it stands.
    [[noreturn]] virtual void ThrowDamaged() const = 0;
};

/// Gathers the stored count of schema changes for its lifetime. An error that leaves the scope is not
/// replaced by one of writing the count.
class StSchemaChangesGathered : noncopyable {
public:
    explicit StSchemaChangesGathered(I_Schema& ioSchema);
    ~StSchemaChangesGathered();

    /// Writes the count now, where an error may still reach the caller.
    void End();

private:
    I_Schema* mSchema;
};

}  // namespace ork
