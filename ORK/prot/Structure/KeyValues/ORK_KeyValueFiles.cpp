/*
 * Keeps the values of key-value pairs under RecIDs, and manages the files they are spread over. A
 * short image lies directly in the var-char file; a long one lies in a chain of segments, and its
 * var-char entry holds a reference to the first segment. The bit file marks the RecIDs in use, and
 * its header holds the pair count and the highest RecID. A caller opens or creates the files,
 * takes a RecID from FindFreeRecID and passes it to Add; Replace and Remove then accept only
 * RecIDs in use.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValueFiles.h"

#include <algorithm>

#include "ORK/prot/Structure_Storage/SegmentFile/ORK_ChainReference.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ZShared/Codecs/ZipCompressor.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

// Read when a store is constructed, so a change affects only stores constructed later.
std::uint32_t gKeyValueSegmentSize = 1024;

namespace {

// The header is two 32-bit numbers: the pair count in bytes 0 to 3 and the highest RecID in bytes
// 4 to 7. Another field would need a larger kHeaderSize.
constexpr std::uint64_t kPairCountOffset = 0;
constexpr std::uint64_t kHighestRecIDOffset = 4;
constexpr std::uint16_t kHeaderSize = 8;

/// The image of a VARIANT begins with the code of the type that it holds.
bool IsPicture(std::span<const std::uint8_t> inImage) {
    return !inImage.empty() && static_cast<EValueType>(inImage.front()) == EValueType::kPicture;
}

// Lengths are stored in 32 bits, so 4294967295 bytes still pass and one more throws instead of
// wrapping to 0.
std::uint32_t SizeOf(std::span<const std::uint8_t> inBytes) {
    if (inBytes.size() > UINT32_MAX) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value of 4 GiB or more");
    }
    return static_cast<std::uint32_t>(inBytes.size());
}

}  // namespace

// The index comes ready-made from the caller, so inMakeFile is not asked for kIndex here.
KeyValueFiles::KeyValueFiles(const FileMaker& inMakeFile, smart_ptr<I_Index> inIndex,
                             const String& inStoreName)
    : mStoreName(inStoreName),
      mBits(MakeRef<FileOfBits>(inMakeFile(EKeyValueFile::kBits), kHeaderSize)),
      mIndex(std::move(inIndex)),
      mValues(MakeRef<VarCharFile>(inMakeFile(EKeyValueFile::kValues),
                                   CreateLogicalFile(inMakeFile(EKeyValueFile::kValueRefs)))),
      mSegments(
          MakeRef<SegmentFile>(inMakeFile(EKeyValueFile::kSegments), gKeyValueSegmentSize, inStoreName)) {}

// The files

template <class Action>
void KeyValueFiles::ForEachFile(Action inAction) const {
    for (I_Storage* file : std::initializer_list<I_Storage*>{
             mBits.get(), mIndex.get(), mValues->get_RefFile().get(), mValues.get(), mSegments.get()}) {
        inAction(*file);
    }
}

void KeyValueFiles::Create() {
    ForEachFile([](I_Storage& ioFile) { ioFile.Create(); });
    // Forces the header out although no count has changed, so that a later Open finds both
    // numbers.
    mIsHeaderChanged = true;
    WriteHeader();
}

void KeyValueFiles::Open() {
    ForEachFile([](I_Storage& ioFile) { ioFile.Open(); });
    mPairCount = mBits->Read_ulong(kPairCountOffset);
    mHighestRecID = mBits->Read_ulong(kHighestRecIDOffset);
}

void KeyValueFiles::Flush() {
    // Comes before the files are flushed, so that the same flush carries the header.
    WriteHeader();
    ForEachFile([](I_Storage& ioFile) { ioFile.Flush(); });
}

void KeyValueFiles::Close() {
    // Close may meet a store with only some files open, and the header can be written only to an
    // open bit file.
    if (mBits->get_IsOpen()) {
        WriteHeader();
    }
    ForEachFile([](I_Storage& ioFile) {
        if (ioFile.get_IsOpen()) {
            ioFile.Close();
        }
    });
}

void KeyValueFiles::ThrowOut() {
    ForEachFile([](I_Storage& ioFile) {
        if (ioFile.get_Exists()) {
            ioFile.ThrowOut();
        }
    });
}

std::uint64_t KeyValueFiles::get_Size() const {
    std::uint64_t size = 0;
    ForEachFile([&](const I_Storage& inFile) { size += inFile.get_Size(); });
    return size;
}

void KeyValueFiles::WriteHeader() {
    if (mIsHeaderChanged) {
        mBits->Write_ulong(kPairCountOffset, mPairCount);
        mBits->Write_ulong(kHighestRecIDOffset, mHighestRecID);
        // Cleared only after both writes, so a failed write is tried again next time.
        mIsHeaderChanged = false;
    }
}

// RecIDs

void KeyValueFiles::ThrowCorrupted() const {
    throw xInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED,
                         "those of the key-value store \"" + mStoreName + "\"");
}

/// A RecID comes from the index file, and a wild one would make the other files grow up to it.
void KeyValueFiles::CheckIsInUse(RecID inRecID) const {
    if (!IsInUse(inRecID)) {
        ThrowCorrupted();
    }
}

// Finds the lowest free RecID without reserving it: until Add is called, a second call gives the
// same one. With 1, 2, 3 and 5 in use and mFullUpTo at 0, the first clear bit is 4, so mFullUpTo
// becomes 3 and 4 is returned. With 1 to 5 in use there is no gap, so the last set bit, 5, leads
// to 6.
RecID KeyValueFiles::FindFreeRecID() {
    if (mBits->get_Bit(mFullUpTo + 1)) {
        const RecID gap = mBits->FindClearBitAfter(mFullUpTo);
        mFullUpTo = gap != 0 ? gap - 1 : mBits->FindLastSetBit();
    }
    // One more would wrap to 0, which stands for no record.
    if (mFullUpTo == UINT32_MAX) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    return mFullUpTo + 1;
}

void KeyValueFiles::Add(RecID inRecID, const I_Value& inVariant, bool inCompress) {
    // If writing the image fails, the bit is taken back. The counts change only after that point,
    // so they need no undoing.
    mBits->SetBit(inRecID, true);
    try {
        WriteImage(inRecID, inVariant.get_Data(), inCompress);
    } catch (...) {
        mBits->SetBit(inRecID, false);
        throw;
    }
    ++mPairCount;
    mHighestRecID = std::max(mHighestRecID, inRecID);
    mIsHeaderChanged = true;
    // Only the RecID just after the full run extends it; a higher one leaves a gap below that is
    // still free.
    if (inRecID == mFullUpTo + 1) {
        mFullUpTo = inRecID;
    }
}

void KeyValueFiles::Remove(RecID inRecID) {
    // Checks the RecID and frees any chain of the old value. It must precede the clearing of the
    // bit, because ReplaceImage refuses a RecID that is not in use.
    ReplaceImage(inRecID, {}, false);
    mBits->SetBit(inRecID, false);
    --mPairCount;
    mIsHeaderChanged = true;
    // Makes the freed RecID findable again: with mFullUpTo at 7, removing 4 lowers it to 3, and 4
    // is handed out next.
    mFullUpTo = std::min(mFullUpTo, inRecID - 1);
    if (inRecID == mHighestRecID) {
        // With 1, 2 and 5 in use, removing 5 makes 2 the highest, and both files are cut to 2
        // entries. The RecIDs 3 and 4 were free already.
        mHighestRecID = mBits->FindSetBitBefore(inRecID);
        mValues->put_RecordCount(mHighestRecID);
        mBits->SetBitCount(mHighestRecID);
    }
}

// Values

void KeyValueFiles::Read(RecID inRecID, I_Value& outVariant) {
    const Bytes entry = mValues->ViewValue(inRecID);
    // An entry that is no chain reference parses as 0 and is itself the image.
    if (const std::uint32_t first = ParseChainReference(entry)) {
        outVariant.put_Data(ReadChain(first));
    } else {
        outVariant.put_Data(entry);
    }
}

void KeyValueFiles::Replace(RecID inRecID, const I_Value& inVariant, bool inCompress) {
    ReplaceImage(inRecID, inVariant.get_Data(), inCompress);
}

std::uint32_t KeyValueFiles::GetValueSegment(RecID inRecID) {
    return ParseChainReference(mValues->ViewValue(inRecID));
}

void KeyValueFiles::ConvertLongValues(bool inCompress) {
    for (RecID recID = mBits->FindSetBitAfter(0); recID != 0; recID = mBits->FindSetBitAfter(recID)) {
        const std::uint32_t first = GetValueSegment(recID);
        if (first == 0 || mSegments->get_IsCompressed(first) == inCompress) {
            continue;
        }
        // WriteImage never compresses a picture, so rewriting one here would change nothing. When
        // decompressing, every compressed chain is rewritten.
        if (const std::vector<std::uint8_t> image = ReadChain(first); !inCompress || !IsPicture(image)) {
            ReplaceImage(recID, image, inCompress);
        }
    }
}

void KeyValueFiles::ReplaceImage(RecID inRecID, Bytes inImage, bool inCompress) {
    CheckIsInUse(inRecID);
    // Must be read before the write, which overwrites the entry that leads to the old chain.
    const std::uint32_t oldFirst = GetValueSegment(inRecID);
    WriteImage(inRecID, inImage, inCompress);
    if (oldFirst != 0) {
        mSegments->DeleteRecord(oldFirst);
    }
}

void KeyValueFiles::WriteImage(RecID inRecID, Bytes inImage, bool inCompress) {
    // A short image that happens to look like a chain reference goes into a chain too, or Read
    // would follow it as a reference.
    if (inImage.size() <= VarCharFile::kMaxValueLength && !LooksLikeChainReference(inImage)) {
        mValues->WriteValue(inRecID, inImage.data(), SizeOf(inImage));
    } else {
        WriteChain(inRecID, inImage, inCompress && !IsPicture(inImage));
    }
}

void KeyValueFiles::WriteChain(RecID inRecID, Bytes inImage, bool inCompress) {
    const std::uint32_t originalLength = SizeOf(inImage);
    const std::vector<std::uint8_t> packed =
        inCompress ? ZipCompressor().Compress(inImage) : std::vector<std::uint8_t>();
    const Bytes stored = inCompress ? packed : inImage;
    const std::uint32_t first = mSegments->WriteRecord(stored.data(), SizeOf(stored), 0);
    // The entry is written last, so it never refers to a chain whose length and compression flag
    // are missing. On failure nothing refers to the new chain, so it is deleted here or its
    // segments would be lost.
    try {
        mSegments->put_OriginalLength(first, originalLength);
        mSegments->put_IsCompressed(first, inCompress);
        const ChainReference reference(first);
        mValues->WriteValue(inRecID, reference.get_Bytes().data(), SizeOf(reference.get_Bytes()));
    } catch (...) {
        mSegments->DeleteRecord(first);
        throw;
    }
}

std::vector<std::uint8_t> KeyValueFiles::ReadChain(std::uint32_t inFirst) {
    const std::uint32_t storedLength = mSegments->get_RecordLength(inFirst);
    // The length comes from the file, so it is checked before memory is allocated for it.
    if (storedLength > mSegments->get_Length()) {
        ThrowCorrupted();
    }
    std::vector<std::uint8_t> stored(storedLength);
    mSegments->ReadRecord(stored.data(), storedLength, inFirst);
    if (!mSegments->get_IsCompressed(inFirst)) {
        return stored;
    }

    const std::uint32_t originalLength = mSegments->get_OriginalLength(inFirst);
    // Limits the second allocation likewise: no image can be larger than its packed bytes times
    // the highest ratio.
    if (originalLength > storedLength * ZipCompressor::kMaxRatio) {
        ThrowCorrupted();
    }
    std::vector<std::uint8_t> image(originalLength);
    if (ZipCompressor().Uncompress(stored, image) != originalLength) {
        ThrowCorrupted();
    }
    return image;
}

}  // namespace ork
