#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ork::test {

/// The SQL texts that run between an Open and a Close. Each is followed by a Flush, and none flushes
/// half-way.
using Visit = std::vector<std::string>;

/// The life of a small shop's database, from empty: schema changes, records, long values, indexes, links and
/// stores. Every text succeeds, and some change more than the smallest cache holds. The seed varies the data.
std::vector<Visit> MakeWorkload(std::uint32_t inSeed);

}  // namespace ork::test
