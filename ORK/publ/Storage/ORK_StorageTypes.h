#pragma once

#include <cstdint>
#include <span>

namespace ork {

/// The unit of caching and journalling, and the size of every header area.
inline constexpr std::uint32_t kPageSize = 4096;

/// The segment size of a volume for which none was chosen.
inline constexpr std::uint32_t kDefaultSegmentSize = 32768;

using PageBytes = std::span<std::uint8_t, kPageSize>;

constexpr std::uint64_t StartOfPage(std::uint64_t inPosition) {
    return inPosition - inPosition % kPageSize;
}

constexpr std::uint64_t RoundUp(std::uint64_t inValue, std::uint64_t inUnit) {
    return (inValue + inUnit - 1) / inUnit * inUnit;
}

/// What a volume of a database is for. The value is also the volume's number.
enum class EVolumeRole : std::uint16_t {
    kMain = 0,
    kData = 1,
    kBlob = 2,
    kIndex = 3,
    kTemporary = 4,
};

/// How a database is spread over files. Underscores separate the files; each file holds the
/// parts that it names: description (Dsc), data, BLOBs and indexes.
enum class DbMode : std::uint16_t {
    kDscDatBlbInd = 1,
    kDsc_DatBlbInd = 2,
    kDsc_DatBlb_Ind = 3,
    kDsc_Dat_Blb_Ind = 4,
    kDscDatBlb_Ind = 5,
    kDscDat_Blb_Ind = 6,
    kDscDatInd_Blb = 7,
    kDsc_DatInd_Blb = 8,
};

inline constexpr DbMode kDefaultDbMode = DbMode::kDsc_Dat_Blb_Ind;

/// What a file of a table or field holds; a part of the file's identity.
enum class EFileKind : std::uint16_t {
    kData = 3,  ///< A field's values, or with sub-number 0 the table's map of live records.
    kIndex = 5,
    kSortMap = 6,
    kSegments = 7,
    kRecordLocks = 8,
    kNullMap = 10,
    kVarCharRefs = 12,
    kCompoundIndex = 17,
    kKeyValue = 18,  ///< Any of the five files of a key-value store of the database.
    kTableKeyValue = 19,
    kLinkKeyValue = 20,
};

/// Names an embedded file within its volume.
constexpr std::uint64_t MakeFileIdentity(std::uint32_t inOwnerID, std::uint16_t inKind,
                                         std::uint16_t inSubNumber) {
    return inOwnerID | std::uint64_t{inKind} << 32 | std::uint64_t{inSubNumber} << 48;
}

constexpr std::uint64_t MakeFileIdentity(std::uint32_t inOwnerID, EFileKind inKind,
                                         std::uint16_t inSubNumber) {
    return MakeFileIdentity(inOwnerID, static_cast<std::uint16_t>(inKind), inSubNumber);
}

}  // namespace ork
