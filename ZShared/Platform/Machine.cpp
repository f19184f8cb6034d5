#include "ZShared/Platform/Machine.h"

#include <cpuid.h>
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ork {
namespace {

namespace fs = std::filesystem;

/// Where the two versions of control groups keep the limit; the file says "max" when there is none.
constexpr const char* kMemoryLimitFiles[] = {"/sys/fs/cgroup/memory.max",
                                             "/sys/fs/cgroup/memory/memory.limit_in_bytes"};

std::uint64_t MeasureMemory() {
    auto bytes = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    for (const char* path : kMemoryLimitFiles) {
        std::uint64_t limit = 0;
        if (std::ifstream(path) >> limit) {
            bytes = std::min(bytes, limit);
        }
    }
    return bytes;
}

std::string GetEnvironment(const char* inName) {
    const char* value = ::secure_getenv(inName);
    return value ? value : "";
}

fs::path LocateThisLibrary() {
    Dl_info library{};
    if (::dladdr(kMemoryLimitFiles, &library) == 0) {
        return {};
    }
    std::error_code error;
    return fs::canonical(library.dli_fname, error);
}

/// Resolved at load time: the loader may know the library by a path relative to the working folder.
const fs::path gLibraryFolder = LocateThisLibrary().parent_path();

}  // namespace

unsigned GetProcessorCount() {
    cpu_set_t processors;
    if (::sched_getaffinity(0, sizeof processors, &processors) == 0) {
        return CPU_COUNT(&processors);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool HasProcessorFeature(EProcessorFeature inFeature) {
    static const unsigned sFeatures = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) ? ecx : 0u;
    }();
    switch (inFeature) {
        case EProcessorFeature::kPopCount: return (sFeatures & bit_POPCNT) != 0;
        case EProcessorFeature::kCarrylessMultiply:
            return (sFeatures & bit_PCLMUL) != 0 && (sFeatures & bit_SSE4_1) != 0;
    }
    return false;
}

unsigned GetOptimalThreadCount() {
    return GetProcessorCount();
}

std::uint64_t getTotalSystemMemory() {
    static const std::uint64_t sBytes = MeasureMemory();
    return sBytes;
}

std::string FindProgramFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? "." : program.parent_path().string();
}

std::string FindComponentsFolder() {
    if (std::string chosen = GetEnvironment("QUILLFERN_COMPONENTS"); !chosen.empty()) {
        return chosen;
    }
    // Libraries lie in "lib" or, on some systems, in a folder below it that is named after the machine.
    const fs::path parent = gLibraryFolder.parent_path();
    for (const fs::path& prefix : {parent, parent.parent_path()}) {
        const fs::path shared = prefix / "share" / "quillfern";
        if (std::error_code error; fs::is_directory(shared, error)) {
            return shared;
        }
    }
    return gLibraryFolder;
}

std::string FindTempFolder() {
    const std::string chosen = GetEnvironment("TMPDIR");
    return chosen.empty() ? "/tmp" : chosen;
}

}  // namespace ork
