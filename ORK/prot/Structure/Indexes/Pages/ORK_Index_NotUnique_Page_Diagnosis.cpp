/*
 * Checks a loaded page for damage and prints its content for a reader. The checks run from the
 * header to the entries to the order within the lists, and each stage starts only when those
 * before it found nothing, because it reads through the counts that they vouch for. Both the
 * checks and the dump walk the lists by adding up their lengths, as the lists lie one behind the
 * other.
 */
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

Index_Page_imp::Faults Index_NotUnique_Page::FindFaults() {
    // Attach comes first since it sets the counts that the checks read. Its failure is reported
    // only if the header shows no more precise fault.
    const bool fits = Attach();
    Faults faults = FindHeaderFaults();
    if (faults.empty() && !fits) {
        faults.emplace_back("List offset is too big. ");
    }
    if (faults.empty()) {
        faults = FindEntryFaults();
    }
    if (faults.empty() && mListOrder == EListOrder::kAscending && !ListsAscend()) {
        faults.emplace_back("RecID in list have wrong order. ");
    }
    return faults;
}

Index_Page_imp::Faults Index_NotUnique_Page::FindHeaderFaults() const {
    // Keys of varying size count as 0 bytes here, which gives the loosest limit.
    const std::size_t most = MaxListCount(mFormat.get_IsFixed() ? mFormat.get_MaxSize() : 0);
    Faults faults;
    if (mValueCount > most || mValueCount == 0) {
        faults.emplace_back("Corrupted Header (Values Count). ");
    }
    if (mRecIDCount > most) {
        faults.emplace_back("Corrupted Header (RecIDs Count). ");
    }
    // Each key needs at least one record, so 5 keys with 4 RecIDs are a fault.
    if (mValueCount > mRecIDCount) {
        faults.emplace_back("Corrupted Header (Values count < RecID count). ");
    }
    if (get_IsBig() && mValueCount > 1) {
        faults.emplace_back("Big page has > 1 values. ");
    }
    return faults;
}

Index_Page_imp::Faults Index_NotUnique_Page::FindEntryFaults() const {
    const auto firstRecID = [this](std::uint64_t inOffset) {
        // The offset may come from a damaged list, so 0 stands in for a RecID that lies outside
        // the page's count.
        return ToString(inOffset < mRecIDCount ? get_RecID(static_cast<std::uint32_t>(inOffset)) : 0);
    };
    const auto room = static_cast<std::size_t>(mBytes + kPageSize - EntryAddress(mValueCount));
    Faults faults;
    std::uint64_t left = 0;
    for (std::uint32_t entry = 1; entry < mValueCount && faults.empty(); ++entry) {
        // left and right are where the lists of the two neighbouring keys start. Lists of 2, 1 and
        // 4 RecIDs give starts 0, 2 and 3 and a total of 7, which must equal mRecIDCount.
        const std::uint64_t right = left + get_ListCount(entry - 1);
        if (mFormat.Compare(get_Key(entry - 1), get_Key(entry)) >= 0) {
            faults.push_back(String("Values have wrong order. LeftRecID, RightRecID = ") + firstRecID(left) +
                             "," + firstRecID(right));
        }
        if (right > room) {
            faults.emplace_back("List offset is too big. ");
        }
        if (right == left) {
            faults.emplace_back("Lists have wrong order. ");
        }
        left = right;
    }
    // The loop compares starts and so never sees the length of the last list; a total equal to
    // left means that this list is empty. The header check has ruled out a page without keys, so
    // the index cannot wrap.
    const std::uint64_t total = left + get_ListCount(mValueCount - 1);
    if (faults.empty() && (total != mRecIDCount || total == left)) {
        faults.push_back(String("At least one value counter is wrong. PageHeader.RecIDCount = ") +
                         ToString(mRecIDCount) + ", but calculated TotalPairsOnPage = " + ToString(total) +
                         ".");
    }
    return faults;
}

bool Index_NotUnique_Page::ListsAscend() const {
    std::uint32_t place = 0;
    for (std::uint32_t entry = 0; entry < mValueCount; ++entry) {
        const std::uint32_t end = get_ListEnd(entry, place);
        // The loop ends with place at the start of the next list, so RecIDs of different keys are
        // not compared. This needs lists that are not empty, which FindEntryFaults has made sure
        // of. Equal neighbours count as a fault too.
        while (++place < end) {
            if (get_RecID(place - 1) >= get_RecID(place)) {
                return false;
            }
        }
    }
    return true;
}

void Index_NotUnique_Page::Dump(I_OStream& ioStream) {
    ioStream << String(std::string(79, '-')) << "\n";
    ioStream << "LogicalIndex  = " << mNumber << "\n";
    ioStream << "PhysicalIndex = " << mFile.get_InventoryPage().get_PhysicalPage(mNumber) << "\n\n";
    ioStream << "Header { ValuesCount = " << mValueCount << "; RecIDsCount = " << mRecIDCount
             << "; IsBig = " << (get_IsBig() ? "YES" : "NO") << " }\n\n";

    const smart_ptr<I_Value> value = mFormat.MakeValue();
    std::uint32_t first = 0;
    for (std::uint32_t entry = 0; entry < mValueCount; ++entry) {
        const std::uint32_t end = get_ListEnd(entry, first);
        mFormat.Read(get_Key(entry), *value);
        ioStream << entry + 1 << ":\tValueCount = " << end - first << "\t Value = " << value->get_String()
                 << "\n";
        // The exchange passes the start of this list and moves first on to the start of the next.
        DumpList(ioStream, std::exchange(first, end), end);
    }
}

void Index_NotUnique_Page::DumpList(I_OStream& ioStream, std::uint32_t inFirstPlace,
                                    std::uint32_t inEndPlace) const {
    constexpr std::uint32_t kPerLine = 10;
    // A list of 23 RecIDs takes lines of 10, 10 and 3.
    for (std::uint32_t line = inFirstPlace; line < inEndPlace; line += kPerLine) {
        ioStream << "\t{ ";
        for (std::uint32_t place = line; place < std::min(inEndPlace, line + kPerLine); ++place) {
            ioStream << get_RecID(place) << (place + 1 < line + kPerLine ? "," : "");
        }
        ioStream << " } \n";
    }
    ioStream << "\n";
}

}  // namespace ork
