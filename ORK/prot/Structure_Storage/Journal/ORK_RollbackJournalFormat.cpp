/*
 * Converts the header and the service pages of a rollback journal between raw blocks and structs.
 * Both follow the byte offsets below, and numbers are swapped on the way where inNeedSwap asks for
 * it. A header is checked as it is loaded, and a bad one gives an empty result. A service page
 * must pass FindFault before it goes to Load, which checks nothing itself.
 */
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournalFormat.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Codecs/Digests.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

// The header
constexpr std::string_view kMagic = "journal";
// The fields are packed without padding: the 7 bytes of kMagic end here, and this 8-byte number
// ends at 15, where the next begins. Numbers may thus be unaligned.
constexpr std::size_t kLengthOffset = 7;
constexpr std::size_t kServicePageCountOffset = 15;
constexpr std::size_t kInUseOffset = 23;
constexpr std::size_t kLastServicePageOffset = 24;
constexpr std::size_t kNameOffset = 32;
constexpr std::size_t kHeaderChecksumOffset = 4088;

// A service page
constexpr std::uint8_t kServiceMarker = 's';
constexpr std::size_t kNextOffset = 1;
constexpr std::size_t kPreviousOffset = 9;
constexpr std::size_t kServiceChecksumOffset = 32;
constexpr std::size_t kEntriesOffset = 36;

// An entry
constexpr std::size_t kKindOffset = 1;
constexpr std::size_t kImageChecksumOffset = 2;
constexpr std::size_t kVolumeOffset = 6;
constexpr std::size_t kPlaceInVolumeOffset = 8;
constexpr std::size_t kPlaceInJournalOffset = 16;
// Entry 1, the second, starts at 36 + 24 = 60, so its kind is at 61, its image checksum at 62 and
// its volume at 66.
constexpr std::size_t kEntrySize = 24;

// Counts bytes, not characters, and stops at the checksum field: at most 4088 - 32 = 4056 bytes,
// or 2028 characters, are stored and compared.
std::size_t CountNameBytes(const String& inName) {
    return std::min(inName.view().size() * sizeof(char16_t), kHeaderChecksumOffset - kNameOffset);
}

// Covers the unused slots too, but neither the links nor the checksum field, which lie before byte
// 36. Storing the checksum therefore does not alter what it was computed from.
std::uint32_t ChecksumOfEntries(const JournalBlock& inBlock) {
    return CRC32(&inBlock[kEntriesOffset], kPageSize - kEntriesOffset);
}

}  // namespace

std::optional<RollbackJournalHeader> RollbackJournalHeader::Load(const JournalBlock& inBlock,
                                                                 const String& inName, bool inNeedSwap) {
    const auto checksum = LoadNumber<std::uint64_t>(&inBlock[kHeaderChecksumOffset], inNeedSwap);
    // A checksum of 0 means that none was stored, as Store leaves it for a header in use; the
    // magic and the name must then suffice.
    if (std::memcmp(inBlock.data(), kMagic.data(), kMagic.size()) != 0 ||
        std::memcmp(&inBlock[kNameOffset], inName.c_str(), CountNameBytes(inName)) != 0 ||
        (checksum != 0 && checksum != CRC32(inBlock.data(), kHeaderChecksumOffset))) {
        return std::nullopt;
    }
    return RollbackJournalHeader{
        .length = LoadNumber<std::uint64_t>(&inBlock[kLengthOffset], inNeedSwap),
        .servicePageCount = LoadNumber<std::uint64_t>(&inBlock[kServicePageCountOffset], inNeedSwap),
        .lastServicePage = LoadNumber<std::uint64_t>(&inBlock[kLastServicePageOffset], inNeedSwap),
        .isInUse = inBlock[kInUseOffset] != 0};
}

JournalBlock RollbackJournalHeader::Store(const String& inName, bool inNeedSwap) const {
    JournalBlock block{};
    std::ranges::copy(kMagic, block.begin());
    StoreNumber<std::uint64_t>(&block[kLengthOffset], length, inNeedSwap);
    StoreNumber<std::uint64_t>(&block[kServicePageCountOffset], servicePageCount, inNeedSwap);
    block[kInUseOffset] = isInUse;
    StoreNumber<std::uint64_t>(&block[kLastServicePageOffset], lastServicePage, inNeedSwap);
    std::memcpy(&block[kNameOffset], inName.c_str(), CountNameBytes(inName));

    // A header in use is rewritten while earlier entries depend on it. Without a checksum only its
    // first sector changes, so a torn write cannot spoil it.
    if (!isInUse) {
        // The CRC has 32 bits and its field 64, so the upper half is 0. It is taken last, when all
        // the bytes before the field are in place.
        const std::uint32_t checksum = CRC32(block.data(), kHeaderChecksumOffset);
        StoreNumber<std::uint64_t>(&block[kHeaderChecksumOffset], checksum, inNeedSwap);
    }
    return block;
}

// A block of zeros fails at the marker. Recovery relies on this: a block that it could not read is
// left empty and is reported here.
const char* RollbackJournalServicePage::FindFault(const JournalBlock& inBlock, bool inNeedSwap) {
    if (inBlock.front() != kServiceMarker) {
        return "ServicePage of the rollback journal is invalid. ";
    }
    if (LoadNumber<std::uint32_t>(&inBlock[kServiceChecksumOffset], inNeedSwap) !=
        ChecksumOfEntries(inBlock)) {
        return "ServicePage checksum failed. ";
    }
    return nullptr;
}

RollbackJournalServicePage RollbackJournalServicePage::Load(const JournalBlock& inBlock, bool inNeedSwap) {
    RollbackJournalServicePage page;
    page.next = LoadNumber<std::uint64_t>(&inBlock[kNextOffset], inNeedSwap);
    page.previous = LoadNumber<std::uint64_t>(&inBlock[kPreviousOffset], inNeedSwap);

    const std::uint8_t* entry = &inBlock[kEntriesOffset];
    // A kind of 0 ends the list, so a page that is not full needs no stored count. Other unknown
    // kinds are loaded as they are, for the caller to refuse.
    for (; page.entries.size() < kMaxEntryCount && entry[kKindOffset] != 0; entry += kEntrySize) {
        page.entries.push_back(
            {.kind = LoadNumber<RBJ_PageDesc::EKind>(entry + kKindOffset),
             .volume = LoadNumber<std::uint16_t>(entry + kVolumeOffset, inNeedSwap),
             .checksum = LoadNumber<std::uint32_t>(entry + kImageChecksumOffset, inNeedSwap),
             .volumeOffset = LoadNumber<std::uint64_t>(entry + kPlaceInVolumeOffset, inNeedSwap),
             .journalOffset = LoadNumber<std::uint64_t>(entry + kPlaceInJournalOffset, inNeedSwap)});
    }
    return page;
}

JournalBlock RollbackJournalServicePage::Store(bool inNeedSwap) const {
    // Sets the first byte and zeroes the rest, so that the slot after the last entry has kind 0,
    // where Load stops. The caller keeps entries within kMaxEntryCount: 169 of them end at 36 +
    // 169 * 24 = 4092.
    JournalBlock block{kServiceMarker};
    StoreNumber<std::uint64_t>(&block[kNextOffset], next, inNeedSwap);
    StoreNumber<std::uint64_t>(&block[kPreviousOffset], previous, inNeedSwap);

    std::uint8_t* stored = &block[kEntriesOffset];
    for (const RBJ_PageDesc& entry : entries) {
        StoreNumber<RBJ_PageDesc::EKind>(stored + kKindOffset, entry.kind);
        StoreNumber<std::uint16_t>(stored + kVolumeOffset, entry.volume, inNeedSwap);
        StoreNumber<std::uint32_t>(stored + kImageChecksumOffset, entry.checksum, inNeedSwap);
        StoreNumber<std::uint64_t>(stored + kPlaceInVolumeOffset, entry.volumeOffset, inNeedSwap);
        StoreNumber<std::uint64_t>(stored + kPlaceInJournalOffset, entry.journalOffset, inNeedSwap);
        stored += kEntrySize;
    }
    StoreNumber<std::uint32_t>(&block[kServiceChecksumOffset], ChecksumOfEntries(block), inNeedSwap);
    return block;
}

}  // namespace ork
