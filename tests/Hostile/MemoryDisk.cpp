/*
 * Keeps each file as a string shared between the disk's map and the handles open on it, so a
 * handle goes on using its bytes after the path is removed or made anew. Handles lock their disk's
 * own mutex, which orders their reads and writes with changes to the map. A handle's write is
 * counted before it changes anything, which lets a cut copy the files as they stood. Bytes that
 * nobody else holds go to a pool shared by the disks. The pool's lock may be taken under a disk's,
 * never the other way round.
 */
#include "tests/Hostile/MemoryDisk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZShared/Errors/Exception.h"

namespace ork::test {
namespace {

// A ".." after the folder's name rules the path out, since it could lead elsewhere on the real
// disk: "/a/zresources/x" passes, "/a/zresources/../x" does not.
bool IsResource(const std::string& inPath) {
    const std::size_t folder = inPath.find("/zresources");
    return folder != inPath.npos && inPath.find("..", folder) == inPath.npos;
}

void RequireRoom(std::uint64_t inPosition, std::uint64_t inCount) {
    // The count is compared with the room left, since adding two large numbers could wrap round.
    // At 10 bytes below the limit, a count of 10 passes and 11 throws.
    if (inPosition > MemoryDisk::kLongestFile || inCount > MemoryDisk::kLongestFile - inPosition) {
        throw xOSFileError(ERR_INSUFFICIENT_DISKSPACE);
    }
}

/// The bytes of files that went, kept for the next files made. A fuzzer makes and drops a database file of a
/// megabyte or two for each input, which would otherwise take its pages from the system anew each time.
class SpareBytes {
public:
    static SpareBytes& Get() {
        static SpareBytes sSpares;
        return sSpares;
    }

    std::shared_ptr<std::string> Take() {
        const std::lock_guard lock(mMutex);
        if (mKept.empty()) {
            return std::make_shared<std::string>();
        }
        std::shared_ptr<std::string> bytes = std::move(mKept.back());
        mKept.pop_back();
        return bytes;
    }

    /// Keeps the bytes where no open file holds them still.
    void Keep(std::shared_ptr<std::string> inBytes) {
        const std::lock_guard lock(mMutex);
        // The caller moves its pointer in, so a count of 1 means that this parameter is the last
        // owner. Clearing bytes that a handle still shares would empty the file under it.
        if (inBytes.use_count() == 1 && mKept.size() < kMostKept) {
            inBytes->clear();
            mKept.push_back(std::move(inBytes));
        }
    }

private:
    static constexpr std::size_t kMostKept = 8;

    std::mutex mMutex;
    std::vector<std::shared_ptr<std::string>> mKept;
};

}  // namespace

class MemoryDisk::OpenFile final : public I_OSFile {
public:
    OpenFile(MemoryDisk& ioDisk, std::string inPath, std::shared_ptr<std::string> inBytes)
        : mDisk(ioDisk), mPath(std::move(inPath)), mBytes(std::move(inBytes)), mMutex(ioDisk.mMutex) {}

    std::size_t Read(void* outBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        const std::lock_guard lock(mMutex);
        // Past the end std::string::copy would throw. Before it, copy gives what there is: 4 bytes
        // asked for at 8 in a file of 10 answer 2.
        if (inPosition >= mBytes->size()) {
            return 0;
        }
        return mBytes->copy(static_cast<char*>(outBuffer), inCount, inPosition);
    }

    void Write(const void* inBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        RequireRoom(inPosition, inCount);
        const std::lock_guard lock(mMutex);
        // Comes after the check on room, so a refused write is not counted, and before the bytes
        // change, so a copy made at this write lacks it.
        mDisk.NoteWrite(mPath);
        // Only a hole before the bytes is filled with zeros: a database's pages mostly go past the end, and
        // zeroing them first took a sixth of the making of one.
        if (inPosition > mBytes->size()) {
            mBytes->resize(inPosition);
        }
        // A write may lie partly past the end: 4 bytes at 8 in a file of 10 replace 2 and grow it
        // to 12. After a hole is filled this is 0, and replace appends.
        const std::size_t overwritten = std::min<std::uint64_t>(inCount, mBytes->size() - inPosition);
        mBytes->replace(inPosition, overwritten, static_cast<const char*>(inBuffer), inCount);
    }

    std::uint64_t get_Length() const override {
        const std::lock_guard lock(mMutex);
        return mBytes->size();
    }

    void put_Length(std::uint64_t inLength) override {
        RequireRoom(0, inLength);
        const std::lock_guard lock(mMutex);
        mDisk.NoteWrite(mPath);
        mBytes->resize(inLength);
    }

    void Sync() override {}

private:
    MemoryDisk& mDisk;
    const std::string mPath;
    std::shared_ptr<std::string> mBytes;
    std::mutex& mMutex;
};

std::string MemoryDisk::ReadFile(const std::string& inPath) {
    const std::lock_guard lock(mMutex);
    return *mFiles.at(inPath);
}

MemoryDisk::~MemoryDisk() {
    Clear();
}

void MemoryDisk::GiveBack(std::shared_ptr<std::string>& ioBytes) {
    SpareBytes::Get().Keep(std::move(ioBytes));
}

void MemoryDisk::WriteFile(const std::string& inPath, std::string_view inBytes) {
    NewFile(inPath) = inBytes;
}

// Records the path but counts no write, so a cut's number covers only Write and put_Length. The
// caller fills the bytes after the lock is released, so no other thread may use the file
// meanwhile.
std::string& MemoryDisk::NewFile(const std::string& inPath) {
    std::shared_ptr<std::string> bytes = SpareBytes::Get().Take();
    const std::lock_guard lock(mMutex);
    mWrittenPaths.insert(inPath);
    std::shared_ptr<std::string>& file = mFiles[inPath];
    if (file) {
        GiveBack(file);
    }
    file = std::move(bytes);
    return *file;
}

std::unique_ptr<I_OSFile> MemoryDisk::Open(const std::string& inPath, EOpenMode inMode) {
    if (inMode == EOpenMode::kRead && IsResource(inPath)) {
        return mReal.Open(inPath, inMode);
    }
    if (inMode == EOpenMode::kCreate || inMode == EOpenMode::kCreatePrivate) {
        // Must run before the lock below, because NewFile takes the same mutex, which is not
        // recursive.
        WriteFile(inPath, {});
    }
    const std::lock_guard lock(mMutex);
    const auto file = mFiles.find(inPath);
    if (file == mFiles.end()) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, inPath);
    }
    return std::make_unique<OpenFile>(*this, inPath, file->second);
}

// Forgets the files only: the write count, the written paths and the copy made at a cut stay.
void MemoryDisk::Clear() {
    const std::lock_guard lock(mMutex);
    for (auto& [path, bytes] : mFiles) {
        GiveBack(bytes);
    }
    mFiles.clear();
}

void MemoryDisk::Remove(const std::string& inPath) {
    const std::lock_guard lock(mMutex);
    if (const auto file = mFiles.find(inPath); file != mFiles.end()) {
        GiveBack(file->second);
        mFiles.erase(file);
    }
}

void MemoryDisk::Rename(const std::string& inFrom, const std::string& inTo) {
    const std::lock_guard lock(mMutex);
    const auto file = mFiles.find(inFrom);
    if (file == mFiles.end()) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, inFrom);
    }
    // Holds the bytes before the erase ends the iterator. Erasing before inserting also lets a
    // file be renamed to its own path without being lost.
    auto bytes = file->second;
    mFiles.erase(file);
    mFiles[inTo] = std::move(bytes);
    mWrittenPaths.insert(inTo);
}

void MemoryDisk::NoteWrite(const std::string& inPath) {
    mWrittenPaths.insert(inPath);
    // Counting first means that a cut of 0, the default, does not match the first write. With a
    // cut of 3, the copy holds the first two writes.
    if (++mWriteCount == mCutWrite) {
        for (const auto& [path, bytes] : mFiles) {
            // Copies the bytes themselves, since a shared pointer would follow the later writes.
            mFilesAtCut[path] = *bytes;
        }
    }
}

std::uint64_t MemoryDisk::get_WriteCount() {
    const std::lock_guard lock(mMutex);
    return mWriteCount;
}

// Numbers run from the disk's making, not from this call, so a number already reached yields no
// copy.
void MemoryDisk::CutAtWrite(std::uint64_t inWrite) {
    const std::lock_guard lock(mMutex);
    mCutWrite = inWrite;
    mFilesAtCut.clear();
}

std::map<std::string, std::string> MemoryDisk::get_FilesAtCut() {
    const std::lock_guard lock(mMutex);
    return mFilesAtCut;
}

std::set<std::string> MemoryDisk::get_WrittenPaths() {
    const std::lock_guard lock(mMutex);
    return mWrittenPaths;
}

// Files in memory are not listed, even for kFolder.
std::vector<std::string> MemoryDisk::ListFolder(const std::string& inPath) {
    return IsResource(inPath) ? mReal.ListFolder(inPath) : std::vector<std::string>();
}

EEntryKind MemoryDisk::GetEntryKind(const std::string& inPath) {
    if (IsResource(inPath)) {
        return mReal.GetEntryKind(inPath);
    }
    if (inPath == kFolder) {
        return EEntryKind::kFolder;
    }
    const std::lock_guard lock(mMutex);
    return mFiles.contains(inPath) ? EEntryKind::kFile : EEntryKind::kMissing;
}

std::uint64_t MemoryDisk::GetFileLength(const std::string& inPath) {
    // A missing file throws from Open, and a resource is measured on the real disk. Open and
    // get_Length each take the lock, so holding it here would deadlock.
    return Open(inPath, EOpenMode::kRead)->get_Length();
}

}  // namespace ork::test
