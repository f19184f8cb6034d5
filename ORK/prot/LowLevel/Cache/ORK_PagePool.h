#pragma once

#include <cstddef>

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"

// The memory of all pages in the process. Any thread may call these.

namespace ork {

/// A detached page with arbitrary bytes. inRoomAhead is how many more pages the caller may soon take: once
/// the pool has grown large and is still asked for more, it clears the memory of the next ones ahead, on
/// threads of its own, so that the caller does not wait for the system to clear each as it comes.
PageHeader& AllocatePage(std::size_t inRoomAhead = 0);
void FreePage(PageHeader& ioPage) noexcept;

/// Where the header of the page whose bytes hold inBytes lies, which pinning the page changes, found without
/// reading memory. Only for fetching ahead: for bytes outside the pool it means nothing.
const void* FindPinPlace(const void* inBytes) noexcept;

}  // namespace ork
