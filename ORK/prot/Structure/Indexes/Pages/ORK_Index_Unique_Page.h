#pragma once

#include <vector>

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Array_Page.h"

namespace ork {

/// The layout for keys of one size that have one record each: an array of (key, RecID).
class Index_Unique_Page final : public Index_Array_Page {
public:
    Index_Unique_Page(IndexFile& inFile, const KeyFormat& inFormat);

    /// Splitting a page needs two keys on it.
    static bool CanHold(const KeyFormat& inFormat) {
        return inFormat.get_IsFixed() && kHeaderSize + 2 * (inFormat.get_MaxSize() + kRecIDSize) <= kPageSize;
    }

    std::uint32_t get_ListOffset(std::uint32_t inEntry) const override { return inEntry; }
    std::uint32_t get_ListCount(std::uint32_t /*inEntry*/) const override { return 1; }
    bool ContinuesKey(std::uint32_t /*inPage*/) const override { return false; }

    /// A known key is refused in any case.
    EInsertion InsertKey(const KeySearch& inSearch, RecID inRecID, bool inRefuseKnownKey) override;
    ERemoval DeleteKey(const KeySearch& inSearch, RecID inRecID) override;
    void AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) override;
    /// InsertKey of a key above every key of the index, as it files it, full page split and all, without
    /// looking for the key's page: for a batch of rising keys. False, changing nothing, where the loaded page
    /// is not the last one or the key is not above its last key.
    bool InsertAboveLoadedLastKey(const KeySearch& inSearch, RecID inRecID);

    // Removals in ascending key order. Those that fall on the loaded page are gathered, and made at once by
    // ApplyGathered, as long as each would leave the page as DeleteKey alone leaves it: not so empty that
    // it is merged or goes. The bytes are those that the removals one by one would give. Nothing but these
    // two may touch the page while removals are gathered.

    /// Gathers the removal of the record of a key of the loaded page; false, gathering nothing, when
    /// DeleteKey must make it once the gathered removals are applied.
    bool GatherRemoval(const KeySearch& inSearch, RecID inRecID);
    void ApplyGathered();

private:
    /// The place of the first key from inFirst on that is not below the one sought.
    std::uint32_t FindFrom(const KeySearch& inSearch, std::uint32_t inFirst) const;

    void AttachKeys() override;
    Faults FindFaults() override;
    bool CanMergeIntoPrevious(std::uint32_t /*inPage*/) const override { return true; }

    /// The places of the gathered removals, ascending, on the page numbered mGatheredPage.
    std::vector<std::uint32_t> mGathered;
    std::uint32_t mGatheredPage = 0;
};

}  // namespace ork
