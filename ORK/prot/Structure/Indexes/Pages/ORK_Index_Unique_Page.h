#pragma once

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

private:
    void AttachKeys() override;
    Faults FindFaults() override;
    bool CanMergeIntoPrevious(std::uint32_t /*inPage*/) const override { return true; }
};

}  // namespace ork
