#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// What a VARIANT field adds.
class I_FldVariant : public Interface<I_FldVariant, 0x262> {
public:
    /// Whether long values are stored compressed. The setter converts every record.
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool inCompressed) = 0;
};

}  // namespace ork
