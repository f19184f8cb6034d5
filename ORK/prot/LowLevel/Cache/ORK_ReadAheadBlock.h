#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"

namespace ork {

/// Whether the thread that reads a block first tells the system that it will read the block, so that the
/// system fetches all of the block's pieces at once where they are not in its cache.
enum class EReadAdvice : bool { kNone, kFirst };

/// A run of a file's pages that one of the kernel's threads reads while a scan of the file goes on, into
/// frames that the cache has set aside for it.
///
/// The file's user owns the block, takes and places its frames with the storage lock held, and alone
/// decides when the block ends. The thread that reads it touches nothing but the bytes of the read and the
/// job: it takes no lock, and a failure waits in the job for the user, who meets it where a read of its own
/// would have. Until the user places the pages, no one else can see them: they belong to no file's table
/// and are pinned, so eviction passes them by.
class ReadAheadBlock {
public:
    static constexpr std::uint32_t kMaxPageCount = 256;

    /// The frames, pinned and belonging to no file, for the pages from inOffset on, whose stored bytes
    /// inRead reads.
    ReadAheadBlock(std::uint64_t inOffset, std::vector<PageHeader*> inFrames, AsideRead inRead);

    /// Waits for the read, if it runs.
    ~ReadAheadBlock() { Cancel(); }

    ReadAheadBlock(const ReadAheadBlock&) = delete;
    ReadAheadBlock& operator=(const ReadAheadBlock&) = delete;

    std::uint64_t get_Offset() const { return mOffset; }
    std::uint64_t get_End() const { return mOffset + std::uint64_t{get_PageCount()} * kPageSize; }
    std::uint32_t get_PageCount() const { return static_cast<std::uint32_t>(mFrames.size()); }
    std::span<PageHeader* const> get_Frames() const { return mFrames; }
    /// The store's layout in which the read was settled.
    std::uint64_t get_Layout() const { return mLayout; }

    /// Hands the read to the kernel's threads. False when none can take it.
    bool Start(EReadAdvice inAdvice = EReadAdvice::kNone);

    /// Waits until the frames hold the stored bytes and answers true, or answers false when no thread had
    /// begun to read them, and now none will. Throws the read's failure.
    bool Finish();

    /// Makes sure that no read runs or will run; the frames then hold anything.
    void Cancel() noexcept;

private:
    struct Job;

    /// True when the job's read ended; false when it never began and now never will.
    bool WaitForEnd() noexcept;

    const std::uint64_t mOffset;
    const std::uint64_t mLayout;
    std::vector<PageHeader*> mFrames;
    std::shared_ptr<Job> mJob;
};

}  // namespace ork
