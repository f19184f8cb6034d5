/*
 * Gives tests of derived tables a shared fixture on top of SqlTest. A test creates and fills a
 * stored table through SQL, derives something from it, then compares texts or lists of record IDs
 * instead of walking records by hand. An absent set counts as an empty list.
 */
#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/RowSets/ArraySet.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {

using RecIDs = std::vector<RecID>;

class DerivedTest : public SqlTest {
protected:
    /// inColumns is what CREATE TABLE has in its parentheses.
    I_TableEx& MakeTable(const String& inName, const String& inColumns, const Rows& inRows) {
        Execute("CREATE TABLE " + inName + " (" + inColumns + ")");
        I_TableEx& table = *mDatabase->FindTable(inName);
        for (const Row& row : inRows) {
            AddRow(table, row);
        }
        return table;
    }

    static smart_ptr<I_RowSet> SetOf(RecIDs inRecIDs) { return MakeRef<ArraySet>(std::move(inRecIDs)); }
    static RecIDs ItemsOf(const smart_ptr<I_RowSet>& inSet) {
        if (!inSet) {
            return {};
        }
        const ArraySet items(*inSet);
        return RecIDs(items.begin(), items.end());
    }

    /// The rows as "1,a 2,b".
    static std::string Show(I_TableEx& inTable) {
        std::string text;
        for (const Row& row : ReadRows(inTable)) {
            for (const std::string& value : row) {
                // The address tells the first value of a row from the others, so equal values in
                // one row still get a comma between them.
                text += (&value != &row.front() ? "," : text.empty() ? "" : " ") + value;
            }
        }
        return text;
    }

    static void Set(I_TableEx& ioTable, std::uint16_t inColumn, const char* inText) {
        ioTable.get_FieldPtr(inColumn)->get_ValueForUpdate()->put_Utf8(inText);
    }
};

}  // namespace ork::test
