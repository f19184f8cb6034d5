/*
 * Checks the pages of a var-char file against the ref file and the table's live records, and
 * empties values that deleted records still hold. Both entry points close any open room and load
 * the refs, then walk the pages by number, carrying a running record count from which each page's
 * expected first RecID follows. The diagnosis changes no value and turns what it finds into report
 * lines and one verdict. The clearing writes only to pages whose structure and position both check
 * out.
 */
#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// A section of the report that remembers whether a fault was found.
class Findings {
public:
    // Without a sink for details, Report still records the fault, so the verdict does not depend
    // on how much is printed.
    Findings(I_OStream* outReport, EVerboseLevel inLevel, const String& inTitle)
        : mSection(outReport, inLevel, EDiagnoseSection::kStorage, inTitle),
          mDetails(mSection.get_IsOK() ? outReport : nullptr) {}

    template <class... Pieces>
    void Report(const Pieces&... inPieces) {
        mIsSound = mSection.put_Result(false);
        if (mDetails) {
            (*mDetails << ... << inPieces) << '\n';
        }
    }

    bool get_IsSound() const { return mIsSound; }
    bool Conclude() { return mSection.put_Result(mIsSound); }

private:
    DiagnoseReporter mSection;
    I_OStream* mDetails;
    bool mIsSound = true;
};

void CheckPage(const VarCharPage& inPage, RecID inFirstRecID, const LiveRecords* inRecords,
               std::uint32_t inMaxLength, Findings& ioFindings) {
    // Must come first and end the check: with a larger count EntryOffset would wrap below 0, and
    // the entries would be read from outside the page.
    if (inPage.get_ItemCount() > VarCharPage::kMaxItemCount) {
        return ioFindings.Report("(!) ItemCount =", inPage.get_ItemCount(),
                                 " is bigger than max possible value =", VarCharPage::kMaxItemCount);
    }
    const std::uint32_t limit = inPage.get_TableOffset();
    for (std::uint32_t index = 0; index < inPage.get_ItemCount(); ++index) {
        const RecID recID = inFirstRecID + index;
        const std::uint32_t start = inPage.get_Entry(index);
        const std::uint32_t end = inPage.get_Entry(index + 1);
        // The subtraction is unsigned, so end > start is tested first; ends in the wrong order are
        // left to the test further down.
        if (end > start && end - start > inMaxLength) {
            ioFindings.Report("Length of varchar value at record ", recID, " is = ", end - start,
                              " but maximal length of this VarChar is = ", inMaxLength);
        }
        // Neighbouring values share an entry, so one bad offset can be reported twice: entry 3 is
        // the end of value 2 and the start of value 3.
        if (start > limit || end > limit) {
            ioFindings.Report("(!) Offset of record ", recID,
                              " is wrong. It is = ", start > limit ? start : end,
                              " but can be maximum = ", limit);
        }
        if (end < start) {
            ioFindings.Report("Next offset must be >=, but it is less. For RecID = ", recID);
        } else if (end != start && inRecords && !inRecords->isLive(recID)) {
            ioFindings.Report("(!) Length of deleted ", recID, " record is NOT zero");
        }
    }
}

void CheckTotal(std::uint64_t inTotal, std::uint32_t inRecordCount, Findings& ioFindings) {
    if (inTotal != inRecordCount) {
        ioFindings.Report("(!) Total number of records on VarChar pages is ",
                          inTotal < inRecordCount ? "less" : "more", " than table's record count.");
    }
}

/// Loads a page whose content may be anything. False when even that fails.
bool TryLoad(Page& ioPage, std::uint32_t inNumber) {
    // Turns a load failure into an answer, so that one unreadable page does not stop the walk over
    // the others.
    try {
        return ioPage.Load(inNumber);
    } catch (const xException&) {
        return false;
    }
}

}  // namespace

void VarCharFile::ClearDeletedValues(const LiveRecords& inRecords, std::uint32_t inMaxLength) {
    CloseRoom();
    LoadRefs();
    Page holder(*this);
    // RecIDs count from 1 across the pages: if page 1 holds 10 values, page 2 must start at RecID
    // 11.
    RecID expected = 1;
    for (std::uint32_t number = 1; number <= mFirstRecIDs.size(); ++number) {
        if (!TryLoad(holder, number)) {
            // The count of a skipped page is unknown, so expected stays put; if that page held
            // values, the refs of later pages no longer match and those pages are left untouched.
            continue;
        }
        VarCharPage page(holder.get_Buffer());
        // The order matters: AreEntriesInOrder walks the table by the item count, which IsSound
        // has to bound first. Together they also ensure that get_Value below does not throw.
        const bool isSound =
            mFirstRecIDs[number - 1] == expected && page.IsSound() && page.AreEntriesInOrder();
        for (std::uint32_t index = 0; isSound && index < page.get_ItemCount(); ++index) {
            const std::size_t length = page.get_Value(index).size();
            // A value longer than inMaxLength is kept even when its record is not live.
            if (length != 0 && length <= inMaxLength && !inRecords.isLive(expected + index)) {
                holder.MarkDirty();
                page.ReplaceValue(index, {});
            }
        }
        expected += page.get_ItemCount();
    }
}

bool VarCharFile::DiagnoseValues(I_OStream* outReport, EVerboseLevel inLevel, const LiveRecords* inRecords,
                                 std::uint32_t inMaxLength) {
    CloseRoom();
    Findings findings(outReport, inLevel, "VarCharFile");
    try {
        LoadRefs();
    } catch (const xException&) {
        findings.Report("(!) Page file is not open (corrupted).");
        return false;
    }

    Page holder(*this);
    std::uint64_t total = 0;
    // The ref file holds one RecID for each page and nothing more, so its length follows from the
    // number of pages.
    bool isRefFileSound = mRefFile->get_Length() == mFirstRecIDs.size() * sizeof(RecID);
    for (std::uint32_t number = 1; number <= mFirstRecIDs.size(); ++number) {
        // Read from the ref file itself rather than from mFirstRecIDs, so that the stored number
        // is what gets judged.
        const RecID first = mRefFile->Read_ulong((number - 1) * sizeof(RecID));
        if (first != total + 1) {
            findings.Report("(!) FirstRecID is not correct Must be ", total + 1, " but it is ", first);
            isRefFileSound = false;
        }
        bool isPageSound = TryLoad(holder, number);
        if (isPageSound) {
            const VarCharPage page(holder.get_Buffer());
            // Separate findings for each page tell whether this page is at fault, whatever was
            // reported for earlier ones.
            Findings pageFindings(outReport, inLevel, {});
            CheckPage(page, first, inRecords, inMaxLength, pageFindings);
            isPageSound = pageFindings.get_IsSound();
            total += page.get_ItemCount();
        }
        if (!isPageSound) {
            findings.Report("...........Page ", number);
        }
    }

    if (!isRefFileSound) {
        findings.Report("(!) RefFile is not correct. Must be rebuilt.");
    }
    // Without live records there is no count to compare with, and CheckPage likewise leaves out
    // its test of deleted records.
    if (inRecords) {
        CheckTotal(total, inRecords->physicalCount, findings);
    }
    return findings.Conclude();
}

}  // namespace ork
