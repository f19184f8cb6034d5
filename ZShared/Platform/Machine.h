#pragma once

#include <cstdint>
#include <string>

namespace ork {

/// The processors that this process may run on; at least 1.
unsigned GetProcessorCount();

/// How many threads a job that keeps them all busy should use; at least 1.
unsigned GetOptimalThreadCount();

/// Instructions that some processors of the family lack, for code that has a faster road where they exist.
enum class EProcessorFeature {
    kPopCount,
    kCarrylessMultiply,   ///< With the SSE4.1 instructions that such code needs beside it.
    kWideIntegerVectors,  ///< Arithmetic and comparisons on 256 bits of integers at once.
    kLongVectors,         ///< The same on 512 bits, with masks for each lane, of reals and of integers.
};

/// Reads what the loader found when it surveyed the processor at the start. The compiler's own check would
/// have its run-time survey it again at every start of the library, with dozens of questions that each stop a
/// virtual machine.
bool HasProcessorFeature(EProcessorFeature inFeature);

/// A number from the system's source of randomness, for a seed.
std::uint64_t MakeRandomSeed();

/// The bytes of memory that the machine has, or the limit of the container when that is lower.
std::uint64_t getTotalSystemMemory();

/// The folder of the running program.
std::string FindProgramFolder();

/// The folder that holds the resources: QUILLFERN_COMPONENTS when that environment variable is set,
/// else "share/quillfern" beside the folder of this library when it exists, else the library's folder.
std::string FindComponentsFolder();

/// The folder of the library ZShared, where the libraries of the package lie.
std::string FindLibraryFolder();

/// The folder for temporary files: TMPDIR, else /tmp.
std::string FindTempFolder();

}  // namespace ork
