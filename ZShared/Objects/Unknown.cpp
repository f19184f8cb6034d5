#include "ZShared/Objects/Unknown.h"

namespace ork {

void I_Unknown::Destroy() const noexcept {
    // References that the destructor, or the taker, takes and gives back must not bring the count to zero
    // again.
    constexpr std::uint32_t kBeingDestroyed = 1U << 30;
    mRefCount.store(kBeingDestroyed, std::memory_order_relaxed);
    if (mTakesLastRelease) [[unlikely]] {
        auto* const self = const_cast<I_Unknown*>(this);
        if (auto* taker =
                static_cast<LastReleaseTaker*>(self->QueryInterface(LastReleaseTaker::kInterfaceId));
            taker && taker->TakeLastRelease()) {
            return;
        }
    }
    delete this;
}

}  // namespace ork
