#pragma once

#include <cstdint>

#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

class I_File;

/// The first bytes of a volume's header page.
struct VolumeHeader {
    /// Fails with ERR_OS_FILE_NOT_QUILLFERN_DATABASE when the file is too short to hold them.
    static VolumeHeader ReadFrom(I_File& inFile);
    void WriteTo(I_File& ioFile) const;

    bool operator==(const VolumeHeader&) const = default;

    bool isOtherByteOrder = false;
    std::uint32_t segmentSize = kDefaultSegmentSize;
    std::uint32_t mapSegmentCount = 1;    ///< The segments from 1 to this hold the segment map.
    std::uint32_t filesCount = 1;         ///< The table of embedded files counts too.
    std::uint32_t filesTableSegment = 2;  ///< Where the table of embedded files begins.
};

/// A header that the owner of a volume keeps in the rest of the header page.
class I_VolumeHeaderCustom {
public:
    virtual bool get_IsDirty() const = 0;
    virtual void Read(I_File& inFile, bool inNeedSwap) = 0;
    virtual void Write(I_File& ioFile, bool inNeedSwap) = 0;

protected:
    ~I_VolumeHeaderCustom() = default;
};

/// Throws ERR_OS_FILE_NOT_QUILLFERN_DATABASE with the file's path.
[[noreturn]] void ThrowNotADatabase(const I_File& inFile);

}  // namespace ork
