#pragma once

#include <span>
#include <vector>

#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_FieldEx;
class I_File;
class I_Index;
class I_TableEx;
class I_Value;

/// A table's index over several fields: its definition, its schema item, and the index object, which is
/// replaced whenever it is rebuilt. The object is registered with the database for as long as it exists.
/// Its file is encrypted with the key of the table.
class CompoundIndex final : public I_SchemaStorable_Impl {
public:
    struct Definition {
        String name;
        std::vector<I_FieldEx*> fields;
        bool isUnique = false;
        bool isTemporary = false;
        /// Tells the index's file from those of the table's other compound indexes.
        std::uint16_t fileNumber = 0;
    };

    /// ioTable owns the index. Open or Rebuild follows.
    CompoundIndex(I_TableEx& ioTable, Definition inDefinition);
    ~CompoundIndex() override;

    I_TableEx& get_Table() const { return mTable; }
    const Definition& get_Definition() const { return mDefinition; }
    bool HasField(const I_FieldEx& inField) const;
    void Rename(const String& inName);

    /// The index object as it is, perhaps discarded.
    I_Index* get_Index() const { return mIndex.get(); }
    /// Rebuilds the index first when it has been discarded.
    I_Index& GetBuiltIndex();
    /// The same, but a failure is only logged: the index then stays closed, and refuses to be searched.
    void TryToBuild();
    bool get_IsBuilt() const { return mState == EState::kBuilt; }

    /// An index whose file is missing or damaged is discarded. In a table whose key has not been
    /// offered yet, the file is opened when the index is first needed.
    void Open();
    /// Fills a new file from the records. When that fails, the index is left discarded.
    void Rebuild();
    /// Removes the file, so that no search and no later open trusts it.
    void Discard();
    /// Closes and unregisters the index object.
    void Close();

    /// The key of a stored record, and the key that the fields' current values make. Both answer the same
    /// object.
    const I_Value& ReadKey(RecID inRecID);
    const I_Value& ComposeKey();

private:
    enum class EState { kAwaitingKey, kDiscarded, kBuilt };

    void EncryptLikeTable(I_File& ioFile) const;
    void MakeIndexObject(bool inForWriting);
    void StoreOwnValues() override;

    I_TableEx& mTable;
    Definition mDefinition;
    smart_ptr<I_Index> mIndex;
    EState mState = EState::kDiscarded;
    smart_ptr<I_Value> mKey;
    std::vector<I_Value*> mKeyParts;
};

}  // namespace ork
