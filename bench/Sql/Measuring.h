#pragma once

#include <cstddef>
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

/// Runs inWork in a process of its own, which profilers show as inName, and brings back what it leaves in
/// ioResult. Answers the most memory that the process held, in MiB.
double RunInNewProcess(const std::string& inName, std::span<std::byte> ioResult,
                       const std::function<void()>& inWork);

/// Runs a program, without showing its output, from its start to its end.
Duration TimeProgram(std::vector<std::string> inCommand);

/// Of the wall times and, apart from them, of the processor times.
Duration Median(std::vector<Duration> inSamples);

}  // namespace bench
