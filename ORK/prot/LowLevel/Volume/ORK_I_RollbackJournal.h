#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

class I_File;

/// What a volume needs of its database's journal. Called with the storage lock held.
class I_RollbackJournal {
public:
    /// Notes that a range of a volume's file is about to change, and takes what is needed to undo
    /// that: the file's length and the pages that the range touches, each once for each commit.
    virtual void SavePages(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                           std::uint64_t inSize) = 0;

    /// Whether SaveImage would take the page at inOffset, a multiple of the page size, now.
    virtual bool NeedsImage(EVolumeRole inVolume, std::uint64_t inOffset) const = 0;

    /// Whether SavePages would take no image of the page at inOffset of inFile, a multiple of the page size:
    /// the page lies past what the last commit left in the volume, or is saved already.
    virtual bool SavesNoImage(EVolumeRole inVolume, const I_File& inFile, std::uint64_t inOffset) const = 0;

    /// SavePages for one page whose bytes on disk the caller has already: they are taken instead of read.
    virtual void SaveImage(EVolumeRole inVolume, I_File& inFile, std::uint64_t inOffset,
                           std::span<const std::uint8_t, kPageSize> inImage) = 0;

    /// Makes all that was saved durable before a page of inVolume is written. Costs nothing when it already
    /// is.
    virtual void Flush(EVolumeRole inVolume) = 0;

    /// Waits for a sync that was handed to another thread, with what runs after it there, such as a write of
    /// a volume's pages that needs the journal on the disk first. Its failure is the next Flush's.
    virtual void FinishSyncAhead() noexcept = 0;

protected:
    ~I_RollbackJournal() = default;
};

}  // namespace ork
