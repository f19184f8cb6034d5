#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ORK/prot/LowLevel/Volume/ORK_FilesTableEmb.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeFile.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeHeader.h"
#include "ORK/prot/LowLevel/Volume/SegmentMap/ORK_SegmentMap_RBTree.h"
#include "ORK/publ/Storage/ORK_I_Volume.h"

namespace ork {

struct AsideRead;

class Cache;
class File_Aspect_Cached;
struct PageHeader;

/// A volume in a disk or memory file: a header page, then segments of one size, numbered from 1.
///
/// The header, the segment map and the table of embedded files are held in memory and written
/// only by Flush, so the file is consistent after a flush and in between only with its journal.
class VolumeOnFile final : public I_Volume {
public:
    /// Pages of a volume's files, held in the cache, that a write on another thread takes to the volume's
    /// file, in the runs that they form there.
    class PagesAside {
    public:
        /// On any thread, once the journal holds their images on the disk. A failure leaves them unwritten:
        /// the flush that writes them then meets it again, or not, as any write of a flush.
        void Write() noexcept;
        std::uint64_t get_Size() const { return mSize; }

    private:
        friend class VolumeOnFile;
        struct Run {
            std::uint64_t offset;
            std::size_t firstPiece;
            std::size_t pieceCount;
        };
        I_File* mFile = nullptr;
        std::vector<std::span<const std::uint8_t>> mPieces;
        std::vector<Run> mRuns;
        std::uint64_t mSize = 0;
        std::atomic<bool> mIsWritten = false;
    };

    /// Holds the dirty pages of its files that nobody has pinned, that are stored as they are in memory and
    /// lie in the volume's file as it is, and has the journal save their images; null where there are none or
    /// the file cannot be written from another thread. Until FinishWriteBehind, which a pin of such a page,
    /// a flush, and a change of the files' places or of the journal call first, the pages stay as they are.
    std::shared_ptr<PagesAside> StartWriteBehind();
    /// Waits for the journal's job that writes the pages, takes them as clean where they were written, and
    /// lets go of them. Nothing happens when no write is held.
    void FinishWriteBehind() noexcept;

    /// The highest segment number that the map's links can name.
    static constexpr std::uint32_t kMaxSegmentCount = RBTree_Node::kNone - 1;

    /// inCache serves the embedded files. Nothing is read or written.
    VolumeOnFile(EVolumeRole inNumber, smart_ptr<I_File> inFile, smart_ptr<Cache> inCache);

    /// Closes an open volume; a failure to write it is logged.
    ~VolumeOnFile() override;

    I_File& get_File() const { return mFile.get_File(); }

    /// Neither is owned, and either may be null.
    void put_RollbackJournal(I_RollbackJournal* inJournal);
    void put_CustomHeader(I_VolumeHeaderCustom* inHeader) { mCustomHeader = inHeader; }

    /// Open, for a volume whose owner has opened the file itself in order to recover it.
    void Mount();

    /// Hands the journal all that Flush will overwrite, so that several volumes share one sync.
    void PrepareFlush();
    /// True when Flush has pages or records to write.
    bool get_HasChanges() const { return mFiles.get_HasTouched(); }

    /// Cuts free segments off the flushed file. While a journal is attached that is left to the
    /// owner, for after the commit: cut any earlier, the segments would have to be journalled.
    void TruncateFreeTail();

    /// Throws again the first disk failure that the volume or one of its files has met since it was opened.
    void CheckNoFailure() const;
    void ForgetFailure();

    /// Closes without writing. Nothing happens when the volume is closed.
    void Abandon();

    /// The identities of the files that have changed since the last call: a page pinned for writing or made
    /// dirty, or a new length. A file's owner learns from them what it has to write into its files before a
    /// flush. Listed again by RelistChanged, for a commit that failed.
    std::vector<std::uint64_t> TakeChangedIdentities();
    void RelistChanged(std::span<const std::uint64_t> inIdentities);

    bool get_Exists() const override { return get_File().get_Exists(); }
    bool get_IsOpen() const override { return mIsMounted; }
    bool get_IsReadOnly() const override { return get_File().get_IsReadOnly(); }
    void put_IsReadOnly(bool inReadOnly) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;

    /// Nothing happens while the volume is open.
    void ThrowOut() override;

    smart_ptr<I_Location> get_Location() const override { return get_File().get_Location(); }
    void put_Location(smart_ptr<I_Location> inLocation) override;
    EVolumeRole get_VolumeNumber() const override { return mFile.get_Number(); }
    std::uint32_t get_SegmentSize() const override { return mHeader.segmentSize; }
    std::uint32_t get_SegmentCount() const override;
    bool get_NeedSwap() const override { return mHeader.isOtherByteOrder; }
    void put_SegmentSize(std::uint32_t inSize) override;
    void put_IsOtherByteOrder(bool inIsOther) override;
    bool get_TolerateMissingRecords() const override { return mTolerateMissingRecords; }
    void put_TolerateMissingRecords(bool inTolerate) override { mTolerateMissingRecords = inTolerate; }

    smart_ptr<I_File> MakeFile(std::uint64_t inIdentity) override;
    void ForEachStoredFile(const std::function<void(I_File&)>& inVisit) override;
    /// A stored file and the segments that hold it, in their order in the file.
    struct FileSegments {
        std::uint64_t identity;
        std::vector<std::uint32_t> segments;
    };
    /// The stored files whose identity names inOwner in its low half, in the order of the table of files,
    /// opening none of them.
    std::vector<FileSegments> ListSegmentsOf(std::uint32_t inOwner) const;
    void Compact() override;
    bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel) override;

private:
    // What follows needs the storage lock.
    friend class File_Embedded_OnFile;

    /// Bytes that Flush has to write into an embedded file.
    struct PendingWrite {
        StoredFile* file;
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };

    void ListChangedFile(File_Embedded_OnFile& ioFile);
    /// The file goes, but its change stays listed.
    void ForgetChangedFile(File_Embedded_OnFile& ioFile);

    void CheckOpen() const;
    void CheckClosed() const;
    void CheckWritable() const;
    void CheckHeader(const VolumeHeader& inHeader) const;
    void LoadFilesTable();
    void FinishMounting();

    /// What a flush writes besides the pages of the files, those of the files listed in inTouched announced.
    std::vector<PendingWrite> PrepareWrites(std::span<const std::size_t> inTouched);
    void AddTableWrites(std::span<const std::size_t> inTouched, std::vector<PendingWrite>& ioWrites);
    bool IsHeaderChanged() const;
    void WriteHeaders();

    // Embedded files
    StoredFile& CreateFile(std::uint64_t inIdentity);
    void DeleteFile(StoredFile& ioFile);
    void LoadSegments(StoredFile& ioFile) const;
    /// Fails with ERR_INTERNAL_SEGMENTMAP_CORRUPTED, naming the volume's file and what is damaged.
    [[noreturn]] void ThrowMapDamaged(const char* inFault) const;
    void Reserve(StoredFile& ioFile, std::uint64_t inLength);
    void put_FileLength(StoredFile& ioFile, std::uint64_t inLength);
    void ReadData(const StoredFile& inFile, std::span<std::uint8_t> outBytes, std::uint64_t inOffset) const;
    void AdviseReading(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize) const noexcept;
    /// See PageStore::PlanReadAside.
    bool PlanReadAside(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize,
                       AsideRead& outRead) const;
    void PrepareWrite(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize);

    /// The page of the volume that holds exactly the page of a file at inOffset; none when the page is
    /// spread over segments or not all in the file's segments.
    std::optional<std::uint64_t> FindWholePage(const StoredFile& inFile, std::uint64_t inOffset) const;
    bool NeedsImage(const StoredFile& inFile, std::uint64_t inOffset) const;
    void SaveImage(const StoredFile& inFile, std::uint64_t inOffset,
                   std::span<const std::uint8_t, kPageSize> inImage);
    void WriteData(const StoredFile& inFile, std::span<const std::uint8_t> inBytes, std::uint64_t inOffset);

    /// Whether the page of a file at inOffset can be written now without the journal saving what it holds.
    bool WritesFreely(const StoredFile& inFile, std::uint64_t inOffset) const;

    /// Writes the dirty pages of the embedded files listed; no other has any.
    void WriteFilePages(std::span<const std::size_t> inTouched);

    /// The pages of each user of each file listed, with its file.
    struct UserPages {
        const StoredFile* file;
        File_Aspect_Cached* pages;
    };
    std::vector<UserPages> ListTouchedUsers(std::span<const std::size_t> inTouched) const;

    /// Once files have grown by kWriteBehindSize since the last time, writes the pages that they have filled
    /// behind their ends and that the journal need not save, so that the disk takes them while the files go
    /// on growing, and the next flush has less to write and wait for.
    void WriteBehindIfDue();

    /// The pages of the users of files, in the order of the users.
    struct DirtyPages {
        File_Aspect_Cached* pages;
        const StoredFile* file;
        std::vector<PageHeader*> inPlace;
    };
    /// Writes those pages as they are in memory, in the order of their places, and takes them as clean.
    void WriteInPlace(const std::vector<DirtyPages>& inDirty);

    /// Calls inVisit(place in the range, offset in the volume, size) for each contiguous piece of
    /// a range of an embedded file, as far as the file has segments.
    template <class Visit>
    void ForEachExtent(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize,
                       Visit inVisit) const;

    // Segments
    std::uint64_t BeginOfSegment(std::uint64_t inSegment) const;
    std::uint64_t CountSegmentsFor(std::uint64_t inLength) const;
    std::uint32_t get_SegmentsPerMapSegment() const;
    std::uint32_t get_MapCapacity() const;
    void CountUsedSegments();
    void CheckRoomFor(std::uint64_t inSegmentCount) const;
    std::uint32_t AllocateSegment();
    void GrowMap();
    void FreeSegments(StoredFile& ioFile, std::uint32_t inKeptCount);
    void ForgetFreeTail();
    StoredFile& FindOwner(std::uint32_t inSegment) const;
    void MoveSegment(std::uint32_t inFrom, std::uint32_t inTo);

    VolumeFile mFile;
    const smart_ptr<Cache> mCache;
    I_VolumeHeaderCustom* mCustomHeader = nullptr;
    bool mIsMounted = false;
    bool mTolerateMissingRecords = false;

    VolumeHeader mHeader;
    SegmentMap_RBTree mMap;
    FilesTableEmb mFiles;

    /// What the file holds of the header and of the table, for Flush to see what has changed. The table is
    /// empty while the file may hold any mix of an old and a new one, and is then written whole.
    std::optional<VolumeHeader> mStoredHeader;
    std::vector<std::uint8_t> mStoredTable;

    /// The last used segment. The file's length follows it at each flush.
    std::uint32_t mSegmentCount = 0;
    std::uint32_t mUsedCount = 0;  ///< The segments of embedded files.
    std::uint32_t mFreeHint = 0;   ///< No segment below this one is free.
    std::uint32_t mSegmentsSinceWriteBehind = 0;
    /// Grows with every segment moved: see PageStore::get_Layout.
    std::uint64_t mMoveCount = 0;

    /// Every embedded-file object made for this volume, each at its mAttachedPlace; none is owned. A list
    /// rather than a set: a volume makes dozens of files as it opens, and the set took a block for each.
    std::vector<File_Embedded_OnFile*> mAttachedFiles;

    /// The files changed since TakeChangedIdentities, with their identities; a file that went is null.
    struct ChangedFile {
        File_Embedded_OnFile* file;
        std::uint64_t identity;
    };
    std::vector<ChangedFile> mChangedFiles;

    /// Why a destroyed file's pages could not be written. Every later flush fails with it.
    std::exception_ptr mLostWrite;

    /// What StartWriteBehind holds until FinishWriteBehind.
    struct WrittenBehind {
        std::vector<DirtyPages> dirty;
        std::vector<PageRef> held;
        std::shared_ptr<PagesAside> pages;
    };
    std::unique_ptr<WrittenBehind> mWrittenBehind;
};

}  // namespace ork
