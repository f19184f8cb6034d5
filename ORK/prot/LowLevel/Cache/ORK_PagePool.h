#pragma once

#include "ORK/prot/LowLevel/Cache/ORK_PageRef.h"

// The memory of all pages in the process. Any thread may call these.

namespace ork {

/// A detached page with arbitrary bytes.
PageHeader& AllocatePage();
void FreePage(PageHeader& ioPage) noexcept;

}  // namespace ork
