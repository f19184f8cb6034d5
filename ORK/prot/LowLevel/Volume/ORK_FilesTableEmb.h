#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Volume/ORK_EmbeddedFileRecord.h"
#include "ZShared/Containers/InPlaceList.h"

namespace ork {

class File_Embedded_OnFile;

/// An embedded file as its volume knows it.
struct StoredFile {
    EmbeddedFileRecord record;

    /// Empty until they are first needed.
    SegmentList segments;

    /// The last segment was taken over from another file, whose bytes are still behind the end.
    bool hasStaleTail = false;

    /// The objects that have the file open: nearly always one.
    InPlaceList<File_Embedded_OnFile*, 1> users;

    /// Where the record lies in the table.
    std::size_t position = 0;

    /// Whether the record or a page of a user changed since the last flush; see FilesTableEmb::Touch.
    bool isTouched = false;
};

/// The table of a volume's embedded files, held in memory while the volume is open. It is stored
/// as an embedded file itself, whose record is the first.
class FilesTableEmb {
public:
    static constexpr std::uint64_t kIdentity = 0x100000000;

    /// Null stands for a free record. The table owns the objects.
    using Records = std::vector<StoredFile*>;

    FilesTableEmb() = default;
    FilesTableEmb(FilesTableEmb&&) noexcept = default;
    FilesTableEmb& operator=(FilesTableEmb&&) noexcept = default;

    const Records& get_Records() const { return mRecords; }
    StoredFile& get_OwnFile() const { return *mRecords.front(); }
    std::uint32_t get_FileCount() const { return static_cast<std::uint32_t>(mPlaces.get_Count()); }
    std::uint64_t get_Length() const { return mRecords.size() * EmbeddedFileRecord::kStoredSize; }

    /// Null when there is no such file.
    StoredFile* FindRecord(std::uint64_t inIdentity) const;

    /// Takes the lowest free record for a file without segments. The identity must be free.
    StoredFile& AddRecord(std::uint64_t inIdentity);

    void RemoveRecord(const StoredFile& inFile);
    void RenameRecord(StoredFile& ioFile, std::uint64_t inIdentity);

    /// False when the bytes are no table.
    bool Load(std::span<const std::uint8_t> inBytes, bool inNeedSwap);
    std::vector<std::uint8_t> Store(bool inNeedSwap) const;

    /// The stored bytes of the table from inOffset on, as far as they reach and at most outBytes' size.
    void StoreRange(std::span<std::uint8_t> outBytes, std::uint64_t inOffset, bool inNeedSwap) const;

    /// Lists a file whose record, or a page of one of its users, has changed since the last flush, so that
    /// the flush visits the files listed rather than all of them. Adding, removing and renaming a record
    /// list its place themselves.
    void Touch(StoredFile& ioFile);

    /// The places of the records listed, each once and in order; a place may now be free or past the end.
    std::vector<std::size_t> get_Touched();
    bool get_HasTouched() const { return !mTouched.empty(); }

    /// Empties the list and answers what it held. A flush that fails lists them again with Retouch.
    std::vector<std::size_t> TakeTouched();
    void Retouch(std::span<const std::size_t> inPlaces);

private:
    /// Where each identity's record lies, in one block of slots searched from the identity's own on, at most
    /// half of them used. A node for each file had been a block of the heap for each, at every mount.
    class PlaceByIdentity {
    public:
        void Reserve(std::size_t inCount);
        /// False, with nothing changed, when the identity is there already. Identity 0 is no file's.
        bool Add(std::uint64_t inIdentity, std::size_t inPlace);
        const std::size_t* Find(std::uint64_t inIdentity) const;
        /// The identity must be there; answers its place.
        std::size_t Remove(std::uint64_t inIdentity);
        std::size_t get_Count() const { return mCount; }

    private:
        struct Slot {
            std::uint64_t identity = 0;  ///< 0 for a free slot
            std::size_t place = 0;
        };

        std::size_t Mask() const { return mSlots.size() - 1; }
        std::size_t HomeOf(std::uint64_t inIdentity) const;
        void Grow(std::size_t inSlots);

        std::vector<Slot> mSlots;
        std::size_t mCount = 0;
    };

    void TouchPlace(std::size_t inPlace);
    /// A record's object, fresh: from those freed, or from a block of its own. A mount makes them all in one.
    StoredFile& MakeStoredFile();
    void FreeStoredFile(StoredFile& ioFile);

    Records mRecords;
    PlaceByIdentity mPlaces;
    std::vector<std::size_t> mTouched;
    /// The records' objects, in use or freed: their places never change, since users point at them.
    std::vector<std::unique_ptr<StoredFile[]>> mBlocks;
    std::size_t mLastBlockSize = 0;
    std::size_t mLastBlockUsed = 0;
    std::vector<StoredFile*> mFreed;
};

}  // namespace ork
