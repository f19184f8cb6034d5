#pragma once

#include <memory>

#include "ORK/prot/Structure/KeyValues/ORK_KeyValueFiles.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

/// What every new store is given.
struct KeyValueIdentity {
    /// Outlives every use of the store.
    I_DatabaseEx& database;
    /// Negative for a temporary store.
    std::int32_t id;
    String name;
    EKeyValueKind kind;
    bool isInRam = false;
    /// Of the owning table or link, each of which numbers its stores from 1.
    std::int32_t ownerID = 0;
};

/// All of a key-value store that does not depend on the shape of its keys.
class KeyValue_OnIndex_imp : public RefCounted<I_SchemaStorable_Impl, I_KeyValueEx, ForeignPlugin_imp>,
                             noncopyable {
public:
    // Files and settings (ORK_KeyValue_OnIndex_Storage.cpp)

    bool get_Exists() const final;
    bool get_IsOpen() const final { return mFiles != nullptr; }
    bool get_IsReadOnly() const final;
    void put_IsReadOnly(bool inReadOnly) final;
    std::uint64_t get_Size() const final { return mFiles ? mFiles->get_Size() : 0; }
    void Create() final;
    void Open() final;
    void Close() final;
    void Flush() final;
    void ThrowOut() final;

    smart_ptr<I_Database> get_Database() const final;
    std::int32_t get_ID() const final { return mIdentity.id; }
    const String& get_Name() const final { return mIdentity.name; }
    EKeyValueKind get_Kind() const final { return mIdentity.kind; }
    const KeyStructure& get_KeyStructure() const final { return mKeyStructure; }
    bool get_IsTemporary() const final { return mIdentity.id < 0 || mIdentity.isInRam; }
    bool get_Compressed() const final { return mIsCompressed; }
    void put_Compressed(bool inCompressed) final;

    // Pairs (ORK_KeyValue_OnIndex_imp.cpp)

    std::uint64_t get_Count() const final { return mFiles ? mFiles->get_PairCount() : 0; }
    const I_Value* Get(const I_Value& inKey) final;
    const I_Value* Get(const String& inKey) final;
    RecID GetRecID(const I_Value& inKey) final;
    const I_Value* GetVariantByRecID(RecID inRecID) final;
    smart_ptr<I_KeyValueIterator> CreateIterator() final;

    void Insert(const I_Value& inKey, const I_Value& inValue) final;
    void Insert(const String& inKey, const I_Value& inValue) final { Insert(KeyToWrite(inKey), inValue); }
    void Update(const I_Value& inKey, const I_Value& inValue) final;
    void Update(const String& inKey, const I_Value& inValue) final { Update(KeyToWrite(inKey), inValue); }
    void Upsert(const I_Value& inKey, const I_Value& inValue) final;
    void Upsert(const String& inKey, const I_Value& inValue) final { Upsert(KeyToWrite(inKey), inValue); }

    bool Delete(const I_Value& inKey) final;
    bool Delete(const String& inKey) final;
    std::uint64_t DeleteByRegEx(const String& inExpression) final;
    std::uint64_t DeleteAll() final;
    void DeletePairsOfRecords(std::initializer_list<RecID>) override {}

    // Diagnosis (ORK_KeyValue_OnIndex_Diagnosis.cpp)

    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) final;
    bool Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) final;

    /// Throws ERR_OS_FILE_NOT_OPEN while the store is closed.
    KeyValueFiles& get_Files() const;
    smart_ptr<I_Value> MakeVariant() const;

protected:
    /// The most units of a text, or bytes of a binary value, in a key.
    static constexpr std::uint32_t kMaxKeyLength = 127;

    /// A store without a structure yet gets it from the schema.
    KeyValue_OnIndex_imp(KeyValueIdentity inIdentity, KeyStructure inStructure);
    ~KeyValue_OnIndex_imp() override;

    I_DatabaseEx& get_DatabaseEx() const { return mIdentity.database; }
    /// Also throws ERR_DB_READ_ONLY.
    KeyValueFiles& get_FilesToChange() const;
    [[noreturn]] void ThrowBadKey(const String& inKeyText, const String& inReason) const;

    virtual smart_ptr<I_Index> MakeIndex(smart_ptr<I_File> inFile, std::int32_t inID) const = 0;
    /// Throws unless a pair may be written under the key, which is not NULL.
    virtual void CheckKey(const I_Value& inKey) const = 0;
    /// Fills a key from MakeKey; false when the text has another number of parts.
    /// Throws ERR_KEYVALUE_BAD_KEY for a part that is not of its type.
    virtual bool StringToKey(std::u16string_view inText, I_Value& outKey) const = 0;

private:
    smart_ptr<I_File> MakeFile(EKeyValueFile inFile) const;
    std::unique_ptr<KeyValueFiles> MakeFiles() const;
    void StoreOwnValues() final;
    void LoadOwnValues() final;
    void FinishLoad() final;

    I_Value& get_ParsedKey();
    const I_Value& KeyToWrite(const String& inText);
    KeyValueFiles& BeginWrite(const I_Value& inKey, const I_Value& inValue);
    void AddPair(KeyValueFiles& ioFiles, const I_Value& inKey);

    bool DiagnosePairs(I_OStream* ioReport, EVerboseLevel inLevel);

    const KeyValueIdentity mIdentity;
    KeyStructure mKeyStructure;
    bool mIsCompressed = false;
    /// Null while the store is closed.
    std::unique_ptr<KeyValueFiles> mFiles;

    // Reused from call to call. A write has its own variant, so that what was read may be its key.
    smart_ptr<I_Value> mParsedKey;
    const smart_ptr<I_Value> mReadValue;
    const smart_ptr<I_Value> mWrittenValue;
};

}  // namespace ork
