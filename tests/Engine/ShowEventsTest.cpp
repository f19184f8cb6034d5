#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

constexpr char kMakeMaster[] =
    "CREATE DATABASE master; USE master; CREATE TABLE sysdatabase (fld_name VARCHAR(256) UNIQUE); "
    "CREATE TABLE sysevent (fld_name VARCHAR(64) UNIQUE NOT NULL, fld_enabled BOOLEAN, "
    "fld_preserve_on_completion BOOLEAN, fld_action TEXT, fld_comment VARCHAR(1024), fld_created DATETIME, "
    "fld_modified DATETIME, fld_last_executed DATETIME, fld_execute_at DATETIME, fld_interval_value USHORT, "
    "fld_interval_unit USHORT, fld_starts DATETIME, fld_ends DATETIME, fld_sysdatabase_ptr OBJECTPTR "
    "CONSTRAINT Lnk_sysevent_sysdatabase REFERENCES sysdatabase ON DELETE SET NULL); "
    "INSERT INTO sysdatabase VALUES ('shop.zdb')";

/// What SHOW EVENTS computes beside the stored columns, which the SQL case files see through "sysevent".
class ShowEventsTest : public SqlTest {
protected:
    /// "master" lies in the test's folder, and stays open in the process until it is dropped.
    ShowEventsTest() {
        I_Disk_Location::SetAppLocation(mFolder.LocationOf());
        Execute(kMakeMaster);
    }
    ~ShowEventsTest() override {
        Execute("DROP DATABASE master");
        I_Disk_Location::SetAppLocation(nullptr);
    }

    /// The rows by name, each as (database, unit, next run); the database is "-" when the listing has none.
    std::vector<std::vector<std::string>> Listing(const String& inShow) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : Query(inShow + " ORDER BY fld_name")) {
            const bool hasDatabase = row.size() == 15;
            rows.push_back({row[0], hasDatabase ? row[1] : "-", row[row.size() - 4], row.back()});
        }
        return rows;
    }
};

TEST_F(ShowEventsTest, ListsTheNextRunOfEachEvent) {
    Execute(
        "CREATE EVENT century ON SCHEDULE EVERY 100 YEAR STARTS TIMESTAMP '2000-01-01 00:00:00' "
        "ENDS TIMESTAMP '2099-12-31 00:00:00' DO SELECT 1; "
        "CREATE EVENT far FOR DATABASE shop ON SCHEDULE AT TIMESTAMP '2099-05-01 12:00:00' DO SELECT 1; "
        "CREATE EVENT off ON SCHEDULE AT TIMESTAMP '2099-05-01 12:00:00' DISABLED DO SELECT 1; "
        "CREATE EVENT past ON SCHEDULE AT TIMESTAMP '2001-01-01 00:00:00' + INTERVAL 0 DAY DO SELECT 1; "
        "CREATE EVENT seconds ON SCHEDULE EVERY 1 SECOND STARTS TIMESTAMP '2000-01-01 00:00:00' DO SELECT 1; "
        "CREATE EVENT soon ON SCHEDULE EVERY 7 HOUR STARTS TIMESTAMP '2099-01-01 00:00:00' DO SELECT 1");
    const auto rows = Listing("SHOW EVENTS");
    ASSERT_EQ(rows.size(), 6u);
    // After its end, a recurring event runs no more.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"century", "NULL", "Year", "NULL"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"far", "shop.zdb", "Unknown", "2099-05-01 12:00:00"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"off", "NULL", "Unknown", "NULL"}));
    // An interval of nothing is none, and the past does not come back.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"past", "NULL", "Day", "NULL"}));
    EXPECT_EQ(rows[4][2], "Second");
    EXPECT_NE(rows[4][3], "NULL");
    // Before its start a recurring event has no next run.
    EXPECT_EQ(rows[5], (std::vector<std::string>{"soon", "NULL", "Hour", "NULL"}));

    EXPECT_EQ(Listing("SHOW EVENTS FROM Shop"),
              (std::vector<std::vector<std::string>>{{"far", "-", "Unknown", "2099-05-01 12:00:00"}}));
    EXPECT_EQ(Listing("SHOW EVENTS FROM \"\"").size(), 5u);
    EXPECT_EQ(Query("SHOW EVENTS").front().size(), 15u);
}

TEST_F(ShowEventsTest, ANowSchedulesAMinuteAhead) {
    Execute("CREATE EVENT now ON SCHEDULE AT CURRENT_TIMESTAMP DO SELECT 1");
    const auto rows = Query("USE master; SELECT fld_execute_at > fld_created, fld_execute_at FROM sysevent");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1].find('.'), std::string::npos) << "no milliseconds: " << rows[0][1];
}

}  // namespace
}  // namespace ork::test
