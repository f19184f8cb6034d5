#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Files/I_File.h"

namespace ork {

/// Where a run of a file's stored bytes lies, settled while the storage lock is held, so that another thread
/// can read them later without it. It holds the file that it reads from.
struct AsideRead {
    struct Extent {
        std::uint64_t place;     ///< Where in the run.
        std::uint64_t position;  ///< Where in the file.
        std::uint64_t size;
    };

    /// Fills outPieces, which follow one another in the run and together are as long as it, on any thread;
    /// throws xOSFileError.
    void Run(std::span<const std::span<std::uint8_t>> outPieces) const;
    /// Hints to the system that the run will be read soon, on any thread.
    void Advise() const noexcept;

    smart_ptr<I_File> file;
    std::vector<Extent> extents;
    /// The store's get_Layout when the read was settled.
    std::uint64_t layout = 0;
};

/// Where the pages of a cached file lie while they are not in the cache.
/// Every operation is called with the storage lock held.
class PageStore {
public:
    /// These throw when the file cannot be read, or must not be changed.
    virtual void CheckReadable() const = 0;
    virtual void CheckWritable() const = 0;

    /// Finds room for a file of that length, or throws with nothing changed.
    virtual void ReserveStored(std::uint64_t inLength) = 0;

    virtual void CutStored(std::uint64_t inLength) = 0;
    virtual void ReadStored(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) = 0;

    /// Settles where inSize stored bytes from inOffset on lie, for a read of them on another thread. False
    /// where the store cannot be read so.
    virtual bool PlanReadAside(std::uint64_t /*inOffset*/, std::uint64_t /*inSize*/, AsideRead& /*outRead*/) {
        return false;
    }
    /// Changes whenever the store moves stored bytes of its files to other places, which a read settled
    /// before may then have found holding other bytes.
    virtual std::uint64_t get_Layout() const { return 0; }

    /// A hint that these bytes will be read soon, so that the system can start fetching them.
    virtual void AdviseReading(std::uint64_t /*inOffset*/, std::uint64_t /*inSize*/) noexcept {}

    /// Announces a write to a file that is now inFileLength long. Announcing a whole batch first
    /// lets the journal save it with one sync.
    virtual void PrepareWrite(std::uint64_t inOffset, std::uint64_t inSize, std::uint64_t inFileLength) = 0;

    /// Whether the store would take, now, the bytes that it holds of the whole page at inOffset, which is
    /// about to change for the first time since it was read or written.
    virtual bool NeedsImageBeforeChange(std::uint64_t /*inOffset*/) const { return false; }

    /// Those bytes, as they are stored. Saving them now spares the write some work.
    virtual void SaveImageBeforeChange(std::uint64_t /*inOffset*/,
                                       std::span<const std::uint8_t, kPageSize> /*inStored*/) {}

    /// Called whenever a page of the file turns dirty, so that a store that writes many files can keep a list
    /// of those that have something to write.
    virtual void NoteDirtied() {}

    /// Called at the first change of the file after File_Aspect_Cached::ListenForChange.
    virtual void NoteChanged() {}

    /// Whether the page at inOffset can be written now without the journal saving what it holds.
    virtual bool WritesFreely(std::uint64_t /*inOffset*/) const { return false; }

    /// Writes whole pages that have been announced. Bytes past the file's length are padding.
    virtual void WriteStored(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset) = 0;

    /// Waits for the pages of the file that another thread writes to the store, and takes back what that
    /// write held: called before the file's user pins such a page or changes the file's length or form.
    virtual void FinishWriteBehind() noexcept {}

    /// Called while handling a disk failure that kept the file from getting a page. The failure may be that
    /// of another database, whose page had to make room.
    virtual void NoteFailure() {}

protected:
    ~PageStore() = default;
};

}  // namespace ork
