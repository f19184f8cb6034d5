#pragma once

#include <optional>

#include "ORK/prot/Structure/Fields/ORK_FldChained_Imp.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"

namespace ork {

/// What BLOB and text fields share: each record that is not NULL has a chain of its own. Data that is
/// written waits in memory until the table stores the record, so an abandoned change leaves no chain behind.
class FldSegment_Imp : public RefCounted<FldChained_Imp, I_FldBlobEx> {
public:
    FldSegment_Imp(const String& inName, EValueType inType) : RefCounted(inName, inType) {}

    // I_FieldEx
    FieldFlags get_RequiredFlags() const override { return kFieldNullable; }
    std::uint32_t ReadRecord(RecID inRecID) override;
    std::uint32_t WriteRecord(RecID inRecID) override;
    smart_ptr<I_RowSet> FindNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                    Node_Explain* ioExplain) override;

    // I_FldBlobEx
    bool get_Compressed() const override { return HasFlags(kFieldCompressed); }
    void put_Compressed(bool inCompressed) override { SwitchCompression(inCompressed); }
    std::uint32_t get_SegmentSize() const override { return get_Chains().get_SegmentSize(); }
    void put_SegmentSize(std::uint32_t inSize) override;
    void put_DataSize(std::uint32_t inSize) override;
    std::uint32_t get_FirstSegment() const override;
    void DeleteData() override { put_IsNull(true); }
    void FromFile(I_Location& inLocation) override;
    void ToFile(I_Location& inLocation) override;
    bool Compact(std::uint32_t inCount) override { return get_Chains().Compact(inCount); }
    std::uint32_t GetRecordDataSize(RecID inRecID) override;
    std::uint32_t ReadRecordData(RecID inRecID, std::span<std::uint8_t> outData) override;
    bool get_RawDataMode() const override { return mIsRawDataMode; }
    void put_RawDataMode(bool inRaw) override { mIsRawDataMode = inRaw; }
    std::uint32_t ReadRecordSegment(RecID inRecID) override;
    std::uint32_t get_RawDataSize() const override;
    std::uint32_t ReadRawData(std::span<std::uint8_t> outData) override;
    void WriteRawData(std::span<const std::uint8_t> inData, std::uint32_t inOriginalLength) override;

protected:
    using Data = std::vector<std::uint8_t>;

    /// The current value as an uncompressed chain would hold it, valid until the field's next use.
    virtual StoredBytes ViewCurrentData() = 0;
    /// Changes the current value.
    virtual void SetCurrentData(Data inData) = 0;

    /// Gives a record a new chain, and answers the size of the data.
    std::uint32_t StoreData(RecID inRecID, StoredBytes inData);
    /// The record that the current value was last read from or written to.
    RecID get_SourceRecID() const { return mSourceRecID; }

    smart_ptr<FldStorage> MakeStorage(FieldFlags inFlags) override;
    void ReleaseStored(RecID inRecID) override { get_Chains().ReplaceChain(inRecID, 0); }

private:
    struct RawData {
        Data stored;
        std::uint32_t originalLength;
    };

    const char16_t* get_DiagnoseKind() const override { return u"Field.BLOB"; }
    bool DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) override;
    void ReportSharedChain(I_OStream& ioReport, std::span<const RecID> inOwners) const override;
    void RepairFiles() override;
    void ReadWhatRepairFilesNeeds() override;

    RecID mSourceRecID = 0;
    bool mIsRawDataMode = false;
    std::optional<RawData> mRawData;
};

}  // namespace ork
