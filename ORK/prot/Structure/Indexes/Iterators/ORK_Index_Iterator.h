#pragma once

#include "ORK/prot/Structure/Indexes/Iterators/ORK_IndexIterator_Imp.h"
#include "ORK/prot/Structure/Indexes/ORK_Index.h"

namespace ork {

/// Walks the pages of an index of any layout. It shares the index's page object, so it keeps its position
/// as numbers and has the page loaded again before each use.
class Index_Iterator final : public IndexIterator_Imp {
public:
    explicit Index_Iterator(Index_Imp& inIndex) : mIndex(inIndex) {}

    I_Index* get_Index() const override { return &mIndex; }
    bool get_IsUnique() const override { return mIndex.get_IsUnique(); }
    std::uint32_t get_ValueCount() const override { return mIndex.get_ValueCount(); }

    void get_Value(I_Value& outValue) override;
    std::uint32_t get_ValueRecIDCount() override;
    RecID get_RecID() const override { return mPosition.recID; }

    RecID FirstRecord() override;
    RecID LastRecord() override;
    RecID NextRecord(bool* outIsNewKey) override;
    RecID PrevRecord(bool* outIsNewKey) override;
    RecID NextValue() override;

    smart_ptr<I_IndexIterator> Clone() const override;
    bool CopyPosition(const I_IndexIterator& inOther) override;

private:
    /// All zero when the iterator stands nowhere.
    struct Position {
        BookMark entry;
        /// The entry's list among the RecIDs of the page, and the current place in it.
        std::uint32_t listOffset = 0;
        std::uint32_t listEnd = 0;
        std::uint32_t place = 0;
        RecID recID = 0;
    };

    smart_ptr<I_Value> MakeKeyValue() const override { return mIndex.get_KeyValue().Clone(false); }
    RecID SkipTowards(const I_Value& inTarget) override;

    /// Null when the iterator stands nowhere, or on something that the index no longer has.
    Index_Page_imp* LoadCurrentPage();
    /// Stands on the first RecID of an entry; nowhere for the end of the index.
    RecID GoToEntry(BookMark inEntry);
    RecID GoToNextEntryOnPage(const Index_Page_imp& inPage);
    /// Stands on the last RecID of an entry of the loaded page whose list ends at inListEnd.
    RecID GoToEndOfEntry(const Index_Page_imp& inPage, std::uint32_t inEntry, std::uint32_t inListEnd);
    RecID GoToEndOfPage(std::uint32_t inPage);
    RecID GoToPlace(const Index_Page_imp& inPage, std::uint32_t inPlace);

    Index_Imp& mIndex;
    Position mPosition;
};

}  // namespace ork
