/*
 * Finds the records in which a field is NULL or not NULL, within a selection or the whole table.
 * Stored fields read this from a file of bits, one for each record; methods are calculated, so
 * their NULLs come from an index or a scan. The NOT NULL search subtracts the NULLs from the
 * records, and the inverted selection in turn builds on that. A null set stands for "none found",
 * and each search records its row count in an explain step when asked to.
 */
#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"
#include "ORK/prot/Structure/Fields/imp/ORK_SearchIndex.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

// Passes the set through, so a search can note its row count and return in one statement.
smart_ptr<I_RowSet> Explained(StExplainItem& ioStep, smart_ptr<I_RowSet> inFound) {
    ioStep.put_Rows(CountOf(inFound));
    return inFound;
}

}  // namespace

smart_ptr<I_RowSet> Field_Imp::FindNulls(I_RowSet* inSelection, ESearch inSearch) {
    return FindNullsEx(inSelection, inSearch, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindNotNulls(I_RowSet* inSelection, ESearch inSearch) {
    return FindNotNullsEx(inSelection, inSearch, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::InvertSelection(I_RowSet* inSelection) {
    return InvertSelectionEx(inSelection, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindMarkedNulls(I_RowSet* inSelection) {
    FileOfBits* marks = mStorage->get_NullFile();
    // Without a file of marks no record is marked NULL.
    if (!marks) {
        return nullptr;
    }
    // A selection kept as an array is tested record by record, so the cost follows its size and
    // not the table's. From the selection 3, 7, 9 with marks on 3 and 9 the result is 3, 9.
    if (inSelection && inSelection->AsArraySet()) {
        const auto nulls = MakeRef<ArraySet>();
        for (const RecID recID : *inSelection) {
            if (marks->get_Bit(recID)) {
                nulls->Append(recID);
            }
        }
        nulls->SortUnique();
        return Restrict(nulls, nullptr);
    }

    // Most columns hold no NULL, which their marks tell once surveyed, without a set of them for each search.
    if (!marks->MayHoldSetBit()) {
        return nullptr;
    }
    const smart_ptr<BitSet> nulls = marks->LoadBitSet();
    if (!nulls || nulls->get_IsEmpty()) {
        return nullptr;
    }
    // Fits the range of the set to the table before the two are combined.
    nulls->put_MaxValue(get_BaseTable().get_PhysicalRecordCount());
    // Even without a selection the marks are cut down to the records of the table, so a mark on a
    // number that is no record is not returned.
    return Restrict(nulls, inSelection ? inSelection : get_BaseTable().SelectAllRecords().get());
}

// An index holds no entry for NULL, so the records it does not mention are the NULL ones. Where no
// usable index exists, the method is calculated for the records by a scan.
smart_ptr<I_RowSet> Field_Imp::FindCalculatedNulls(I_RowSet* inSelection, ESearch inSearch,
                                                   Node_Explain* ioExplain) {
    // An index by words has no entry for a text without a word either.
    const bool usesIndex = inSearch == ESearch::kPreferIndexed && !get_IndexHashed() &&
                           !HasFlags(kFieldIndexByWords) && mStorage->get_Index(true);
    StExplainItem step(ioExplain, u"Method", mName,
                       usesIndex ? u"FindNulls using index of method" : u"FindNulls using SCAN BY COLUMNS");
    // A method that is not nullable has no NULLs, which saves both the index search and the scan.
    if (!get_Nullable()) {
        return Explained(step, nullptr);
    }
    if (!usesIndex) {
        Predicate_Field_IsNull isNull;
        return Explained(step, Scan(inSelection, isNull, false, kNoRecordLimit));
    }

    // Starts with every candidate and takes away those that have an entry: with candidates 1, 2,
    // 3, 4 and entries for 1, 2 and 4, record 3 remains. The open Range asks for all entries. If
    // the index gives no set, all candidates are NULL.
    const smart_ptr<BitSet> nulls = CopyAsBitSet(inSelection);
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    if (const smart_ptr<BitSet> indexed = mStorage->get_Index(true)->FindAsBitSet(Range(), physicalCount)) {
        nulls->DifferenceInPlace(*indexed);
    }
    return Explained(step, Restrict(nulls, nullptr));
}

smart_ptr<I_RowSet> Field_Imp::FindNullsEx(I_RowSet* inSelection, ESearch inSearch, Node_Explain* ioExplain) {
    Count(Field_Statistics::kFindNulls);
    if (get_IsMethod()) {
        return FindCalculatedNulls(inSelection, inSearch, ioExplain);
    }
    StExplainItem step(ioExplain, u"Field", mName, u"FindNulls using BitSet file");
    return Explained(step, FindMarkedNulls(inSelection));
}

smart_ptr<I_RowSet> Field_Imp::FindNotNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                              Node_Explain* ioExplain) {
    Count(Field_Statistics::kFindNulls);
    StExplainItem step(ioExplain, u"Field", mName, u"FindNotNulls");
    // Given this step as its parent, so the explanation shows the NULL search nested within it.
    const smart_ptr<I_RowSet> nulls = FindNullsEx(inSelection, inSearch, step.get());
    const smart_ptr<I_RowSet> records = inSelection ? inSelection : get_BaseTable().SelectAllRecords();
    // With no NULLs found, the records are returned as they are. For a given selection that is the
    // caller's own set and not a copy.
    return Explained(step, nulls ? Restrict(Difference(*records, *nulls), nullptr) : records);
}

// Inverting by a field leaves its NULL records out: in a table of records 1 to 5 with NULL in 4,
// the selection 1, 2 gives 3, 5.
smart_ptr<I_RowSet> Field_Imp::InvertSelectionEx(I_RowSet* inSelection, Node_Explain* ioExplain) {
    StExplainItem step(ioExplain, u"Field", mName, u"InvertSelection");
    smart_ptr<I_RowSet> others;
    {
        // The block closes the table's step before the search for NULLs opens its own, so the two
        // appear side by side.
        const I_TableEx& table = get_BaseTable();
        StExplainItem tableStep(step.get(), u"Table", table.get_Name(), u"InvertSelection");
        others = Explained(tableStep, table.InvertSelection(inSelection));
    }
    return Explained(step, FindNotNullsEx(others.get(), ESearch::kPreferIndexed, step.get()));
}

}  // namespace ork
