#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ork {

/// What a run of reals adds to a sum that lies in one binade, [2^e, 2^(e+1)) or its negative, on the grid of
/// that binade's spacing u = 2^(e-52), made without knowing the sum: so that a sum that must keep the order
/// of its numbers, as a left-to-right sum of reals does for its last bits, can be continued over a run made
/// ahead on another thread, and come out exactly as adding the numbers one by one would have.
///
/// While a sum s stays well inside its binade, s + x rounds to s plus x rounded to a multiple of u, which
/// does not depend on s unless x lies exactly halfway between two multiples. So each number is rounded to
/// the grid on its own, their multiples of u are added as integers, and ContinueOrderedSum checks, with the
/// sum in hand, that every sum along the run would have stayed inside the binade.
struct GridSum {
    /// The binade's exponent e.
    int exponent = 0;
    /// False where a number is no finite one below 2^-12 of the binade's low end, lies halfway between two
    /// multiples of u, or the run is of 2^22 numbers or more: the run is then added one by one.
    bool isOnGrid = false;
    /// The run's multiples of u added up, and bounds of those sums along it, counting the empty start.
    std::int64_t total = 0;
    std::int64_t least = 0;
    std::int64_t greatest = 0;
};

/// The exponent of a sum's binade that SumOnGrid can work with, or false: 0, NaN, infinities and numbers
/// near the ends of the range of exponents have none.
bool FindSumBinade(double inSum, int& outExponent);

/// Rounds each number to the grid of the binade with inExponent (one that FindSumBinade gives) and adds them
/// up, in order.
GridSum SumOnGrid(std::span<const double> inNumbers, int inExponent);

/// Adds a run summed on the grid to ioSum, exactly as adding its numbers to ioSum one by one in their order
/// would. False, with ioSum as it was, where it cannot tell: ioSum does not lie in the run's binade, the run
/// is not on its grid, or some sum along it would leave or touch the binade's ends.
bool ContinueOrderedSum(double& ioSum, const GridSum& inRun);

/// The most groups whose runs SumGroupsOnGrid sums in one pass.
inline constexpr std::size_t kMostGroupsOnGrid = 8;

/// The exponent of a group whose sum has no binade to work with, as FindSumBinade tells: its run is off the
/// grid.
inline constexpr int kNoSumBinade = INT_MIN;

/// SumOnGrid of the numbers of each of a few groups, in one pass over a run in which their numbers lie mixed:
/// inGroups[i], below outRuns.size() (at most kMostGroupsOnGrid), is the group of inNumbers[i], and group g's
/// run is what SumOnGrid would make of its numbers alone, in their order, with inExponents[g]. outCounts[g]
/// tells how many numbers group g has.
void SumGroupsOnGrid(std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
                     std::span<const int> inExponents, std::span<GridSum> outRuns,
                     std::span<std::uint32_t> outCounts);

/// SumGroupsOnGrid without the processor's long vectors, as a machine without them runs it.
void SumGroupsOnGridOneByOne(std::span<const double> inNumbers, std::span<const std::uint32_t> inGroups,
                             std::span<const int> inExponents, std::span<GridSum> outRuns,
                             std::span<std::uint32_t> outCounts);

/// A sum of reals in their order, to the bit as adding them one by one would, and how many were added.
struct RealSum {
    double sum = 0;
    std::uint32_t count = 0;
};

}  // namespace ork
