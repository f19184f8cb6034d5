#pragma once

#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

/// Whether the value is one of the four of EOnDeletion or EOnUpdate.
template <class Rule>
constexpr bool IsValidLinkRule(Rule inRule) {
    return inRule >= Rule::kSetNull && inRule <= Rule::kDefault;
}

/// What every link has: a name, an ID, two rules and an item in the schema. By itself it has no files and no
/// key-value stores. The database and the link's tables own it, and outlive it.
class Link_Imp : public RefCounted<I_SchemaStorable_Impl, I_Link, ForeignPlugin_imp>, noncopyable {
public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const final;
    void put_IsReadOnly(bool inReadOnly) final;
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    std::int32_t get_ID() const final { return mIdentity.id; }
    const String& get_Name() const final { return mIdentity.name; }
    void put_Name(const String& inName) final;
    smart_ptr<I_Database> get_Database() const final;
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const final { return mIdentity.temporary; }
    Statistics& get_Statistics() final { return mStatistics; }

    EOnDeletion get_OnDeletion() const final { return mRules.onDeletion; }
    void put_OnDeletion(EOnDeletion inRule) override;
    EOnUpdate get_OnUpdate() const final { return mRules.onUpdate; }
    void put_OnUpdate(EOnUpdate inRule) final;

    std::uint32_t get_KeyValueCount() const override { return 0; }
    smart_ptr<I_KeyValue> get_KeyValue(const String&) const override { return nullptr; }
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t) const override { return nullptr; }
    smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t) const override { return nullptr; }
    smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) override;
    void DropKeyValue(I_KeyValue* ioStore) override;
    void DropKeyValues() override {}

    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) final;

    I_SchemaStorable* get_LinkStorable() final { return this; }
    /// A link that is not persistent only counts a schema change.
    void Store(bool inBatch = false, bool inFlush = false) final;

protected:
    Link_Imp(const LinkIdentity& inIdentity, LinkRules inRules);

    I_DatabaseEx& get_DatabaseEx() const { return *mIdentity.database; }
    /// Throws ERR_DB_READ_ONLY when it is not.
    void CheckDatabaseIsWritable() const;
    /// A link serves one thread at a time, so its counters need no atomic addition.
    void Count(Link_Statistics::ECounter inCounter) {
        mStatistics.Set(inCounter, mStatistics.Get(inCounter) + 1);
    }

    /// The kind as the schema has it, from which the factory makes the link again.
    virtual ELinkKind get_StoredKind() const { return get_Kind(); }
    void StoreOwnValues() override;
    void LoadOwnValues() override;
    /// Throws unless a link that the host defined in code has the stored tables and rules.
    void CheckStoredProperties() const;

    /// A setter calls the first before it changes anything, and the second afterwards.
    void CheckSettingCanChange() const;
    void StoreSetting(ESchemaItem inItem, const String& inText);
    template <class Number>
    void StoreNumber(ESchemaItem inItem, Number inNumber) {
        StoreSetting(inItem, ToString(static_cast<std::int64_t>(inNumber)));
    }
    /// 0 for null.
    void StoreTableID(ESchemaItem inItem, const I_Table* inTable);
    std::int32_t GetStoredNumber(ESchemaItem inItem) const;
    /// Null for the ID 0.
    I_TableEx* GetStoredTable(ESchemaItem inItem) const;

    LinkIdentity mIdentity;
    LinkRules mRules;

private:
    /// A link in RAM has a negative ID, like a temporary one.
    bool get_IsPersistent() const { return !mIdentity.temporary && mIdentity.id > 0; }

    Link_Statistics mStatistics;
};

}  // namespace ork
