#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ORK/prot/Structure/Tables/ORK_Table.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using DropTableTest = SqlTest;

TEST_F(DropTableTest, ATableInUseKeepsTheForeignKeysToIt) {
    Execute("CREATE TABLE t (id INT PRIMARY KEY); CREATE TABLE child (p INT REFERENCES t (id))");
    const auto cursor = mSql->SqlSelect("SELECT * FROM t");
    EXPECT_ERROR(ERR_TABLE_IN_USE, Execute("DROP TABLE t"));
    EXPECT_ERROR(ERR_TABLE_IN_USE, Execute("CREATE OR REPLACE TABLE t (a INT)"));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Execute("INSERT INTO child VALUES (2)"));
}

/// A CREATE TABLE of inColumns columns of several types, with keys, indexes, defaults and checks, one of
/// whose defaults is longer than the schema's short texts.
std::string CreateTableOf(const std::string& inName, int inColumns) {
    static constexpr const char* kTypes[] = {"LONG", "VARCHAR(700)", "DOUBLE", "TEXT", "DATE", "BOOLEAN"};
    std::string sql = "CREATE TABLE " + inName + " (";
    for (int column = 0; column < inColumns; ++column) {
        const std::string name = "c" + std::to_string(column);
        const std::string type = kTypes[column % std::size(kTypes)];
        sql += (column == 0 ? "" : ", ") + name + " " + type;
        if (column == 0) {
            sql += " PRIMARY KEY";
        } else if (column % 6 == 1) {
            sql += " NOT NULL DEFAULT '" + std::string(500 + 40 * column, 'd') + "'";
        } else if (column % 6 == 0) {
            sql += " UNIQUE";
        } else if (column % 6 == 2) {
            sql += " DEFAULT 2.5 CHECK (" + name + " > 0)";
        }
    }
    if (inColumns > 2) {
        sql += ", INDEX " + inName + "_pair (c0, c2)";
    }
    return sql + ")";
}

/// Every file of the folder by name, but the journal, whose blocks hold the images of pages in the order
/// they were first changed.
std::map<std::string, std::string> ReadFiles(const TempFolder& inFolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder.PathOf())) {
        const std::string name = entry.path().filename();
        if (!name.ends_with(".journal")) {
            files[name] = inFolder.ReadFile(name);
        }
    }
    return files;
}

TEST_F(DropTableTest, ASchemasRowsFreedAtOnceLeaveTheFilesThatRowsFreedOneByOneLeave) {
    // Tables of 1 to 40 columns go and come, the newest one, whose rows are the last of the schema's table,
    // and older ones, whose rows and long texts lie among others', before a reopen and after it; then a
    // seeded run of the same.
    std::vector<std::string> steps = {
        CreateTableOf("a", 1),  CreateTableOf("b", 5), CreateTableOf("c", 40), "DROP TABLE c",
        CreateTableOf("d", 40), "DROP TABLE b",        CreateTableOf("e", 40), "reopen",
        "DROP TABLE a",         CreateTableOf("f", 7), "DROP TABLE f",         "DROP TABLE d",
        CreateTableOf("g", 40), "DROP TABLE e",        "DROP TABLE g",
    };
    std::mt19937 random(1717);
    std::vector<std::string> tables;
    for (int step = 0; step < 60; ++step) {
        if (step % 20 == 19) {
            steps.emplace_back("reopen");
        } else if (tables.size() < 2 || (tables.size() < 8 && random() % 2 == 0)) {
            tables.push_back("t" + std::to_string(step));
            steps.push_back(CreateTableOf(tables.back(), 1 + static_cast<int>(random() % 40)));
        } else {
            const auto dropped = tables.begin() + static_cast<std::ptrdiff_t>(random() % tables.size());
            steps.push_back("DROP TABLE " + *dropped);
            tables.erase(dropped);
        }
    }
    // Each road starts from the same files, which the last leaves as it found them.
    for (const std::string& table : tables) {
        steps.push_back("DROP TABLE " + table);
    }
    mDatabase->Flush();
    Reopen();
    mDatabase->Close();
    const std::map<std::string, std::string> start = ReadFiles(mFolder);
    std::vector<std::map<std::string, std::string>> filesByRoad[2];
    const StOnExit road([] { Table::put_FreesUnreferencedAtOnce(true); });
    for (const bool isAtOnce : {true, false}) {
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf())) {
            std::filesystem::remove(entry.path());
        }
        for (const auto& [name, bytes] : start) {
            mFolder.WriteFile(name, bytes);
        }
        mDatabase->Open();
        Table::put_FreesUnreferencedAtOnce(isAtOnce);
        for (const std::string& step : steps) {
            if (step == "reopen") {
                Reopen();
                continue;
            }
            Execute(String(step));
            mDatabase->Flush();
            filesByRoad[isAtOnce].push_back(ReadFiles(mFolder));
        }
        EXPECT_TRUE(mDatabase->Diagnose());
        mDatabase->Close();
    }
    ASSERT_EQ(filesByRoad[true].size(), filesByRoad[false].size());
    for (std::size_t step = 0; step < filesByRoad[true].size(); ++step) {
        EXPECT_TRUE(filesByRoad[true][step] == filesByRoad[false][step]) << "step " << step;
    }
    mDatabase->Open();
}

}  // namespace
}  // namespace ork::test
