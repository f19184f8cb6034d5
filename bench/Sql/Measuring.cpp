/*
 * Measures the time and memory of work, and prepares the system's file cache for such runs. Work
 * inside this process is clocked as the difference of two Now readings, which a Stopwatch adds up.
 * Work in a process of its own goes through ForkAndWait, whose rusage supplies the peak memory or
 * the processor time. A child that fails makes ForkAndWait throw, so no figure comes back from a
 * broken run.
 */
#include "bench/Sql/Measuring.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace bench {
namespace {

// The steady clock counts from an arbitrary point, so only the difference of two readings has a
// meaning.
Duration Now() {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now().time_since_epoch();
    return {wall.count(), static_cast<double>(std::clock()) / CLOCKS_PER_SEC};
}

double ToSeconds(const timeval& inTime) {
    return static_cast<double>(inTime.tv_sec) + static_cast<double>(inTime.tv_usec) / 1e6;
}

/// inChild answers whether it succeeded.
rusage ForkAndWait(const std::string& inName, const std::function<bool()>& inChild) {
    // Empties the stdio buffers before the fork, or the child would inherit pending text and could
    // write it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        try {
            // _exit skips the exit handlers and static destructors, which belong to the parent and
            // must not run twice.
            _exit(inChild() ? EXIT_SUCCESS : EXIT_FAILURE);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            _exit(EXIT_FAILURE);
        }
    }
    int status = 0;
    rusage usage{};
    // A status of 0 means a normal exit with EXIT_SUCCESS; another exit code or death by a signal
    // gives something else.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) {
        throw std::runtime_error(inName + " failed");
    }
    return usage;
}

}  // namespace

void Stopwatch::Time(const std::function<void()>& inWork) {
    const Duration start = Now();
    inWork();
    const Duration end = Now();
    mTotal.wall += end.wall - start.wall;
    mTotal.processor += end.processor - start.processor;
}

Duration TimeOf(const std::function<void()>& inWork) {
    Stopwatch watch;
    watch.Time(inWork);
    return watch.get_Total();
}

double SecondsOf(const std::function<void()>& inWork) {
    return TimeOf(inWork).wall;
}

double RunInNewProcess(const std::string& inName, std::span<std::byte> ioResult,
                       const std::function<void()>& inWork) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> exchange(std::tmpfile(), std::fclose);
    if (!exchange) {
        throw std::runtime_error("cannot make a temporary file");
    }
    const int file = fileno(exchange.get());
    // The child changes only its own copy of ioResult, so the bytes travel back through the
    // temporary file, whose descriptor it inherits. Pointers among those bytes would mean nothing
    // in the parent.
    const rusage usage = ForkAndWait(inName, [&] {
        prctl(PR_SET_NAME, inName.c_str());
        inWork();
        return pwrite(file, ioResult.data(), ioResult.size(), 0) == std::ssize(ioResult);
    });
    if (pread(file, ioResult.data(), ioResult.size(), 0) != std::ssize(ioResult)) {
        throw std::runtime_error(inName + " gave no result");
    }
    // Linux reports ru_maxrss in KiB: 51200 becomes 50 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

Duration TimeProgram(std::vector<std::string> inCommand) {
    std::vector<char*> words;
    for (std::string& word : inCommand) {
        words.push_back(word.data());
    }
    words.push_back(nullptr);

    const double start = Now().wall;
    const rusage usage = ForkAndWait(inCommand.front(), [&] {
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
        // execvp returns only when it fails, so the comparison is then false and the child exits
        // with a failure.
        return execvp(words.front(), words.data()) == 0;
    });
    return {Now().wall - start, ToSeconds(usage.ru_utime) + ToSeconds(usage.ru_stime)};
}

void DropFromSystemCache(const std::filesystem::path& inFolder) {
    for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
        const int file = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (file == -1) {
            throw std::runtime_error("cannot open " + entry.path().string());
        }
        // Only pages that are on the disk can be dropped.
        const bool isDropped = fdatasync(file) == 0 && posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0;
        close(file);
        if (!isDropped) {
            throw std::runtime_error("cannot drop " + entry.path().string() + " from the system's cache");
        }
    }
}

void ReadProgramAsInstalled(const std::string& inProgram) {
    std::filesystem::path path = inProgram;
    if (!path.has_parent_path()) {
        const char* const folders = std::getenv("PATH");
        std::string_view rest = folders ? folders : "";
        for (path.clear(); !rest.empty() && path.empty();) {
            const std::string_view folder = rest.substr(0, rest.find(':'));
            // Takes the folder and its colon off: "/usr/local/bin:/usr/bin" loses 15 characters
            // and leaves "/usr/bin". The last folder has no colon, hence the min.
            rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
            if (const std::filesystem::path candidate = std::filesystem::path(folder) / inProgram;
                access(candidate.c_str(), X_OK) == 0) {
                path = candidate;
            }
        }
    }
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file == -1) {
        throw std::runtime_error("cannot open the program " + inProgram);
    }
    std::vector<char> block(1 << 20);
    bool isRead = fdatasync(file) == 0 && posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0;
    // Starts at 1 to enter the loop; 0 is the end of the file and -1 an error.
    for (ssize_t count = 1; isRead && count > 0;) {
        count = read(file, block.data(), block.size());
        isRead = count >= 0;
    }
    close(file);
    if (!isRead) {
        throw std::runtime_error("cannot read the program " + inProgram + " back into the system's cache");
    }
}

Duration Median(std::vector<Duration> inSamples) {
    const auto median = [&](double Duration::*inPart) {
        // Sorts anew for each part, so the two medians may come from different samples. With four
        // samples, index 2 takes the upper of the middle two; there must be at least one.
        std::ranges::sort(inSamples, {}, inPart);
        return inSamples[inSamples.size() / 2].*inPart;
    };
    return {median(&Duration::wall), median(&Duration::processor)};
}

}  // namespace bench
