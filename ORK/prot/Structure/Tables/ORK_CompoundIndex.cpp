/*
 * Moves an index over several fields between three states: awaiting the table's key, discarded and
 * built. Open takes up an existing file or leaves the index unbuilt, Rebuild fills a new one, and
 * GetBuiltIndex leads from whatever state it finds to built. Open and Rebuild both go through
 * MakeIndexObject, which replaces the index object, its registration and the shared key buffer
 * together.
 */
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

CompoundIndex::CompoundIndex(I_TableEx& ioTable, Definition inDefinition)
    : I_SchemaStorable_Impl(QueryAs<I_SchemaStorable>(&ioTable), ESchemaItem::kCompoundIndex),
      mTable(ioTable),
      mDefinition(std::move(inDefinition)) {}

CompoundIndex::~CompoundIndex() = default;

bool CompoundIndex::HasField(const I_FieldEx& inField) const {
    return std::ranges::find(mDefinition.fields, &inField) != mDefinition.fields.end();
}

void CompoundIndex::Rename(const String& inName) {
    const bool writesThrough = get_ItemID() != 0 && CheckWriteThrough();
    I_DatabaseEx& database = *mTable.get_DatabasePtr();
    // The index leaves the database's registry under its old name and returns under the new one,
    // so its name never changes while it is registered.
    database.UnRegisterIndex(*mIndex);
    mDefinition.name = inName;
    mIndex->put_Name(inName);
    database.RegisterIndex(*mIndex);
    if (writesThrough) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kCompoundIndexName, inName);
    }
}

I_Index& CompoundIndex::GetBuiltIndex() {
    // One call can take both steps: Open leaves the state discarded when the file is missing or
    // damaged, and the next test then rebuilds.
    if (mState == EState::kAwaitingKey) {
        QueryAs<I_EncryptableEx>(&mTable)->CheckEncryptionKeyOfOwner();
        Open();
    }
    if (mState != EState::kBuilt) {
        Rebuild();
    }
    return *mIndex;
}

void CompoundIndex::TryToBuild() {
    try {
        GetBuiltIndex();
    } catch (const xException& error) {
        LogWarning("Unexpected Exception on Reindex of", mDefinition.name + ": " + error.get_ErrorString());
    }
}

void CompoundIndex::Open() {
    MakeIndexObject(false);
    const I_Encryptable& encryptable = *QueryAs<I_Encryptable>(&mTable);
    if (encryptable.get_RequiresEncryptionKey() && !encryptable.get_IsEncrypted()) {
        mState = EState::kAwaitingKey;
        return;
    }
    // MakeIndexObject has set the state to kDiscarded through Close, so returning here leaves the
    // building to the first GetBuiltIndex.
    if (!mIndex->get_Exists()) {
        return;
    }
    try {
        mIndex->Open();
        mState = EState::kBuilt;
    } catch (const xException& error) {
        LogWarning("Compound index will be rebuilt", mDefinition.name + ": " + error.get_ErrorString());
        Discard();
    }
}

void CompoundIndex::Rebuild() {
    Discard();
    // A new object takes up the present types and collations of the fields.
    MakeIndexObject(true);
    try {
        BuildCompoundIndex(*mIndex);
    } catch (...) {
        // A partly filled file left in place would be there for a later Open to take as built.
        Discard();
        throw;
    }
    mState = EState::kBuilt;
}

void CompoundIndex::Discard() {
    // Set first, so that the index counts as discarded even if closing or removing the file
    // throws. The object itself stays, still registered.
    mState = EState::kDiscarded;
    if (!mIndex) {
        return;
    }
    if (mIndex->get_IsOpen()) {
        mIndex->Close();
    }
    if (mIndex->get_Exists() && !mIndex->get_IsReadOnly()) {
        mIndex->ThrowOut();
    }
}

void CompoundIndex::Close() {
    mState = EState::kDiscarded;
    // Unlike Discard, this leaves the file in place, for a later Open to find.
    if (const smart_ptr<I_Index> index = std::move(mIndex)) {
        mTable.get_DatabasePtr()->UnRegisterIndex(*index);
        if (index->get_IsOpen()) {
            index->Close();
        }
    }
}

// mKeyParts point into mKey, so filling the parts fills the key. The next ReadKey or ComposeKey
// overwrites the answer.
const I_Value& CompoundIndex::ReadKey(RecID inRecID) {
    for (std::size_t part = 0; part < mKeyParts.size(); ++part) {
        mDefinition.fields[part]->ReadValue(inRecID, *mKeyParts[part]);
    }
    return *mKey;
}

const I_Value& CompoundIndex::ComposeKey() {
    // Comes before the parts are filled, since a rebuild replaces mKey and mKeyParts.
    GetBuiltIndex();
    for (std::size_t part = 0; part < mKeyParts.size(); ++part) {
        mKeyParts[part]->Assign(*mDefinition.fields[part]->get_Value());
    }
    return *mKey;
}

void CompoundIndex::MakeIndexObject(bool inForWriting) {
    I_DatabaseEx& database = *mTable.get_DatabasePtr();
    // A replacement keeps the ID of the object it follows, which must be read before Close empties
    // mIndex.
    const std::int32_t id = mIndex ? mIndex->get_ID() : database.get_NextIndexID(false);
    smart_ptr<I_File> file =
        mTable.get_Storage()->CreateFile(EFileKind::kCompoundIndex, mDefinition.fileNumber,
                                         EStorageType::kDefault, inForWriting, mDefinition.isTemporary);
    // Done before the index takes the file over by the move below.
    EncryptLikeTable(*file);
    smart_ptr<I_Index> index =
        CreateCompoundIndex(mDefinition.isUnique, mDefinition.fields, std::move(file), id, mDefinition.name);
    // The old object goes only once the new one has been created, and before that one is
    // registered, as both carry the same ID.
    Close();
    mIndex = std::move(index);
    database.RegisterIndex(*mIndex);

    mKey = mIndex->get_KeyValue().Clone(false);
    I_ValueCompound* parts = QueryAs<I_ValueCompound>(mKey);
    mKeyParts.resize(mDefinition.fields.size());
    // Sub-values count from 1: the first field, part 0, takes sub-value 1.
    for (std::uint32_t part = 0; part < mKeyParts.size(); ++part) {
        mKeyParts[part] = parts->get_SubValue(part + 1);
    }
}

void CompoundIndex::EncryptLikeTable(I_File& ioFile) const {
    const I_EncryptableEx& table = *QueryAs<I_EncryptableEx>(&mTable);
    if (I_File_Embedded* file = QueryAs<I_File_Embedded>(&ioFile)) {
        file->SetEncryptor(table.get_Encryptor().get(), I_Encryptor::EDirection::kEncrypt);
        file->SetEncryptor(table.get_Decryptor().get(), I_Encryptor::EDirection::kDecrypt);
    }
}

void CompoundIndex::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutStringValue(*this, ESchemaItem::kCompoundIndexName, mDefinition.name);
    schema.PutIntValue(*this, ESchemaItem::kCompoundIndexUnique, mDefinition.isUnique);
    // The field list is made from the index object, so one must exist when the values are stored.
    schema.PutStringValue(*this, ESchemaItem::kCompoundIndexItems, MakeFieldNameList(*mIndex));
    schema.PutIntValue(*this, ESchemaItem::kCompoundIndexID, mDefinition.fileNumber);
}

}  // namespace ork
