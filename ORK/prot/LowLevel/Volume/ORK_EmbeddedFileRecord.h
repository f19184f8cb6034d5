#pragma once

#include <cstdint>

#include "ZShared/Containers/InPlaceList.h"

namespace ork {

/// What the table of embedded files stores about one file.
struct EmbeddedFileRecord {
    static constexpr std::uint32_t kStoredSize = 24;

    static EmbeddedFileRecord Load(const std::uint8_t* inBytes, bool inNeedSwap);
    void Store(std::uint8_t* outBytes, bool inNeedSwap) const;

    std::uint32_t rootSegment = 0;  ///< The root of the file's tree in the segment map.
    std::uint32_t segmentCount = 0;
    std::uint64_t length = 0;
    std::uint64_t identity = 0;  ///< 0 marks a free record.
};

/// A file's segments in order. Most files of a database fit in one or two, which the list keeps in place, so
/// that mounting a volume and diagnosing it make no block of the heap for each file.
using SegmentList = InPlaceList<std::uint32_t, 2>;

}  // namespace ork
