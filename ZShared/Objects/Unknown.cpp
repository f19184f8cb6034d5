#include "ZShared/Objects/Unknown.h"

namespace ork {

void I_Unknown::Destroy() const noexcept {
    // References that the destructor takes and gives back must not bring the count to zero again.
    constexpr std::uint32_t kBeingDestroyed = 1U << 30;
    mRefCount.store(kBeingDestroyed, std::memory_order_relaxed);
    delete this;
}

}  // namespace ork
