#pragma once

#include <cstdint>
#include <vector>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZShared/Strings/String.h"

namespace ork {

class BitSet;
class I_OStream;

/// Records of any length, each a chain of segments of one size. A record is known by the number
/// of its first segment, which its owner keeps; 0 stands for no record. Freed segments form a
/// chain of their own and are used again before the file grows.
class SegmentFile final : public LogicalFile_Imp {
public:
    static constexpr std::uint32_t kFileHeaderSize = 1024;
    static constexpr std::uint32_t kSegmentHeaderSize = 36;

    /// inSegmentSize serves Create and must exceed kSegmentHeaderSize; inName is for error texts.
    SegmentFile(smart_ptr<I_File> inFile, std::uint32_t inSegmentSize, const String& inName);

    void Create() override;
    bool get_IsEmpty() const override { return get_Length() <= kFileHeaderSize; }

    /// Reading past a record's end fails with ERR_INTERNAL_EMBFILE_EOF.
    void ReadRecord(void* outBytes, std::uint32_t inLength, std::uint32_t inFirst);
    void ReadRecordPart(void* outBytes, std::uint32_t inLength, std::uint32_t inFirst,
                        std::uint32_t inOffset);

    /// The bytes of a record that lies whole in its first segment, where they lie in the cache, valid until
    /// this file's next use; empty with false for a longer record or one whose segment crosses a page's end,
    /// which ReadRecord reads. The checks are those of ReadRecord.
    bool ViewShortRecord(std::uint32_t inFirst, std::span<const std::uint8_t>& outBytes);

    /// Both make a new record when inFirst is 0, and answer the record's first segment.
    /// WriteRecord replaces the whole content; a part may start at the record's end at most.
    std::uint32_t WriteRecord(const void* inBytes, std::uint32_t inLength, std::uint32_t inFirst);
    std::uint32_t WriteRecordPart(const void* inBytes, std::uint32_t inLength, std::uint32_t inFirst,
                                  std::uint32_t inOffset);

    /// Added bytes are zeros. The record keeps its first segment, even when it becomes empty.
    void ResizeRecord(std::uint32_t inFirst, std::uint32_t inLength);

    void DeleteRecord(std::uint32_t inFirst);
    void DeleteAllRecords();

    std::uint32_t get_RecordLength(std::uint32_t inFirst);

    /// Kept for the owner: a second length, at first that of the new record, and a flag.
    std::uint32_t get_OriginalLength(std::uint32_t inFirst);
    void put_OriginalLength(std::uint32_t inFirst, std::uint32_t inLength);
    bool get_IsCompressed(std::uint32_t inFirst);
    void put_IsCompressed(std::uint32_t inFirst, bool inCompressed);

    std::uint32_t get_SegmentSize();
    std::uint32_t get_SegmentCount();
    std::uint64_t get_SegmentOffset(std::uint32_t inSegment);

    /// Moves up to inMaxMoves segments from the end of the file into holes. Stops after moving a
    /// record's first segment and answers its new number, with the old one in outOldFirst; else
    /// both are 0. The owner updates its reference and calls again until get_IsCompact.
    std::uint32_t Compact(std::uint32_t inMaxMoves, std::uint32_t& outOldFirst);
    bool get_IsCompact();

    /// Gives up a chain of freed segments whose head lies outside the file.
    void RepairDeletedChain();

    /// Checks the records that start at inFirstSegments, and the freed chain. outReport may be null.
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel, const BitSet& inFirstSegments);

    /// List the headers of all segments, or of one record's, for a developer.
    void Dump(I_OStream& outText);
    void DumpRecord(std::uint32_t inFirst, I_OStream& outText);

private:
    class Checker;

    /// A segment's number and its header.
    struct Segment {
        std::uint32_t number = 0;
        std::uint32_t next = 0;
        std::uint32_t prev = 0;
        std::uint32_t first = 0;  ///< In a freed segment, the one before it in the freed chain.
        std::uint32_t index = 0;  ///< The place in the record, from 1; 0 in a freed segment.
        std::uint32_t bytesInSegment = 0;
        std::uint32_t dataLength = 0;
        std::uint32_t originalLength = 0;
        std::uint32_t flags = 0;
        std::uint32_t reserved = 0;
    };

    /// The words of a segment's header, in stored order.
    static constexpr std::uint32_t Segment::*kStoredFields[] = {
        &Segment::next,           &Segment::prev,           &Segment::first,
        &Segment::index,          &Segment::bytesInSegment, &Segment::dataLength,
        &Segment::originalLength, &Segment::flags,          &Segment::reserved};

    /// The place of a word in the stored header.
    static consteval std::size_t PlaceOf(std::uint32_t Segment::*inField) {
        std::size_t place = 0;
        while (kStoredFields[place] != inField) {
            ++place;
        }
        return place;
    }

    void ForgetContent() override;
    void EnsureHeader();
    void put_FirstDeleted(std::uint32_t inSegment);
    std::uint32_t get_DataSize() { return get_SegmentSize() - kSegmentHeaderSize; }
    std::uint64_t get_DataOffset(const Segment& inSegment);
    /// For a segment that the file does not have.
    [[noreturn]] void ThrowWrongSegment(std::uint32_t inSegment);
    /// For a chain of segments that the stored bytes break: the text says what is damaged.
    [[noreturn]] void ThrowDamaged(const String& inFault) const;
    [[noreturn, gnu::cold]] void ThrowNoFirstSegment(const Segment& inSegment);
    [[noreturn, gnu::cold]] void ThrowBrokenChain(const Segment& inSegment, std::uint32_t inNext);
    /// For a chain that ends before the value's length, with ERR_INTERNAL_EMBFILE_EOF.
    [[noreturn, gnu::cold]] void ThrowShortChain(const Segment& inSegment);
    String NameSegment(std::uint32_t inSegment) const;

    Segment ReadSegment(std::uint32_t inNumber);
    Segment ReadFirstSegment(std::uint32_t inNumber);
    Segment ReadNextSegment(const Segment& inSegment);
    Segment SeekSegment(const Segment& inFirst, std::uint32_t inOffset);
    std::vector<std::uint32_t> ListSegmentsAfter(Segment inSegment);
    void WriteSegment(const Segment& inSegment);
    void SetField(std::uint32_t inNumber, std::uint32_t Segment::*inField, std::uint32_t inValue);

    Segment StartRecord(std::uint32_t inOriginalLength);
    std::uint32_t WriteShortRecord(const std::uint8_t* inBytes, std::uint32_t inLength);
    Segment AppendSegment(const Segment& inLast);
    void WriteData(const Segment& inFirst, const std::uint8_t* inBytes, std::uint32_t inLength,
                   std::uint32_t inOffset);
    void CutRecord(const Segment& inFirst, std::uint32_t inLength);

    std::uint32_t AllocateSegment();
    Segment ReadDeletedSegment(std::uint32_t inNumber);
    void put_SegmentCount(std::uint32_t inCount);
    void FreeSegments(const std::vector<std::uint32_t>& inNumbers);
    void UnlinkDeleted(const Segment& inSegment);
    void TruncateFreeTail();
    void MoveSegment(Segment inSegment, std::uint32_t inTo);

    void DumpHeader(I_OStream& outText);
    void DumpSegment(const Segment& inSegment, I_OStream& outText);

    const std::uint32_t mNewSegmentSize;
    const String mName;
    std::uint32_t mSegmentSize = 0;  ///< 0 until the file's header has been read.
    std::uint32_t mFirstDeleted = 0;

    /// Where the last transfer ended, so that streaming a long record does not walk it anew.
    std::uint32_t mLastUsedSegment = 0;
};

}  // namespace ork
