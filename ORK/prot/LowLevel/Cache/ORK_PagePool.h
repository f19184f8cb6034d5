#pragma once

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"

// The memory of all pages in the process. Any thread may call these.

namespace ork {

/// A detached page with arbitrary bytes.
PageHeader& AllocatePage();
void FreePage(PageHeader& ioPage) noexcept;

/// Where the header of the page whose bytes hold inBytes lies, which pinning the page changes, found without
/// reading memory. Only for fetching ahead: for bytes outside the pool it means nothing.
const void* FindPinPlace(const void* inBytes) noexcept;

}  // namespace ork
