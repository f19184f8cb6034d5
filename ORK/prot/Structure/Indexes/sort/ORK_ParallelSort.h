#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>

#include "ORK/publ/Kernel/ORK_I_TaskManager.h"

namespace ork {

/// The steps of a merge sort over the places of an array that only the caller knows. Merges go from the array
/// to a buffer of its size or back, so that one merge can be shared among several tasks.
struct MergeSortSteps {
    /// Sorts the places in the array.
    std::function<void(std::size_t inFirst, std::size_t inEnd)> sort;
    /// Of the merge of [inFirst, inMiddle) and [inMiddle, inEnd), writes the part that lands on
    /// [inOutFirst, inOutEnd), reading from the buffer when inFromBuffer is set and writing to the other
    /// side.
    std::function<void(std::size_t inFirst, std::size_t inMiddle, std::size_t inEnd, std::size_t inOutFirst,
                       std::size_t inOutEnd, bool inFromBuffer)>
        merge;
    /// Copies the places from the buffer back to the array.
    std::function<void(std::size_t inFirst, std::size_t inEnd)> copyBack;
};

/// Whether a sort on this thread may hand its work to "QSortMT" tasks: not on a worker, and not without a
/// task manager.
bool CanSortInParallel();

/// Sorts inCount places by tasks, first in pieces and then merging them pair by pair. The first error of any
/// task is thrown. Only where CanSortInParallel.
void qsort_mt(std::size_t inCount, const MergeSortSteps& inSteps);

/// Of a stable merge of inLeft and inRight, the number of items of inLeft among its first inCount.
template <class Item, class Less>
std::size_t CountLeftOfMergePrefix(const Item* inLeft, std::size_t inLeftCount, const Item* inRight,
                                   std::size_t inRightCount, std::size_t inCount, Less inLess) {
    std::size_t low = inCount > inRightCount ? inCount - inRightCount : 0;
    std::size_t high = std::min(inCount, inLeftCount);
    while (low < high) {
        const std::size_t taken = low + (high - low) / 2;
        // Of equal items those on the left come first.
        if (inLess(inRight[inCount - taken - 1], inLeft[taken])) {
            high = taken;
        } else {
            low = taken + 1;
        }
    }
    return low;
}

/// Sorts on several threads from gQSort_ItemsToUseThreads items on, so inLess must be safe to call from
/// them at once. Equal items come out in any order. The threads need a buffer as large as the items.
template <class Item, class Less>
void qsort_auto(Item* ioFirst, Item* ioEnd, Less inLess) {
    const auto count = static_cast<std::size_t>(ioEnd - ioFirst);
    if (count < gQSort_ItemsToUseThreads || !CanSortInParallel()) {
        std::sort(ioFirst, ioEnd, inLess);
        return;
    }
    // Left unset, so that its pages are first touched by the tasks that fill them.
    const std::unique_ptr<Item[]> buffer = std::make_unique_for_overwrite<Item[]>(count);
    const auto sort = [&](std::size_t inFirst, std::size_t inEnd) {
        std::sort(ioFirst + inFirst, ioFirst + inEnd, inLess);
    };
    const auto merge = [&](std::size_t inFirst, std::size_t inMiddle, std::size_t inEnd,
                           std::size_t inOutFirst, std::size_t inOutEnd, bool inFromBuffer) {
        const Item* from = inFromBuffer ? buffer.get() : ioFirst;
        Item* to = inFromBuffer ? ioFirst : buffer.get();
        const Item* left = from + inFirst;
        const Item* right = from + inMiddle;
        const std::size_t leftCount = inMiddle - inFirst;
        const std::size_t rightCount = inEnd - inMiddle;
        const auto split = [&](std::size_t inOut) {
            return CountLeftOfMergePrefix(left, leftCount, right, rightCount, inOut - inFirst, inLess);
        };
        const std::size_t leftFirst = split(inOutFirst);
        const std::size_t leftEnd = split(inOutEnd);
        std::merge(left + leftFirst, left + leftEnd, right + (inOutFirst - inFirst - leftFirst),
                   right + (inOutEnd - inFirst - leftEnd), to + inOutFirst, inLess);
    };
    const auto copyBack = [&](std::size_t inFirst, std::size_t inEnd) {
        std::copy(buffer.get() + inFirst, buffer.get() + inEnd, ioFirst + inFirst);
    };
    qsort_mt(count, {sort, merge, copyBack});
}

}  // namespace ork
