#pragma once

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page_Inventory.h"
#include "ORK/prot/Structure_Storage/PageFile/ORK_PageFile.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// The words that an index adds to the header of its page file.
struct IndexHeader {
    /// The logical pages before the first data page.
    std::uint32_t servicePageCount = 0;
    /// Those with a NULL value included.
    std::uint32_t recordCount = 0;
    /// Distinct keys.
    std::uint32_t valueCount = 0;
    /// How the kind made its keys when the index was created (EKeyForm); 0 in every file written before
    /// a kind had a second way, so that such a file keeps the keys it has.
    std::uint32_t keyForm = 0;
};

/// The side of an index that its page object sees: a page file with the index's header, name and counters.
class IndexFile : public PageFile {
public:
    IndexFile(smart_ptr<I_File> inFile, const String& inName);

    const IndexHeader& get_Header() const { return mHeader; }
    std::uint32_t get_FirstDataPage() const { return mHeader.servicePageCount + 1; }
    Index_Page_Inventory get_Marks() { return Index_Page_Inventory(get_InventoryPage()); }

    /// Only the index's one user counts, so this need not be an atomic step.
    void Count(Index_Statistics::ECounter inCounter, std::int64_t inTimes = 1) {
        mStatistics.Set(inCounter, mStatistics.Get(inCounter) + inTimes);
    }
    /// Throws xIndexError with the name of the index.
    [[noreturn]] void Fail(std::uint32_t inCode) const;

protected:
    IndexHeader& EditHeader() {
        put_HeaderChanged(true);
        return mHeader;
    }

    std::uint64_t ReadHeader() override;
    std::uint64_t WriteHeader() override;
    void OnDeleteLogicalPage(std::uint32_t inLogicalPage) override {
        get_Marks().OnRemoveItem(inLogicalPage);
    }

    String mName;
    Index_Statistics mStatistics;

private:
    IndexHeader mHeader;
};

}  // namespace ork
