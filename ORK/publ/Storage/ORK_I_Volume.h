#pragma once

#include <cstdint>
#include <functional>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Files/I_File.h"

namespace ork {

class I_OStream;

/// One file of a database, cut into segments, in which many embedded files live.
/// Flush writes every change of those files to the volume's file, without making it durable.
class I_Volume : public Interface<I_Volume, 2251, I_Storage> {
public:
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> inLocation) = 0;

    virtual EVolumeRole get_VolumeNumber() const = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual std::uint32_t get_SegmentCount() const = 0;

    /// True when the volume holds the other byte order than the machine's.
    virtual bool get_NeedSwap() const = 0;

    /// Settings for the next Create; ignored while the volume is open.
    virtual void put_SegmentSize(std::uint32_t inSize) = 0;
    virtual void put_IsOtherByteOrder(bool inIsOther) = 0;

    /// While set, a file that the volume does not hold opens as an empty one.
    virtual bool get_TolerateMissingRecords() const = 0;
    virtual void put_TolerateMissingRecords(bool inTolerate) = 0;

    /// A new, closed object for the file of that identity, which need not exist yet. Its Create
    /// replaces an existing file. Use one object of an identity at a time.
    virtual smart_ptr<I_File> MakeFile(std::uint64_t inIdentity) = 0;

    /// Calls inVisit with each stored file, opened for the call.
    virtual void ForEachStoredFile(const std::function<void(I_File&)>& inVisit) = 0;

    /// Slides used segments down into the free ones, so that the volume's file can shrink.
    virtual void Compact() = 0;

    /// Checks the segments of every stored file. outReport may be null.
    virtual bool Diagnose(I_OStream* outReport, EVerboseLevel inLevel) = 0;
};

}  // namespace ork
