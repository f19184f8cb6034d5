#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "ORK/publ/Kernel/ORK_ResourceMonitor.h"
#include "ORK/publ/Kernel/ORK_Task_MT.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Threads/Threads.h"

namespace ork {
namespace {

/// Runs one step of the sort.
class task_qsort_mt final : public Task_MT {
public:
    task_qsort_mt(smart_ptr<ResourceMonitor> inMonitor, std::function<void()> inStep)
        : Task_MT("QSortMT", std::move(inMonitor)), mStep(std::move(inStep)) {}

    void Execute() override { mStep(); }

private:
    std::function<void()> mStep;
};

}  // namespace

bool CanSortInParallel() {
    return gTaskManager && !gIsThisZKernelThread && gQSort_MaxRecursionLevels != 0;
}

std::size_t CountSortTasks() {
    // The task manager sets the levels for half of its workers, and none of them is needed for waiting.
    constexpr std::uint32_t kMaxLevels = 6;
    return std::size_t{2} << std::min(gQSort_MaxRecursionLevels, kMaxLevels);
}

void ShareOutSortParts(std::size_t inCount, const std::function<void(std::size_t inPart)>& inWork) {
    ShareOutSortParts(inCount, inWork, [] {});
}

void ShareOutSortParts(std::size_t inCount, const std::function<void(std::size_t inPart)>& inWork,
                       const std::function<void()>& inMeanwhile) {
    std::atomic<std::size_t> nextPart = 0;
    std::atomic<bool> hasFailed = false;
    const auto work = [&] {
        try {
            while (!hasFailed.load(std::memory_order_relaxed)) {
                const std::size_t part = nextPart.fetch_add(1, std::memory_order_relaxed);
                if (part >= inCount) {
                    return;
                }
                inWork(part);
            }
        } catch (...) {
            // The other tasks stop at their next part.
            hasFailed = true;
            throw;
        }
    };
    const smart_ptr<ResourceMonitor> monitor = MakeRef<ResourceMonitor>();
    {
        const StOnExit wait([&] { monitor->Wait(); });
        // The calling thread takes parts too: it would only wait otherwise, and so it does what the tasks
        // that a stopping manager drops, or that a host cancels, leave behind.
        for (std::size_t task = 1; task < std::min(inCount, CountSortTasks()); ++task) {
            gTaskManager->AddTask(MakeRef<task_qsort_mt>(monitor, work));
        }
        inMeanwhile();
        work();
    }
    monitor->RethrowFirstError();
}

std::size_t CountRangesToShareOut(std::size_t inCount, std::size_t inFrom) {
    if (inCount < inFrom || !CanSortInParallel()) {
        return 1;
    }
    // A few for each task, so that a worker that the machine holds up leaves its share to the others; and as
    // many for each, since the pass lasts as long as the task with the most: on 16 tasks, 19 ranges last as
    // long as two of theirs, 32 as long as two of theirs at little more than half the size.
    constexpr std::size_t kRangesPerTask = 8;
    const std::size_t tasks = CountSortTasks();
    const std::size_t ranges = inCount / (inFrom / 16);
    return std::min(kRangesPerTask * tasks, (ranges + tasks - 1) / tasks * tasks);
}

void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork) {
    if (inRanges <= 1) {
        inWork(0, 0, inCount);
        return;
    }
    ShareOutSortParts(inRanges, [&](std::size_t inRange) {
        inWork(inRange, FirstOfRange(inRange, inRanges, inCount),
               FirstOfRange(inRange + 1, inRanges, inCount));
    });
}

void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork,
    const std::function<void()>& inMeanwhile) {
    if (inRanges <= 1) {
        inWork(0, 0, inCount);
        inMeanwhile();
        return;
    }
    ShareOutSortParts(
        inRanges,
        [&](std::size_t inRange) {
            inWork(inRange, FirstOfRange(inRange, inRanges, inCount),
                   FirstOfRange(inRange + 1, inRanges, inCount));
        },
        inMeanwhile);
}

void ShareOutRanges(std::size_t inCount,
                    const std::function<void(std::size_t inFirst, std::size_t inEnd)>& inWork) {
    ShareOutRanges(inCount, CountRangesToShareOut(inCount),
                   [&](std::size_t, std::size_t inFirst, std::size_t inEnd) { inWork(inFirst, inEnd); });
}

}  // namespace ork
