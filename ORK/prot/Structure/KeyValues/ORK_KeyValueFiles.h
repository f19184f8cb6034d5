#pragma once

#include <functional>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_FileOfBits.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"

namespace ork {

class I_Index;
class I_Value;

/// The number of a file within its store.
enum class EKeyValueFile : std::uint16_t {
    kBits = 0,
    kIndex = 1,
    kValues = 2,
    kValueRefs = 3,
    kSegments = 4
};

/// The five files of a key-value store. The index maps each key to a RecID, and is the store's to use. This
/// class hands out the RecIDs, lowest first, and keeps a value for each: a short one in the var-char file, a
/// long one in a chain of segments to which the var-char file refers.
///
/// Values go in and out as VARIANTs.
class KeyValueFiles : noncopyable {
public:
    using FileMaker = std::function<smart_ptr<I_File>(EKeyValueFile inFile)>;

    /// Touches no file yet.
    KeyValueFiles(const FileMaker& inMakeFile, smart_ptr<I_Index> inIndex, const String& inStoreName);

    void Create();
    void Open();
    void Flush();
    void Close();
    /// Removes the files, open or not.
    void ThrowOut();
    std::uint64_t get_Size() const;

    I_Index& get_Index() const { return *mIndex; }
    VarCharFile& get_ValueFile() const { return *mValues; }
    SegmentFile& get_SegmentFile() const { return *mSegments; }

    std::uint32_t get_PairCount() const { return mPairCount; }
    bool IsInUse(RecID inRecID) const { return inRecID <= mHighestRecID && mBits->get_Bit(inRecID); }
    RecID FindFreeRecID();

    /// Takes a free RecID into use.
    void Add(RecID inRecID, const I_Value& inVariant, bool inCompress);
    /// The old value is given up only when the new one is written.
    void Replace(RecID inRecID, const I_Value& inVariant, bool inCompress);
    /// Frees the RecID. The files shrink when it was the highest.
    void Remove(RecID inRecID);
    void Read(RecID inRecID, I_Value& outVariant);

    /// 0 when the value is not in a chain.
    std::uint32_t GetValueSegment(RecID inRecID);
    /// Compresses or decompresses every long value.
    void ConvertLongValues(bool inCompress);

private:
    using Bytes = std::span<const std::uint8_t>;

    template <class Action>
    void ForEachFile(Action inAction) const;
    void WriteHeader();
    void CheckIsInUse(RecID inRecID) const;
    [[noreturn]] void ThrowCorrupted() const;

    void WriteImage(RecID inRecID, Bytes inImage, bool inCompress);
    void ReplaceImage(RecID inRecID, Bytes inImage, bool inCompress);
    void WriteChain(RecID inRecID, Bytes inImage, bool inCompress);
    std::vector<std::uint8_t> ReadChain(std::uint32_t inFirst);

    const String mStoreName;
    const smart_ptr<FileOfBits> mBits;
    const smart_ptr<I_Index> mIndex;
    const smart_ptr<VarCharFile> mValues;
    const smart_ptr<SegmentFile> mSegments;

    // The header of the bit file, which is written only by Create, Flush and Close.
    std::uint32_t mPairCount = 0;
    RecID mHighestRecID = 0;
    bool mIsHeaderChanged = false;

    /// No RecID up to this one is free.
    RecID mFullUpTo = 0;
};

}  // namespace ork
