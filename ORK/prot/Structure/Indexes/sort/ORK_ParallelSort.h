#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"

namespace ork {

/// The two steps of a merge sort, over the places of an array that only the caller knows.
struct MergeSortSteps {
    std::function<void(std::size_t inFirst, std::size_t inEnd)> sort;
    std::function<void(std::size_t inFirst, std::size_t inMiddle, std::size_t inEnd)> merge;
};

/// Sorts inCount places by "QSortMT" tasks, first in pieces and then merging them pair by pair. The first
/// error of any task is thrown. On a worker thread, or without a task manager, the caller does the work.
void qsort_mt(std::size_t inCount, const MergeSortSteps& inSteps);

/// Sorts on several threads from gQSort_ItemsToUseThreads items on, so inLess must be safe to call from
/// them at once. Equal items come out in any order.
template <class Item, class Less>
void qsort_auto(Item* ioFirst, Item* ioEnd, Less inLess) {
    const auto count = static_cast<std::size_t>(ioEnd - ioFirst);
    if (count < gQSort_ItemsToUseThreads) {
        std::sort(ioFirst, ioEnd, inLess);
        return;
    }
    const auto sort = [&](std::size_t inFirst, std::size_t inEnd) {
        std::sort(ioFirst + inFirst, ioFirst + inEnd, inLess);
    };
    const auto merge = [&](std::size_t inFirst, std::size_t inMiddle, std::size_t inEnd) {
        std::inplace_merge(ioFirst + inFirst, ioFirst + inMiddle, ioFirst + inEnd, inLess);
    };
    qsort_mt(count, {sort, merge});
}

}  // namespace ork
