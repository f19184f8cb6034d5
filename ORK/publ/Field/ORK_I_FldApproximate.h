#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// What FLOAT and DOUBLE fields add: the precision and scale of their values.
class I_FldApproximate : public Interface<I_FldApproximate, 0x261> {
public:
    virtual std::uint16_t get_Precision() const = 0;
    virtual void put_Precision(std::uint16_t inPrecision) = 0;
    virtual std::uint16_t get_Scale() const = 0;
    virtual void put_Scale(std::uint16_t inScale) = 0;
};

}  // namespace ork
