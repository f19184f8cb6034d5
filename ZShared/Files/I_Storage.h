#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

enum class EStorageType : std::uint32_t { kDefault = 0, kDisk = 1, kRAM = 2 };

/// The life cycle shared by all that keeps data: files, volumes, indexes, links and the like.
class I_Storage : public Interface<I_Storage, 1902> {
public:
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool inValue) = 0;

    /// The bytes that the storage takes.
    virtual std::uint64_t get_Size() const = 0;

    /// Makes the storage anew, empty, and leaves it open.
    virtual void Create() = 0;

    /// Fails when the storage does not exist.
    virtual void Open() = 0;
    virtual void Close() = 0;

    /// Hands what is buffered to the layer below.
    virtual void Flush() = 0;

    /// Closes and removes the storage.
    virtual void ThrowOut() = 0;
};

}  // namespace ork
