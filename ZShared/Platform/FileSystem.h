#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

enum class EOpenMode {
    kRead,           ///< An existing file; takes no lock.
    kReadWrite,      ///< An existing file, locked against every other writer.
    kCreate,         ///< A new or emptied file, locked against every other writer.
    kCreatePrivate,  ///< A file that must not exist yet and that only this user may read.
};

enum class EEntryKind { kMissing, kFile, kFolder };

/// An open file of the operating system; destroying it closes the file.
/// Reads and writes are complete: a read is short only at the end of the file.
class I_OSFile {
public:
    virtual ~I_OSFile() = default;

    virtual std::size_t Read(void* outBuffer, std::uint64_t inPosition, std::size_t inCount) = 0;
    virtual void Write(const void* inBuffer, std::uint64_t inPosition, std::size_t inCount) = 0;

    /// Writes the pieces one after another from inPosition on, as Write would each in turn.
    virtual void WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                               std::uint64_t inPosition) {
        for (const std::span<const std::uint8_t> piece : inPieces) {
            Write(piece.data(), inPosition, piece.size());
            inPosition += piece.size();
        }
    }

    /// The same on any thread, beside the owner's calls other than a cut, for bytes that lie within the
    /// file, and lets the disk start on them as StartSync does. It leaves no state behind: the owner's next
    /// Sync, once this has returned, covers the bytes.
    virtual void WriteAside(std::span<const std::span<const std::uint8_t>> inPieces,
                            std::uint64_t inPosition) {
        WriteGathered(inPieces, inPosition);
    }

    virtual std::uint64_t get_Length() const = 0;
    virtual void put_Length(std::uint64_t inLength) = 0;

    /// Cuts the file to inLength as put_Length would, but may leave the system's work of letting go of the
    /// bytes cut off to a thread of its own: every later call but a read waits for it first, so the file's
    /// calls keep their order, and a read of a byte that stays is not changed by it. A failure of that
    /// thread shows at the next Sync.
    virtual void CutBehind(std::uint64_t inLength) { put_Length(inLength); }

    /// Returns once the contents and the length would survive a power cut.
    virtual void Sync() = 0;

    /// Tells the system that the bytes will be read soon, so that it can start fetching them from the disk
    /// now. Only a hint: it changes nothing and cannot fail.
    virtual void AdviseReading(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}

    /// Tells the system that the file will be written up to inLength, so that it can take the room for all
    /// of it on the disk at once, where writes would take it a block at a time. Only a hint: the length and
    /// the bytes stay as they are, and a want of room shows at the writes as before.
    virtual void ReserveRoom(std::uint64_t /*inLength*/) noexcept {}

    /// Lets the disk start on a range that a later Sync will wait for, and returns at once. It promises
    /// nothing, and a failure shows at that Sync.
    virtual void StartSync(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}

    /// Tells the system that the bytes, written before, will not be read again soon: waits until the disk
    /// has them and lets their pages leave the system's file cache, for the next writes to take. A long copy
    /// thus goes through the same few megabytes of memory instead of taking new memory for all its bytes.
    /// It promises nothing itself, and a failure shows at the next Sync.
    virtual void ReleaseWritten(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}

    /// Tells the system that the bytes, read before, will not be read again soon, so that their pages leave
    /// its file cache for the next reads to take. Only a hint: it changes nothing and cannot fail.
    virtual void ReleaseRead(std::uint64_t /*inPosition*/, std::uint64_t /*inCount*/) noexcept {}

    /// Starts a sync of all that was written on a thread of its own, where the owner has other work to do
    /// before its own Sync, and returns at once. That Sync waits for it and reports its failure; it
    /// promises nothing itself.
    virtual void SyncAhead() noexcept {}
};

/// The one road to the disk. Paths are UTF-8. Failures are xOSFileError:
/// ERR_OS_FILE_NOT_FOUND for a missing file, ERR_OS_FILE_BUSY for one that another writer holds,
/// ERR_OS_FILE_READ_ONLY for one that may not be written, ERR_INSUFFICIENT_DISKSPACE for a full disk.
class I_FileSystem {
public:
    virtual ~I_FileSystem() = default;

    virtual std::unique_ptr<I_OSFile> Open(const std::string& inPath, EOpenMode inMode) = 0;

    /// Removing a missing file does nothing.
    virtual void Remove(const std::string& inPath) = 0;

    /// Gives a file or a folder another name in the same file system, in one step: whoever looks finds the
    /// old entry or the new one. A file of the new name is replaced. Lasts once the folder is synced.
    virtual void Rename(const std::string& inFrom, const std::string& inTo) = 0;

    /// Removes an empty folder; removing a missing one does nothing.
    virtual void RemoveFolder(const std::string& inPath) = 0;

    /// Returns once the files made in the folder and removed from it would survive a power cut.
    virtual void SyncFolder(const std::string& inPath) = 0;

    /// Makes the folder and those above it that are missing.
    virtual void CreateFolder(const std::string& inPath) = 0;

    /// The names of the folder's entries in ascending order, without "." and "..".
    virtual std::vector<std::string> ListFolder(const std::string& inPath) = 0;

    /// kMissing only when the entry or a folder on its path does not exist; other failures throw.
    virtual EEntryKind GetEntryKind(const std::string& inPath) = 0;

    /// The length of a file that need not be open.
    virtual std::uint64_t GetFileLength(const std::string& inPath) = 0;

    /// Whether another process holds a lock on some byte of the range, of the kind that programs which
    /// share a file lock ranges of it with; false for a missing file. This process's own locks are not seen,
    /// and it must hold none on the file: looking opens and closes it, which drops them.
    virtual bool IsRangeLockedElsewhere(const std::string& inPath, std::uint64_t inOffset,
                                        std::uint64_t inLength) = 0;
};

/// The file system in use: the operating system's, unless a StFileSystemChanger is alive.
I_FileSystem& GetFileSystem();

/// Puts another file system in place for the whole process. Files that are open keep the old one.
class StFileSystemChanger : noncopyable {
public:
    explicit StFileSystemChanger(I_FileSystem& inFileSystem);
    ~StFileSystemChanger();

private:
    I_FileSystem* mPrevious;
};

}  // namespace ork
