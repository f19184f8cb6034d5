/*
 * Converts each sample SQLite database into a new database of the other format and compares the
 * two cell by cell. The test walks the samples folder, creates and closes an empty target, runs
 * ConvertSQLiteToZDB, then opens both sides and passes every table to ExpectSameRows. It is
 * skipped when the environment names no folder.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using namespace zsql;

/// The folder of scripts/fetch-sqlite-samples, or empty.
std::string SamplesFolder() {
    const char* folder = std::getenv("QUILLFERN_SQLITE_SAMPLES");
    return folder ? folder : "";
}

bool SameNumber(const String& inNative, double inSqlite) {
    const double native = inNative.parseDouble();
    // The test for equality comes first because two equal infinities differ by NaN. The tolerance
    // is relative: 1000 may be off by 0.000001, while 0 must match exactly.
    return native == inSqlite || std::fabs(native - inSqlite) <= 1e-9 * std::fabs(inSqlite);
}

class SqliteSamplesTest : public KernelTest {
protected:
    /// Compares every cell of the table in both databases, in the order of their records.
    void ExpectSameRows(I_SqliteDatabase& ioSource, zsql::I_SqlDatabase& ioTarget, const String& inTable) {
        // The name is quoted so that keywords and names with spaces work as table names.
        const auto statement =
            ioSource.CreateStatement(String(u"SELECT * FROM ").append(QuoteName(inTable, u'"')));
        statement->Prepare();
        const smart_ptr<I_SqliteCursor> rows = statement->SqlSelect(2);
        const smart_ptr<zsql::I_Cursor> records =
            ioTarget.SqlSelect(String(u"SELECT * FROM ").append(QuoteName(inTable, u'"')));
        ASSERT_TRUE(records);
        std::uint64_t row = 0;
        while (rows->NextRecord()) {
            ++row;
            // A failed ASSERT leaves only this method, so the caller goes on with the next table.
            ASSERT_TRUE(records->NextRecord()) << inTable.toUtf8() << " ends at row " << row;
            for (std::uint32_t column = 0; column < rows->get_ColumnCount(); ++column) {
                // Fields are found by column name, so the two tables need not have their columns
                // in the same order.
                const smart_ptr<I_Field> field = records->get_Field(rows->get_ColumnName(column));
                ASSERT_TRUE(field) << rows->get_ColumnName(column).toUtf8();
                const smart_ptr<I_Value> cell = rows->get_Value(column);
                const smart_ptr<I_Value> value = ReadFieldContent(*field);
                const std::string where = inTable.toUtf8() + "." + rows->get_ColumnName(column).toUtf8() +
                                          " row " + std::to_string(row);
                // After this check both sides are null or neither is, so one test is enough to
                // skip the cell.
                ASSERT_EQ(value->get_IsNull(), cell->get_IsNull()) << where;
                if (cell->get_IsNull()) {
                    continue;
                }
                const EValueType fieldType = field->get_Type();
                const bool isTemporal = fieldType == EValueType::kDate ||
                                        fieldType == EValueType::kDateTime || fieldType == EValueType::kTime;
                // The type of the SQLite cell, not that of the column, picks the comparison, since
                // SQLite allows mixed types in a column. A cell that is neither number nor string
                // gets no check beyond the null one.
                if (cell->get_Type() == EValueType::kLLong || cell->get_Type() == EValueType::kDouble) {
                    // A number that landed in a date or time field is not compared, as the field's
                    // text has another form.
                    if (!isTemporal) {
                        ASSERT_TRUE(SameNumber(value->get_String(), cell->get_Double()))
                            << where << ": " << value->get_String().toUtf8() << " for " << cell->get_Double();
                    }
                } else if (cell->get_Type() == EValueType::kString && !isTemporal) {
                    // The words of a BOOLEAN column become numbers.
                    const String text = cell->get_String();
                    // For example, true must read as 1 in a numeric field, but stays the word true
                    // in a kVarChar field.
                    const bool isWord = text == u"true" || text == u"false";
                    ASSERT_EQ(value->get_String().toUtf8(), isWord && fieldType != EValueType::kVarChar
                                                                ? (text == u"true" ? "1" : "0")
                                                                : text.toUtf8())
                        << where;
                } else if (cell->get_Type() == EValueType::kString) {
                    // A date-time keeps its text but for the fraction of a second, which SQLite does not pad.
                    const std::string native = value->get_String().toUtf8();
                    // A date of 10 characters, a separator and a time of 8 make 19, so the
                    // fraction is cut off. A shorter value, such as a date alone, is compared
                    // whole.
                    ASSERT_TRUE(cell->get_String().toUtf8().starts_with(native.substr(0, 19)))
                        << where << ": " << value->get_String().toUtf8() << " for "
                        << cell->get_String().toUtf8();
                }
            }
        }
        // The loop ends with SQLite's rows, so surplus records in the target would go unnoticed
        // without this.
        EXPECT_FALSE(records->NextRecord()) << inTable.toUtf8() << " has more records than rows";
        ioSource.RemoveStatement(statement);
    }

    static String QuoteName(const String& inName, char16_t inQuote) {
        return String().append(inQuote).append(inName).append(inQuote);
    }
};

TEST_F(SqliteSamplesTest, DebiansDatabasesConvertCellByCell) {
    const std::string folder = SamplesFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "QUILLFERN_SQLITE_SAMPLES names no folder: see scripts/fetch-sqlite-samples";
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const smart_ptr<I_SqliteDatabase> source =
            CreateSqliteDatabase(CreateDiskLocation(entry.path().string()), 10, 50);
        // The target lies in the test's own folder, so the samples folder gets no new database.
        const smart_ptr<I_Disk_Location> target = mFolder.LocationOf(name + ".zdb");
        {
            const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(EStorageType::kDisk);
            made->get_Database()->put_Location(target.get());
            made->get_Database()->Create();
            // The conversion receives only the location, so the empty database is closed before it
            // starts.
            made->get_Database()->Close();
        }
        try {
            EXPECT_EQ(ConvertSQLiteToZDB(source, target, nullptr, {}), 0);
        } catch (const String& message) {
            FAIL() << message.toUtf8();
        }
        const smart_ptr<zsql::I_SqlDatabase> converted = zsql::CreateSqlDatabase(EStorageType::kDisk);
        converted->get_Database()->put_Location(target.get());
        converted->get_Database()->Open();
        // The source was handed to the conversion unopened; it is opened here for the comparison.
        source->Open();
        // The underscore is a wildcard in LIKE, so it is escaped to leave out only names that
        // begin with sqlite_, such as sqlite_sequence.
        const auto tables = source->CreateStatement(
            u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
            u"'\\'");
        tables->Prepare();
        const smart_ptr<I_SqliteCursor> cursor = tables->SqlSelect(1);
        // FirstRecord gives false for a database without tables, and the loop is then skipped.
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
            ExpectSameRows(*source, *converted, cursor->get_Value(0)->get_String());
        }
        source->Close();
        converted->get_Database()->Close();
    }
}

}  // namespace
}  // namespace ork::test
