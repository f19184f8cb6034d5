#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace ork {

/// The standard allocator, except that a vector of it leaves the items that it grows by unset where no value
/// is given, for a vector that is filled right after: resize(n) then costs no clearing, and resize(n, value)
/// sets the new items as usual.
template <class Item>
class UnsetAllocator : public std::allocator<Item> {
public:
    template <class Other>
    struct rebind {
        using other = UnsetAllocator<Other>;
    };

    UnsetAllocator() noexcept = default;
    template <class Other>
    UnsetAllocator(const UnsetAllocator<Other>&) noexcept {}

    template <class Made>
    void construct(Made* outItem) noexcept(std::is_nothrow_default_constructible_v<Made>) {
        ::new (static_cast<void*>(outItem)) Made;
    }
    template <class Made, class... Arguments>
    void construct(Made* outItem, Arguments&&... inArguments) {
        std::construct_at(outItem, std::forward<Arguments>(inArguments)...);
    }
};

}  // namespace ork
