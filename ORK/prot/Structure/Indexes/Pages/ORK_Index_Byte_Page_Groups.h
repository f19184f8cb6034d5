#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ork {

/// The table on the first page of a byte index: for each of the 256 keys, where its run of data pages
/// begins and how many records hold it. The runs follow each other in key order.
class Index_Byte_Page_Groups {
public:
    static constexpr unsigned kKeyCount = 256;

    void Read(const std::byte* inPage, bool inSwap);
    void Write(std::byte* outPage, bool inSwap);
    /// Whether the table differs from its page.
    bool get_IsChanged() const { return mIsChanged; }

    /// 0 when no record holds the key.
    std::uint32_t get_FirstPage(unsigned inKey) const { return mGroups[inKey].firstPage; }
    std::uint32_t get_RecordCount(unsigned inKey) const { return mGroups[inKey].recordCount; }
    /// The first page of the lowest key from inKey on that has records, or else inEndPage.
    std::uint32_t FindInsertionPage(unsigned inKey, std::uint32_t inEndPage) const;
    /// The key whose run holds the page.
    unsigned FindValueOfPage(std::uint32_t inPage) const;

    void AddRecords(unsigned inKey, std::uint32_t inCount);
    /// True when that was the key's last record.
    bool RemoveRecord(unsigned inKey);
    /// The key's run gets a page, which moves the later runs up.
    void RegisterNewPage(unsigned inKey, std::uint32_t inPage);
    void OnPageDeleted(unsigned inKey);

    /// Whether the runs ascend and hold no more records than the index does.
    bool IsSound(std::uint32_t inRecordCount) const;

private:
    struct Group {
        std::uint32_t firstPage = 0;
        std::uint32_t recordCount = 0;
    };

    void MoveRunsAbove(unsigned inKey, int inDistance);

    std::array<Group, kKeyCount> mGroups;
    bool mIsChanged = false;
};

}  // namespace ork
