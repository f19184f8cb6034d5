/*
 * Reads this process's memory figures from Linux's /proc files and resets their peak.
 */
#include "tests/Support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace ork::test {

std::uint64_t MemoryFigure(std::string_view inName) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(inName) && line.size() > inName.size() && line[inName.size()] == ':') {
            // The figure stands there in kB after some blanks, which stoull skips: "VmRSS:   2048
            // kB" gives 2097152.
            return std::stoull(line.substr(inName.size() + 1)) * 1024;
        }
    }
    return 0;
}

bool ResetMemoryPeak() {
    return (std::ofstream("/proc/self/clear_refs") << "5" << std::flush) && MemoryFigure("VmHWM") != 0;
}

}  // namespace ork::test
