/*
 * Stores records as chains of equal segments behind a file header of kFileHeaderSize bytes;
 * segment n starts at kFileHeaderSize + (n - 1) * the segment size. Reads and writes check the
 * record's first segment, let SeekSegment find the one for an offset, and follow the next links
 * from there. Writes that need room call AllocateSegment, which takes the head of the freed chain
 * or lengthens the file, while cuts and deletions hand segments to FreeSegments. The stored
 * segment size and the freed head are cached in members that EnsureHeader fills, so code that uses
 * those members must first pass through a call that loads them. mLastUsedSegment is a mere hint,
 * checked against the file before use.
 */
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

constexpr std::uint64_t kSegmentSizeOffset = 0;
// The number of the first freed segment; 0 when none is free.
constexpr std::uint64_t kFirstDeletedOffset = 4;

/// The upper half of a segment's flags word says whether the record is compressed.
constexpr std::uint32_t kCompressedMask = 0xFFFF0000;
// Setting the flag rewrites the whole upper half and keeps the lower one: flags of 0x00030005 read
// as compressed, and become 0x00010005 when set again or 0x00000005 when cleared.
constexpr std::uint32_t kCompressed = 0x00010000;

}  // namespace

SegmentFile::SegmentFile(smart_ptr<I_File> inFile, std::uint32_t inSegmentSize, const String& inName)
    : LogicalFile_Imp(std::move(inFile)), mNewSegmentSize(inSegmentSize), mName(inName) {}

// The file's header

void SegmentFile::Create() {
    if (mNewSegmentSize <= kSegmentHeaderSize) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "the segment size leaves no room for data");
    }
    LogicalFile_Imp::Create();
    put_Length(kFileHeaderSize);
    // The size goes into the file because later work goes by the stored value: the constructor's
    // size is used in Create alone, and mSegmentSize is filled by EnsureHeader.
    Write_ulong(kSegmentSizeOffset, mNewSegmentSize);
    Flush();
}

// A segment size of 0 makes EnsureHeader read the header again; the freed head and the seek hint
// must go with it, since they describe the same content.
void SegmentFile::ForgetContent() {
    mSegmentSize = 0;
    mFirstDeleted = 0;
    mLastUsedSegment = 0;
}

void SegmentFile::EnsureHeader() {
    // mSegmentSize doubles as the mark that the header is loaded, so it is read last: if either
    // read throws, it stays 0 and the next call tries again.
    if (mSegmentSize == 0) {
        mFirstDeleted = Read_ulong(kFirstDeletedOffset);
        mSegmentSize = Read_ulong(kSegmentSizeOffset);
    }
}

// Writes the file before the member, so a write that throws leaves the cached head as it was.
void SegmentFile::put_FirstDeleted(std::uint32_t inSegment) {
    Write_ulong(kFirstDeletedOffset, inSegment);
    mFirstDeleted = inSegment;
}

std::uint32_t SegmentFile::get_SegmentSize() {
    EnsureHeader();
    return mSegmentSize;
}

std::uint32_t SegmentFile::get_SegmentCount() {
    // A stored size that leaves no room for data counts as no segments, which also keeps a size of
    // 0 out of the division below. The division drops an incomplete segment at the end of the
    // file.
    if (get_SegmentSize() <= kSegmentHeaderSize || get_IsEmpty()) {
        return 0;
    }
    return static_cast<std::uint32_t>((get_Length() - kFileHeaderSize) / mSegmentSize);
}

bool SegmentFile::get_IsCompact() {
    EnsureHeader();
    return mFirstDeleted == 0;
}

// Segments

void SegmentFile::ThrowWrongSegment(std::uint32_t inSegment) {
    throw xInternalError(ERR_INTERNAL_WRONG_SEGMENT, mName, ToString(inSegment),
                         ToString(get_SegmentCount()));
}

void SegmentFile::ThrowDamaged(const String& inFault) const {
    throw xInternalError(ERR_INTERNAL_DATA_CORRUPTED, inFault);
}

String SegmentFile::NameSegment(std::uint32_t inSegment) const {
    return "segment " + ToString(inSegment) + " of \"" + mName + "\"";
}

// Sorts out which check of ReadFirstSegment or ViewShortRecord failed: a wrong index or first link
// means the number is not a record's start; otherwise the length was too great.
void SegmentFile::ThrowNoFirstSegment(const Segment& inSegment) {
    if (inSegment.index != 1 || inSegment.first != inSegment.number) {
        ThrowDamaged(NameSegment(inSegment.number) + " does not begin a value");
    }
    ThrowDamaged("the value at " + NameSegment(inSegment.number) + " is longer (" +
                 ToString(inSegment.dataLength) + " bytes) than the file");
}

void SegmentFile::ThrowShortChain(const Segment& inSegment) {
    throw xInternalError(ERR_INTERNAL_EMBFILE_EOF, "the value at " + NameSegment(inSegment.first) +
                                                       " ends at segment " + ToString(inSegment.number) +
                                                       ", short of its length");
}

void SegmentFile::ThrowBrokenChain(const Segment& inSegment, std::uint32_t inNext) {
    ThrowDamaged("the value at " + NameSegment(inSegment.first) + " goes on at segment " + ToString(inNext) +
                 ", which is not part of it");
}

std::uint64_t SegmentFile::get_SegmentOffset(std::uint32_t inSegment) {
    // Segment 0 fails here too: 0 - 1 wraps to the largest 32-bit number, which is not below the
    // count.
    if (inSegment - 1 >= get_SegmentCount()) {
        ThrowWrongSegment(inSegment);
    }
    return kFileHeaderSize + std::uint64_t{inSegment - 1} * mSegmentSize;
}

std::uint64_t SegmentFile::get_DataOffset(const Segment& inSegment) {
    return get_SegmentOffset(inSegment.number) + kSegmentHeaderSize;
}

SegmentFile::Segment SegmentFile::ReadSegment(std::uint32_t inNumber) {
    // Ties the field table to the header size: 9 words of 4 bytes make 36. A field added to one
    // without the other would shift the data area or overrun the buffer.
    static_assert(std::size(kStoredFields) * sizeof(std::uint32_t) == kSegmentHeaderSize);
    Segment segment{.number = inNumber};
    // One read of the whole header: every value read from the file reads one or more.
    std::uint8_t header[kSegmentHeaderSize];
    Read(header, get_SegmentOffset(inNumber), kSegmentHeaderSize);
    const bool needsSwap = get_NeedByteSwap();
    const std::uint8_t* word = header;
    for (const auto field : kStoredFields) {
        segment.*field = LoadNumber<std::uint32_t>(word, needsSwap);
        word += sizeof(std::uint32_t);
    }
    return segment;
}

// The segment's number is not stored; it only decides where the header goes.
void SegmentFile::WriteSegment(const Segment& inSegment) {
    // One write of the whole header, as it is read.
    std::uint8_t bytes[kSegmentHeaderSize];
    std::uint8_t* word = bytes;
    for (const auto field : kStoredFields) {
        StoreNumber<std::uint32_t>(word, inSegment.*field, get_NeedByteSwap());
        word += sizeof(std::uint32_t);
    }
    Write(bytes, get_SegmentOffset(inSegment.number), kSegmentHeaderSize);
}

// Reads the header afresh, so changes written since the caller took its own copy of the segment
// survive.
void SegmentFile::SetField(std::uint32_t inNumber, std::uint32_t Segment::*inField, std::uint32_t inValue) {
    Segment segment = ReadSegment(inNumber);
    segment.*inField = inValue;
    WriteSegment(segment);
}

SegmentFile::Segment SegmentFile::ReadFirstSegment(std::uint32_t inNumber) {
    const Segment segment = ReadSegment(inNumber);
    // A value cannot be longer than the file that holds it, so a damaged length is caught before
    // callers use it to walk the chain.
    if (segment.index != 1 || segment.first != inNumber || segment.dataLength > get_Length()) {
        ThrowNoFirstSegment(segment);
    }
    return segment;
}

SegmentFile::Segment SegmentFile::ReadNextSegment(const Segment& inSegment) {
    if (inSegment.next == 0) {
        ThrowShortChain(inSegment);
    }
    // The rising index also rules out a chain that runs in a circle.
    const Segment next = ReadSegment(inSegment.next);
    if (next.index != inSegment.index + 1 || next.first != inSegment.first) {
        ThrowBrokenChain(inSegment, next.number);
    }
    return next;
}

/// The segment that holds the byte before inOffset; the first one for offset 0.
SegmentFile::Segment SegmentFile::SeekSegment(const Segment& inFirst, std::uint32_t inOffset) {
    // An offset on a boundary belongs to the segment before it. With 100 data bytes per segment,
    // offset 100 gives index 99 / 100 + 1 = 1 and offset 101 gives 2. So appending to a record
    // that exactly fills its last segment finds that segment, and not one that does not exist yet.
    const std::uint32_t index = inOffset == 0 ? 1 : (inOffset - 1) / get_DataSize() + 1;
    Segment segment = inFirst;
    // The hint may be 0, which wraps and fails the test, or may name a segment that has since been
    // cut off, freed or given to another record. Only a later segment of this record at or before
    // the target is taken; asking for an index above 1 keeps out freed segments, whose index is 0
    // and whose first field is a link of the freed chain.
    if (index > 1 && mLastUsedSegment - 1 < get_SegmentCount()) {
        const Segment lastUsed = ReadSegment(mLastUsedSegment);
        if (lastUsed.first == inFirst.number && lastUsed.index > 1 && lastUsed.index <= index) {
            segment = lastUsed;
        }
    }
    while (segment.index < index) {
        segment = ReadNextSegment(segment);
    }
    return segment;
}

// Reading

std::uint32_t SegmentFile::get_RecordLength(std::uint32_t inFirst) {
    return ReadFirstSegment(inFirst).dataLength;
}

std::uint32_t SegmentFile::get_OriginalLength(std::uint32_t inFirst) {
    return ReadFirstSegment(inFirst).originalLength;
}

bool SegmentFile::get_IsCompressed(std::uint32_t inFirst) {
    return (ReadFirstSegment(inFirst).flags & kCompressedMask) != 0;
}

void SegmentFile::ReadRecord(void* outBytes, std::uint32_t inLength, std::uint32_t inFirst) {
    ReadRecordPart(outBytes, inLength, inFirst, 0);
}

void SegmentFile::ReadRecordPart(void* outBytes, std::uint32_t inLength, std::uint32_t inFirst,
                                 std::uint32_t inOffset) {
    if (inFirst == 0) {
        return;
    }
    const Segment first = ReadFirstSegment(inFirst);
    if (inOffset > first.dataLength) {
        ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF);
    }
    const std::uint32_t available = std::min(inLength, first.dataLength - inOffset);

    Segment segment = SeekSegment(first, inOffset);
    // The place within the segment. With 100 data bytes per segment, reading 120 bytes from offset
    // 250 starts in segment 3 at place 50, takes 50 bytes there and 70 from the start of segment
    // 4. At a boundary the place equals the data size, the first count is 0, and the loop goes
    // straight on to the next segment.
    std::uint32_t place = inOffset - (segment.index - 1) * get_DataSize();
    for (std::uint32_t done = 0; done < available; place = 0) {
        const std::uint32_t count = std::min(available - done, get_DataSize() - place);
        done += Read(static_cast<std::uint8_t*>(outBytes) + done, get_DataOffset(segment) + place, count);
        if (done < available) {
            segment = ReadNextSegment(segment);
        }
    }
    mLastUsedSegment = segment.number;

    // Reading at the very end finds nothing, which is no error.
    if (available != 0 && available < inLength) {
        // The bytes that exist have been copied out by now; the error tells that the caller asked
        // for more.
        ThrowShortChain(segment);
    }
}

bool SegmentFile::ViewShortRecord(std::uint32_t inFirst, std::span<const std::uint8_t>& outBytes) {
    outBytes = {};
    const std::uint32_t segmentSize = get_SegmentSize();
    // An inFirst of 0 throws here, while ReadRecordPart returns without reading.
    const std::span<const std::uint8_t> view = ViewBytes(get_SegmentOffset(inFirst));
    if (view.size() < segmentSize) {
        return false;
    }
    const auto word = [&](std::size_t inPlace) {
        return LoadNumber<std::uint32_t>(view.data() + inPlace * sizeof(std::uint32_t), get_NeedByteSwap());
    };
    const std::uint32_t dataLength = word(PlaceOf(&Segment::dataLength));
    // The header is checked in place, without the copy that ReadSegment makes; only a failure
    // reads the segment properly, for the error text.
    if (word(PlaceOf(&Segment::index)) != 1 || word(PlaceOf(&Segment::first)) != inFirst ||
        dataLength > get_Length()) {
        ThrowNoFirstSegment(ReadSegment(inFirst));
    }
    if (dataLength > segmentSize - kSegmentHeaderSize) {
        return false;
    }
    outBytes = view.subspan(kSegmentHeaderSize, dataLength);
    return true;
}

// Writing

void SegmentFile::put_OriginalLength(std::uint32_t inFirst, std::uint32_t inLength) {
    Segment first = ReadFirstSegment(inFirst);
    first.originalLength = inLength;
    WriteSegment(first);
}

void SegmentFile::put_IsCompressed(std::uint32_t inFirst, bool inCompressed) {
    Segment first = ReadFirstSegment(inFirst);
    first.flags = (first.flags & ~kCompressedMask) | (inCompressed ? kCompressed : 0);
    WriteSegment(first);
}

std::uint32_t SegmentFile::WriteRecord(const void* inBytes, std::uint32_t inLength, std::uint32_t inFirst) {
    // A new record that fits one segment skips the general path, which would write the header
    // several times.
    if (inFirst == 0 && inLength <= get_DataSize()) {
        return WriteShortRecord(static_cast<const std::uint8_t*>(inBytes), inLength);
    }
    const Segment first = inFirst == 0 ? StartRecord(inLength) : ReadFirstSegment(inFirst);
    WriteData(first, static_cast<const std::uint8_t*>(inBytes), inLength, 0);
    // WriteData only ever raises the stored length, so a shorter value needs the cut. The first
    // segment is read again because WriteData may have rewritten its header, and CutRecord may
    // write its copy back. The original length and the compressed flag of an existing record stay
    // as they were.
    if (inLength < first.dataLength) {
        CutRecord(ReadSegment(first.number), inLength);
    }
    return first.number;
}

std::uint32_t SegmentFile::WriteRecordPart(const void* inBytes, std::uint32_t inLength, std::uint32_t inFirst,
                                           std::uint32_t inOffset) {
    const std::uint32_t oldLength = inFirst == 0 ? 0 : get_RecordLength(inFirst);
    // A part may not leave a gap after the old end, and its own end must fit in 32 bits. The
    // second test subtracts because the sum inOffset + inLength could wrap.
    if (inOffset > oldLength || inLength > UINT32_MAX - inOffset) {
        ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF);
    }
    const Segment first = inFirst == 0 ? StartRecord(0) : ReadSegment(inFirst);
    WriteData(first, static_cast<const std::uint8_t*>(inBytes), inLength, inOffset);
    return first.number;
}

void SegmentFile::ResizeRecord(std::uint32_t inFirst, std::uint32_t inLength) {
    if (inFirst == 0) {
        return;
    }
    const Segment first = ReadFirstSegment(inFirst);
    if (inLength > first.dataLength) {
        // Null bytes make WriteData fill the added range with zeros.
        WriteData(first, nullptr, inLength - first.dataLength, first.dataLength);
    } else if (inLength < first.dataLength) {
        CutRecord(first, inLength);
    }
}

/// A new record that fits one segment gets its header, with its lengths, in one write.
std::uint32_t SegmentFile::WriteShortRecord(const std::uint8_t* inBytes, std::uint32_t inLength) {
    const std::uint32_t number = AllocateSegment();
    const Segment first{.number = number,
                        .first = number,
                        .index = 1,
                        .bytesInSegment = inLength,
                        .dataLength = inLength,
                        .originalLength = inLength};
    WriteSegment(first);
    // Without bytes the record reads as zeros, since AllocateSegment hands out a cleared data
    // area.
    if (inBytes) {
        Write(inBytes, get_DataOffset(first), inLength);
    }
    mLastUsedSegment = number;
    return number;
}

// The data length starts at 0 and is set at the end of WriteData, once the bytes are in place.
SegmentFile::Segment SegmentFile::StartRecord(std::uint32_t inOriginalLength) {
    const std::uint32_t number = AllocateSegment();
    const Segment first{.number = number, .first = number, .index = 1, .originalLength = inOriginalLength};
    WriteSegment(first);
    return first;
}

SegmentFile::Segment SegmentFile::AppendSegment(const Segment& inLast) {
    const Segment added{
        .number = AllocateSegment(), .prev = inLast.number, .first = inLast.first, .index = inLast.index + 1};
    // The new header is written before the old last segment points to it, so the link leads to a
    // finished header. SetField keeps the byte count that WriteData has just stored in that old
    // last segment.
    WriteSegment(added);
    SetField(inLast.number, &Segment::next, added.number);
    return added;
}

/// Null bytes stand for zeros.
void SegmentFile::WriteData(const Segment& inFirst, const std::uint8_t* inBytes, std::uint32_t inLength,
                            std::uint32_t inOffset) {
    Segment segment = SeekSegment(inFirst, inOffset);
    std::uint32_t place = inOffset - (segment.index - 1) * get_DataSize();
    for (std::uint32_t done = 0; done < inLength; place = 0) {
        const std::uint32_t count = std::min(inLength - done, get_DataSize() - place);
        // The header is written only when the used part of the segment grows; overwriting bytes
        // within it leaves the header alone.
        if (place + count > segment.bytesInSegment) {
            segment.bytesInSegment = place + count;
            WriteSegment(segment);
        }
        if (inBytes) {
            Write(inBytes + done, get_DataOffset(segment) + place, count);
        } else {
            FillBy(get_DataOffset(segment) + place, count, 0);
        }
        done += count;
        if (done < inLength) {
            // Existing segments are reused first. With 100 data bytes per segment, adding 100
            // bytes to a record of 250 fills places 50 to 99 of segment 3, then appends segment 4
            // for the other 50.
            segment = segment.next != 0 ? ReadNextSegment(segment) : AppendSegment(segment);
        }
    }
    mLastUsedSegment = segment.number;

    // Uses SetField and not inFirst, whose next link and byte count may be out of date after the
    // loop.
    if (inOffset + inLength > inFirst.dataLength) {
        SetField(inFirst.number, &Segment::dataLength, inOffset + inLength);
    }
}

void SegmentFile::CutRecord(const Segment& inFirst, std::uint32_t inLength) {
    Segment last = SeekSegment(inFirst, inLength);
    // The surplus must be listed before the next link is cleared, for that link is the only way to
    // it.
    const std::vector<std::uint32_t> surplus = ListSegmentsAfter(last);

    last.next = 0;
    // With 100 data bytes per segment, a cut to 200 ends in segment 2 with 100 bytes, and a cut to
    // 0 keeps the first segment with none.
    last.bytesInSegment = inLength - (last.index - 1) * get_DataSize();
    WriteSegment(last);
    FillBy(get_DataOffset(last) + last.bytesInSegment, get_DataSize() - last.bytesInSegment, 0);
    // Must follow the write of the last segment: when that is also the first, its copy still
    // carries the old length. The surplus is freed last, when the record no longer refers to it.
    SetField(inFirst.number, &Segment::dataLength, inLength);
    FreeSegments(surplus);
}

void SegmentFile::DeleteRecord(std::uint32_t inFirst) {
    // Ignores 0, which wraps, and numbers past the end. For others the whole chain is walked
    // before anything is written, so a broken chain throws with the file unchanged.
    if (inFirst - 1 >= get_SegmentCount()) {
        return;
    }
    std::vector<std::uint32_t> segments = ListSegmentsAfter(ReadFirstSegment(inFirst));
    segments.insert(segments.begin(), inFirst);
    FreeSegments(segments);
}

void SegmentFile::DeleteAllRecords() {
    // The head is cleared before the file shrinks, or it would name a segment that is gone.
    if (!get_IsCompact()) {
        put_FirstDeleted(0);
    }
    put_Length(kFileHeaderSize);
}

std::vector<std::uint32_t> SegmentFile::ListSegmentsAfter(Segment inSegment) {
    std::vector<std::uint32_t> numbers;
    while (inSegment.next != 0) {
        inSegment = ReadNextSegment(inSegment);
        numbers.push_back(inSegment.number);
    }
    return numbers;
}

// Freed segments

/// The segment's data are zeros; its header is the caller's to write.
std::uint32_t SegmentFile::AllocateSegment() {
    // This call also loads the header, without which mFirstDeleted could be 0 merely for not
    // having been read.
    if (get_SegmentSize() <= kSegmentHeaderSize) {
        ThrowDamaged("the segments of \"" + mName + "\" are too short (" + ToString(mSegmentSize) +
                     " bytes) to hold any data");
    }
    if (mFirstDeleted == 0) {
        const std::uint32_t number = get_SegmentCount() + 1;
        put_SegmentCount(number);
        return number;
    }
    const Segment head = ReadDeletedSegment(mFirstDeleted);
    UnlinkDeleted(head);
    // Freeing rewrites only the header, so a reused segment still holds the old record's data
    // until this fill.
    FillBy(get_DataOffset(head), get_DataSize(), 0);
    return head.number;
}

SegmentFile::Segment SegmentFile::ReadDeletedSegment(std::uint32_t inNumber) {
    const Segment segment = ReadSegment(inNumber);
    // Index 0 is what marks a freed segment; handing out one that still belongs to a record would
    // overwrite its value.
    if (segment.index != 0) {
        ThrowDamaged(NameSegment(inNumber) + " is listed among the free segments, and holds a value");
    }
    return segment;
}

void SegmentFile::put_SegmentCount(std::uint32_t inCount) {
    put_Length(kFileHeaderSize + std::uint64_t{inCount} * mSegmentSize);
}

void SegmentFile::FreeSegments(const std::vector<std::uint32_t>& inNumbers) {
    if (inNumbers.empty()) {
        return;
    }
    // The new segments go in front of the old chain. Freeing 5, 6, 7 with 3 at the head gives 5,
    // 6, 7, 3: the old head's back link, kept in its first field, becomes 7, and segment 7 points
    // on to 3.
    if (mFirstDeleted != 0) {
        Segment oldHead = ReadDeletedSegment(mFirstDeleted);
        oldHead.first = inNumbers.back();
        WriteSegment(oldHead);
    }
    for (std::size_t i = 0; i < inNumbers.size(); ++i) {
        // Fields not named here become 0, the index among them, which marks the segment as free.
        WriteSegment({.number = inNumbers[i],
                      .next = i + 1 < inNumbers.size() ? inNumbers[i + 1] : mFirstDeleted,
                      .first = i > 0 ? inNumbers[i - 1] : 0});
    }
    put_FirstDeleted(inNumbers.front());
    TruncateFreeTail();
}

// Takes a segment out of any place in the freed chain by joining its neighbours. Its own header is
// left as it is, for the caller either reuses the segment or cuts it off.
void SegmentFile::UnlinkDeleted(const Segment& inSegment) {
    if (inSegment.next != 0) {
        Segment after = ReadDeletedSegment(inSegment.next);
        after.first = after.prev = inSegment.first;
        WriteSegment(after);
    }
    if (inSegment.number == mFirstDeleted) {
        put_FirstDeleted(inSegment.next);
    } else if (inSegment.first != 0) {
        Segment before = ReadDeletedSegment(inSegment.first);
        before.next = inSegment.next;
        WriteSegment(before);
    }
}

void SegmentFile::TruncateFreeTail() {
    for (std::uint32_t count = get_SegmentCount(); count > 0; --count) {
        const Segment last = ReadSegment(count);
        if (last.index != 0) {
            return;
        }
        // Unlinked before the file shrinks, so that the chain does not name a segment past the
        // end. With 3 and 5 free out of five segments, 5 is cut off, segment 4 stops the loop, and
        // 3 stays as a hole.
        UnlinkDeleted(last);
        put_SegmentCount(count - 1);
    }
}

void SegmentFile::RepairDeletedChain() {
    // Asking for the count first also loads mFirstDeleted. Segments of the dropped chain are not
    // linked again; they keep index 0, so TruncateFreeTail can still cut off those at the end.
    const std::uint32_t count = get_SegmentCount();
    if (mFirstDeleted > count) {
        put_FirstDeleted(0);
        Flush();
    }
}

std::uint32_t SegmentFile::Compact(std::uint32_t inMaxMoves, std::uint32_t& outOldFirst) {
    outOldFirst = 0;
    // Leaves a segment in use at the end, so that a hole from the freed chain lies before it and
    // the move goes toward the front. The call in the loop restores this after each move.
    TruncateFreeTail();
    for (std::uint32_t moves = 0; moves < inMaxMoves && mFirstDeleted != 0; ++moves) {
        const Segment last = ReadSegment(get_SegmentCount());
        const std::uint32_t hole = AllocateSegment();
        MoveSegment(last, hole);
        put_SegmentCount(last.number - 1);
        TruncateFreeTail();
        // Only a record's first segment is known to the owner, so the loop must stop for its
        // reference to be updated; moves of later segments go on. With five segments and 2 free, a
        // first segment at 5 moves to 2: the answer is 2, outOldFirst is 5, and four segments
        // remain.
        if (last.index == 1) {
            outOldFirst = last.number;
            return hole;
        }
    }
    return 0;
}

void SegmentFile::MoveSegment(Segment inSegment, std::uint32_t inTo) {
    std::vector<std::uint8_t> data(get_DataSize());
    Read(data.data(), get_DataOffset(inSegment), get_DataSize());

    if (inSegment.index == 1) {
        // Each segment of a record names its first one, so moving that one changes them all. The
        // list is complete before the first change, since ReadNextSegment compares these very
        // fields while it walks.
        for (const std::uint32_t later : ListSegmentsAfter(inSegment)) {
            SetField(later, &Segment::first, inTo);
        }
        inSegment.first = inTo;
    } else {
        // A later segment is named only by its neighbours, so the two links to it are enough.
        SetField(inSegment.prev, &Segment::next, inTo);
    }
    if (inSegment.next != 0) {
        SetField(inSegment.next, &Segment::prev, inTo);
    }
    inSegment.number = inTo;
    WriteSegment(inSegment);
    Write(data.data(), get_DataOffset(inSegment), get_DataSize());
}

}  // namespace ork
