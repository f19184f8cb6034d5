#pragma once

#include <string>

namespace ork::test {

/// The decimal digits of a 128-bit integer, with a minus before a negative one, which the standard library
/// does not write.
std::string WideText(__int128 inNumber);

}  // namespace ork::test
