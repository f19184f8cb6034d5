#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork {

class I_Location;
class I_OSFile;

/// The line end that a text writer puts after its lines: 0 and 2 give CR LF, 1 and 3 a lone LF, and every
/// other value nothing at all. Hosts pass the number, so any value may arrive.
enum class OS_Type : std::uint32_t {
    kWindows = 0,
    kUnix = 1,
    kWindowsToo = 2,
    kUnixToo = 3,
};

/// "\r\n", "\n" or nothing.
std::u16string_view GetLineEnd(OS_Type inStyle);

/// Whether the name stands for the UTF-16 that goes to a file unconverted, low byte first: empty, "UTF16",
/// "UTF-16", "UTF-16LE" or "UTF16LE", without regard to case.
bool IsPlainUTF16(std::string_view inEncoding);

/// The one road by which the dumps and the exports write text to a file.
///
/// The text is collected as UTF-16 and written in blocks of about kBlockUnits units, converted to the
/// encoding, so that the file is written in few calls whatever the length of the lines and memory stays
/// bounded. A surrogate pair is never cut between two blocks.
///
/// Everything goes to a new file beside the target, under a name of its own. Commit writes the rest, syncs
/// that file and gives it the target's name in one step, so that a dump or an export that fails leaves
/// the target as it was: the sink that is destroyed without a Commit removes its file. A failure of the
/// disk reaches the caller from the call that met it (Write, Flush or Commit), with its own code.
///
/// Once a file is long, its blocks grow to kLargeBlockBytes and are written on the kernel's threads while
/// the next ones are made, one write at a time; a failure of the disk then reaches the caller from a later
/// Write or from Commit. Past its first kReleasedFrom bytes, what the disk has of it leaves the system's file
/// cache a little behind the writes. At most two blocks wait, and the caller writes one itself rather than
/// wait for a thread, so the text never waits on a busy pool.
///
/// Owned by its caller and used by one thread at a time.
class TextSink : noncopyable {
public:
    static constexpr std::size_t kBlockUnits = 32 * 1024;

    /// Checks the encoding before any file is touched: a name that no converter knows is refused with
    /// xValueError ERR_INVALID_CHARACTER_SET. An empty name is UTF-16 (IsPlainUTF16). inUnmappable says
    /// what becomes of a character that the encoding lacks. Then makes the file beside inTarget, whose
    /// folder must exist.
    TextSink(const I_Location& inTarget, std::string_view inEncoding,
             EUnmappable inUnmappable = EUnmappable::kSubstitute);

    /// Removes the file when Commit has not put it in place.
    ~TextSink();

    /// The encoding's byte-order mark (GetFileSignature of the name as given), written ahead of all text.
    /// Answers its length in bytes, 0 for none.
    std::size_t WriteFileSignature();

    void Write(std::u16string_view inText) {
        if (mUsed == 0 && inText.size() >= kBlockUnits && !mConverter && !mWriter) {
            WriteWhole(inText);
        } else if (inText.size() <= mCapacity - mUsed) {
            std::copy(inText.begin(), inText.end(), mUnits.get() + mUsed);
            mUsed += inText.size();
            if (mUsed >= mFullAt) {
                WriteBlock(false);
            }
        } else {
            WriteLong(inText);
        }
    }

    /// ASCII text, as the names of elements and the envelope of a document.
    void WriteAscii(std::string_view inText) {
        if (inText.size() <= mCapacity - mUsed) {
            char16_t* out = mUnits.get() + mUsed;
            for (const char c : inText) {
                *out++ = static_cast<unsigned char>(c);
            }
            mUsed += inText.size();
            if (mUsed >= mFullAt) {
                WriteBlock(false);
            }
        } else {
            WriteLongAscii(inText);
        }
    }

    /// Room for inUnits more units, at most kBlockUnits, which the caller fills in place and then hands on
    /// with Commit before anything else is written: a writer that knows how long its text may grow puts it
    /// straight into the block.
    char16_t* Reserve([[maybe_unused]] std::size_t inUnits) {
        // A block is written as soon as it is full, so that more than a block is always left.
        return mUnits.get() + mUsed;
    }
    /// The first inUnits of the room that Reserve gave are text.
    void Commit(std::size_t inUnits) {
        mUsed += inUnits;
        if (mUsed >= mFullAt) {
            WriteBlock(false);
        }
    }

    /// Bytes that bypass the converter, after the text written so far.
    void WriteBytes(std::span<const std::uint8_t> inBytes);

    /// Writes all the text collected so far to the file.
    void Flush() { WriteBlock(true); }

    /// Flushes, syncs the file and renames it over the target, then syncs the folder. After it nothing
    /// more may be written.
    void Commit();

    /// The part of Commit that may fail without touching the target: flushes, syncs and closes the file.
    /// Commit then only puts it in place. After it nothing more may be written.
    void Seal();

    /// Whether the file has taken the target's place, even where the sync of the folder that followed failed.
    bool get_IsCommitted() const { return mIsCommitted; }

    /// The bytes the file holds so far, some of them perhaps still on their way.
    std::uint64_t get_Length() const { return mPosition; }

    const I_Converter* get_Converter() const { return mConverter.get(); }

    /// The size of the blocks that are written on the kernel's threads, and how long the file is before
    /// they are.
    static constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;
    static constexpr std::uint64_t kWrittenAheadFrom = std::uint64_t{1} << 20;
    /// Past this length the blocks that the disk has are let go of from the system's file cache, all but the
    /// last kReleaseDistance bytes written.
    static constexpr std::uint64_t kReleasedFrom = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kReleaseDistance = std::uint64_t{32} << 20;

private:
    class Writer;

    /// A block is written once it holds mFullAt units; the room beyond takes the longest piece that a writer
    /// appends in one call, or reserves, before it is.
    std::size_t mFullAt = kBlockUnits;
    std::size_t mCapacity = 2 * kBlockUnits;

    /// A text longer than the room that is left, written a piece at a time.
    void WriteLong(std::u16string_view inText);
    void WriteLongAscii(std::string_view inText);
    /// A block or more of UTF-16 while nothing waits, written as it lies without a copy.
    void WriteWhole(std::u16string_view inText);
    void WriteBlock(bool inAll);
    void WriteToFile(std::string_view inBytes);
    /// From a long file on, with threads to write on, its blocks are large and written by mWriter.
    void StartWritingAhead();
    void RemoveFile() noexcept;

    std::string mTargetPath;
    std::string mPath;
    std::string mEncoding;
    std::unique_ptr<I_Converter> mConverter;
    std::unique_ptr<I_OSFile> mFile;
    std::unique_ptr<char16_t[]> mUnits{new char16_t[2 * kBlockUnits]};
    std::size_t mUsed = 0;
    std::string mBytes;
    std::unique_ptr<Writer> mWriter;
    /// The bytes handed to the file so far, written or waiting.
    std::uint64_t mPosition = 0;
    /// Where the last StartSync ended; each covers at least kSyncStep bytes.
    std::uint64_t mSyncStarted = 0;
    static constexpr std::uint64_t kSyncStep = std::uint64_t{8} << 20;
    bool mIsSealed = false;
    bool mIsCommitted = false;
};

}  // namespace ork
