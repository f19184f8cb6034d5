#pragma once

#include "ORK/publ/Table/ORK_I_TableStorage.h"

namespace ork {

/// The storage of a derived table: a walk over the positions 1 to get_RecCount, and no files. The RecID at
/// a position is the position itself, unless a subclass says otherwise.
class TableStorage_Derived : public I_TableStorage, noncopyable {
public:
    /// inTable owns the storage.
    explicit TableStorage_Derived(I_TableEx& inTable) : mTable(inTable) {}

    /// 0 for a position outside the records.
    virtual RecID RecIDAt(std::uint32_t inPosition) const;
    /// 0 before the first move.
    std::uint32_t get_Position() const { return mPosition; }

    I_TableEx* get_Table() const final { return &mTable; }
    ETableKind get_TableKind() const final { return ETableKind::kInternalTemporary; }
    EStorageType get_StorageType() const override { return EStorageType::kDefault; }
    bool get_Exists() const final { return true; }
    bool get_IsOpen() const final { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override;
    std::uint64_t get_Size() const override { return 0; }

    std::uint32_t get_PhysicalRecCount() const final { return get_RecCount(); }
    bool IsRecordExists(RecID inRecID) const override { return RecIDAt(inRecID) != 0; }
    smart_ptr<I_RowSet> SelectAllRecords() const override;

    /// GoToRecID takes a position.
    RecID GoToRecID(RecID inPosition) final;
    RecID FirstRecID() final { return GoToRecID(1); }
    RecID LastRecID() final { return GoToRecID(get_RecCount()); }
    RecID NextRecID() final { return GoToRecID(mPosition + 1); }
    RecID PreviousRecID() final { return GoToRecID(mPosition - 1); }
    RecID get_FirstRecID() const final { return RecIDAt(1); }
    RecID get_LastRecID() const final { return RecIDAt(get_RecCount()); }

    // These concern files and their records.

    smart_ptr<I_File> CreateFile(EFileKind, std::uint16_t, EStorageType, bool, bool) final { return nullptr; }
    void Create() final {}
    void Open() final {}
    void Close() final {}
    void Flush() final {}
    void ThrowOut() final {}
    void ThrowOutFiles() final {}
    void put_PhysicalRecCount(std::uint32_t) final {}
    void InitRecords(std::uint32_t) final {}
    void SetRecCount(std::uint32_t) final {}
    RecID GetNewRecID() final { return 0; }
    void AddRecord(RecID) override {}
    RecID DeleteRecord(RecID) override { return 0; }
    bool Diagnose(I_OStream*) const final { return true; }

protected:
    std::uint32_t mPosition = 0;

private:
    I_TableEx& mTable;
};

}  // namespace ork
