/*
 * Starts the shared stamp at 1, since 0 is never current.
 */
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"

namespace ork {

std::atomic<std::uint64_t> TableShape::sStamp{1};

}  // namespace ork
