#include "ZShared/Platform/Machine.h"

#include <link.h>
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>

// The header is written for C, whose _Bool GCC's C++ takes for bool and Clang's does not know.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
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

/// The path by which the loader knows the library or program that holds inAddress, or "". The loader's
/// own answer, dladdr, also searches the library's symbols for the nearest one, which took longer than all
/// else that starting this library does.
std::string FindLoadedPath(const void* inAddress) {
    struct Search {
        std::uintptr_t address;
        std::string path;
    } search{.address = reinterpret_cast<std::uintptr_t>(inAddress), .path = {}};
    const auto visit = [](dl_phdr_info* inObject, std::size_t, void* ioSearch) {
        Search& search = *static_cast<Search*>(ioSearch);
        for (const ElfW(Phdr) & segment : std::span(inObject->dlpi_phdr, inObject->dlpi_phnum)) {
            if (segment.p_type == PT_LOAD &&
                search.address - (inObject->dlpi_addr + segment.p_vaddr) < segment.p_memsz) {
                search.path = inObject->dlpi_name;
                return 1;
            }
        }
        return 0;
    };
    ::dl_iterate_phdr(visit, &search);
    return search.path;
}

/// The folder of the libraries. Where this code is linked into the program itself, which the loader knows by
/// an empty name, they lie at the path that installing gives from the program's folder, or, in a build tree
/// of another layout, at the build's.
fs::path LocateLibraryFolder() {
    std::error_code error;
    const std::string path = FindLoadedPath(kMemoryLimitFiles);
    if (!path.empty()) {
        return fs::canonical(path, error).parent_path();
    }
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    for (const char* libraries :
         {QUILLFERN_LIBRARIES_FROM_PROGRAMS, QUILLFERN_LIBRARIES_FROM_BUILT_PROGRAMS}) {
        if (fs::path folder = fs::canonical(program.parent_path() / libraries, error); !error) {
            return folder;
        }
    }
    return program.parent_path();
}

/// Resolved at load time: the loader may know the library by a path relative to the working folder.
const fs::path gLibraryFolder = LocateLibraryFolder();

}  // namespace

unsigned GetProcessorCount() {
    cpu_set_t processors;
    if (::sched_getaffinity(0, sizeof processors, &processors) == 0) {
        return CPU_COUNT(&processors);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool HasProcessorFeature(EProcessorFeature inFeature) {
    switch (inFeature) {
        case EProcessorFeature::kPopCount: return CPU_FEATURE_ACTIVE(POPCNT);
        case EProcessorFeature::kCarrylessMultiply:
            return CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(SSE4_1);
        case EProcessorFeature::kWideIntegerVectors: return CPU_FEATURE_ACTIVE(AVX2);
        case EProcessorFeature::kLongVectors:
            return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ) &&
                   CPU_FEATURE_ACTIVE(AVX512VL);
    }
    return false;
}

std::uint64_t MakeRandomSeed() {
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == sizeof seed) {
        return seed;
    }
    // Before the system has gathered enough randomness, or where the call is missing.
    std::random_device device;
    return std::uint64_t{device()} << 32 | device();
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

std::string FindLibraryFolder() {
    return gLibraryFolder;
}

std::string FindTempFolder() {
    const std::string chosen = GetEnvironment("TMPDIR");
    return chosen.empty() ? "/tmp" : chosen;
}

}  // namespace ork
