#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_FileOfBits.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_TableStorage;
struct KeptKeyBounds;

/// The bytes of one value as a file holds them.
using StoredBytes = std::span<const std::uint8_t>;

/// The storage of a field whose records each take a slot of one size in the data file, and the base of
/// the other kinds. The file objects exist from Create or Open until Close; a calculated field has none
/// but its index.
class FldStorage : public RefCounted<I_FldStorage>, noncopyable {
public:
    /// inField owns the storage, and calls Detach before it goes away.
    FldStorage(I_FieldEx& inField, FieldFlags inFlags);
    ~FldStorage() override;

    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool inValue) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_FldStorage
    I_FieldEx* get_Field() const final { return mField; }
    I_Method* get_Method() const final { return mMethod.get(); }
    FieldFlags get_Flags() const final { return mFlags; }
    void SetFlags(FieldFlags inMask) final { ChangeFlags(mFlags | inMask); }
    void ClearFlags(FieldFlags inMask) final { ChangeFlags(mFlags & ~inMask); }
    void put_RecordCount(std::uint32_t inCount) final;
    void Prefetch(std::span<const RecID> inRecIDs) override;
    void DeleteFiles() final;
    void MakeNullable() final;
    void MakeNotNullable() final;
    I_Index* get_Index(bool inBuild) final;
    void put_AwaitsDeferredAdds(bool inAwaits) final { mAwaitsDeferredAdds = inAwaits; }
    void MakeIndex() final;
    void RemoveIndex() final;
    void MakeTemporaryIndex() final;
    void DropTemporaryIndex() final;
    void DropIndex() final;
    void RebuildIndex() final;
    void Reindex() final;
    void MakeUnique() final;
    void MakeNotUnique() final;

    void put_Method(smart_ptr<I_Method> inMethod);
    /// Lets go of the field, the method and the files. Reading fails afterwards, with ERR_FIELD_NOT_FOUND
    /// once ThrowOut has removed the files and ERR_OS_FILE_NOT_OPEN otherwise.
    void Detach();

    /// Sets or clears flags that decide the kind of the index, and rebuilds the index to match.
    void ChangeIndexFlag(FieldFlags inMask, bool inOn);

    /// Makes the file objects that are missing, without creating or opening them.
    void InitFiles();
    /// Labels the files with the field's present ID.
    void IdentifyFiles();
    /// Replaces the files by those of a working field's storage of the same class. The index is dropped.
    void TakeFilesFrom(FldStorage& ioOther);
    /// Replaces a data file of an older format by the files of a working field's storage, which inCopy
    /// fills from the old file. The NULL marks stay.
    void ConvertDataFile(FldStorage& ioOther, const std::function<void(LogicalFile_Imp&)>& inCopy);
    /// The files that follow the field's encryption. Files of mere references and marks stay in the clear.
    std::vector<smart_ptr<I_File>> get_EncryptedFiles() const;

    bool get_HasFiles() const { return bool(mDataFile); }

    /// What sorts learnt of the column's keys, kept in memory only, for the sorts after them to check and
    /// use.
    std::shared_ptr<const KeptKeyBounds> get_KeptKeyBounds() const;
    void put_KeptKeyBounds(std::shared_ptr<const KeptKeyBounds> inBounds);
    /// Throws ERR_OS_FILE_NOT_OPEN when there is none.
    LogicalFile_Imp& get_DataFile() const { return Require(mDataFile); }

    // NULL marks

    /// Null unless the field is stored, nullable and of a kind that keeps the marks apart.
    FileOfBits* get_NullFile() const { return mNullFile.get(); }
    bool IsNull(RecID inRecID) const { return mNullFile && mNullFile->ReadSparseBit(inRecID); }
    /// IsNull for each record; RecID 0 counts as NULL. Answers false where none is NULL, as known without
    /// looking at each mark, true where any may be.
    bool ReadNulls(std::span<const RecID> inRecIDs, std::span<std::uint8_t> outNulls) const;
    /// The same, with RecID 0 not NULL, for a caller that tells it apart itself: no search of the RecIDs for
    /// it, which over millions of rows takes longer than marks known to be clear.
    bool ReadNullMarks(std::span<const RecID> inRecIDs, std::span<std::uint8_t> outNulls) const {
        if (!mNullFile) {
            std::fill_n(outNulls.begin(), inRecIDs.size(), 0);
            return false;
        }
        return mNullFile->ReadBits(inRecIDs, outNulls);
    }
    void MarkNull(RecID inRecID, bool inIsNull) {
        if (mNullFile) {
            mNullFile->SetBit(inRecID, inIsNull);
        }
    }
    /// MarkNull(record, false) for each record in turn.
    void MarkNotNull(std::span<const RecID> inRecIDs) {
        if (mNullFile) {
            mNullFile->ClearBits(inRecIDs);
        }
    }

    // Slots

    std::uint32_t get_SlotSize() const { return mSlotSize; }
    void put_SlotSize(std::uint32_t inSize) { mSlotSize = inSize; }
    std::uint64_t get_SlotOffset(RecID inRecID) const { return std::uint64_t{inRecID - 1} * mSlotSize; }

    /// What the data file holds for a record, valid until the storage's next use.
    virtual StoredBytes ViewEntry(RecID inRecID);
    /// A slot is filled up with zeros.
    virtual void WriteEntry(RecID inRecID, StoredBytes inBytes);
    /// WriteEntry of no bytes for each record in turn.
    virtual void WriteEmptyEntries(std::span<const RecID> inRecIDs);

protected:
    /// Null when the table has no place for such a file yet.
    smart_ptr<I_File> MakeFile(EFileKind inKind) const;
    /// The same, with the field's encryption.
    smart_ptr<I_File> MakeEncryptedFile(EFileKind inKind) const;
    String get_QualifiedName() const;
    I_TableStorage* get_TableStorage() const;

    template <class File>
    File& Require(const smart_ptr<File>& inFile) const {
        if (!inFile) [[unlikely]] {
            ThrowNotOpen();
        }
        return *inFile;
    }

    // What differs between the kinds of storage.

    virtual void InitValueFiles();
    virtual bool get_HasNullMap() const { return true; }
    virtual bool get_HasIndexFile() const { return true; }
    virtual bool get_IsDataFileEncrypted() const { return true; }
    /// The number of records that the data file holds.
    virtual std::uint32_t get_StoredCount();
    virtual void ResizeValueFiles(std::uint32_t inCount);

    smart_ptr<LogicalFile_Imp> mDataFile;
    smart_ptr<LogicalFile_Imp> mRefFile;
    smart_ptr<LogicalFile_Imp> mSegmentFile;

private:
    struct LabelledFile {
        EFileKind kind;
        LogicalFile_Imp* file;
    };
    /// The files that a field has, in their order, kept in place: the size of a table asks every field.
    struct Files {
        std::array<LabelledFile, 4> items;
        std::size_t count = 0;

        const LabelledFile* begin() const { return items.data(); }
        const LabelledFile* end() const { return items.data() + count; }
    };

    mutable std::mutex mKeptKeyBoundsLock;
    std::shared_ptr<const KeptKeyBounds> mKeptKeyBounds;

    bool HasFlags(FieldFlags inMask) const { return (mFlags & inMask) == inMask; }
    /// Every change of the flags goes through here, since the tables' add roads are settled on them.
    void ChangeFlags(FieldFlags inFlags);
    [[noreturn]] void ThrowNotOpen() const;
    Files get_Files() const;
    void InitNullFile();
    void ForgetFiles();

    I_DatabaseEx* get_Database() const;
    bool get_WantsIndex() const;
    bool get_IsKeyMissing() const;
    void NameIndex();
    smart_ptr<I_Index> MakeIndexObject(bool inForWrite);
    void AdoptIndex(smart_ptr<I_Index> inIndex);
    /// inHashesUnits makes a hash index hash the units of texts, as one written before sort keys did.
    void FillNewIndex(bool inHashesUnits = false);
    void OpenIndex();
    void OpenIndexFile();
    void ForgetIndex();
    void SettleDeferredAdds();

    I_FieldEx* mField;
    /// Set by ThrowOut to the name of the table and the field: the field has left its table, by a drop or
    /// by a conversion that replaced it, and whoever still holds it (a cursor opened before) reads nothing.
    std::optional<String> mThrownOutName;
    FieldFlags mFlags;
    std::uint32_t mSlotSize = 0;
    smart_ptr<FileOfBits> mNullFile;
    smart_ptr<I_Method> mMethod;
    /// Receives a slot that lies across two pages.
    std::vector<std::uint8_t> mSlotBuffer;

    smart_ptr<I_Index> mIndex;
    smart_ptr<I_File> mIndexFile;
    /// A rebuilt index keeps its ID. 0 until the first one is made.
    std::int32_t mIndexID = 0;
    bool mIndexIsTemporary = false;
    /// The index is listed, but cannot be opened before the encryption key has been offered.
    bool mIndexAwaitsKey = false;
    bool mIsFillingIndex = false;
    /// The table has added records that the index takes only at the end of its deferred adds: whoever
    /// next reaches the index, or drops it, has the table bring it up to date first.
    bool mAwaitsDeferredAdds = false;
};

/// Tells whether a storage's files still hold the values and NULL marks that they held when it was taken.
/// It holds the files, so that another file cannot take the place of one of them unnoticed.
class StoredValuesStamp {
public:
    /// inStorage has its files.
    explicit StoredValuesStamp(const FldStorage& inStorage);

    bool IsCurrent(const FldStorage& inStorage) const;

private:
    smart_ptr<LogicalFile_Imp> mDataFile;
    smart_ptr<FileOfBits> mNullFile;
    std::uint64_t mDataChanges;
    std::uint64_t mNullChanges;
};

/// A BOOLEAN field keeps a bit for each record. The bits serve as its index.
class FldStorage_Bool final : public FldStorage {
public:
    using FldStorage::FldStorage;

    FileOfBits& get_Bits() const { return static_cast<FileOfBits&>(get_DataFile()); }

private:
    void InitValueFiles() override;
    bool get_HasIndexFile() const override { return false; }
    std::uint32_t get_StoredCount() override;
    void ResizeValueFiles(std::uint32_t inCount) override;
};

}  // namespace ork
