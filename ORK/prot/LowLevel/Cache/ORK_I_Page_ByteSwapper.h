#pragma once

#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

/// Converts one kind of page between the machine's byte order and the other one, on its way to
/// and from a volume. It may be called on any thread and outlive the object that made it, so it
/// relies on nothing but its own members. A page just read may hold anything.
class I_Page_ByteSwapper : public Interface<I_Page_ByteSwapper, 1651> {
public:
    virtual void SwapBytesFromNative(PageBytes ioPage) const = 0;
    virtual void SwapBytesToNative(PageBytes ioPage) const = 0;
};

}  // namespace ork
