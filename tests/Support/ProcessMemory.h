#pragma once

#include <cstdint>
#include <string_view>

namespace ork::test {

/// A figure of this process's memory from /proc/self/status, in bytes: "VmRSS" what is in use, "VmHWM" its
/// peak; 0 where the system gives none.
std::uint64_t MemoryFigure(std::string_view inName);

/// Sets the peak back to what is in use, so that what the process held before does not hide the peak of
/// what runs next; false where the system does not let it.
bool ResetMemoryPeak();

}  // namespace ork::test
