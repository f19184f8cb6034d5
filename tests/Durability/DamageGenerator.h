#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ork::test {

/// A database's files, by name.
using Files = std::map<std::string, std::string>;

/// One way of damaging one file of a closed database, drawn from a seed.
struct Damage {
    enum class Kind { kChangeBytes, kZeroPage, kSwapPages, kCutShort, kGrow, kRemove, kTakeOlder };

    Kind kind = Kind::kChangeBytes;
    std::string file;
    /// Where the change starts, and for a swap where the other page starts; a cut keeps the first `at` bytes.
    std::size_t at = 0;
    std::size_t other = 0;
    /// The bytes written at `at` and after, or added at the end.
    std::string bytes;
    /// The older copy that a kTakeOlder takes the file from.
    std::size_t olderCopy = 0;

    /// The damage in a line, to repeat it by hand.
    std::string Describe() const;
    /// The files as the damage leaves them; inOlderCopies are the files of the database at earlier times.
    Files Apply(const Files& inFiles, const std::vector<Files>& inOlderCopies) const;
};

/// Draws one damage to one of inFiles from inSeed; inOlderCopyCount copies are there to take a file from.
Damage DrawDamage(std::uint32_t inSeed, const Files& inFiles, std::size_t inOlderCopyCount);

}  // namespace ork::test
