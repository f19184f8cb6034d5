#pragma once

namespace ork {

/// Fails with ERR_FEATURE_NOT_SUPPORTED when the calling thread is down to the last half of its stack, or to
/// the last 4 MiB of a large one. The rest is kept for walking one expression tree, so call it where trees
/// are built, and where one leads into another, as into a view or a method.
void RequireStackRoom();

}  // namespace ork
