/*
 * Checks that one partner store mirrors another, called the etalon: a pair [5,7] in the etalon
 * must appear as [7,5] in the checked store. CheckStoreMirrors chooses the check by whether the
 * checked store is a column or an index, and returns the verdict through the report section. Both
 * checks walk the etalon's pairs, so a full comparison takes a second call with the two stores
 * swapped.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_MirrorCheck.h"

#include <algorithm>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/publ/Table/ORK_I_Table.h"

namespace ork {
namespace {

String Bracketed(RecID inKey, RecID inValue) {
    return "[" + ToString(inKey) + "," + ToString(inValue) + "]";
}

// Serves a single check: the verdict starts as sound and is never reset after a finding. It keeps
// references to the etalon and its table, which must outlive it.
class MirrorCheck {
public:
    MirrorCheck(PartnerStore& inEtalon, const I_Table& inEtalonTable, I_OStream* ioFindings)
        : mEtalon(inEtalon),
          mEtalonColumn(dynamic_cast<PartnerColumn*>(&inEtalon)),
          mTable(inEtalonTable),
          mFindings(ioFindings) {}

    bool CheckColumn(PartnerColumn& inColumn) {
        const std::uint64_t length = inColumn.get_Storage().get_Length();
        // A ragged length is reported, but the check goes on with the entries.
        if (length % PartnerColumn::kEntrySize != 0) {
            Report("Column length " + ToString(length) + " not multiple of RecID size.");
        }
        mEtalon.ForEachPair(
            [&](RecID inRecID, RecID inPartner) { CheckColumnEntry(inColumn, inRecID, inPartner); });
        // An empty etalon gives the walk above nothing to compare, so whatever the column still
        // holds is reported here.
        if (!mEtalonColumn && mEtalon.CountPairs() == 0) {
            inColumn.ForEachPair([&](RecID inRecID, RecID inPartner) {
                Report("Index is empty, but column contains [key, value] " + Bracketed(inRecID, inPartner) +
                       ".");
            });
        }
        return mIsSound;
    }

    bool CheckIndex(PartnerStore& inIndex) {
        const std::vector<Pair> held = ListPairs(inIndex);
        mEtalon.ForEachPair([&](RecID inRecID, RecID inPartner) {
            // The pair is turned round for the search: 5 with partner 7 in the etalon is looked up
            // as [7,5].
            if (!std::ranges::binary_search(held, Pair(inPartner, inRecID))) {
                Report(mEtalonColumn
                           ? "Column [key,value] " + Bracketed(inRecID, inPartner) + " is not found in Index."
                           : "Etalon [key,value] " + Bracketed(inPartner, inRecID) +
                                 " is not found in checked index.");
            }
            CheckRecordExists(inRecID, inPartner, "index");
        });
        if (mEtalonColumn && inIndex.HasPartner(0)) {
            Report("Index contains 0 value.");
        }
        if (!mEtalonColumn && mEtalon.CountPairs() == 0 && inIndex.CountPairs() != 0) {
            Report("Checked index is not empty.");
        }
        return mIsSound;
    }

private:
    using Pair = std::pair<RecID, RecID>;

    /// Sorted, because the lists of an ordered index cannot be searched.
    static std::vector<Pair> ListPairs(PartnerStore& inStore) {
        std::vector<Pair> pairs;
        inStore.ForEachPair([&](RecID inRecID, RecID inPartner) { pairs.emplace_back(inRecID, inPartner); });
        std::ranges::sort(pairs);
        return pairs;
    }

    void CheckColumnEntry(PartnerColumn& inColumn, RecID inRecID, RecID inPartner) {
        // The partner's id is its entry number in the column, and the last entry counts. With 10
        // entries, partner 10 is compared, while 11 is reported and left, having no entry to
        // compare.
        if (inPartner > inColumn.get_EntryCount()) {
            const String length = ToString(inColumn.get_Storage().get_Length());
            Report(mEtalonColumn
                       ? "Etalon column key " + ToString(inPartner) + " bigger then checked column length " +
                             length + "."
                       : "Index key " + ToString(inPartner) + " bigger then column length " + length + ".");
            return;
        }
        const RecID entry = inColumn.PartnerOf(inPartner);
        // For the etalon's pair [5,7], entry 7 must hold 5. If it holds 6, the finding sets [7,6]
        // against the expected pair.
        if (entry != inRecID) {
            const String difference =
                mEtalonColumn
                    ? "Etalon [key,value] " + Bracketed(inRecID, inPartner) + " differs from checked"
                    : "Index [key,value] " + Bracketed(inPartner, inRecID) + " differs from Column";
            Report(difference + " [key, value] " + Bracketed(inPartner, entry) + ".");
        }
        // The id looked up is the one found in the column, not the etalon's, so one wrong entry
        // can give two findings.
        CheckRecordExists(entry, mEtalonColumn ? inRecID : inPartner, "column");
    }

    void CheckRecordExists(RecID inRecID, RecID inKey, const char* inStoreKind) {
        if (!mTable.get_RecordExists(inRecID)) {
            Report("No RecID " + ToString(inRecID) + " in table " + mTable.get_Name() + " for " +
                   Bracketed(inKey, inRecID) + " " + inStoreKind + " pair.");
        }
    }

    void Report(const String& inFinding) {
        // The verdict falls even when there is no stream to write to.
        mIsSound = false;
        if (mFindings) {
            *mFindings << inFinding << '\n';
        }
    }

    PartnerStore& mEtalon;
    /// Null when the etalon is an index.
    const PartnerColumn* mEtalonColumn;
    const I_Table& mTable;
    I_OStream* mFindings;
    bool mIsSound = true;
};

String KindName(PartnerStore& inStore) {
    return dynamic_cast<PartnerColumn*>(&inStore) ? "Column" : "Index";
}

}  // namespace

bool CheckStoreMirrors(PartnerStore& inChecked, PartnerStore& inEtalon, const I_Table& inEtalonTable,
                       I_OStream* ioReport, EVerboseLevel inLevel) {
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kField,
                             KindName(inChecked) + "CorrespondsTo" + KindName(inEtalon));
    // Below the low level the single findings are left out, but the check still runs in full and
    // its result still counts.
    MirrorCheck check(inEtalon, inEtalonTable, inLevel >= EVerboseLevel::kLow ? ioReport : nullptr);
    auto* column = dynamic_cast<PartnerColumn*>(&inChecked);
    return section.put_Result(column ? check.CheckColumn(*column) : check.CheckIndex(inChecked));
}

}  // namespace ork
