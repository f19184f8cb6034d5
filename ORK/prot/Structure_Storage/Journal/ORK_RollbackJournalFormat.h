#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Strings/String.h"

// The blocks that a journal file consists of. See docs/file-format.md.

namespace ork {

using JournalBlock = std::array<std::uint8_t, kPageSize>;

struct RollbackJournalHeader {
    /// Empty when the block is not the header of a journal of that name.
    static std::optional<RollbackJournalHeader> Load(const JournalBlock& inBlock, const String& inName,
                                                     bool inNeedSwap);
    JournalBlock Store(const String& inName, bool inNeedSwap) const;

    std::uint64_t length = kPageSize;  ///< The end of the blocks in use.
    std::uint64_t servicePageCount = 0;
    std::uint64_t lastServicePage = 0;
    bool isInUse = false;
};

/// One entry of a journal.
struct RBJ_PageDesc {
    enum class EKind : std::uint8_t { kPageImage = 1, kVolumeLength = 2 };

    EKind kind = EKind::kPageImage;
    std::uint16_t volume = 0;
    std::uint32_t checksum = 0;
    std::uint64_t volumeOffset = 0;  ///< For kVolumeLength, the length.
    std::uint64_t journalOffset = 0;
};

/// Lists entries; their images follow it in the journal.
struct RollbackJournalServicePage {
    static constexpr std::size_t kMaxEntryCount = 169;

    /// Null for a sound service page; else what to log about it.
    static const char* FindFault(const JournalBlock& inBlock, bool inNeedSwap);
    static RollbackJournalServicePage Load(const JournalBlock& inBlock, bool inNeedSwap);
    JournalBlock Store(bool inNeedSwap) const;

    std::uint64_t next = 0;
    std::uint64_t previous = 0;
    std::vector<RBJ_PageDesc> entries;
};

}  // namespace ork
