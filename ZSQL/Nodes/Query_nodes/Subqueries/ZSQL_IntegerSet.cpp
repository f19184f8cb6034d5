#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_IntegerSet.h"

#include <algorithm>
#include <bit>

namespace ork::zsql {
namespace {

/// Up to here the bits take little more room than a hash table would.
constexpr std::uint64_t kMostBitsPerNumber = 512;

/// Two to the 64th over the golden ratio: multiplying by it spreads any run of numbers evenly.
constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15;

}  // namespace

IntegerSet::IntegerSet(std::span<const std::int64_t> inNumbers) {
    if (!inNumbers.empty()) {
        const auto [least, greatest] = std::ranges::minmax(inNumbers);
        mLeast = static_cast<std::uint64_t>(least);
        mGreatestOffset = OffsetOf(greatest);
    }
    if (mGreatestOffset <= kMostBitsPerNumber * inNumbers.size()) {
        mBits.resize((mGreatestOffset + 1) / 64 + 1);
        for (const std::int64_t number : inNumbers) {
            mBits[OffsetOf(number) / 64] |= std::uint64_t{1} << (OffsetOf(number) % 64);
        }
        return;
    }
    mSlots.resize(std::bit_ceil(2 * inNumbers.size()));
    for (const std::int64_t number : inNumbers) {
        mSlots[FindSlot(OffsetOf(number))] = OffsetOf(number);
    }
}

std::size_t IntegerSet::FindSlot(std::uint64_t inOffset) const {
    const std::size_t mask = mSlots.size() - 1;
    std::size_t slot = inOffset * kSpread >> std::countl_zero(mask);
    while (mSlots[slot] != 0 && mSlots[slot] != inOffset) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

}  // namespace ork::zsql
