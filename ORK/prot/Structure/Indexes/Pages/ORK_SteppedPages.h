#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

/// Remembers the pages of an index whose keys are plain integers that rise in equal steps, each with a
/// record of its own whose RecIDs also move in equal steps, as an identity or a sequence fills the pages of
/// its index when the records come in key order. A search of a whole key that lands on such a page finds
/// its record from the steps, without the page: the pages then need not stay in the cache for it.
///
/// It is a cache in memory, never stored, and it must never outlive what it describes: the steps of a page
/// go the moment the page changes in any way, and those of every page when pages are made or deleted, which
/// moves the logical numbers, or when the file is created, opened or read anew.
class SteppedPages {
public:
    /// The keys, as the integers that a search compares, and the RecIDs of a stepped page.
    struct Steps {
        std::uint64_t firstKey = 0;
        std::uint64_t keyStep = 0;
        RecID firstRecID = 0;
        /// Taken modulo 2^32, so that falling RecIDs step too.
        RecID recIDStep = 0;
        std::uint32_t count = 0;

        /// Whether the page holds the key, and then its record, as a search of the page finds it.
        bool FindRecord(std::uint64_t inKey, RecID& outRecID) const {
            if (inKey < firstKey || (inKey - firstKey) % keyStep != 0 ||
                (inKey - firstKey) / keyStep >= count) {
                return false;
            }
            outRecID = firstRecID + static_cast<RecID>((inKey - firstKey) / keyStep) * recIDStep;
            return true;
        }
    };

    /// The steps of the logical page; null when the page is not known to be stepped.
    const Steps* Find(std::uint32_t inPage) const {
        if (inPage >= mSlots.size()) {
            return nullptr;
        }
        const Slot& slot = mSlots[inPage];
        return slot.era == mEra && slot.steps.keyStep != 0 ? &slot.steps : nullptr;
    }
    /// Whether the page has been looked at since it last changed, stepped or not.
    bool IsKnown(std::uint32_t inPage) const { return inPage < mSlots.size() && mSlots[inPage].era == mEra; }

    /// Looks at the count entries of a page that has a record for each key and no key of the pages beside it.
    /// inKeys and inRecIDs hold the first of each, and each next one lies the stride further on. inWidth is
    /// the size of a key, 4 or 8 bytes in the machine's byte order, and inFlip the bits that make it order as
    /// an unsigned number.
    void Learn(std::uint32_t inPage, const std::byte* inKeys, std::size_t inKeyStride, std::uint32_t inWidth,
               std::uint64_t inFlip, const std::byte* inRecIDs, std::ptrdiff_t inRecIDStride,
               bool inSwapsRecIDs, std::uint32_t inCount);

    /// The page is about to change.
    void Forget(std::uint32_t inPage) {
        if (inPage < mSlots.size()) {
            mSlots[inPage].era = 0;
        }
    }
    /// Pages have been made or deleted, or the file is to be read anew.
    void ForgetAll() { ++mEra; }

private:
    struct Slot {
        /// The slot holds what was learnt only while this is the current era.
        std::uint64_t era = 0;
        /// A step of 0 for a page that is not stepped.
        Steps steps;
    };

    std::vector<Slot> mSlots;
    std::uint64_t mEra = 1;
};

}  // namespace ork
