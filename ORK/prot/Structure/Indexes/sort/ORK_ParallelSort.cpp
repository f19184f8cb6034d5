#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

/// A wait for another thread that should end within microseconds: spins for inSpins rounds, and then lets
/// others run, since the thread waited for may be one that the machine holds up.
void PauseWhileWaiting(unsigned inRound, unsigned inSpins) {
    if (inRound < inSpins) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

/// The parts on at most inMostTasks tasks, the calling thread counted, with inMeanwhile done once on the
/// calling thread while the tasks start.
void ShareOutOnTasks(std::size_t inCount, std::size_t inMostTasks,
                     const std::function<void(std::size_t inPart)>& inWork,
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
        for (std::size_t task = 1; task < std::min(inCount, inMostTasks); ++task) {
            gTaskManager->AddTask(MakeRef<task_qsort_mt>(monitor, work));
        }
        inMeanwhile();
        work();
    }
    monitor->RethrowFirstError();
}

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
    ShareOutOnTasks(inCount, CountSortTasks(), inWork, [] {});
}

void ShareOutSortParts(std::size_t inCount, std::size_t inMostTasks,
                       const std::function<void(std::size_t inPart)>& inWork) {
    ShareOutOnTasks(inCount, std::min(inMostTasks, CountSortTasks()), inWork, [] {});
}

void ShareOutSortParts(std::size_t inCount, const std::function<void(std::size_t inPart)>& inWork,
                       const std::function<void()>& inMeanwhile) {
    ShareOutOnTasks(inCount, CountSortTasks(), inWork, inMeanwhile);
}

LargeVector<RecID> ListItemsShared(const BitSet& inBits) {
    LargeVector<RecID> items = MakeUnsetLargeVector<RecID>(inBits.get_Count());
    const std::span<const BitSet::Word> words = inBits.get_Words();
    const std::size_t ranges = CountRangesToShareOut(items.size());
    if (ranges <= 1) {
        items.resize(inBits.ReadItems(0, items));
        return items;
    }
    // Each range's items begin where those of the ranges before it end.
    std::vector<std::size_t> firsts(ranges + 1);
    ShareOutRanges(words.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        firsts[inRange + 1] = BitSet::CountBitsOf(words.subspan(inFirst, inEnd - inFirst));
    });
    std::partial_sum(firsts.begin(), firsts.end(), firsts.begin());
    if (firsts.back() != items.size()) {
        items.resize(inBits.ReadItems(0, items));
        return items;
    }
    ShareOutRanges(words.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        RecID* out = items.data() + firsts[inRange];
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            BitSet::Word word = words[at];
            const auto first = static_cast<RecID>(at * BitSet::kWordBits + 1);
            if (word == ~BitSet::Word{0}) {
                std::iota(out, out + BitSet::kWordBits, first);
                out += BitSet::kWordBits;
                continue;
            }
            for (; word != 0; word &= word - 1) {
                *out++ = first + static_cast<RecID>(std::countr_zero(word));
            }
        }
    });
    return items;
}

void AppendItemsShared(BitSet& ioBits, std::span<const RecID> inItems) {
    // Each part's words are as many as the set's, so that a few parts spare most of the time.
    constexpr std::size_t kMostParts = 8;
    const std::size_t parts = std::min(kMostParts, CountSortTasks());
    const std::span<BitSet::Word> words = ioBits.get_Words();
    if (CountRangesToShareOut(inItems.size()) <= 1 || parts <= 1) {
        ioBits.AppendItems(inItems);
        return;
    }
    const LargeBuffer<BitSet::Word> partWords = MakeLargeBuffer<BitSet::Word>(parts * words.size());
    const std::uint32_t size = ioBits.get_MaxValue();
    std::atomic<bool> isBeyond = false;
    ShareOutSortParts(parts, [&](std::size_t inPart) {
        const std::span<BitSet::Word> own(partWords.get() + inPart * words.size(), words.size());
        std::ranges::fill(own, 0);
        const std::size_t first = FirstOfRange(inPart, parts, inItems.size());
        const std::size_t end = FirstOfRange(inPart + 1, parts, inItems.size());
        for (const RecID recID : inItems.subspan(first, end - first)) {
            // Item 0 is no item, as AppendItems leaves it out.
            if (recID - 1 >= size) {
                if (recID != 0) {
                    isBeyond.store(true, std::memory_order_relaxed);
                }
                continue;
            }
            own[(recID - 1) / BitSet::kWordBits] |= BitSet::Word{1} << ((recID - 1) % BitSet::kWordBits);
        }
    });
    // The set grows for an item beyond it, which the plain road does.
    if (isBeyond.load(std::memory_order_relaxed)) {
        ioBits.AppendItems(inItems);
        return;
    }
    ShareOutRanges(words.size(), parts, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            BitSet::Word word = words[at];
            for (std::size_t part = 0; part < parts; ++part) {
                word |= partWords[part * words.size() + at];
            }
            words[at] = word;
        }
    });
    ioBits.RefreshCount_1();
}

void ShareOutInOrder(
    std::size_t inCount, std::size_t inSlots,
    const std::function<void(std::size_t inPart, std::size_t inSlot)>& inFill,
    const std::function<void(std::size_t inPart, std::size_t inSlot)>& inTake,
    const std::function<void(const std::function<void(std::size_t inReadyParts)>& inReady)>& inPrepare,
    const std::function<void(std::size_t inPart)>& inTakeUnfilled) {
    // A part whose take did without it must keep its slot, which its fill may still write.
    const bool takesUnfilled = inTakeUnfilled && inSlots >= inCount;
    if (!CanSortInParallel()) {
        if (inPrepare) {
            inPrepare([](std::size_t) {});
        }
        for (std::size_t part = 0; part < inCount; ++part) {
            inFill(part, part % inSlots);
            inTake(part, part % inSlots);
        }
        return;
    }
    // A task waits long for a free slot only when the taking is slower than the filling, so it soon lets
    // others run; the calling thread, which every part waits for, spins for about as long as a fill takes.
    constexpr unsigned kTaskSpins = 64;
    constexpr unsigned kTakerSpins = 4096;
    constexpr unsigned kSpinsBeforeDoingWithout = 1024;
    // Far longer than queuing the tasks takes, unless the task manager holds the calling thread back.
    constexpr std::chrono::milliseconds kLongestWaitForTheTaking{4};
    // Each slot's mark holds the number of the part last filled into it, plus 1, and lies on a line of its
    // own, since a line that two processors write passes from one to the other at each write.
    struct alignas(64) Mark {
        std::atomic<std::size_t> filled = 0;
    };
    std::vector<Mark> marks(inSlots);
    alignas(64) std::atomic<std::size_t> nextPart = 0;
    alignas(64) std::atomic<std::size_t> takenParts = 0;
    alignas(64) std::atomic<std::size_t> readyParts = inPrepare ? 0 : inCount;
    // Counts the changes of readyParts and the stops, for the tasks that sleep until the next: making parts
    // ready takes as long as reading them, and a task that spun meanwhile would hold a processor that the
    // reads need. A few more parts ready wake one task, which wakes the next while ready parts are left
    // unclaimed: a read's pages arrive a few parts at a time, and waking every task at each arrival cost
    // the calling thread, which makes the parts ready, more than the reads it then stood away from. The last
    // change and a stop wake them all.
    std::atomic<std::uint32_t> readyChanges = 0;
    const auto noteReadyChange = [&](bool inWakesAll) {
        readyChanges.fetch_add(1);
        if (inWakesAll) {
            readyChanges.notify_all();
        } else {
            readyChanges.notify_one();
        }
    };
    std::atomic<bool> isStopped = false;
    std::atomic<bool> isTaking = false;
    std::atomic<bool> areTasksLeaving = false;
    const auto fill = [&](std::size_t inPart) {
        try {
            inFill(inPart, inPart % inSlots);
        } catch (...) {
            isStopped = true;
            noteReadyChange(true);
            throw;
        }
        marks[inPart % inSlots].filled.store(inPart + 1, std::memory_order_release);
    };
    // A part is claimed only once its slot is free, which the part that had it before leaves when it is
    // taken: a task that the machine holds up then holds up no part that it has yet to begin.
    const auto claim = [&](std::size_t inLast) -> std::optional<std::size_t> {
        std::size_t part = nextPart.load(std::memory_order_relaxed);
        if (part <= inLast && part < takenParts.load(std::memory_order_acquire) + inSlots &&
            part < readyParts.load(std::memory_order_acquire) &&
            nextPart.compare_exchange_weak(part, part + 1, std::memory_order_relaxed)) {
            return part;
        }
        return std::nullopt;
    };
    const auto fillParts = [&](std::size_t) {
        std::chrono::steady_clock::time_point waitingSince;
        for (unsigned round = 0; nextPart.load(std::memory_order_relaxed) < inCount &&
                                 !isStopped.load(std::memory_order_relaxed);) {
            if (const std::optional<std::size_t> part = claim(inCount - 1)) {
                fill(*part);
                round = 0;
                continue;
            }
            // Parts yet to be made ready are waited for until the next change, which the calling thread is
            // bound to make once it takes: more parts ready, all of them, or a stop. Before that it may still
            // be queuing tasks, held back until a worker is free, so a task spins and then leaves below.
            const std::uint32_t changes = readyChanges.load();
            if (const std::size_t ready = readyParts.load();
                ready < inCount && nextPart.load(std::memory_order_relaxed) >= ready &&
                isTaking.load(std::memory_order_acquire)) {
                readyChanges.wait(changes);
                // This task claims one of the parts that woke it; another wakes for the rest.
                if (readyParts.load() > nextPart.load(std::memory_order_relaxed) + 1) {
                    readyChanges.notify_one();
                }
                round = 0;
                continue;
            }
            if (round >= kTaskSpins && !isTaking.load(std::memory_order_acquire)) {
                if (round == kTaskSpins) {
                    waitingSince = std::chrono::steady_clock::now();
                } else if (areTasksLeaving.load(std::memory_order_relaxed) ||
                           std::chrono::steady_clock::now() - waitingSince > kLongestWaitForTheTaking) {
                    // The calling thread has yet to begin taking: the task manager holds it back while it
                    // queues the last tasks, until a worker is free, and every worker waits here for its
                    // takes. The tasks leave their workers, and the taking fills whatever no task has begun.
                    areTasksLeaving.store(true, std::memory_order_relaxed);
                    return;
                }
            }
            PauseWhileWaiting(round++, kTaskSpins);
        }
    };
    const auto takeParts = [&] {
        isTaking.store(true, std::memory_order_release);
        try {
            if (inPrepare) {
                inPrepare([&](std::size_t inReady) {
                    readyParts.store(std::min(inReady, inCount));
                    noteReadyChange(false);
                });
                readyParts.store(inCount);
                noteReadyChange(true);
            }
            for (std::size_t part = 0; part < inCount; ++part) {
                Mark& mark = marks[part % inSlots];
                bool isFilled = true;
                for (unsigned round = 0; mark.filled.load(std::memory_order_acquire) != part + 1;) {
                    // A part that no task has begun is filled here rather than waited for.
                    if (const std::optional<std::size_t> own = claim(part)) {
                        fill(*own);
                        round = 0;
                    } else if (isStopped.load(std::memory_order_relaxed)) {
                        // The task that failed throws its error.
                        return;
                    } else if (takesUnfilled && round >= kSpinsBeforeDoingWithout &&
                               nextPart.load(std::memory_order_relaxed) > part) {
                        // Begun by a task, and not done after about as long as a fill takes.
                        isFilled = false;
                        break;
                    } else {
                        PauseWhileWaiting(round++, kTakerSpins);
                    }
                }
                isFilled ? inTake(part, part % inSlots) : inTakeUnfilled(part);
                takenParts.store(part + 1, std::memory_order_release);
            }
        } catch (...) {
            isStopped = true;
            noteReadyChange(true);
            throw;
        }
    };
    // Two slots for each task keep every task busy while the taking waits for none; a task more than the
    // slots allow would only wait.
    ShareOutSortParts(std::min(CountSortTasks(), std::max<std::size_t>(1, inSlots / 2)), fillParts,
                      takeParts);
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
    ShareOutRanges(inCount, inRanges, CountSortTasks(), inWork);
}

void ShareOutRanges(
    std::size_t inCount, std::size_t inRanges, std::size_t inMostTasks,
    const std::function<void(std::size_t inRange, std::size_t inFirst, std::size_t inEnd)>& inWork) {
    if (inRanges <= 1) {
        inWork(0, 0, inCount);
        return;
    }
    ShareOutSortParts(inRanges, inMostTasks, [&](std::size_t inRange) {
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
