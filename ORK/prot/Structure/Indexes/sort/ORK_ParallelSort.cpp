#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"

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

/// Runs a step for each of inCount pieces at once. No task waits for another, so none can hang.
void RunOnPieces(std::size_t inCount, const std::function<void(std::size_t inPiece)>& inStep) {
    const smart_ptr<ResourceMonitor> monitor = MakeRef<ResourceMonitor>();
    std::vector<char> isDone(inCount, false);
    {
        const StOnExit wait([&] { monitor->Wait(); });
        for (std::size_t piece = 0; piece < inCount; ++piece) {
            gTaskManager->AddTask(MakeRef<task_qsort_mt>(monitor, [&, piece] {
                inStep(piece);
                isDone[piece] = true;
            }));
        }
    }
    monitor->RethrowFirstError();
    // A manager that is stopping drops tasks, and a host may cancel them.
    for (std::size_t piece = 0; piece < inCount; ++piece) {
        if (!isDone[piece]) {
            inStep(piece);
        }
    }
}

}  // namespace

bool CanSortInParallel() {
    return gTaskManager && !gIsThisZKernelThread && gQSort_MaxRecursionLevels != 0;
}

void qsort_mt(std::size_t inCount, const MergeSortSteps& inSteps) {
    constexpr std::uint32_t kMaxLevels = 10;
    const std::uint32_t levels = std::min(gQSort_MaxRecursionLevels, kMaxLevels);
    if (!CanSortInParallel()) {
        inSteps.sort(0, inCount);
        return;
    }
    // The task manager sets the levels for half of its workers, and none of them is needed for waiting. Each
    // worker gets four pieces or more, so that one that the machine holds up delays the others little.
    const std::size_t pieceCount = std::size_t{8} << levels;
    const auto boundary = [&](std::size_t inPiece) { return inCount * inPiece / pieceCount; };
    RunOnPieces(pieceCount,
                [&](std::size_t inPiece) { inSteps.sort(boundary(inPiece), boundary(inPiece + 1)); });
    // Each round merges pairs of runs of pieces into runs twice as long, and each piece of the output is a
    // task of its own, so that the last merges keep all workers busy too.
    bool isInBuffer = false;
    for (std::size_t width = 2; width <= pieceCount; width *= 2) {
        RunOnPieces(pieceCount, [&](std::size_t inPiece) {
            const std::size_t first = inPiece / width * width;
            inSteps.merge(boundary(first), boundary(first + width / 2), boundary(first + width),
                          boundary(inPiece), boundary(inPiece + 1), isInBuffer);
        });
        isInBuffer = !isInBuffer;
    }
    if (isInBuffer) {
        RunOnPieces(pieceCount,
                    [&](std::size_t inPiece) { inSteps.copyBack(boundary(inPiece), boundary(inPiece + 1)); });
    }
}

}  // namespace ork
