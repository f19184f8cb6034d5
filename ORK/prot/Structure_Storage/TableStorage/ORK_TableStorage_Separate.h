#pragma once

#include <atomic>

#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

class LogicalFile_Imp;
class RecordLocker;

/// The storage of a table with a file for each field. Its own file says which RecIDs hold records: a header
/// with the two counts, then a bit for each RecID. While the storage is open all of that is also in memory,
/// and each change is written through, so reading takes no page and is safe from several threads. The bits
/// are read in when they are first asked for, so that opening a large table reads only its header.
class TableStorage_Separate final : public I_TableStorage {
public:
    /// inTable owns both the storage and ioLocker.
    TableStorage_Separate(I_TableEx& inTable, RecordLocker& ioLocker, ETableKind inKind, EStorageType inType);
    ~TableStorage_Separate() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool inValue) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    void ThrowOutFiles() override;

    I_TableEx* get_Table() const override { return &mTable; }
    ETableKind get_TableKind() const override { return mKind; }
    EStorageType get_StorageType() const override;
    smart_ptr<I_File> CreateFile(EFileKind inKind, std::uint16_t inNumber, EStorageType inType,
                                 bool inIsIndex, bool inTemporary) override;

    std::uint32_t get_RecCount() const override { return mRecCount; }
    std::uint32_t get_PhysicalRecCount() const override { return Live().get_MaxValue(); }
    void put_PhysicalRecCount(std::uint32_t inCount) override;
    bool IsRecordExists(RecID inRecID) const override { return Live().Include(inRecID); }
    void PrefetchRecords(std::span<const RecID> inRecIDs) const override {
        const BitSet& live = Live();
        for (const RecID recID : inRecIDs) {
            live.Prefetch(recID);
        }
    }
    bool AreRecordsExisting(std::span<const RecID> inRecIDs) const override {
        const BitSet& live = Live();
        // Without a branch for each, as the answer is nearly always yes.
        bool areAll = true;
        for (const RecID recID : inRecIDs) {
            areAll &= live.Include(recID);
        }
        return areAll;
    }
    smart_ptr<I_RowSet> SelectAllRecords() const override { return Live().Clone(); }

    RecID GetNewRecID() override;
    void AddRecord(RecID inRecID) override;
    RecID DeleteRecord(RecID inRecID) override;
    void DeleteRecords(std::span<const RecID> inRecIDs) override;
    void InitRecords(std::uint32_t inCount) override;

    RecID FirstRecID() override { return MoveTo(get_FirstRecID()); }
    RecID LastRecID() override { return MoveTo(get_LastRecID()); }
    RecID NextRecID() override { return MoveTo(Live().NextBit_1(mPosition)); }
    RecID PreviousRecID() override { return mPosition > 1 ? MoveTo(Live().PrevBit_1(mPosition)) : 0; }
    RecID GoToRecID(RecID inRecID) override { return IsRecordExists(inRecID) ? MoveTo(inRecID) : 0; }
    RecID get_FirstRecID() const override { return Live().NextBit_1(0); }
    RecID get_LastRecID() const override { return Live().get_GreatestItem(); }

    bool Diagnose(I_OStream* ioReport) const override;
    void SetRecCount(std::uint32_t inCount) override;

private:
    const BitSet& Live() const {
        ReadLiveOnce();
        return mLive;
    }
    BitSet& Live() {
        ReadLiveOnce();
        return mLive;
    }
    void ReadLiveOnce() const {
        if (!mHasReadLive.load(std::memory_order_acquire)) [[unlikely]] {
            ReadLive();
        }
    }

    RecID MoveTo(RecID inRecID) {
        mPosition = inRecID != 0 ? inRecID : mPosition;
        return inRecID;
    }

    EVolumeRole ChooseVolume(EFileKind inKind, bool inTemporary) const;
    LogicalFile_Imp& GetFile();
    void ReadFile();
    void ReadLive() const;
    void WriteHeader();
    void WriteBitOf(RecID inRecID);
    void CutAfter(RecID inLast);
    void ForgetRecords();
    void ThrowOutOwnFile();
    template <class Action>
    void ForEachFieldStorage(Action inAction) const;
    template <class Action>
    void ForEachIndexAndStore(Action inAction) const;

    I_TableEx& mTable;
    RecordLocker& mLocker;
    const ETableKind mKind;
    const EStorageType mStorageType;
    /// Made when it is first needed, since the table may be older than the database's volumes.
    smart_ptr<LogicalFile_Imp> mFile;
    bool mIsOpen = false;

    /// Its size is the physical record count. Reach it through Live(), which reads it in first.
    mutable BitSet mLive;
    mutable std::atomic<bool> mHasReadLive = true;
    /// The physical record count as far as the file holds bits for it, until mLive is read.
    std::uint32_t mStoredBitCount = 0;
    /// As stored: in a damaged table it differs from the count of mLive.
    std::uint32_t mRecCount = 0;
    /// No RecID up to this one is free.
    RecID mFullUpTo = 0;
    RecID mPosition = 0;
};

}  // namespace ork
