#include "ZShared/Platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

ErrorCode GetErrorCodeOf(int inSystemError) {
    switch (inSystemError) {
        case ENOENT:
        case ENOTDIR: return ERR_OS_FILE_NOT_FOUND;
        case EEXIST: return ERR_OS_FILE_NAME_NOT_UNIQUE;
        case EWOULDBLOCK:
        case EBUSY:
        case ETXTBSY: return ERR_OS_FILE_BUSY;
        case EROFS: return ERR_OS_FILE_READ_ONLY;
        case ENAMETOOLONG: return ERR_OS_FILE_NAME_LENGTH;
        case ENOSPC:
        case EDQUOT: return ERR_INSUFFICIENT_DISKSPACE;
        default: return ERR_OS_FILE;
    }
}

[[noreturn]] void ThrowFileError(const std::string& inPath, int inSystemError = errno) {
    throw xOSFileError(GetErrorCodeOf(inSystemError), inPath, std::generic_category().message(inSystemError));
}

/// The system would stop reading a path at a zero byte, and so reach another file than the one named.
const char* CheckedPath(const std::string& inPath) {
    if (inPath.find('\0') != std::string::npos) {
        ThrowFileError(inPath, EINVAL);
    }
    return inPath.c_str();
}

template <class SystemCall>
auto RetryInterrupted(SystemCall inCall) {
    auto result = inCall();
    while (result == -1 && errno == EINTR) {
        result = inCall();
    }
    return result;
}

class PosixFile final : public I_OSFile, noncopyable {
public:
    PosixFile(const std::string& inPath, int inFlags, mode_t inPermissions = 0) : mPath(inPath) {
        // Without O_NONBLOCK, opening a named pipe would wait for its other end.
        const int flags = inFlags | O_CLOEXEC | O_NONBLOCK;
        mDescriptor = RetryInterrupted([&] { return ::open(CheckedPath(mPath), flags, inPermissions); });
        if (mDescriptor != -1) {
            return;
        }
        const int error = errno;
        if (error == EACCES && (inFlags & O_RDWR) != 0 && ::access(mPath.c_str(), R_OK) == 0) {
            throw xOSFileError(ERR_OS_FILE_READ_ONLY, mPath);
        }
        ThrowFileError(mPath, error);
    }

    ~PosixFile() override {
        JoinCut();
        JoinSyncAhead();
        ::close(mDescriptor);
    }

    std::size_t Read(void* outBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        auto* bytes = static_cast<char*>(outBuffer);
        std::size_t done = 0;
        while (done < inCount) {
            const auto count =
                Call([&] { return ::pread(mDescriptor, bytes + done, inCount - done, inPosition + done); });
            if (count == 0) {
                break;
            }
            done += count;
        }
        return done;
    }

    void AdviseReading(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        // A hint that the system cannot take costs nothing but the call.
        ::posix_fadvise(mDescriptor, static_cast<off_t>(inPosition), static_cast<off_t>(inCount),
                        POSIX_FADV_WILLNEED);
    }

    void ReserveRoom(std::uint64_t inLength) noexcept override {
        JoinCut();
        // Room past the end stays the file's until it is cut or removed, as it would after writes that
        // failed.
        ::fallocate(mDescriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(inLength));
    }

    void Write(const void* inBuffer, std::uint64_t inPosition, std::size_t inCount) override {
        JoinCut();
        const auto* bytes = static_cast<const char*>(inBuffer);
        std::size_t done = 0;
        while (done < inCount) {
            const auto count =
                Call([&] { return ::pwrite(mDescriptor, bytes + done, inCount - done, inPosition + done); });
            if (count == 0) {
                ThrowFileError(mPath, ENOSPC);
            }
            done += count;
        }
    }

    void WriteGathered(std::span<const std::span<const std::uint8_t>> inPieces,
                       std::uint64_t inPosition) override {
        JoinCut();
        WritePieces(inPieces, inPosition);
    }

    void WriteAside(std::span<const std::span<const std::uint8_t>> inPieces,
                    std::uint64_t inPosition) override {
        // No cut runs meanwhile, and a hint keeps no count here, unlike StartSync's: the owner's own calls
        // may run beside this one.
        WritePieces(inPieces, inPosition);
        std::uint64_t size = 0;
        for (const std::span<const std::uint8_t> piece : inPieces) {
            size += piece.size();
        }
        ::sync_file_range(mDescriptor, static_cast<off_t>(inPosition), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
    }

    std::uint64_t get_Length() const override {
        JoinCut();
        return GetStatus().st_size;
    }

    void put_Length(std::uint64_t inLength) override {
        JoinCut();
        Call([&] { return ::ftruncate(mDescriptor, static_cast<off_t>(inLength)); });
    }

    void CutBehind(std::uint64_t inLength) override {
        JoinCut();
        // Letting go of a few pages costs less than a thread.
        const auto length = static_cast<std::uint64_t>(GetStatus().st_size);
        if (length <= inLength || length - inLength < kCutBehindSize) {
            return put_Length(inLength);
        }
        try {
            mCut = std::thread([this, inLength] {
                if (RetryInterrupted(
                        [&] { return ::ftruncate(mDescriptor, static_cast<off_t>(inLength)); }) == -1) {
                    mCutError = errno;
                }
            });
        } catch (const std::system_error&) {
            put_Length(inLength);
        }
    }

    void Sync() override {
        JoinCut();
        JoinSyncAhead();
        // The error went to that sync, and the data it stood for may be lost.
        if (mSyncAheadError != 0) {
            ThrowFileError(mPath, mSyncAheadError);
        }
        if (mReleaseError != 0) {
            ThrowFileError(mPath, mReleaseError);
        }
        if (mCutError != 0) {
            ThrowFileError(mPath, mCutError);
        }
        Call([&] { return ::fdatasync(mDescriptor); });
    }

    void StartSync(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        JoinCut();
        // Only a hint: the written pages stay queued for the fdatasync, which reports what fails. While a
        // sync ahead runs, the disk's queue is full of its writes and the call would wait for room there, so
        // the range is only counted: the next sync ahead, which that count starts, or the Sync writes it.
        if (!mIsSyncingAhead.load(std::memory_order_acquire)) {
            ::sync_file_range(mDescriptor, static_cast<off_t>(inPosition), static_cast<off_t>(inCount),
                              SYNC_FILE_RANGE_WRITE);
        }
        mStartedSinceSyncAhead += inCount;
        if (mStartedSinceSyncAhead >= kSyncAheadSize && !mIsSyncingAhead.load(std::memory_order_acquire)) {
            StartSyncAhead();
        }
    }

    void ReleaseWritten(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        // The wait takes a failed write's error, which the next fdatasync would then no longer report; so it
        // is kept for the Sync. A file that cannot be synced by ranges is left as it is.
        constexpr unsigned kWrittenAndWaitedFor =
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        JoinCut();
        if (RetryInterrupted([&] {
                return ::sync_file_range(mDescriptor, static_cast<off_t>(inPosition),
                                         static_cast<off_t>(inCount), kWrittenAndWaitedFor);
            }) == -1) {
            if (errno != EINVAL && errno != ESPIPE && mReleaseError == 0) {
                mReleaseError = errno;
            }
            return;
        }
        ::posix_fadvise(mDescriptor, static_cast<off_t>(inPosition), static_cast<off_t>(inCount),
                        POSIX_FADV_DONTNEED);
    }

    void ReleaseRead(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        // Pages that someone has changed meanwhile stay: the system only drops clean ones.
        ::posix_fadvise(mDescriptor, static_cast<off_t>(inPosition), static_cast<off_t>(inCount),
                        POSIX_FADV_DONTNEED);
    }

    void SyncAhead() noexcept override {
        JoinCut();
        if (mStartedSinceSyncAhead != 0 && !mIsSyncingAhead.load(std::memory_order_acquire)) {
            StartSyncAhead();
        }
    }

    void SyncAsFolder() {
        // Some file systems cannot sync a folder, and say so with EINVAL.
        if (RetryInterrupted([&] { return ::fsync(mDescriptor); }) == -1 && errno != EINVAL) {
            ThrowFileError(mPath);
        }
    }

    /// The lock belongs to this descriptor, so it also keeps out other writers of the same process.
    void LockForWriting() {
        Call([&] { return ::flock(mDescriptor, LOCK_EX | LOCK_NB); });
    }

    bool IsFolder() const { return S_ISDIR(GetStatus().st_mode); }

private:
    void WritePieces(std::span<const std::span<const std::uint8_t>> inPieces, std::uint64_t inPosition) {
        std::vector<iovec> pieces;
        pieces.reserve(inPieces.size());
        for (const std::span<const std::uint8_t> piece : inPieces) {
            if (!piece.empty()) {
                pieces.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
            }
        }
        std::span<iovec> rest = pieces;
        while (!rest.empty()) {
            const int count = static_cast<int>(std::min<std::size_t>(rest.size(), IOV_MAX));
            auto done = Call(
                [&] { return ::pwritev(mDescriptor, rest.data(), count, static_cast<off_t>(inPosition)); });
            if (done == 0) {
                ThrowFileError(mPath, ENOSPC);
            }
            inPosition += done;
            // A write that stopped short goes on where it stopped, even within a piece.
            for (; !rest.empty() && done >= rest.front().iov_len; rest = rest.subspan(1)) {
                done -= rest.front().iov_len;
            }
            if (done != 0) {
                rest.front().iov_base = static_cast<std::uint8_t*>(rest.front().iov_base) + done;
                rest.front().iov_len -= done;
            }
        }
    }

    template <class SystemCall>
    std::size_t Call(SystemCall inCall) const {
        const auto result = RetryInterrupted(inCall);
        if (result == -1) {
            ThrowFileError(mPath);
        }
        return static_cast<std::size_t>(result);
    }

    struct stat GetStatus() const {
        struct stat status {};
        Call([&] { return ::fstat(mDescriptor, &status); });
        return status;
    }

    /// A hint alone gets the pages written, but the disk may still hold them in a cache of its own, which
    /// only a sync empties; a long run of writes would leave all of that to the Sync that ends it. So
    /// every so many hinted bytes a sync runs on a thread of its own, one at a time. It changes no order
    /// of writes, and its failure is the next Sync's.
    void StartSyncAhead() noexcept {
        JoinSyncAhead();
        mStartedSinceSyncAhead = 0;
        mIsSyncingAhead.store(true, std::memory_order_relaxed);
        try {
            mSyncAhead = std::thread([this] {
                if (RetryInterrupted([&] { return ::fdatasync(mDescriptor); }) == -1) {
                    mSyncAheadError = errno;
                }
                mIsSyncingAhead.store(false, std::memory_order_release);
            });
        } catch (const std::system_error&) {
            // Without a thread the Sync does it all.
            mIsSyncingAhead.store(false, std::memory_order_relaxed);
        }
    }

    void JoinSyncAhead() noexcept {
        if (mSyncAhead.joinable()) {
            mSyncAhead.join();
        }
    }

    /// Only the owner's calls wait here; reads, which other threads make too, need not.
    void JoinCut() const noexcept {
        if (mCut.joinable()) {
            mCut.join();
        }
    }

    static constexpr std::uint64_t kSyncAheadSize = 8 * 1024 * 1024;
    static constexpr std::uint64_t kCutBehindSize = 1024 * 1024;

    std::string mPath;
    int mDescriptor;

    std::thread mSyncAhead;
    std::atomic<bool> mIsSyncingAhead = false;
    /// Read only once the thread has been joined.
    int mSyncAheadError = 0;
    /// A write's failure that a release took from the system, for the next Sync.
    int mReleaseError = 0;
    /// The cut that CutBehind left to a thread; mutable, since asking for the length waits for it too.
    mutable std::thread mCut;
    /// Read only once that thread has been joined.
    int mCutError = 0;
    std::uint64_t mStartedSinceSyncAhead = 0;
};

int GetOpenFlags(EOpenMode inMode) {
    switch (inMode) {
        case EOpenMode::kReadWrite: return O_RDWR;
        case EOpenMode::kCreate: return O_RDWR | O_CREAT;
        case EOpenMode::kCreatePrivate: return O_RDWR | O_CREAT | O_EXCL;
        case EOpenMode::kRead: break;
    }
    return O_RDONLY;
}

class PosixFileSystem final : public I_FileSystem {
public:
    std::unique_ptr<I_OSFile> Open(const std::string& inPath, EOpenMode inMode) override {
        const mode_t permissions = inMode == EOpenMode::kCreatePrivate ? 0600 : 0666;
        auto file = std::make_unique<PosixFile>(inPath, GetOpenFlags(inMode), permissions);
        if (file->IsFolder()) {
            ThrowFileError(inPath, EISDIR);
        }
        if (inMode != EOpenMode::kRead) {
            file->LockForWriting();
        }
        // Only now: a file that somebody else is writing must stay as it is.
        if (inMode == EOpenMode::kCreate && file->get_Length() != 0) {
            file->put_Length(0);
        }
        return file;
    }

    void Remove(const std::string& inPath) override {
        if (::unlink(CheckedPath(inPath)) == -1 && errno != ENOENT) {
            ThrowFileError(inPath);
        }
    }

    void Rename(const std::string& inFrom, const std::string& inTo) override {
        if (::rename(CheckedPath(inFrom), CheckedPath(inTo)) == -1) {
            ThrowFileError(errno == ENOENT ? inFrom : inTo);
        }
    }

    void RemoveFolder(const std::string& inPath) override {
        if (::rmdir(CheckedPath(inPath)) == -1 && errno != ENOENT) {
            ThrowFileError(inPath);
        }
    }

    void SyncFolder(const std::string& inPath) override {
        PosixFile(inPath, O_RDONLY | O_DIRECTORY).SyncAsFolder();
    }

    void CreateFolder(const std::string& inPath) override {
        std::error_code error;
        std::filesystem::create_directories(CheckedPath(inPath), error);
        if (error) {
            throw xOSFileError(ERR_CREATE_FOLDER, inPath, error.message());
        }
    }

    std::vector<std::string> ListFolder(const std::string& inPath) override {
        std::vector<std::string> names;
        std::error_code error;
        std::filesystem::directory_iterator entry(CheckedPath(inPath), error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            names.push_back(entry->path().filename());
        }
        if (error) {
            const bool isMissing = GetErrorCodeOf(error.value()) == ERR_OS_FILE_NOT_FOUND;
            throw xOSFileError(isMissing ? ERR_OS_FOLDER_NOT_FOUND : ERR_OS_FILE, inPath, error.message());
        }
        std::ranges::sort(names);
        return names;
    }

    EEntryKind GetEntryKind(const std::string& inPath) override {
        struct stat status {};
        if (::stat(CheckedPath(inPath), &status) == 0) {
            return S_ISDIR(status.st_mode) ? EEntryKind::kFolder : EEntryKind::kFile;
        }
        // Only a missing entry is missing: a failing disk, a loop of links or a refused look must not pass
        // for one, which callers would go on to create.
        if (GetErrorCodeOf(errno) != ERR_OS_FILE_NOT_FOUND) {
            ThrowFileError(inPath);
        }
        return EEntryKind::kMissing;
    }

    std::uint64_t GetFileLength(const std::string& inPath) override {
        struct stat status {};
        if (::stat(CheckedPath(inPath), &status) == -1) {
            ThrowFileError(inPath);
        }
        return status.st_size;
    }

    bool IsRangeLockedElsewhere(const std::string& inPath, std::uint64_t inOffset,
                                std::uint64_t inLength) override {
        const int descriptor =
            RetryInterrupted([&] { return ::open(CheckedPath(inPath), O_RDONLY | O_CLOEXEC); });
        if (descriptor == -1) {
            if (GetErrorCodeOf(errno) == ERR_OS_FILE_NOT_FOUND) {
                return false;
            }
            ThrowFileError(inPath);
        }
        // The lock that a writer of the range would take answers with the first lock in its way.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = static_cast<off_t>(inOffset);
        lock.l_len = static_cast<off_t>(inLength);
        const int result = ::fcntl(descriptor, F_GETLK, &lock);
        const int error = errno;
        ::close(descriptor);
        if (result == -1) {
            ThrowFileError(inPath, error);
        }
        return lock.l_type != F_UNLCK;
    }
};

std::atomic<I_FileSystem*> gReplacement = nullptr;

}  // namespace

I_FileSystem& GetFileSystem() {
    static PosixFileSystem sNative;
    I_FileSystem* replacement = gReplacement.load();
    return replacement ? *replacement : sNative;
}

StFileSystemChanger::StFileSystemChanger(I_FileSystem& inFileSystem)
    : mPrevious(gReplacement.exchange(&inFileSystem)) {}

StFileSystemChanger::~StFileSystemChanger() {
    gReplacement = mPrevious;
}

}  // namespace ork
