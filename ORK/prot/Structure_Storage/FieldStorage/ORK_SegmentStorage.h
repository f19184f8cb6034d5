#pragma once

#include <functional>
#include <memory>

#include "ORK/prot/Structure_Storage/FieldStorage/ORK_VarCharStorage.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"

namespace ork {

/// A storage that keeps long values as chains in a segment file. A chain is known by its first segment, 0
/// standing for none, and belongs to exactly one record. A stored chain is never rewritten: a record is
/// pointed at a new one before the old one is freed, so a failure in between loses nothing.
class SegmentStorage : public FldStorage {
public:
    using FldStorage::FldStorage;

    SegmentFile& get_SegmentFile() const { return static_cast<SegmentFile&>(Require(mSegmentFile)); }
    std::uint32_t get_SegmentSize() const { return mSegmentSize; }
    /// Serves a segment file that is yet to be made. A size outside 128 to 65,536 bytes is brought within
    /// them.
    void put_SegmentSize(std::uint32_t inSize);

    virtual std::uint32_t GetFirstSegment(RecID inRecID) = 0;
    virtual void PutFirstSegment(RecID inRecID, std::uint32_t inFirst) = 0;
    /// Hands the record a new chain, or none, and frees the one that it had.
    void ReplaceChain(RecID inRecID, std::uint32_t inFirst);

    /// The length of a chain's value, uncompressed.
    std::uint32_t GetDataSize(std::uint32_t inFirst);
    /// Copies as much of the value as fits, and answers how much that was.
    std::uint32_t ReadChain(std::uint32_t inFirst, std::span<std::uint8_t> outBytes);
    /// The whole value, valid until the next call or LetGoOfLongValue.
    StoredBytes ViewChain(std::uint32_t inFirst);
    /// Frees the room that ViewChain took for a value too long to keep it for the next: a reader that has
    /// taken such a value would otherwise leave a second copy of it here until another is read.
    void LetGoOfLongValue();
    /// Hands the whole value to inVisit, which must not use the storage: a short plain value is handed where
    /// it lies in the cache, without a copy.
    template <class Visit>
    void VisitChain(std::uint32_t inFirst, Visit&& inVisit) {
        StoredBytes bytes;
        if (IsChainCompressed(inFirst) || !get_SegmentFile().ViewShortRecord(inFirst, bytes)) {
            bytes = ViewChain(inFirst);
        }
        inVisit(bytes);
        LetGoOfLongValue();
    }

    // Each of these makes a new chain.

    std::uint32_t WriteChain(StoredBytes inBytes, bool inCompress);
    std::uint32_t WriteRawChain(StoredBytes inStored, std::uint32_t inOriginalLength);
    std::uint32_t CopyChain(std::uint32_t inFirst);

    /// Converts every chain and sets or clears kFieldCompressed. inStaysPlain, when given, picks the values
    /// that are not worth compressing. inOnSwitched runs before the old chains are freed; after an
    /// earlier failure all is as before.
    void SwitchCompression(bool inCompress, const std::function<bool(StoredBytes)>& inStaysPlain,
                           const std::function<void()>& inOnSwitched);

    /// Moves up to inCount chains into holes; true when no hole is left.
    bool Compact(std::uint32_t inCount);

protected:
    void InitSegmentFile();
    void FreeChainsAfter(std::uint32_t inCount);

    virtual bool IsChainCompressed(std::uint32_t inFirst) = 0;
    virtual void OnChainCompressed(std::uint32_t /*inFirst*/) {}

private:
    struct ChainChange {
        RecID recID;
        std::uint32_t oldFirst;
        std::uint32_t newFirst;
    };

    /// ReadChain of inSize bytes, the value's length or less, which fit outBytes.
    std::uint32_t ReadChainOfSize(std::uint32_t inFirst, std::uint32_t inSize,
                                  std::span<std::uint8_t> outBytes);
    /// Hands the stored bytes of a chain out block by block; an empty block is the end.
    std::function<StoredBytes()> MakeChainReader(std::uint32_t inFirst);
    void RepointRecords(std::span<const ChainChange> inChanges);

    std::uint32_t mSegmentSize = kDefaultFieldSegmentSize;
    /// Where ViewChain gathers a value, of mValueRoom bytes.
    std::unique_ptr<std::uint8_t[]> mValueBuffer;
    std::size_t mValueRoom = 0;
    std::vector<std::uint8_t> mBlockBuffer;
};

/// The storage of BLOB, PICTURE, JSONB, TEXT and JSON fields. A record's slot holds its first segment, and 0
/// is NULL. Either all chains are compressed or none, as kFieldCompressed says.
class BLOBStorage final : public SegmentStorage {
public:
    BLOBStorage(I_FieldEx& inField, FieldFlags inFlags);

    std::uint32_t GetFirstSegment(RecID inRecID) override {
        return inRecID == 0 ? 0 : get_DataFile().Read_ulong(get_SlotOffset(inRecID));
    }

    void PutFirstSegment(RecID inRecID, std::uint32_t inFirst) override {
        get_DataFile().Write_ulong(get_SlotOffset(inRecID), inFirst);
    }

private:
    void InitValueFiles() override;
    bool get_HasNullMap() const override { return false; }
    bool get_IsDataFileEncrypted() const override { return false; }
    void ResizeValueFiles(std::uint32_t inCount) override;
    bool IsChainCompressed(std::uint32_t inFirst) override;
};

/// The storage of ARRAY and VARIANT fields. A record's entry in the var-char file is either a short value
/// or a reference to a chain, and each chain says itself whether it is compressed.
class BinaryExStorage final : public WithVarCharFile<SegmentStorage> {
public:
    using WithVarCharFile::WithVarCharFile;

    std::uint32_t GetFirstSegment(RecID inRecID) override;
    void PutFirstSegment(RecID inRecID, std::uint32_t inFirst) override;

    /// Valid until the storage's next use.
    StoredBytes ViewValue(RecID inRecID);
    void WriteValue(RecID inRecID, StoredBytes inBytes, bool inCompress);

private:
    void InitValueFiles() override;
    void ResizeValueFiles(std::uint32_t inCount) override;
    bool IsChainCompressed(std::uint32_t inFirst) override;
    void OnChainCompressed(std::uint32_t inFirst) override;
};

}  // namespace ork
