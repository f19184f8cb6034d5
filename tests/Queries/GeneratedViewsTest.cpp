#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "tests/Queries/ViewGenerator.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

// QUILLFERN_VIEW_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default, and
// QUILLFERN_VIEW_TRACE=1 writes every statement to the error stream.

namespace ork::test {
namespace {

using std::string;
using std::to_string;

const bool kIsTraced = std::getenv("QUILLFERN_VIEW_TRACE") != nullptr;

class GeneratedViewsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    void Run(const string& inSql) {
        if (kIsTraced) {
            std::cerr << inSql << ";\n";
        }
        Execute(String(inSql));
    }

    /// Our rows, or the failure as a test failure and no rows.
    std::optional<Rows> TryQuery(const string& inSql) {
        if (kIsTraced) {
            std::cerr << inSql << ";\n";
        }
        try {
            return Query(String(inSql));
        } catch (const xException& error) {
            ADD_FAILURE() << inSql << "\n" << error.get_ErrorString().toUtf8();
            return std::nullopt;
        }
    }

    ViewGenerator mGenerator{GetParam()};
};

// Views

/// The views in the order they were made: each reads only the tables and those before it.
struct View {
    string name;
    string query;  ///< What follows the name in CREATE VIEW.
    bool isTemporary;
};

string CreateView(bool inIsTemporary) {
    return inIsTemporary ? "CREATE TEMPORARY VIEW" : "CREATE VIEW";
}

class GeneratedViews : public GeneratedViewsTest {
protected:
    /// Without inWithTemporary, the lasting views only: one of them that read a temporary view would be
    /// left reading nothing once the connection ends (SQLite makes such a view temporary itself).
    std::vector<string> Names(bool inWithTemporary = true) const {
        std::vector<string> names;
        for (const View& view : mViews) {
            if (inWithTemporary || !view.isTemporary) {
                names.push_back(view.name);
            }
        }
        return names;
    }

    std::vector<string> LastingNamesBefore(std::size_t inPosition) const {
        std::vector<string> names;
        for (std::size_t view = 0; view < inPosition; ++view) {
            if (!mViews[view].isTemporary) {
                names.push_back(mViews[view].name);
            }
        }
        return names;
    }

    /// Makes the view in both, or in neither when SQLite refuses it.
    bool Create(const string& inName, const string& inQuery, const string& inOurCreate, bool inIsTemporary) {
        string error;
        mOracle.Try(CreateView(inIsTemporary) + " " + inName + " " + inQuery, error);
        if (!error.empty()) {
            return false;
        }
        try {
            Run(inOurCreate + " " + inName + " " + inQuery);
        } catch (const xException& exception) {
            ADD_FAILURE() << inQuery << "\n" << exception.get_ErrorString().toUtf8();
            mOracle.Run("DROP VIEW " + inName);
            return false;
        }
        return true;
    }

    /// What follows the view's name: its query, and now and then the names of its columns, which are those
    /// that the query gives.
    string Definition(const string& inQuery) {
        return (mGenerator.OneIn(3) ? "(i, j, d, s) AS " : "AS ") + inQuery;
    }

    /// SQLite runs a view anew wherever a query names it, so views over views over views can take it minutes:
    /// such a query is given up after some hundred million steps of its machine, and asks nothing of ours.
    static int CountSteps(void* ioLeft) { return --*static_cast<int*>(ioLeft) < 0; }

    void ExpectRows(const ViewGenerator::Query& inQuery) {
        string error;
        int stepsLeft = 100000;
        sqlite3_progress_handler(mOracle.get(), 1000, &CountSteps, &stepsLeft);
        const Rows theirs = mOracle.Try(inQuery.text, error);
        sqlite3_progress_handler(mOracle.get(), 0, nullptr, nullptr);
        if (!error.empty()) {
            return;
        }
        ++mComparedCount;
        if (const std::optional<Rows> ours = TryQuery(inQuery.text)) {
            EXPECT_EQ(NormalizedRows(*ours, inQuery.isOrdered), NormalizedRows(theirs, inQuery.isOrdered))
                << inQuery.text << "\nwhere " << Describe();
        }
    }

    string Describe() const {
        string text;
        for (const View& view : mViews) {
            text += view.name + " " + view.query + "\n";
        }
        return text;
    }

    /// The views whose rows show a sub-query's result, or those of such a view.
    void TellConstantViews() {
        std::vector<string> names;
        for (const View& view : mViews) {
            const bool readsOne = std::ranges::any_of(names, [&](const string& inName) {
                return view.query.find(" " + inName + " ") != string::npos;
            });
            if (readsOne || ViewGenerator::ShowsSubquery(view.query)) {
                names.push_back(view.name);
            }
        }
        mGenerator.put_ConstantViews(std::move(names));
    }

    void ExpectQueries(int inCount) {
        TellConstantViews();
        for (int count = 0; count < inCount && !mViews.empty(); ++count) {
            ExpectRows(mGenerator.MakeQuery(Names()));
        }
    }

    void AddView() {
        const string name = "w" + to_string(++mViewCount);
        TellConstantViews();
        const bool isTemporary = mGenerator.OneIn(6);
        // A lasting view cannot read a temporary one, which would be gone after a reopen.
        const auto temporary = std::ranges::find_if(mViews, &View::isTemporary);
        if (!isTemporary && temporary != mViews.end() && mGenerator.OneIn(3)) {
            EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                         Run("CREATE VIEW " + name + " AS SELECT * FROM " + temporary->name));
        }
        const string query = Definition(mGenerator.MakeViewQuery(Names(isTemporary)));
        if (Create(name, query, CreateView(isTemporary), isTemporary)) {
            mViews.push_back({name, query, isTemporary});
        }
    }

    /// A new query for a view, which reads only the views before it, so that those after it keep their
    /// columns. SQLite has no CREATE OR REPLACE VIEW, but lets a view that others read be dropped.
    void ReplaceView() {
        const std::size_t position = mGenerator.Below(static_cast<int>(mViews.size()));
        View& view = mViews[position];
        if (view.isTemporary) {
            return;
        }
        TellConstantViews();
        const string query = mGenerator.MakeViewQuery(LastingNamesBefore(position));
        string error;
        mOracle.Try("SELECT * FROM (" + query + ")", error);
        if (!error.empty()) {
            return;
        }
        mOracle.Run("DROP VIEW " + view.name);
        const string definition = Definition(query);
        if (!Create(view.name, definition, mGenerator.OneIn(2) ? "CREATE OR REPLACE VIEW" : "ALTER VIEW",
                    false)) {
            mOracle.Run("CREATE VIEW " + view.name + " " + view.query);
            return;
        }
        view.query = definition;
    }

    /// A table cannot be dropped while a view reads it: the views go first and come back after it. The view
    /// v of the tables does not read t3.
    void CreateTableAgain() {
        const string create = "CREATE TABLE t3 (i INT, j SMALLINT, d DOUBLE, s VARCHAR(40));\n";
        if (mGenerator.OneIn(2)) {
            // Renamed, the table is no longer what the views read, and they read the new t3 from then on.
            // SQLite would make its views follow the rename.
            Run("ALTER TABLE t3 RENAME AS gone; DROP TABLE gone");
            mOracle.Run("DROP TABLE t3");
            Both(create + mGenerator.MakeRefill("t3"));
            return;
        }
        for (auto view = mViews.rbegin(); view != mViews.rend(); ++view) {
            Both("DROP VIEW " + view->name);
        }
        Both("DROP TABLE t3; " + create + mGenerator.MakeRefill("t3"));
        for (const View& view : mViews) {
            Both(CreateView(view.isTemporary) + " " + view.name + " " + view.query);
        }
    }

    /// A column that no view reads, added and dropped again, and a rename undone, leave the views' rows as
    /// they were; SQLite is not asked, as it would check and rewrite its views.
    void AlterTable() {
        const string table = mGenerator.PickSmallTable();
        Run("ALTER TABLE " + table + " ADD COLUMN e INT; UPDATE " + table + " SET e = i");
        ExpectQueries(2);
        Run("ALTER TABLE " + table + " DROP COLUMN e");
        Run("ALTER TABLE " + table + " RENAME AS renamed; ALTER TABLE renamed RENAME AS " + table);
    }

    /// Temporary views end with the connection. SQLite lets no lasting view read one.
    void ReopenAndForgetTemporaryViews() {
        Reopen();
        for (auto view = mViews.rbegin(); view != mViews.rend(); ++view) {
            if (view->isTemporary) {
                EXPECT_ERROR(ERR_TABLE_NOT_FOUND, Query(String("SELECT * FROM " + view->name)));
                mOracle.Run("DROP VIEW " + view->name);
            }
        }
        std::erase_if(mViews, [](const View& inView) { return inView.isTemporary; });
    }

    /// Sorts have indexed some of the columns already.
    void MakeIndexes() {
        const string statements = QueryGenerator::MakeIndexes();
        for (std::size_t start = 0, end; (end = statements.find(';', start)) != string::npos;
             start = end + 1) {
            try {
                Run(statements.substr(start, end - start));
            } catch (const xException& error) {
                EXPECT_EQ(error.get_ErrorCode(), ERR_CONSTRAINT_FIELD_ALREADY_INDEXED) << error.what();
            }
        }
    }

    void Both(const string& inSql) {
        mOracle.Run(inSql);
        Run(inSql);
    }

    SqliteOracle mOracle;
    std::vector<View> mViews;
    int mViewCount = 0;
    int mComparedCount = 0;
    bool mIsIndexed = false;
};

TEST_P(GeneratedViews, GiveTheRowsOfSqliteAsTheirTablesChange) {
    Both(mGenerator.MakeTables());
    for (int view = 0; view < 4; ++view) {
        AddView();
    }
    for (int step = 0; step < 40; ++step) {
        switch (mGenerator.Below(16)) {
            case 0:
            case 1:
            case 2: AddView(); break;
            case 3:
                if (!mViews.empty()) {
                    ReplaceView();
                }
                break;
            case 4: CreateTableAgain(); break;
            case 5: AlterTable(); break;
            case 6: mDatabase->Flush(); break;
            case 7: ReopenAndForgetTemporaryViews(); break;
            case 8:
                // Conditions outside a view do not reach its tables' indexes, but the views' own do.
                if (!std::exchange(mIsIndexed, true)) {
                    MakeIndexes();
                }
                break;
            default: Both(mGenerator.MakeChange()); break;
        }
        ExpectQueries(4);
    }
    EXPECT_GT(mComparedCount, 40);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedViews, testing::ValuesIn(Seeds("QUILLFERN_VIEW_SEEDS", 1, 6)));

// Pivots

/// PIVOT groups the rows by the other columns that the select list names, and aggregates in each group the
/// values of the rows whose pivoted column holds the name of the pivot's column.
class GeneratedPivots : public GeneratedViewsTest {
protected:
    using PivotRow = ViewGenerator::PivotRow;
    static constexpr int kNull = ViewGenerator::kNull;

    static string Text(int inValue) { return inValue == kNull ? "NULL" : to_string(inValue); }

    void Insert() {
        const PivotRow row = mGenerator.MakePivotRow();
        Run("INSERT INTO pv VALUES (" + Text(row.k) + ", " + Text(row.g) + ", " +
            (row.c.empty() ? "NULL" : "'" + row.c + "'") + ", " + Text(row.n) + ")");
        mRows.push_back(row);
    }

    /// The aggregate of the values, as ours gives it: the sum of nothing is 0, and the average of integers
    /// a real number.
    static string Aggregate(const string& inFunction, const std::vector<int>& inValues) {
        if (inFunction == "COUNT") {
            return to_string(inValues.size());
        }
        if (inFunction == "SUM") {
            long long sum = 0;
            for (const int value : inValues) {
                sum += value;
            }
            return to_string(sum);
        }
        if (inValues.empty()) {
            return "NULL";
        }
        if (inFunction == "MIN") {
            return to_string(std::ranges::min(inValues));
        }
        if (inFunction == "MAX") {
            return to_string(std::ranges::max(inValues));
        }
        double sum = 0;
        for (const int value : inValues) {
            sum += value;
        }
        return to_string(sum / static_cast<double>(inValues.size()));
    }

    void ExpectPivot() {
        ViewGenerator& g = mGenerator;
        // The source, and which of the rows it gives; the view pp pivots the whole table by k.
        const bool readsView = g.OneIn(5);
        const int source = g.Below(3);
        const auto isInSource = [source, readsView](const PivotRow& inRow) {
            return source == 0 || readsView || (source == 1 ? inRow.g == 0 : inRow.n != kNull && inRow.n > 0);
        };
        const string from = source == 0   ? "pv"
                            : source == 1 ? "pw"
                                          : "(SELECT k, g, c, n FROM pv WHERE n > 0) AS s";
        std::vector<string> keys;
        for (const string key : {"k", "g"}) {
            if (readsView ? key == string("k") : g.OneIn(2)) {
                keys.push_back(key);
            }
        }
        std::vector<string> values = {"x", "y", "z"};
        std::shuffle(values.begin(), values.end(), std::mt19937(g.Below(1000)));
        values.resize(readsView ? 2 : 1 + g.Below(3));
        const string function = readsView ? "SUM" : g.Pick({"SUM", "COUNT", "MIN", "MAX", "AVG"});
        const bool filters = !keys.empty() && g.OneIn(3);

        string list;
        string selected;
        for (const string& key : keys) {
            selected += key + ", ";
        }
        for (const string& value : values) {
            list += (list.empty() ? "" : ", ") + value;
        }
        const string where = filters ? " WHERE " + keys[0] + " > 0" : "";
        const string sql = readsView ? "SELECT k, " + list + " FROM pp" + where
                                     : "SELECT " + selected + list + " FROM " + from + " PIVOT (" + function +
                                           "(n) FOR c IN (" + list + ")) AS p" + where;

        std::map<std::vector<int>, std::map<string, std::vector<int>>> groups;
        for (const PivotRow& row : mRows) {
            if (!isInSource(row)) {
                continue;
            }
            std::vector<int> key;
            for (const string& name : keys) {
                key.push_back(name == "k" ? row.k : row.g);
            }
            if (filters && (key[0] == kNull || key[0] <= 0)) {
                continue;
            }
            auto& group = groups[key];
            if (row.n != kNull) {
                group[row.c].push_back(row.n);
            }
        }
        // Without keys, a PIVOT is one group, as an aggregate without GROUP BY.
        if (keys.empty() && groups.empty()) {
            return;
        }
        Rows expected;
        for (const auto& [key, byValue] : groups) {
            Row row;
            for (const int value : key) {
                row.push_back(Text(value));
            }
            for (const string& value : values) {
                const auto found = byValue.find(value);
                row.push_back(
                    Aggregate(function, found == byValue.end() ? std::vector<int>() : found->second));
            }
            expected.push_back(row);
        }
        if (const std::optional<Rows> ours = TryQuery(sql)) {
            EXPECT_EQ(NormalizedRows(*ours, false), NormalizedRows(expected, false)) << sql;
        }
    }

    std::vector<PivotRow> mRows;
};

TEST_P(GeneratedPivots, GroupAsTheModel) {
    Run("CREATE TABLE pv (k INT, g INT, c VARCHAR(10), n INT); "
        "CREATE VIEW pw AS SELECT k, g, c, n FROM pv WHERE g = 0; "
        "CREATE VIEW pp AS SELECT k, x, y, z FROM pv PIVOT (SUM(n) FOR c IN (x, y, z)) AS p");
    for (int row = mGenerator.Below(20); row > 0; --row) {
        Insert();
    }
    for (int step = 0; step < 30; ++step) {
        switch (mGenerator.Below(8)) {
            case 0: Reopen(); break;
            case 1:
                if (!mRows.empty()) {
                    const int k = mRows.front().k;
                    Run("DELETE FROM pv WHERE k " + (k == kNull ? string("IS NULL") : "= " + to_string(k)));
                    std::erase_if(mRows, [k](const PivotRow& inRow) { return inRow.k == k; });
                }
                break;
            default: Insert(); break;
        }
        ExpectPivot();
        ExpectPivot();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedPivots, testing::ValuesIn(Seeds("QUILLFERN_VIEW_SEEDS", 1, 6)));

// Enumerations

/// An enumeration stores the position of a value in its type's list: it compares, sorts, groups and casts to
/// a number by that position, and reads as the text of the default list whatever the database's locale. A
/// value is written by its text in any of the type's lists, or by its position.
class GeneratedEnumerations : public GeneratedViewsTest {
protected:
    void CreateType(bool inReplaces) {
        mType = mGenerator.MakeEnumeration();
        const auto list = [](const std::vector<string>& inNames) {
            string text;
            for (const string& name : inNames) {
                text += (text.empty() ? "'" : ", '") + name + "'";
            }
            return "(" + text + ")";
        };
        Run(string(inReplaces ? "CREATE OR REPLACE" : "CREATE") + " TYPE hue AS " +
            (mGenerator.OneIn(2) ? "ENUM16 " : "ENUM ") + list(mType.names) +
            ", 'de_DE' : " + list(mType.germanNames));
        Run("CREATE TABLE en (id INT, c hue); CREATE VIEW ev AS SELECT id, c FROM en WHERE c IS NOT NULL");
        mRows.clear();
    }

    int Positions() const { return static_cast<int>(mType.names.size()); }

    /// A value as a text of either list or as its position, and the position.
    std::pair<string, int> Value() {
        const int position = 1 + mGenerator.Below(Positions());
        switch (mGenerator.Below(3)) {
            case 0: return {"'" + mType.germanNames[position - 1] + "'", position};
            case 1: return {to_string(position), position};
            default: return {"'" + mType.names[position - 1] + "'", position};
        }
    }

    string Name(int inPosition) const { return inPosition == 0 ? "NULL" : mType.names[inPosition - 1]; }

    void Change() {
        if (mRows.empty() || mGenerator.OneIn(2)) {
            const auto [text, position] = mGenerator.OneIn(6) ? std::pair<string, int>{"NULL", 0} : Value();
            Run("INSERT INTO en VALUES (" + to_string(++mIdCount) + ", " + text + ")");
            mRows[mIdCount] = position;
            return;
        }
        auto row = mRows.begin();
        std::advance(row, mGenerator.Below(static_cast<int>(mRows.size())));
        if (mGenerator.OneIn(3)) {
            Run("DELETE FROM en WHERE id = " + to_string(row->first));
            mRows.erase(row);
            return;
        }
        const auto [text, position] = Value();
        Run("UPDATE en SET c = " + text + " WHERE id = " + to_string(row->first));
        row->second = position;
    }

    void Expect(const string& inSql, Rows inExpected, bool inIsOrdered) {
        if (const std::optional<Rows> ours = TryQuery(inSql)) {
            EXPECT_EQ(NormalizedRows(*ours, inIsOrdered), NormalizedRows(inExpected, inIsOrdered)) << inSql;
        }
    }

    /// The records in the order of their values, NULL first, then of their ids.
    std::vector<std::pair<int, int>> Sorted(bool inSkipsNull) const {
        std::vector<std::pair<int, int>> sorted;
        for (const auto& [id, position] : mRows) {
            if (!inSkipsNull || position != 0) {
                sorted.emplace_back(position, id);
            }
        }
        std::ranges::sort(sorted);
        return sorted;
    }

    void ExpectQuery() {
        Rows expected;
        switch (mGenerator.Below(12)) {
            case 8: {
                const auto [low, lowPosition] = Value();
                const auto [high, highPosition] = Value();
                const bool isBetween = mGenerator.OneIn(2);
                for (const auto& [id, value] : mRows) {
                    const bool holds = isBetween ? lowPosition <= value && value <= highPosition
                                                 : value == lowPosition || value == highPosition;
                    if (value != 0 && holds) {
                        expected.push_back({to_string(id)});
                    }
                }
                return Expect("SELECT id FROM en WHERE c " + (isBetween ? "BETWEEN " + low + " AND " + high
                                                                        : "IN (" + low + ", " + high + ")"),
                              expected, false);
            }
            case 9: {
                // NULL sorts below every value, so last here.
                std::vector<std::pair<int, int>> sorted = Sorted(false);
                std::ranges::stable_sort(sorted, [](const auto& inLeft, const auto& inRight) {
                    return inLeft.first > inRight.first;
                });
                for (const auto& [position, id] : sorted) {
                    expected.push_back({to_string(id), Name(position)});
                }
                return Expect("SELECT id, c FROM en ORDER BY c DESC, id", expected, true);
            }
            case 10:
                for (const auto& [id, value] : mRows) {
                    for (const auto& [otherId, otherValue] : mRows) {
                        if (value != 0 && value == otherValue) {
                            expected.push_back({to_string(id), to_string(otherId)});
                        }
                    }
                }
                return Expect("SELECT a.id, b.id FROM en a JOIN ev b ON a.c = b.c", expected, false);
            case 11: {
                // The names of a pivot's columns are the values' texts in the default list.
                const int first = 1 + mGenerator.Below(Positions());
                const int second = 1 + mGenerator.Below(Positions());
                if (first == second || mRows.empty()) {
                    return;
                }
                Row counts(2, "0");
                for (const auto& [id, value] : mRows) {
                    for (const int column : {0, 1}) {
                        if (value == (column == 0 ? first : second)) {
                            counts[column] = to_string(std::stoi(counts[column]) + 1);
                        }
                    }
                }
                const string list = Name(first) + ", " + Name(second);
                return Expect("SELECT " + list + " FROM en PIVOT (COUNT(id) FOR c IN (" + list + ")) AS p",
                              {counts}, false);
            }
            case 0:
                for (const auto& [id, position] : mRows) {
                    expected.push_back(
                        {to_string(id), Name(position), position ? to_string(position) : "NULL"});
                }
                return Expect("SELECT id, c, CAST(c AS INT) FROM en", expected, false);
            case 1:
            case 2: {
                const bool isView = mGenerator.OneIn(2);
                for (const auto& [position, id] : Sorted(isView)) {
                    expected.push_back({to_string(id), Name(position)});
                }
                return Expect(string("SELECT id, c FROM ") + (isView ? "ev" : "en") + " ORDER BY c, id",
                              expected, true);
            }
            case 3: {
                const auto [text, position] = Value();
                const string op = mGenerator.Pick({"=", "<", ">=", "<>"});
                for (const auto& [id, value] : mRows) {
                    const bool holds = op == "="    ? value == position
                                       : op == "<"  ? value < position
                                       : op == ">=" ? value >= position
                                                    : value != position;
                    if (value != 0 && holds) {
                        expected.push_back({to_string(id), Name(value)});
                    }
                }
                return Expect("SELECT id, c FROM en WHERE c " + op + " " + text, expected, false);
            }
            case 4: {
                const bool isView = mGenerator.OneIn(2);
                std::map<int, int> counts;
                for (const auto& [id, position] : mRows) {
                    if (!isView || position != 0) {
                        ++counts[position];
                    }
                }
                for (const auto& [position, count] : counts) {
                    expected.push_back({Name(position), to_string(count)});
                }
                return Expect(string("SELECT c, COUNT(*) FROM ") + (isView ? "ev" : "en") + " GROUP BY c",
                              expected, true);
            }
            case 5: {
                const std::vector<std::pair<int, int>> sorted = Sorted(true);
                expected.push_back({sorted.empty() ? "NULL" : Name(sorted.front().first),
                                    sorted.empty() ? "NULL" : Name(sorted.back().first)});
                return Expect(
                    string("SELECT MIN(c), MAX(c) FROM en") + (mGenerator.OneIn(2) ? " WHERE id > 0" : ""),
                    expected, true);
            }
            case 6:
                for (const auto& [id, position] : mRows) {
                    expected.push_back({to_string(id), Name(position), Name(position)});
                }
                return Expect("SELECT id, MIN(c), MAX(c) FROM en GROUP BY id", expected, false);
            default: {
                std::map<int, int> counts;
                for (const auto& [id, position] : mRows) {
                    ++counts[position];
                }
                for (const auto& [position, count] : counts) {
                    expected.push_back({Name(position)});
                }
                return Expect("SELECT DISTINCT c FROM en", expected, false);
            }
        }
    }

    ViewGenerator::Enumeration mType;
    std::map<int, int> mRows;  ///< The position of each record's value by its id, 0 for NULL.
    int mIdCount = 0;
};

TEST_P(GeneratedEnumerations, FollowThePositionsOfTheirValues) {
    CreateType(false);
    for (int step = 0; step < 60; ++step) {
        switch (mGenerator.Below(20)) {
            case 0: Reopen(); break;
            case 1: Run("SET PROPERTY LocaleName OF DATABASE TO 'de_DE'"); break;
            case 2:
                // A type that a column uses cannot be replaced; once the column is gone it can.
                EXPECT_ERROR(ERR_TYPE_IN_USE, Run("CREATE OR REPLACE TYPE hue AS ENUM ('other')"));
                if (mGenerator.OneIn(2)) {
                    Run("DROP VIEW ev; DROP TABLE en");
                    CreateType(true);
                }
                break;
            default: Change(); break;
        }
        ExpectQuery();
        ExpectQuery();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedEnumerations,
                         testing::ValuesIn(Seeds("QUILLFERN_VIEW_SEEDS", 1, 6)));

}  // namespace
}  // namespace ork::test
