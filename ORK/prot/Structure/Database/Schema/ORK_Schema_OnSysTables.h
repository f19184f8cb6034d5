#pragma once

#include <array>

#include "ORK/prot/Structure/Database/Schema/ORK_SysItem.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"

namespace ork {

/// The schema as two tables of the database itself. Schema objects may hold it after the database has gone;
/// it is closed by then, and a closed schema touches neither the database nor the tables.
class Schema_OnSysTables final : public I_Schema {
public:
    /// The database's own item is the first of "sysItem".
    static constexpr RecID kDatabaseItem = SysItem::kDatabaseItem;

    /// Makes the two table objects, without files.
    explicit Schema_OnSysTables(I_DatabaseEx& ioDatabase);

    void Create() override;
    void Open() override;
    void Flush() override;
    void Close() override;

    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override;
    std::uint64_t get_Size() const override;
    bool get_BatchMode() const override { return mBatchMode; }
    void put_BatchMode(bool inOn) override { mBatchMode = inOn; }
    void BeginBulk() override;
    void EndBulk() override;
    std::uint64_t get_ChangesCounter() const override { return mChangesCounter; }
    void IncrementChangesCounter() override { ++mChangesCounter; }
    void BeginGatheringChanges() override { ++mGatherings; }
    void EndGatheringChanges() override;

    RecID CreateItem(I_SchemaStorable& ioObject) override;
    void DeleteItem(I_SchemaStorable& ioObject) override;
    std::vector<RecID> FindItems(SchemaItemRef inParent, ESchemaItem inKind) const override;
    std::optional<String> FindValue(SchemaItemRef inObject, ESchemaItem inSetting) const override;
    void PutStringValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                        bool inCountChange) override;
    void PutTextValue(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText,
                      bool inCountChange) override;
    void DeleteValue(SchemaItemRef inObject, ESchemaItem inSetting) override;

    void SetEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> inEncryptor, smart_ptr<I_Encryptor> inDecryptor) override;
    [[noreturn]] void ThrowDamaged() const override { mItems.ThrowDamaged(); }

    /// Opening reads the settings ahead for the loading of the schema's objects, which ends here.
    void EndLoading() { mItems.EndReadingAhead(); }

    /// Whether the two tables as the open read them hold together; a setting read as absent may then be
    /// what damage took. Reads each table whole.
    bool IsOpenedSound() const;

    /// The count of changes as the next flush stores it.
    std::uint64_t get_StoredChangesCounter() const;

    /// For the upgrade of older formats.
    SysItemDescription& get_Descriptions() { return mDescriptions; }
    SysItem& get_Items() { return mItems; }

private:
    std::array<I_TableEx*, 2> Tables() const { return {&mDescriptions.get_Table(), &mItems.get_Table()}; }
    bool CanWrite(SchemaItemRef inObject) const;
    void Write(SchemaItemRef inObject, ESchemaItem inSetting, const String& inText, SysItem::EColumn inColumn,
               bool inCountChange);
    void NoteSchemaChange();
    /// Counts a change that is not stored, without which a prepared body would keep reading what it replaced.
    void CountUnstoredChange();
    /// Whether the database's item holds the count of changes already.
    bool IsCounterStored();
    /// Adds inChanges to the count of changes in the database's item.
    void StoreChanges(std::uint64_t inChanges);

    I_DatabaseEx& mDatabase;
    SysItemDescription mDescriptions;
    SysItem mItems;
    std::uint64_t mChangesCounter = 0;
    /// How many gatherings are open, and the changes that the next flush adds to the stored count.
    std::uint32_t mGatherings = 0;
    std::uint64_t mGatheredChanges = 0;
    /// The tree's count of removals when the count's item was last found there: until an item leaves the
    /// tree, it is still there.
    std::uint64_t mCounterFoundAt = ~std::uint64_t{0};
    /// The nesting of BeginBulk.
    std::uint32_t mBulkDepth = 0;
    bool mIsOpen = false;
    bool mBatchMode = false;
};

}  // namespace ork
