#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace bench {

/// In seconds. The processor time is that of all threads, the system's share included.
struct Duration {
    double wall = 0;
    double processor = 0;
};

/// Adds up the time of the work that it is given.
class Stopwatch {
public:
    void Time(const std::function<void()>& inWork);
    Duration get_Total() const { return mTotal; }

private:
    Duration mTotal;
};

/// The time that inWork takes.
Duration TimeOf(const std::function<void()>& inWork);
/// Its wall time alone.
double SecondsOf(const std::function<void()>& inWork);

/// Runs inWork in a process of its own, which profilers show as inName, and brings back what it leaves in
/// ioResult. Answers the most memory that the process held, in MiB.
double RunInNewProcess(const std::string& inName, std::span<std::byte> ioResult,
                       const std::function<void()>& inWork);

/// Runs a program, without showing its output, from its start to its end.
Duration TimeProgram(std::vector<std::string> inCommand);

/// Writes the files of the folder to the disk and drops them from the system's file cache, so that the next
/// process to read them waits for the disk as after a restart of the machine.
void DropFromSystemCache(const std::filesystem::path& inFolder);

/// Drops a program from the system's file cache and reads it back whole, as the system holds an installed
/// program. One that the linker has just written is held in pieces of a page, and started a tenth slower.
/// A name without a folder is looked up in PATH.
void ReadProgramAsInstalled(const std::string& inProgram);

/// Of the wall times and, apart from them, of the processor times.
Duration Median(std::vector<Duration> inSamples);

}  // namespace bench
