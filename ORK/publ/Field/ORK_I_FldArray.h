#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

/// What an ARRAY field adds. Each setter converts every record.
class I_FldArray : public Interface<I_FldArray, 0x263> {
public:
    /// Whether long values are stored compressed.
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool inCompressed) = 0;
    virtual std::uint32_t get_ItemCount() const = 0;
    virtual void put_ItemCount(std::uint32_t inCount) = 0;
    virtual EValueType get_ItemType() const = 0;
    virtual void put_ItemType(EValueType inType) = 0;
};

}  // namespace ork
