/*
 * Checks whether the keys and RecIDs of a page both move in equal steps, and if so stores the
 * steps from which Find's caller can compute a record. Learn takes the steps from the first two
 * entries and holds the others against them, giving up at the first that differs.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_SteppedPages.h"

#include <cstring>
#include <limits>

#include "ZShared/Objects/ByteOrder.h"

namespace ork {
namespace {

// Flipping the sign bit makes signed keys order as unsigned ones: with 0x80000000, the 4-byte key
// -1 becomes 0x7FFFFFFF, just below 0, which becomes 0x80000000.
std::uint64_t LoadKey(const std::byte* inKey, std::uint32_t inWidth, std::uint64_t inFlip) {
    if (inWidth == sizeof(std::uint32_t)) {
        std::uint32_t key = 0;
        std::memcpy(&key, inKey, sizeof key);
        return key ^ inFlip;
    }
    std::uint64_t key = 0;
    std::memcpy(&key, inKey, sizeof key);
    return key ^ inFlip;
}

}  // namespace

void SteppedPages::Learn(std::uint32_t inPage, const std::byte* inKeys, std::size_t inKeyStride,
                         std::uint32_t inWidth, std::uint64_t inFlip, const std::byte* inRecIDs,
                         std::ptrdiff_t inRecIDStride, bool inSwapsRecIDs, std::uint32_t inCount) {
    if (inPage >= mSlots.size()) {
        mSlots.resize(inPage + 1);
    }
    Slot& slot = mSlots[inPage];
    // From here on the page counts as known but not stepped, which is what the early returns below
    // leave behind.
    slot = {mEra, {}};
    if (inCount < 2 || (inWidth != sizeof(std::uint32_t) && inWidth != sizeof(std::uint64_t))) {
        return;
    }
    const auto keyAt = [&](std::uint32_t inEntry) {
        return LoadKey(inKeys + inEntry * inKeyStride, inWidth, inFlip);
    };
    const auto recIDAt = [&](std::uint32_t inEntry) {
        return LoadNumber<RecID>(inRecIDs + inEntry * inRecIDStride, inSwapsRecIDs);
    };
    const std::uint64_t firstKey = keyAt(0);
    const std::uint64_t secondKey = keyAt(1);
    const RecID firstRecID = recIDAt(0);
    // Keys that do not ascend are a page that a search would not read as sorted: its steps would not
    // answer as the search does.
    if (secondKey <= firstKey) {
        return;
    }
    const std::uint64_t keyStep = secondKey - firstKey;
    // Unsigned wrap-around is intended: RecIDs 50 and 48 give a step of 2^32 - 2, and adding it to
    // 48 gives 46.
    const RecID recIDStep = recIDAt(1) - firstRecID;
    std::uint64_t key = secondKey;
    RecID recID = firstRecID + recIDStep;
    for (std::uint32_t entry = 2; entry < inCount; ++entry) {
        // The next key must not wrap around past the largest one.
        if (key > std::numeric_limits<std::uint64_t>::max() - keyStep) {
            return;
        }
        key += keyStep;
        recID += recIDStep;
        if (keyAt(entry) != key || recIDAt(entry) != recID) {
            return;
        }
    }
    // Keys 10, 20, 30 with RecIDs 5, 6, 7 give {10, 10, 5, 1, 3}; key 30 is then entry 2, with
    // RecID 5 + 2 * 1 = 7.
    slot.steps = {firstKey, keyStep, firstRecID, recIDStep, inCount};
}

}  // namespace ork
