/*
 * Appends one segment to the volume's file, sized by the field at byte 4, and sets a byte in its
 * 8-byte entry.
 */
#include "tests/Support/VolumeDamage.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ork::test {

void AddOrphanSegment(const TempFolder& inFolder, std::string_view inVolume) {
    std::string bytes = inFolder.ReadFile(inVolume);
    std::uint32_t segmentSize = 0;
    std::memcpy(&segmentSize, &bytes[4], sizeof segmentSize);
    const std::size_t orphan = (bytes.size() - 4096) / segmentSize + 1;
    // Growing the string fills the new segment with zeros.
    bytes.resize(4096 + orphan * segmentSize);
    bytes[4096 + (orphan - 1) * 8 + 5] = 0x04;
    inFolder.WriteFile(inVolume, bytes);
}

}  // namespace ork::test
