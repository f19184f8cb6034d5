/*
 * Keeps a field's long values as chains of segments in a segment file, while the record's entry
 * holds the number of the chain's first segment, 0 standing for no chain. WriteChain writes a
 * value, compressing it through ChainWriter when asked; reading takes the size from GetDataSize,
 * which checks it against the file, and then copies or unpacks the chain. The two storages differ
 * in how they tell a compressed chain, and BinaryExStorage also keeps short values in the entry
 * itself. A replacement writes the new chain, repoints the record, then frees the old chain. Views
 * share the storage's buffers, so use one before the next read.
 */
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"

#include <algorithm>
#include <unordered_map>

#include "ORK/prot/Structure_Storage/SegmentFile/ORK_ChainReference.h"
#include "ZShared/Codecs/ZipCompressor.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"

namespace ork {
namespace {

/// One huge value should not leave a huge buffer behind.
constexpr std::size_t kLargestKeptBuffer = 1 << 20;
/// A value this long is rarely read, and copying it costs more than taking room for it again; kept, its room
/// would hold a second copy of it for as long as the storage lives.
constexpr std::size_t kLongestValueKept = 16 << 20;

constexpr std::uint32_t kMinSegmentSize = 128;
/// Every value takes a whole segment at least, written out to its end, so the size that a column's
/// definition, a dump or a stored schema asks for is bounded: at 2 GiB a value of one byte wrote 2 GiB of
/// zeros.
constexpr std::uint32_t kMaxSegmentSize = 1 << 16;
constexpr std::uint32_t kBlockSize = ZipCompressor::kDefaultBlockSize;

/// Builds a new chain from pieces, and frees it unless it is finished.
class ChainWriter : noncopyable {
public:
    explicit ChainWriter(SegmentFile& ioFile) : mFile(ioFile) {}

    void Append(StoredBytes inBytes) {
        // Subtracting on the right keeps the sum from wrapping: with 4,294,967,290 bytes written,
        // 5 more fit and 6 throw.
        if (inBytes.size() > UINT32_MAX - mLength) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value of 4 GiB or more");
        }
        const auto size = static_cast<std::uint32_t>(inBytes.size());
        // The first piece starts the chain and the later ones go in at offset mLength: pieces of
        // 100 and 50 bytes land at 0 and 100.
        mFirst = mFirst == 0 ? mFile.WriteRecord(inBytes.data(), size, 0)
                             : mFile.WriteRecordPart(inBytes.data(), size, mFirst, mLength);
        mLength += size;
    }

    /// Runs inFill, which appends the pieces, and answers the chain.
    template <class Fill>
    std::uint32_t Build(std::uint32_t inOriginalLength, Fill&& inFill) {
        try {
            inFill();
            // A fill that appended nothing must still yield a chain, since 0 would read as no
            // chain.
            if (mFirst == 0) {
                Append({});
            }
            mFile.put_OriginalLength(mFirst, inOriginalLength);
        } catch (const std::exception&) {
            // No record refers to these pieces yet, so nobody else could free them.
            mFile.DeleteRecord(mFirst);
            throw;
        }
        return mFirst;
    }

private:
    SegmentFile& mFile;
    std::uint32_t mFirst = 0;
    std::uint32_t mLength = 0;
};

// Applies to BinaryExStorage: a value of 2048 bytes can stay in the entry, one of 2049 goes to a
// chain.
constexpr std::size_t kLongestInlineValue = 2048;

}  // namespace

// SegmentStorage

void SegmentStorage::put_SegmentSize(std::uint32_t inSize) {
    // 100 becomes 128 and 1,000,000 becomes 65,536. InitSegmentFile hands the size to the segment
    // file, so it has to be set before that.
    mSegmentSize = std::clamp(inSize, kMinSegmentSize, kMaxSegmentSize);
}

// Where the table has no place for the file yet, mSegmentFile stays as it was.
void SegmentStorage::InitSegmentFile() {
    if (smart_ptr<I_File> file = MakeEncryptedFile(EFileKind::kSegments)) {
        mSegmentFile = MakeRef<SegmentFile>(std::move(file), mSegmentSize, get_QualifiedName());
    }
}

// The record is repointed before the old chain goes, so a failed write of the reference leaves it
// with a chain that still exists. An inFirst of 0 just frees the record's chain.
void SegmentStorage::ReplaceChain(RecID inRecID, std::uint32_t inFirst) {
    const std::uint32_t oldFirst = GetFirstSegment(inRecID);
    PutFirstSegment(inRecID, inFirst);
    if (oldFirst != 0) {
        get_SegmentFile().DeleteRecord(oldFirst);
    }
}

// Must run before the value files shrink, because the references to the chains are read from the
// entries about to go. With 5 records stored and inCount 3, the chains of records 5 and 4 are
// freed; a growing count frees none.
void SegmentStorage::FreeChainsAfter(std::uint32_t inCount) {
    if (inCount == 0) {
        get_SegmentFile().DeleteAllRecords();
        return;
    }
    for (RecID recID = get_StoredCount(); recID > inCount; --recID) {
        if (GetFirstSegment(recID) != 0) {
            ReplaceChain(recID, 0);
        }
    }
}

// Answers the length of the value as a reader gets it: the original length for a compressed chain,
// the stored length otherwise.
std::uint32_t SegmentStorage::GetDataSize(std::uint32_t inFirst) {
    if (inFirst == 0) {
        return 0;
    }
    SegmentFile& file = get_SegmentFile();
    const std::uint32_t storedSize = file.get_RecordLength(inFirst);
    const std::uint32_t size = IsChainCompressed(inFirst) ? file.get_OriginalLength(inFirst) : storedSize;
    // Callers allocate this much, so it must not come unchecked from the file.
    if (storedSize > file.get_Length() || size > storedSize * ZipCompressor::kMaxRatio) {
        throw xInternalError(ERR_INTERNAL_EMBFILE_EOF, "a value of \"" + get_QualifiedName() + "\" claims " +
                                                           ToString(size) +
                                                           " bytes, which its file cannot hold");
    }
    return size;
}

// The returned function yields the stored bytes block by block, then an empty view as the end
// mark: two and a half blocks come as two full ones, a half and an empty one. Each view lies in
// mBlockBuffer and is overwritten by the next call, so two readers cannot take turns.
std::function<StoredBytes()> SegmentStorage::MakeChainReader(std::uint32_t inFirst) {
    mBlockBuffer.resize(kBlockSize);
    const std::uint32_t length = get_SegmentFile().get_RecordLength(inFirst);
    return [this, inFirst, length, offset = std::uint32_t{0}]() mutable {
        const std::uint32_t size = std::min(length - offset, kBlockSize);
        if (size != 0) {
            get_SegmentFile().ReadRecordPart(mBlockBuffer.data(), size, inFirst, offset);
        }
        offset += size;
        return StoredBytes(mBlockBuffer).first(size);
    };
}

// Reads no more than outBytes has room for, so a short buffer receives the start of the value.
std::uint32_t SegmentStorage::ReadChain(std::uint32_t inFirst, std::span<std::uint8_t> outBytes) {
    return ReadChainOfSize(
        inFirst, static_cast<std::uint32_t>(std::min<std::size_t>(GetDataSize(inFirst), outBytes.size())),
        outBytes);
}

// outBytes must have room for inSize bytes, and inSize should come from GetDataSize, whose checks
// are not repeated here.
std::uint32_t SegmentStorage::ReadChainOfSize(std::uint32_t inFirst, std::uint32_t inSize,
                                              std::span<std::uint8_t> outBytes) {
    const std::uint32_t size = inSize;
    if (size == 0) {
        return 0;
    }
    if (!IsChainCompressed(inFirst)) {
        get_SegmentFile().ReadRecord(outBytes.data(), size, inFirst);
        return size;
    }

    std::span<std::uint8_t> room = outBytes.first(size);
    ZipCompressor().Uncompress(MakeChainReader(inFirst), [&](StoredBytes inBlock) {
        // Once the room is full the count is 0, so the rest of a value that is only read in part
        // is unpacked and dropped.
        const std::size_t count = std::min(inBlock.size(), room.size());
        std::copy_n(inBlock.begin(), count, room.begin());
        room = room.subspan(count);
    });
    if (!room.empty()) {
        throw xInternalError(ERR_INTERNAL_EMBFILE_EOF,
                             "a value of \"" + get_QualifiedName() + "\" is shorter than its stored length");
    }
    return size;
}

StoredBytes SegmentStorage::ViewChain(std::uint32_t inFirst) {
    const std::uint32_t size = GetDataSize(inFirst);
    // Room grows when the value does not fit, and shrinks when a value of at most 1 MiB finds a
    // larger buffer. After a value of 5 MiB, one of 3 MiB reuses its room, while one of 10 bytes
    // replaces it.
    if (size > mValueRoom || (size <= kLargestKeptBuffer && mValueRoom > kLargestKeptBuffer)) {
        // The old room goes first, so that a long value is never held twice here; the new one is not
        // cleared, since only the bytes read into it are handed out.
        const std::uint32_t room = std::max(size, kBlockSize);
        mValueBuffer.reset();
        // Zeroed before the allocation, so that if it throws the storage does not claim room it no
        // longer has.
        mValueRoom = 0;
        mValueBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        mValueRoom = room;
    }
    const std::span<std::uint8_t> buffer(mValueBuffer.get(), mValueRoom);
    return StoredBytes(buffer).first(ReadChainOfSize(inFirst, size, buffer));
}

// Ends the life of a view from ViewChain when the room exceeds 16 MiB, so call it only when done
// with the value.
void SegmentStorage::LetGoOfLongValue() {
    if (mValueRoom > kLongestValueKept) {
        mValueBuffer.reset();
        mValueRoom = 0;
    }
}

std::uint32_t SegmentStorage::WriteChain(StoredBytes inBytes, bool inCompress) {
    if (inBytes.size() > UINT32_MAX) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value of 4 GiB or more");
    }
    const auto size = static_cast<std::uint32_t>(inBytes.size());
    // An empty value is stored plain even when compression is asked for;
    // BLOBStorage::IsChainCompressed relies on that.
    if (!inCompress || size == 0) {
        return get_SegmentFile().WriteRecord(inBytes.data(), size, 0);
    }

    ChainWriter writer(get_SegmentFile());
    const std::uint32_t first = writer.Build(size, [&] {
        // The source hands over the whole value on the first call and an empty view on the next,
        // which ends the input.
        ZipCompressor().Compress([&] { return std::exchange(inBytes, {}); },
                                 [&](StoredBytes inBlock) { writer.Append(inBlock); });
    });
    OnChainCompressed(first);
    return first;
}

// Stores the bytes as they come. inOriginalLength is the unpacked size, or 0 for plain bytes.
std::uint32_t SegmentStorage::WriteRawChain(StoredBytes inStored, std::uint32_t inOriginalLength) {
    ChainWriter writer(get_SegmentFile());
    return writer.Build(inOriginalLength, [&] { writer.Append(inStored); });
}

std::uint32_t SegmentStorage::CopyChain(std::uint32_t inFirst) {
    // The file remembers one position, so two chains taking turns would each be walked from their start.
    std::vector<std::uint8_t> stored(
        std::min<std::uint64_t>(get_SegmentFile().get_RecordLength(inFirst), get_SegmentFile().get_Length()));
    get_SegmentFile().ReadRecord(stored.data(), static_cast<std::uint32_t>(stored.size()), inFirst);
    return WriteRawChain(stored, get_SegmentFile().get_OriginalLength(inFirst));
}

// All new chains are written while the old ones, the references and the flag still stand, so a
// failure up to the repointing can be undone. Records without a chain, or already in the wanted
// form, are passed over.
void SegmentStorage::SwitchCompression(bool inCompress, const std::function<bool(StoredBytes)>& inStaysPlain,
                                       const std::function<void()>& inOnSwitched) {
    std::vector<ChainChange> changes;
    try {
        const std::uint32_t count = get_HasFiles() ? get_StoredCount() : 0;
        for (RecID recID = 1; recID <= count; ++recID) {
            const std::uint32_t first = GetFirstSegment(recID);
            if (first == 0 || IsChainCompressed(first) == inCompress) {
                continue;
            }
            const StoredBytes value = ViewChain(first);
            if (!inCompress) {
                changes.push_back({recID, first, WriteRawChain(value, 0)});
            } else if (!inStaysPlain || !inStaysPlain(value)) {
                changes.push_back({recID, first, WriteChain(value, true)});
            }
        }
        RepointRecords(changes);
    } catch (const std::exception&) {
        // RepointRecords has put the old references back by now, so no record leads to these
        // chains.
        for (const ChainChange& change : changes) {
            get_SegmentFile().DeleteRecord(change.newFirst);
        }
        throw;
    }

    // Only now may the flag change: BLOBStorage tells compressed chains by it, and the old values
    // had to be read under the old setting.
    inCompress ? SetFlags(kFieldCompressed) : ClearFlags(kFieldCompressed);
    inOnSwitched();
    for (const ChainChange& change : changes) {
        get_SegmentFile().DeleteRecord(change.oldFirst);
    }
}

void SegmentStorage::RepointRecords(std::span<const ChainChange> inChanges) {
    std::size_t done = 0;
    try {
        for (; done < inChanges.size(); ++done) {
            PutFirstSegment(inChanges[done].recID, inChanges[done].newFirst);
        }
    } catch (const std::exception&) {
        // done counts the writes that succeeded: if the third of five fails, the first two are put
        // back.
        for (const ChainChange& change : inChanges.first(done)) {
            PutFirstSegment(change.recID, change.oldFirst);
        }
        throw;
    }
}

// Takes at most inCount steps, and at least one, and answers whether the file is compact, so a
// caller can spread the work over several calls.
bool SegmentStorage::Compact(std::uint32_t inCount) {
    SegmentFile& file = get_SegmentFile();
    if (file.get_IsCompact()) {
        return true;
    }
    std::unordered_map<std::uint32_t, RecID> owners;
    for (RecID recID = get_StoredCount(); recID != 0; --recID) {
        // Maps each chain to its record, as the segment file reports moves by first segment only.
        // Records without a chain share the key 0.
        owners[GetFirstSegment(recID)] = recID;
    }

    for (std::uint32_t remaining = std::max(inCount, 1u); remaining != 0 && !file.get_IsCompact();
         --remaining) {
        std::uint32_t oldFirst = 0;
        const std::uint32_t newFirst = file.Compact(remaining, oldFirst);
        if (auto owner = owners.extract(oldFirst); owner && newFirst != 0) {
            PutFirstSegment(owner.mapped(), newFirst);
            // Entered under its new number so that a later step can move the chain again: after a
            // move from 7 to 3, the record is found under 3.
            owners[newFirst] = owner.mapped();
        }
    }
    return file.get_IsCompact();
}

// BLOBStorage

BLOBStorage::BLOBStorage(I_FieldEx& inField, FieldFlags inFlags) : SegmentStorage(inField, inFlags) {
    // A slot has room for just the number of a first segment.
    put_SlotSize(sizeof(std::uint32_t));
}

void BLOBStorage::InitValueFiles() {
    mDataFile = CreateLogicalFile(MakeFile(EFileKind::kData));
    InitSegmentFile();
}

void BLOBStorage::ResizeValueFiles(std::uint32_t inCount) {
    // Comes first, while the slots that lead to the chains still exist.
    FreeChainsAfter(inCount);
    SegmentStorage::ResizeValueFiles(inCount);
}

bool BLOBStorage::IsChainCompressed(std::uint32_t inFirst) {
    // One flag speaks for the whole field; an empty chain is excepted, since there is nothing to
    // unpack.
    return (get_Flags() & kFieldCompressed) != 0 && get_SegmentFile().get_RecordLength(inFirst) != 0;
}

// BinaryExStorage

void BinaryExStorage::InitValueFiles() {
    WithVarCharFile::InitValueFiles();
    InitSegmentFile();
}

void BinaryExStorage::ResizeValueFiles(std::uint32_t inCount) {
    FreeChainsAfter(inCount);
    WithVarCharFile::ResizeValueFiles(inCount);
}

bool BinaryExStorage::IsChainCompressed(std::uint32_t inFirst) {
    // Here each chain carries its own mark, so plain and compressed ones can stand side by side in
    // one field.
    return get_SegmentFile().get_IsCompressed(inFirst);
}

void BinaryExStorage::OnChainCompressed(std::uint32_t inFirst) {
    get_SegmentFile().put_IsCompressed(inFirst, true);
}

std::uint32_t BinaryExStorage::GetFirstSegment(RecID inRecID) {
    // With an empty reference file there is no entry to view, so the record has no chain.
    return get_VarCharFile().get_RefFile()->get_IsEmpty() ? 0 : ParseChainReference(ViewEntry(inRecID));
}

void BinaryExStorage::PutFirstSegment(RecID inRecID, std::uint32_t inFirst) {
    const ChainReference reference(inFirst);
    // With 0 the entry becomes empty, so the record then reads as an empty value.
    WriteEntry(inRecID, inFirst == 0 ? StoredBytes() : reference.get_Bytes());
}

StoredBytes BinaryExStorage::ViewValue(RecID inRecID) {
    const StoredBytes entry = ViewEntry(inRecID);
    const std::uint32_t first = ParseChainReference(entry);
    return first == 0 ? entry : ViewChain(first);
}

void BinaryExStorage::WriteValue(RecID inRecID, StoredBytes inBytes, bool inCompress) {
    // Short bytes that look like a reference go to a chain too, or ViewValue would take them for
    // one and follow it.
    if (inBytes.size() > kLongestInlineValue || LooksLikeChainReference(inBytes)) {
        ReplaceChain(inRecID, WriteChain(inBytes, inCompress));
        return;
    }
    // Fetched before the entry is overwritten, which loses the reference, and freed only after the
    // write has succeeded.
    const std::uint32_t oldFirst = GetFirstSegment(inRecID);
    WriteEntry(inRecID, inBytes);
    if (oldFirst != 0) {
        get_SegmentFile().DeleteRecord(oldFirst);
    }
}

}  // namespace ork
