/*
 * Tests whether the parts of one table agree: its name, header counts, map of live records,
 * fields, links and indexes. The header's record count is the common yardstick, compared with the
 * map and with the count of each index. Field indexes that can be walked are also compared record
 * by record with the values stored. The verdict does not depend on whether a finding is written,
 * so the same checks serve a silent run and a full report. An index that throws while its contents
 * are checked counts as unsound.
 */
#include "ORK/prot/Tasks/ORK_TableChecks.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Values/Range.h"

namespace ork {
namespace {

void WriteMissingRecords(I_OStream& ioReport, const I_FieldEx& inField, const I_RowSet& inMissing,
                         bool inIsUnique) {
    ioReport << "Field: " << inField.get_Name() << ". Index have " << inMissing.get_Count()
             << " missing records. Reindex to fix this.\n";
    for (const RecID record : inMissing) {
        ioReport << record << ' ';
    }
    ioReport << '\n';
    if (inIsUnique) {
        ioReport << "Check the data to be really unique if reindex does not fix this.\n";
    }
}

// For fields a and b the hint names "a, b". Positions count from 1, so the comma goes before every
// field but the first.
void WriteUniqueViolationHint(I_OStream& ioReport, const I_Index& inCompoundIndex) {
    ioReport << "Attention! It could be result of data unique violation.\nCheck the data in ";
    for (std::uint16_t position = 1; position <= inCompoundIndex.get_FieldCount(); ++position) {
        ioReport << (position > 1 ? ", " : "") << inCompoundIndex.get_Field(position)->get_Name();
    }
    ioReport << " to be really unique if reindex does not fix this.\n";
}

// Lets the callers dereference a result without testing it for null.
smart_ptr<I_RowSet> OrEmpty(smart_ptr<I_RowSet> inRecords) {
    return inRecords ? inRecords : smart_ptr<I_RowSet>(MakeRef<BitSet>());
}

/// The records that an index names. Those beyond the table are only counted: a bit set that reached a damaged
/// RecID could take half a gigabyte.
struct IndexedRecords {
    IndexedRecords(I_Index& inIndex, RecID inMaxRecID) : withinTable(MakeRef<BitSet>(inMaxRecID)) {
        const smart_ptr<ArraySet> records = inIndex.FindAsArraySet(Range());
        for (const RecID record : records ? records->get_Items() : std::span<const RecID>()) {
            // With a limit of 5, the records 1, 3 and 9 give the set {1, 3} and a beyondTable of
            // 1.
            if (record <= inMaxRecID) {
                withinTable->Append(record);
            } else {
                ++beyondTable;
            }
        }
    }

    smart_ptr<BitSet> withinTable;
    std::uint32_t beyondTable = 0;
};

/// Runs the check of an index. An index whose pages are damaged throws when it is read: that is what the
/// check found, and the diagnosis goes on with the other objects.
template <class Check>
bool CheckReadableIndex(I_OStream* ioReport, const String& inName, Check&& inCheck) {
    try {
        return inCheck();
    } catch (const xException& error) {
        // Written whatever the verbose level and the details flag, unlike the differences that the
        // checks themselves find.
        if (ioReport) {
            *ioReport << "Index " << inName << " cannot be read: " << error.get_ErrorString()
                      << "\nReindex to fix this.\n";
        }
        return false;
    }
}

}  // namespace

// The header's count is read once, here, so all checks of this object compare with the same
// number. The table, the report and the explain node are only referred to and must outlive it.
TableChecks::TableChecks(I_TableEx& inTable, I_OStream* ioReport, EVerboseLevel inLevel, bool inShowDetails,
                         Node_Explain* ioExplain)
    : mTable(inTable),
      mReport(ioReport),
      mLevel(inLevel),
      mShowDetails(inShowDetails),
      mExplain(ioExplain),
      mRecordCount(inTable.get_RecordCount()) {}

// Null also when there is no report at all, so callers need just one test before they write.
I_OStream* TableChecks::Details(EVerboseLevel inLevel) const {
    return mShowDetails && mLevel >= inLevel ? mReport : nullptr;
}

bool TableChecks::CheckName() const {
    // No statement makes or renames a table under a name that is not an identifier, and every SQL statement
    // on the table names it.
    if (IsIdentifierName(mTable.get_Name(), /*inAllowHash=*/true)) {
        return true;
    }
    if (mReport) {
        *mReport << "Table name \"" << mTable.get_Name() << "\" is not a valid name.\n";
    }
    return false;
}

bool TableChecks::CheckRecordCounts() const {
    const std::uint32_t slots = mTable.get_PhysicalRecordCount();
    // These findings need only a report, not the details flag. A header count of 12 with 10 slots
    // and 10 marked records is reported twice, once against each.
    if (mRecordCount > slots && mReport) {
        *mReport << "Error in TableHeader. Must be RecCount <= physicalRecordCount.\n"
                 << " But we have RecCount = " << mRecordCount << " and physicalRecordCount = " << slots
                 << "\n\n";
    }
    // Kept in a variable, not tested at once, so that the map is still counted and reported when
    // the storage is unsound.
    const bool storageIsSound = mTable.get_Storage()->Diagnose(mReport);
    const std::uint32_t marked = CountOf(mTable.SelectAllRecords());
    if (mRecordCount != marked && mReport) {
        *mReport << "Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\n"
                 << "But we have RecCount = " << mRecordCount << " and BitMap.RecCount = " << marked
                 << "\n\n";
    }
    return mRecordCount <= slots && storageIsSound && mRecordCount == marked;
}

bool TableChecks::CheckFields() const {
    bool isSound = true;
    for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
        // Without a report the first unsound field settles the answer, and the others are not
        // diagnosed.
        if (isSound || mReport) {
            isSound &= field->Diagnose(mReport, mLevel, mExplain);
        }
    }
    return isSound;
}

bool TableChecks::CheckLinks() const {
    bool isSound = true;
    for (const smart_ptr<I_Link>& link : mTable.get_Links()) {
        // Either side will do, so a link from the table to itself passes. A stray link fails the
        // check even when no detail is written.
        if (link->GetTable(1) != &mTable && link->GetTable(2) != &mTable) {
            isSound = false;
            if (I_OStream* report = Details(EVerboseLevel::kHigh)) {
                *report << "Link " << link->get_Name() << " registered to this table but should not.\n";
            }
        }
    }
    return isSound;
}

bool TableChecks::CheckIndexes() const {
    bool isSound = true;
    for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
        I_FldStorage* storage = field->get_FldStorage();
        I_Index* index = storage ? storage->get_Index(/*inBuild=*/false) : nullptr;
        // After a failure, further field indexes are read only if their details would be written,
        // since the verdict can no longer change.
        if (index && (isSound || Details(EVerboseLevel::kNormal))) {
            const StExplainItem step(mExplain, u"Table.Field.Index", field->get_Name(), u"Diagnose");
            isSound &= CheckReadableIndex(mReport, field->get_Name(), [&] {
                // A single & runs both checks, so that a wrong count does not keep the missing and
                // phantom records out of the report.
                return CheckIndexCount(*field, *index) & CheckIndexedRecords(*field, *index);
            });
        }
    }
    for (std::uint16_t position = 1; position <= mTable.get_CompoundIndexCount(); ++position) {
        I_Index& index = *mTable.get_CompoundIndex(position);
        // Compound indexes are checked even after an earlier failure. Each has its own guard, so
        // one that cannot be read does not stop the next.
        isSound &= CheckReadableIndex(mReport, index.get_Name(), [&] { return CheckCompoundIndex(index); });
    }
    return isSound;
}

bool TableChecks::CheckIndexCount(const I_FieldEx& inField, I_Index& inIndex) const {
    const std::uint32_t indexed = inIndex.get_RecordCount();
    if (indexed == mRecordCount) {
        return true;
    }
    if (I_OStream* report = Details(EVerboseLevel::kNormal)) {
        *report << "Field: " << inField.get_Name() << ". Index record count (" << indexed
                << ") differ from field one (" << mRecordCount << ").\n";
        if (inIndex.get_IsUnique()) {
            *report << "Attention! It could be result of field unique violation.\n";
        }
    }
    return false;
}

// Looks for what equal counts can hide, such as one record missing and another indexed in its
// place. With a header count of 0 there is nothing to walk for: CheckIndexCount already fails an
// index that counts any record.
bool TableChecks::CheckIndexedRecords(I_FieldEx& inField, I_Index& inIndex) const {
    // A hash index cannot be walked, and an index of words rightly lacks the texts that have none.
    if (mRecordCount == 0 || inIndex.get_IsHashed() || inIndex.get_IsByWords()) {
        return true;
    }
    const IndexedRecords indexed(inIndex, mTable.get_PhysicalRecordCount());
    const auto all = OrEmpty(mTable.SelectAllRecords());
    // The search is asked to prefer a way without the index, because an answer taken from the
    // index would only confirm itself.
    const auto expected = OrEmpty(inField.FindNotNulls(all.get(), ESearch::kPreferNotIndexed));
    const smart_ptr<I_RowSet> missing = OrEmpty(Difference(*expected, *indexed.withinTable));
    // Say the table has 5 slots, records 1 and 2 hold values, record 3 is null, and the index
    // names 1, 3 and 9. Then 2 is missing, and there are two phantoms: 3, which has no value, and
    // 9, which lies beyond the table.
    const std::uint32_t phantoms = CountOf(Difference(*indexed.withinTable, *expected)) + indexed.beyondTable;

    I_OStream* report = Details(EVerboseLevel::kVeryHigh);
    if (report && !missing->get_IsEmpty()) {
        WriteMissingRecords(*report, inField, *missing, inIndex.get_IsUnique());
    }
    if (report && phantoms > 0) {
        *report << "Field: " << inField.get_Name() << ". Index have " << phantoms << " phantom records.\n";
    }
    return missing->get_IsEmpty() && phantoms == 0;
}

// Compares counts only; the record by record comparison is made for field indexes.
bool TableChecks::CheckCompoundIndex(I_Index& inIndex) const {
    const StExplainItem step(mExplain, u"Table.CompoundIndex", inIndex.get_Name(), u"Diagnose");
    const std::uint32_t indexed = inIndex.get_RecordCount();
    if (indexed == mRecordCount) {
        return true;
    }
    if (I_OStream* report = Details(EVerboseLevel::kNormal)) {
        *report << "Compound Index: " << inIndex.get_Name() << ". Index record count (" << indexed
                << ") differ from table one (" << mRecordCount << ").\n";
        if (inIndex.get_IsUnique()) {
            WriteUniqueViolationHint(*report, inIndex);
        }
    }
    return false;
}

}  // namespace ork
