/*
 * Turns the first 20 bytes of a volume's file into a VolumeHeader and back. The marker at the
 * front settles the byte order, and the four numbers that kFields lists are then swapped or not as
 * it says. Reading and writing share that list, so a field added there takes part in both, and
 * must fit within kHeaderSize.
 */
#include "ORK/prot/LowLevel/Volume/ORK_VolumeHeader.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

namespace {

constexpr std::size_t kMarkerOffset = 0;
constexpr std::size_t kNativeWordOffset = 2;
constexpr std::uint32_t kHeaderSize = 20;

constexpr std::uint16_t kOtherOrderMarker = 0xFFFF;

constexpr std::pair<std::size_t, std::uint32_t VolumeHeader::*> kFields[] = {
    {4, &VolumeHeader::segmentSize},
    {8, &VolumeHeader::mapSegmentCount},
    {12, &VolumeHeader::filesCount},
    {16, &VolumeHeader::filesTableSegment},
};

}  // namespace

VolumeHeader VolumeHeader::ReadFrom(I_File& inFile) {
    std::uint8_t bytes[kHeaderSize];
    if (inFile.Read(bytes, 0, kHeaderSize) != kHeaderSize) {
        ThrowNotADatabase(inFile);
    }
    VolumeHeader header;
    // Both bytes of 0xFFFF are alike, so the marker reads the same in either order and can be
    // tested before the order is known. Any other value counts as this machine's order.
    header.isOtherByteOrder = LoadNumber<std::uint16_t>(bytes + kMarkerOffset) == kOtherOrderMarker;
    for (const auto& [offset, field] : kFields) {
        header.*field = LoadNumber<std::uint32_t>(bytes + offset, header.isOtherByteOrder);
    }
    return header;
}

void VolumeHeader::WriteTo(I_File& ioFile) const {
    std::uint8_t bytes[kHeaderSize];
    StoreNumber<std::uint16_t>(bytes + kMarkerOffset, isOtherByteOrder ? kOtherOrderMarker : 0);
    StoreNumber<std::uint16_t>(bytes + kNativeWordOffset, isOtherByteOrder ? 0 : 1);
    for (const auto& [offset, field] : kFields) {
        StoreNumber<std::uint32_t>(bytes + offset, this->*field, isOtherByteOrder);
    }
    ioFile.Write(bytes, 0, kHeaderSize);
}

void ThrowNotADatabase(const I_File& inFile) {
    throw xOSFileError(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, inFile.get_Path());
}

}  // namespace ork
