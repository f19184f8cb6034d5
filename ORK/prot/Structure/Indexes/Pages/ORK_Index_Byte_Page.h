#pragma once

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Array_Page.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Byte_Page_Groups.h"

namespace ork {

/// The layout for one-byte keys. A data page holds nothing but ascending RecIDs of one key; which key that
/// is follows from the groups table, which is kept in memory and written to its page by Flush.
class Index_Byte_Page final : public Index_Array_Page {
public:
    Index_Byte_Page(IndexFile& inFile, const KeyFormat& inFormat);

    std::uint32_t get_ListOffset(std::uint32_t inEntry) const override { return inEntry * mRecIDCount; }
    std::uint32_t get_ListCount(std::uint32_t /*inEntry*/) const override { return mRecIDCount; }
    std::uint32_t get_StatedCount(std::uint32_t inEntry) const override;
    bool ContinuesKey(std::uint32_t inPage) const override;

    EInsertion InsertKey(const KeySearch& inSearch, RecID inRecID, bool inRefuseKnownKey) override;
    ERemoval DeleteKey(const KeySearch& inSearch, RecID inRecID) override;
    void AppendKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs) override;

    /// The groups page and a reserved one.
    std::uint32_t get_ServicePageCount() const override { return 2; }
    void Reset() override;
    void Flush() override;
    bool DiagnoseServicePages() override;

private:
    void AttachKeys() override;
    Faults FindFaults() override;
    bool CanMergeIntoPrevious(std::uint32_t inPage) const override { return ContinuesKey(inPage); }

    /// Loads the page of the key's run where the RecID is or belongs, and answers its place there.
    std::uint32_t LocateRecID(unsigned inKey, RecID inRecID);
    void MakePageFor(unsigned inKey, std::uint32_t inPage);

    Index_Byte_Page_Groups mGroups;
    /// The key of the loaded page.
    std::byte mKey{};
};

}  // namespace ork
