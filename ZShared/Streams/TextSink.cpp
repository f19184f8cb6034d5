#include "ZShared/Streams/TextSink.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "ZShared/Codecs/Random.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Threads/ThreadPool.h"

namespace ork {
namespace {

bool EqualsIgnoringCase(std::string_view inLeft, std::string_view inRight) {
    const auto upper = [](char inChar) {
        return inChar >= 'a' && inChar <= 'z' ? static_cast<char>(inChar - 'a' + 'A') : inChar;
    };
    return std::ranges::equal(inLeft, inRight, {}, upper, upper);
}

/// A name beside the target that no other sink of this or another process is likely to take.
std::string MakeSidePath(const std::string& inTargetPath) {
    static std::atomic<std::uint64_t> sCounter = 0;
    thread_local Random tRandom;
    return inTargetPath + ".part-" + std::to_string(++sCounter) + "-" +
           std::to_string(tRandom.NextBits() >> 32);
}

bool IsHighSurrogate(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}

}  // namespace

/// Writes the large blocks of a long file on the kernel's threads. What the pool's job needs lives in a
/// state of its own, which the job shares, so that the sink never waits for a job to start: when nothing
/// is being written and the blocks pile up, the sink writes one itself. One block is written at a time.
class TextSink::Writer {
public:
    Writer(I_OSFile& ioFile, std::uint64_t inSyncStarted) : mState(std::make_shared<State>()) {
        mState->file = &ioFile;
        mState->syncStarted = inSyncStarted;
    }

    /// Waits for the block that is being written; those that wait are dropped.
    ~Writer() {
        std::unique_lock lock(mState->mutex);
        mState->waiting.clear();
        mState->file = nullptr;
        mState->changed.wait(lock, [&] { return !mState->isWriting; });
        // A failure is let go of on this thread, not by a job of the pool that holds the state the longest.
        mState->failure = nullptr;
    }

    /// A buffer for a large block of units, with room for one more piece.
    std::unique_ptr<char16_t[]> TakeUnits() {
        const std::lock_guard lock(mState->mutex);
        if (mState->spareUnits.empty()) {
            return std::unique_ptr<char16_t[]>(
                new char16_t[kLargeBlockBytes / sizeof(char16_t) + kBlockUnits]);
        }
        std::unique_ptr<char16_t[]> units = std::move(mState->spareUnits.back());
        mState->spareUnits.pop_back();
        return units;
    }

    std::string TakeBytes() {
        const std::lock_guard lock(mState->mutex);
        std::string bytes;
        if (!mState->spareBytes.empty()) {
            bytes = std::move(mState->spareBytes.back());
            mState->spareBytes.pop_back();
        }
        bytes.clear();
        return bytes;
    }

    /// Hands on a block of the file from inPosition on, the units' bytes or else the bytes. Raises the
    /// failure that an earlier block met.
    void Push(std::unique_ptr<char16_t[]> inUnits, std::string inBytes, std::size_t inSize,
              std::uint64_t inPosition) {
        std::unique_lock lock(mState->mutex);
        RaiseFailure();
        // Blocks wait only while a thread writes them; else the caller writes the first itself.
        mState->changed.wait(lock, [&] {
            return mState->waiting.size() < kMostWaiting || !mState->isWriting || mState->failure;
        });
        RaiseFailure();
        if (mState->waiting.size() >= kMostWaiting) {
            WriteFirst(lock);
        }
        mState->waiting.push_back({std::move(inUnits), std::move(inBytes), inSize, inPosition});
        if (mState->isDraining) {
            mState->changed.notify_all();
            return;
        }
        mState->isDraining = true;
        lock.unlock();
        try {
            gpThreadPool->Push([state = mState] { Drain(*state); });
        } catch (const std::system_error&) {
            // Without a thread, what waits is written by the sink at its next block or at its end.
            lock.lock();
            mState->isDraining = false;
        }
    }

    /// Writes what waits, waits for what is being written, and raises the first failure.
    void Finish() {
        std::unique_lock lock(mState->mutex);
        for (;;) {
            mState->changed.wait(lock, [&] { return !mState->isWriting; });
            RaiseFailure();
            if (mState->waiting.empty()) {
                return;
            }
            WriteFirst(lock);
        }
    }

private:
    static constexpr std::size_t kMostWaiting = 2;
    static constexpr std::uint64_t kSyncStep = std::uint64_t{8} << 20;

    struct Block {
        std::unique_ptr<char16_t[]> units;
        std::string bytes;
        std::size_t size;
        std::uint64_t position;
    };

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Block> waiting;
        std::vector<std::unique_ptr<char16_t[]>> spareUnits;
        std::vector<std::string> spareBytes;
        /// Null once the sink has let go of its file.
        I_OSFile* file = nullptr;
        std::uint64_t syncStarted = 0;
        /// The end of the last range let go of by ReleaseBehind.
        std::uint64_t released = 0;
        std::exception_ptr failure;
        /// Whether a job of the pool is on its way or running.
        bool isDraining = false;
        bool isWriting = false;
    };

    void RaiseFailure() {
        if (mState->failure) {
            std::rethrow_exception(mState->failure);
        }
    }

    /// Writes the first block that waits on the caller's thread, the lock open meanwhile; its failure
    /// reaches the caller.
    void WriteFirst(std::unique_lock<std::mutex>& ioLock) {
        Block block = std::move(mState->waiting.front());
        mState->waiting.pop_front();
        mState->isWriting = true;
        I_OSFile* const file = mState->file;
        ioLock.unlock();
        std::exception_ptr failure;
        try {
            WriteBlock(*mState, *file, block);
        } catch (...) {
            failure = std::current_exception();
        }
        ioLock.lock();
        Recycle(*mState, std::move(block));
        mState->isWriting = false;
        mState->changed.notify_all();
        if (failure) {
            mState->failure = failure;
            std::rethrow_exception(failure);
        }
    }

    /// Called with no lock held but with isWriting set, so that no other write runs beside it.
    static void WriteBlock(State& ioState, I_OSFile& ioFile, const Block& inBlock) {
        const char* const data =
            inBlock.units ? reinterpret_cast<const char*>(inBlock.units.get()) : inBlock.bytes.data();
        ioFile.Write(data, inBlock.position, inBlock.size);
        const std::uint64_t end = inBlock.position + inBlock.size;
        if (end > ioState.syncStarted && end - ioState.syncStarted >= kSyncStep) {
            ioFile.StartSync(ioState.syncStarted, end - ioState.syncStarted);
            ioState.syncStarted = end;
            ReleaseBehind(ioState, ioFile, end);
        }
    }

    /// Past the file's first kReleasedFrom bytes, lets the system's file cache drop what the disk has of the
    /// file up to kReleaseDistance behind inEnd, so that a very long file goes through the same few megabytes
    /// of memory instead of new memory for each of its bytes. The first part stays for a reader that comes
    /// soon after, as the load of a dump just made. The thread that writes the block waits for the disk here.
    static void ReleaseBehind(State& ioState, I_OSFile& ioFile, std::uint64_t inEnd) {
        const std::uint64_t from = std::max(ioState.released, kReleasedFrom);
        if (inEnd >= from + kReleaseDistance + kSyncStep) {
            const std::uint64_t to = inEnd - kReleaseDistance;
            ioFile.ReleaseWritten(from, to - from);
            ioState.released = to;
        }
    }

    static void Recycle(State& ioState, Block&& ioBlock) {
        if (ioBlock.units) {
            ioState.spareUnits.push_back(std::move(ioBlock.units));
        } else {
            ioState.spareBytes.push_back(std::move(ioBlock.bytes));
        }
    }

    /// The pool's job: writes the blocks as they come, and ends when none waits.
    static void Drain(State& ioState) noexcept {
        std::unique_lock lock(ioState.mutex);
        for (;;) {
            ioState.changed.wait(lock, [&] { return !ioState.isWriting; });
            if (ioState.waiting.empty() || !ioState.file || ioState.failure) {
                ioState.isDraining = false;
                ioState.changed.notify_all();
                return;
            }
            Block block = std::move(ioState.waiting.front());
            ioState.waiting.pop_front();
            ioState.isWriting = true;
            I_OSFile* const file = ioState.file;
            lock.unlock();
            std::exception_ptr failure;
            try {
                WriteBlock(ioState, *file, block);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            Recycle(ioState, std::move(block));
            ioState.isWriting = false;
            if (failure && !ioState.failure) {
                ioState.failure = failure;
            }
            ioState.changed.notify_all();
        }
    }

    std::shared_ptr<State> mState;
};

std::u16string_view GetLineEnd(OS_Type inStyle) {
    switch (inStyle) {
        case OS_Type::kWindows:
        case OS_Type::kWindowsToo: return u"\r\n";
        case OS_Type::kUnix:
        case OS_Type::kUnixToo: return u"\n";
    }
    return {};
}

bool IsPlainUTF16(std::string_view inEncoding) {
    return inEncoding.empty() ||
           std::ranges::any_of(
               std::initializer_list<std::string_view>{"UTF16", "UTF-16", "UTF-16LE", "UTF16LE"},
               [&](std::string_view inName) { return EqualsIgnoringCase(inName, inEncoding); });
}

TextSink::TextSink(const I_Location& inTarget, std::string_view inEncoding, EUnmappable inUnmappable)
    : mTargetPath(inTarget.get_Path().toUtf8()), mEncoding(inEncoding) {
    if (!IsPlainUTF16(inEncoding)) {
        mConverter = CreateConverter(mEncoding.c_str());
        if (mConverter->get_Type() == EConverterType::kUnsupported) {
            throw xValueError(ERR_INVALID_CHARACTER_SET, mEncoding);
        }
        mConverter->put_Unmappable(inUnmappable);
    }
    mPath = MakeSidePath(mTargetPath);
    mFile = GetFileSystem().Open(mPath, EOpenMode::kCreate);
}

TextSink::~TextSink() {
    mWriter.reset();
    if (!mIsCommitted) {
        RemoveFile();
    }
}

void TextSink::RemoveFile() noexcept {
    mFile.reset();
    try {
        GetFileSystem().Remove(mPath);
    } catch (const xException&) {
        // The failure that brought us here is the one to report; a file left over under a name of its
        // own harms no target.
    }
}

std::size_t TextSink::WriteFileSignature() {
    WriteBlock(true);
    const std::string_view signature = GetFileSignature(mEncoding);
    WriteToFile(signature);
    return signature.size();
}

void TextSink::WriteBytes(std::span<const std::uint8_t> inBytes) {
    WriteBlock(true);
    WriteToFile({reinterpret_cast<const char*>(inBytes.data()), inBytes.size()});
}

void TextSink::WriteLong(std::u16string_view inText) {
    while (!inText.empty()) {
        const std::size_t count = std::min(inText.size(), mFullAt - std::min(mUsed, mFullAt - 1));
        std::copy_n(inText.begin(), count, mUnits.get() + mUsed);
        mUsed += count;
        inText.remove_prefix(count);
        if (mUsed >= mFullAt) {
            WriteBlock(false);
        }
    }
}

void TextSink::WriteLongAscii(std::string_view inText) {
    while (!inText.empty()) {
        const std::size_t count = std::min(inText.size(), mFullAt - std::min(mUsed, mFullAt - 1));
        std::transform(inText.begin(), inText.begin() + static_cast<std::ptrdiff_t>(count),
                       mUnits.get() + mUsed,
                       [](char inChar) { return static_cast<char16_t>(static_cast<unsigned char>(inChar)); });
        mUsed += count;
        inText.remove_prefix(count);
        if (mUsed >= mFullAt) {
            WriteBlock(false);
        }
    }
}

void TextSink::WriteWhole(std::u16string_view inText) {
    if constexpr (std::endian::native != std::endian::little) {
        return WriteLong(inText);
    }
    // Unconverted, the halves of a pair cut between two writes are the same bytes.
    WriteToFile({reinterpret_cast<const char*>(inText.data()), inText.size() * sizeof(char16_t)});
    // A writer that hands over a block or more at a time, as the SQL dump does, reaches the file's long part
    // too, and from there its blocks go to the kernel's threads like anyone's.
    if (!mWriter && mPosition >= kWrittenAheadFrom) {
        StartWritingAhead();
    }
}

void TextSink::WriteBlock(bool inAll) {
    std::size_t count = mUsed;
    // The converter would take a pair cut in two for two lone surrogates.
    if (!inAll && count > 0 && IsHighSurrogate(mUnits[count - 1])) {
        --count;
    }
    if (count == 0) {
        return;
    }
    const std::u16string_view text(mUnits.get(), count);
    if (mConverter) {
        std::string bytes = mWriter ? mWriter->TakeBytes() : std::move(mBytes);
        bytes.clear();
        // UTF-8 is made here unless a lone surrogate asks for the converter's rule.
        if (mConverter->get_Type() != EConverterType::kUTF8 || !AppendWellFormedUtf8(text, bytes)) {
            mConverter->FromUnicode(text, bytes);
        }
        if (mWriter) {
            const std::size_t size = bytes.size();
            mWriter->Push(nullptr, std::move(bytes), size, mPosition);
            mPosition += size;
        } else {
            mBytes = std::move(bytes);
            WriteToFile(mBytes);
        }
    } else if (mWriter) {
        // The block goes as it lies, and what stays behind starts the next one.
        std::unique_ptr<char16_t[]> next = mWriter->TakeUnits();
        std::copy(mUnits.get() + count, mUnits.get() + mUsed, next.get());
        mUsed -= count;
        std::unique_ptr<char16_t[]> full = std::exchange(mUnits, std::move(next));
        mWriter->Push(std::move(full), {}, count * sizeof(char16_t), mPosition);
        mPosition += count * sizeof(char16_t);
        return;
    } else if constexpr (std::endian::native == std::endian::little) {
        WriteToFile({reinterpret_cast<const char*>(text.data()), count * 2});
    } else {
        mBytes.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            mBytes[2 * i] = static_cast<char>(text[i] & 0xFF);
            mBytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
        WriteToFile(mBytes);
    }
    // At most the first half of a pair stays behind.
    std::copy(mUnits.get() + count, mUnits.get() + mUsed, mUnits.get());
    mUsed -= count;
    if (!mWriter && mPosition >= kWrittenAheadFrom) {
        StartWritingAhead();
    }
}

void TextSink::StartWritingAhead() {
    if (!gpThreadPool || gpThreadPool->get_Size() == 0 || std::endian::native != std::endian::little ||
        !mFile) {
        return;
    }
    mWriter = std::make_unique<Writer>(*mFile, mSyncStarted);
    std::unique_ptr<char16_t[]> units = mWriter->TakeUnits();
    std::copy_n(mUnits.get(), mUsed, units.get());
    mUnits = std::move(units);
    mFullAt = kLargeBlockBytes / sizeof(char16_t);
    mCapacity = mFullAt + kBlockUnits;
}

void TextSink::WriteToFile(std::string_view inBytes) {
    if (inBytes.empty()) {
        return;
    }
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mPath);
    }
    if (mWriter) {
        std::string bytes = mWriter->TakeBytes();
        bytes.assign(inBytes);
        mWriter->Push(nullptr, std::move(bytes), inBytes.size(), mPosition);
        mPosition += inBytes.size();
        return;
    }
    mFile->Write(inBytes.data(), mPosition, inBytes.size());
    mPosition += inBytes.size();
    // The disk starts on what is written while the rest is made, so that the sync of a long file at its
    // Commit waits only for its last piece.
    if (mPosition - mSyncStarted >= kSyncStep) {
        mFile->StartSync(mSyncStarted, mPosition - mSyncStarted);
        mSyncStarted = mPosition;
    }
}

void TextSink::Seal() {
    WriteBlock(true);
    if (mWriter) {
        mWriter->Finish();
        mWriter.reset();
    }
    if (!mFile) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mPath);
    }
    mFile->Sync();
    mFile.reset();
    mIsSealed = true;
}

void TextSink::Commit() {
    if (!mIsSealed) {
        Seal();
    }
    GetFileSystem().Rename(mPath, mTargetPath);
    mIsCommitted = true;
    const std::string::size_type slash = mTargetPath.rfind('/');
    GetFileSystem().SyncFolder(slash == std::string::npos ? std::string(".")
                                                          : mTargetPath.substr(0, slash + 1));
}

}  // namespace ork
