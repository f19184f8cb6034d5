/*
 * Builds random SQLite files from a seed, converts each one, and compares source and result cell
 * by cell. Both databases are read into rows of strings by a pair of readers that share one column
 * list, one order by id and one set of formatters, so a cell matches only if its kind and its
 * exact content do. The expected rows are read from SQLite before the conversion, and the source
 * is closed by then. The target is created and closed first, converted into by location, then
 * reopened for reading.
 */
#include <sqlite3.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ORK/publ/Sql/ORK_SqliteConversion.h"
#include "tests/Support/EveryKindOfReal.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// The columns of the generated table, of each storage class of SQLite and its dates, after the key.
constexpr const char* kColumns = "n, r, s, b, d, dt";

// Writes two upper-case digits for each byte, so 0A FF becomes "0AFF"; the third char of the
// buffer is the terminator. Zero bytes give an empty string, which still differs from the "NULL"
// of a null cell.
std::string Hex(const std::uint8_t* inBytes, std::size_t inSize) {
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < inSize; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", inBytes[i]);
        text += digits;
    }
    return text;
}

// The quotes keep an empty text ('') apart from a null cell, and a text that spells NULL apart
// from both. Units are printed rather than characters, so a lone é is '00E9 ' and a surrogate pair
// shows as two units.
std::string Units(std::u16string_view inText) {
    std::string text = "'";
    char unit[8];
    for (const char16_t c : inText) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        text += unit;
    }
    return text + "'";
}

// Compares bits, not values: 0.0 and -0.0 are equal as doubles but differ here, and no digit is
// lost to decimal rounding. 1.0 becomes d3FF0000000000000, where the d keeps a real from matching
// an integer's digits.
std::string RealBits(double inReal) {
    char text[24];
    std::snprintf(text, sizeof text, "d%016llX",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(inReal)));
    return text;
}

/// Each cell as SQLite holds it: an integer, the bits of a real, the UTF-16 units of a text, the bytes of a
/// BLOB.
Rows ReadSqlite(sqlite3* inDatabase) {
    sqlite3_stmt* statement = nullptr;
    // Rows are later matched by position, so this order must stay the same as in ReadNative.
    const std::string query = std::string("SELECT ") + kColumns + " FROM t ORDER BY id";
    EXPECT_EQ(sqlite3_prepare_v2(inDatabase, query.c_str(), -1, &statement, nullptr), SQLITE_OK);
    Rows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // SQLite types each value, not each column, so the type is asked again for every cell,
            // and before a text call could convert the value.
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                    row.push_back(std::to_string(sqlite3_column_int64(statement, column)));
                    break;
                case SQLITE_FLOAT: row.push_back(RealBits(sqlite3_column_double(statement, column))); break;
                case SQLITE_TEXT: {
                    // The text call comes first because it makes the UTF-16 form that the byte
                    // count below then measures; that count is in bytes, hence the halving.
                    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
                    row.push_back(Units(
                        {text, static_cast<std::size_t>(sqlite3_column_bytes16(statement, column)) / 2}));
                    break;
                }
                case SQLITE_BLOB:
                    // SQLite gives a null pointer for a BLOB of no bytes; the size is then 0, and
                    // Hex never reads through the pointer.
                    row.push_back(
                        Hex(static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column)),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
                    break;
                default: row.push_back("NULL"); break;
            }
        }
    }
    // A statement left unfinalized would keep the caller's sqlite3_close from closing the file.
    sqlite3_finalize(statement);
    return rows;
}

/// The same of the converted table; a date is compared as SQLite writes it.
Rows ReadNative(zsql::I_SqlDatabase& ioSql) {
    const auto cursor =
        ioSql.SqlSelect(String((std::string("SELECT ") + kColumns + " FROM t ORDER BY id").c_str()));
    Rows rows;
    while (cursor->NextRecord()) {
        Row& row = rows.emplace_back();
        // Fields count from 1 here, while SQLite's columns count from 0.
        for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
            const auto value = ReadFieldContent(*cursor->get_Field(index));
            if (value->get_IsNull()) {
                row.push_back("NULL");
                continue;
            }
            switch (value->get_Category()) {
                case EValueCategory::kSigned: row.push_back(std::to_string(value->get_LLong())); break;
                case EValueCategory::kFloat: row.push_back(RealBits(value->get_Double())); break;
                case EValueCategory::kBinary: {
                    const auto bytes = value->get_Data();
                    row.push_back(Hex(bytes.data(), bytes.size()));
                    break;
                }
                // Dates land here along with texts. SQLite has no date type and holds the
                // generated ones as text, so both sides end in Units.
                default: {
                    String text;
                    value->AppendString(text);
                    row.push_back(Units(text.view()));
                    break;
                }
            }
        }
    }
    return rows;
}

using GeneratedConversionTest = SqlTest;

/// Seeded SQLite tables of integers at their ends, reals of every kind, texts of every plane with quotes,
/// backslashes and line ends, BLOBs of every byte, dates and NULLs, converted into native databases: each
/// value must come over exactly. QUILLFERN_COPY_SEEDS=FIRST:COUNT runs other seeds.
TEST_F(GeneratedConversionTest, EveryValueComesOverAsSqliteHoldsIt) {
    mDatabase->Close();
    const std::vector<double> reals = EveryKindOfReal();
    for (const std::uint32_t seed : Seeds("QUILLFERN_COPY_SEEDS", 1, 3)) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // One generator drives every choice for a seed, so adding, removing or moving a draw
        // changes all the data that follows it.
        std::mt19937_64 random(seed);
        const auto chance = [&](int inPercent) { return static_cast<int>(random() % 100) < inPercent; };
        const std::string name = "s" + std::to_string(seed);
        sqlite3* source = nullptr;
        ASSERT_EQ(sqlite3_open(mFolder.PathOf(name + ".sqlite").c_str(), &source), SQLITE_OK);
        sqlite3_exec(
            source,
            "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, r REAL, s TEXT, b BLOB, d DATE, dt DATETIME)",
            nullptr, nullptr, nullptr);
        // A single transaction spares a commit for every inserted row.
        sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(source, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        const int rows = 20 + static_cast<int>(random() % 200);
        for (int row = 1; row <= rows; ++row) {
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, row);
            if (!chance(10)) {
                const std::int64_t ends[] = {std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max(), 0, -1};
                // The cast wraps, so the random 64 bits cover negative numbers as well.
                sqlite3_bind_int64(insert, 2,
                                   chance(30) ? ends[random() % 4] : static_cast<std::int64_t>(random()));
            }
            if (!chance(10)) {
                // Random bit patterns reach subnormals and odd mantissas that a listed set would
                // miss.
                const double real =
                    chance(50) ? reals[random() % reals.size()] : std::bit_cast<double>(random());
                // SQLite stores a NaN as NULL, so none is bound.
                if (!std::isnan(real)) {
                    sqlite3_bind_double(insert, 3, real);
                }
            }
            if (!chance(10)) {
                std::u16string text;
                // From 0 to 11 pieces, so the empty text occurs too.
                for (int piece = static_cast<int>(random() % 12); piece > 0; --piece) {
                    constexpr const char16_t* kPieces[] = {u"'",    u"''",  u"\"",     u"\\",    u"\\'",
                                                           u"\r\n", u"\n",  u"\t",     u"NULL",  u"1e5",
                                                           u" ",    u"]]>", u"\u00e9", u"\ufeff"};
                    if (chance(40)) {
                        text += kPieces[random() % std::size(kPieces)];
                        continue;
                    }
                    std::uint32_t codePoint = static_cast<std::uint32_t>(random() % 0x110000);
                    // U+0000 and the surrogate range are replaced, since a surrogate standing
                    // alone is no valid UTF-16.
                    if (codePoint == 0 || (codePoint >= 0xD800 && codePoint < 0xE000)) {
                        codePoint = 'x';
                    }
                    if (codePoint < 0x10000) {
                        text += static_cast<char16_t>(codePoint);
                    } else {
                        // Splits a code point above U+FFFF into a pair: for U+1F600 the offset is
                        // F600, whose upper bits give D83D and whose low ten bits give DE00.
                        text += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
                        text += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
                    }
                }
                // The length is in bytes, two for each unit. SQLITE_TRANSIENT makes SQLite copy
                // the text, which goes out of scope before the statement is stepped.
                sqlite3_bind_text16(insert, 4, text.data(), static_cast<int>(text.size() * 2),
                                    SQLITE_TRANSIENT);
            }
            if (!chance(10)) {
                std::string bytes;
                for (int byte = static_cast<int>(random() % (chance(20) ? 256 : 40)); byte > 0; --byte) {
                    bytes += static_cast<char>(random());
                }
                // Now and then the BLOB is exactly the bytes 00 to FF, so each value is sure to be
                // tried, zero included.
                if (chance(20)) {
                    bytes.clear();
                    for (int byte = 0; byte < 256; ++byte) {
                        bytes += static_cast<char>(byte);
                    }
                }
                sqlite3_bind_blob(insert, 5, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            }
            char date[32];
            const int year = 1000 + static_cast<int>(random() % 9000);
            const int month = 1 + static_cast<int>(random() % 12);
            // Stops at 28 so that the day exists in every month of every year.
            const int day = 1 + static_cast<int>(random() % 28);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
            if (!chance(10)) {
                sqlite3_bind_text(insert, 6, date, -1, SQLITE_TRANSIENT);
            }
            // The date is always ten characters, as the year has four digits, so the time
            // overwrites its terminator: "2024-02-09" becomes "2024-02-09 07:05:00". The DATE
            // parameter must be bound before this, while the buffer still holds the date alone.
            std::snprintf(date + 10, sizeof date - 10, " %02d:%02d:%02d", static_cast<int>(random() % 24),
                          static_cast<int>(random() % 60), static_cast<int>(random() % 60));
            if (!chance(10)) {
                sqlite3_bind_text(insert, 7, date, -1, SQLITE_TRANSIENT);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(source);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
        // What SQLite holds is the measure, not what was generated, so anything it changes on
        // storing, such as dropping a leading byte-order mark, does not count as a difference.
        const Rows expected = ReadSqlite(source);
        sqlite3_close(source);
        // ReadSqlite stops at any result other than a row, so a failed step would show only as
        // missing rows.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(rows));

        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto location = mFolder.LocationOf(name + ".zdb");
        QueryAs<I_DatabaseEx>(target)->put_Location(location.get());
        QueryAs<I_DatabaseEx>(target)->Create();
        // The conversion opens the target by its location and refuses one that is still open.
        QueryAs<I_DatabaseEx>(target)->Close();
        EXPECT_EQ(ConvertSQLiteToZDB(zsql::CreateSqliteDatabase(mFolder.LocationOf(name + ".sqlite"), 10, 50),
                                     location, nullptr, {}),
                  0);
        QueryAs<I_DatabaseEx>(target)->Open();
        const Rows converted = ReadNative(*target);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // row.
        ASSERT_EQ(converted.size(), expected.size());
        for (std::size_t row = 0; row < expected.size(); ++row) {
            // Ids run from 1 without gaps, so the number printed is the row's id in both
            // databases.
            EXPECT_EQ(converted[row], expected[row]) << "row " << row + 1;
        }
        QueryAs<I_DatabaseEx>(target)->Close();
    }
}

}  // namespace
}  // namespace ork::test
