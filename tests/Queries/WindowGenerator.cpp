#include "tests/Queries/WindowGenerator.h"

#include <algorithm>
#include <numeric>

#include "ZShared/Objects/Scope.h"

// Operands are drawn in separate statements, or in a braced list, whose items are evaluated in order.

namespace ork::test {
namespace {

using std::string;
using std::to_string;
using Sql = WindowGenerator::Sql;

constexpr int kMaxDepth = 2;

struct TableShape {
    const char* name;
    int rowCount;
};

constexpr TableShape kTables[] = {{"w0", 0}, {"w1", 5}, {"w2", 20}, {"w3", 50}, {"wl", 200}};

/// Lower-case letters alone, whose order is the same in our collation and in SQLite's bytes.
const std::vector<string> kTexts = {"'a'", "'ab'", "'b'", "'ba'", "'c'", "'cab'", "''", "'abc'"};

Sql Words(std::initializer_list<Sql> inWords) {
    Sql text;
    for (const Sql& word : inWords) {
        if (word.empty()) {
            continue;
        }
        text.ours += (text.ours.empty() ? "" : " ") + word.ours;
        text.theirs += (text.theirs.empty() ? "" : " ") + word.theirs;
    }
    return text;
}

string Plain(std::initializer_list<string> inWords) {
    string text;
    for (const string& word : inWords) {
        text += (text.empty() || word.empty() ? "" : " ") + word;
    }
    return text;
}

/// SQLite's text for our comparison of the rows (inA, inB) and (inC, inD): the first pair that is not equal
/// decides, and a NULL in it leaves the comparison unknown, where SQLite would go on to the second pair.
string RowComparison(const string& inA, const string& inB, const string& inComparison, const string& inC,
                     const string& inD) {
    return Plain({"(CASE WHEN",
                  inA,
                  "IS NULL OR",
                  inC,
                  "IS NULL THEN NULL WHEN",
                  inA,
                  "<>",
                  inC,
                  "THEN",
                  inA,
                  inComparison,
                  inC,
                  "WHEN",
                  inB,
                  "IS NULL OR",
                  inD,
                  "IS NULL THEN NULL ELSE",
                  inB,
                  inComparison,
                  inD,
                  "END)"});
}

}  // namespace

string WindowGenerator::Pick(const std::vector<string>& inChoices) {
    return inChoices[mRandom() % inChoices.size()];
}

// Tables

string WindowGenerator::MakeSchema(bool inIsTemporary) {
    const string create = inIsTemporary ? "CREATE TEMPORARY TABLE " : "CREATE TABLE ";
    string text;
    for (const TableShape& table : kTables) {
        text += create + table.name + " (id INT, g INT, k INT, v INT, d DOUBLE, s VARCHAR(12));\n";
    }
    return text + create + "wdigits (n INT);\n";
}

string WindowGenerator::MakeView(bool inIsTemporary, bool inIsOurs) {
    // Our SUM of NULLs is 0.
    const string sum = "SUM(a.v) OVER (ORDER BY a.id ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING)";
    return Plain({inIsTemporary ? "CREATE TEMPORARY VIEW" : "CREATE VIEW",
                  "wv AS SELECT a.id AS id, a.g AS g, RANK() OVER (PARTITION BY a.g ORDER BY a.k) AS k,",
                  inIsOurs ? sum : "COALESCE(" + sum + ", 0)", "AS v, a.d AS d, a.s AS s FROM w3 a;\n"});
}

string WindowGenerator::MakeIndexes() {
    string text;
    for (const TableShape& table : kTables) {
        for (const string column : {"id", "g", "k", "v", "d", "s"}) {
            text +=
                Plain({"CREATE INDEX", table.name + ("_" + column), "ON", table.name, "(", column, ");\n"});
        }
    }
    return text;
}

string WindowGenerator::MakeRow(int inId, int inKeyRange) {
    const auto orNull = [this](const string& inValue) { return OneIn(6) ? "NULL" : inValue; };
    const string g = orNull(to_string(Below(4)));
    const string k = orNull(to_string(Below(inKeyRange) - 1));
    const string v = orNull(to_string(Below(21) - 5));
    const string d = orNull(to_string(Below(10) / 2.0));
    const string s = orNull(Pick(kTexts));
    return Plain({"(", to_string(inId), ",", g, ",", k, ",", v, ",", d, ",", s, ")"});
}

string WindowGenerator::MakeRecords() {
    string text;
    for (const auto& [name, rowCount] : kTables) {
        if (mIsLarge && name == string("wl")) {
            continue;
        }
        // The ids in an order of their own, so that no order of the RecIDs is that of the ids.
        std::vector<int> ids(static_cast<std::size_t>(rowCount));
        std::iota(ids.begin(), ids.end(), 1);
        std::shuffle(ids.begin(), ids.end(), mRandom);
        const int keyRange = std::max(2, rowCount / std::stoi(Pick({"1", "3", "8"})));
        for (const int id : ids) {
            text += Plain({"INSERT INTO", name, "VALUES", MakeRow(id, keyRange), ";\n"});
        }
        // Records deleted among the others, and new ones that may take their places.
        if (rowCount > 0) {
            text += Plain({"DELETE FROM", name, "WHERE v =", to_string(Below(8)), ";\n"});
            for (int id = rowCount + 1; id <= rowCount + 3; ++id) {
                text += Plain({"INSERT INTO", name, "VALUES", MakeRow(id, keyRange), ";\n"});
            }
        }
    }
    return mIsLarge ? text + MakeLargeRecords() + "DELETE FROM wl WHERE id % 50 = 7;\n" : text;
}

string WindowGenerator::MakeLargeRecords() {
    string text;
    for (int digit = 0; digit < 10; ++digit) {
        text += "INSERT INTO wdigits VALUES (" + to_string(digit) + ");\n";
    }
    const string number = "(a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n + 100000 * h.n)";
    static_assert(kLargeRowCount == 300000);
    const string rows =
        " FROM wdigits a CROSS JOIN wdigits b CROSS JOIN wdigits c CROSS JOIN wdigits e CROSS JOIN wdigits f"
        " CROSS JOIN wdigits h WHERE h.n < 3";
    const auto spread = [&](const string& inRange, const string& inTail) {
        const string nulls = Pick({"7", "13", "1000"});
        const string first = Pick({"31", "7919", "65537", "3"});
        const string second = Pick({"31", "104729", "1", "5"});
        return Plain({"CASE WHEN", number, "*", first, "%", nulls, "= 0 THEN NULL ELSE (", number, "*",
                      second, "+", to_string(Below(1000)), ") %", inRange, inTail, "END"});
    };
    // 7919 is prime to the row count, so that the ids are every row number once, out of order.
    const string id = number + " * 7919 % " + to_string(kLargeRowCount) + " + 1";
    const string g = spread(Pick({"4", "50", "3000"}), "");
    const string k = spread(Pick({"6", "1000", "300000"}), "- 1");
    const string v = spread(Pick({"21", "2000"}), "- 5");
    const string d = spread(Pick({"10", "600"}), "/ 2.0");
    string s = Plain({"CASE", number, "*", Pick({"31", "7"}), "%", to_string(kTexts.size() + 1)});
    for (std::size_t text = 0; text < kTexts.size(); ++text) {
        s = Plain({s, "WHEN", to_string(text), "THEN", kTexts[text]});
    }
    return text + Plain({"INSERT INTO wl SELECT", id, ",", g, ",", k, ",", v, ",", d, ",", s, "ELSE NULL END",
                         rows, ";\n"});
}

// Expressions

string WindowGenerator::Column(const Scope& inScope, const string& inName) {
    return Pick(inScope) + "." + inName;
}

string WindowGenerator::Integer(const Scope& inScope) {
    const auto column = [&] { return Column(inScope, Pick({"g", "k", "v", "k"})); };
    switch (Below(9)) {
        case 0: {
            // Over the large table a window's sums are large, and a product of two would pass the 64 bits, at
            // which our integers wrap round where SQLite's become real numbers.
            const bool isLarge = std::ranges::any_of(inScope, [this](const string& inAlias) {
                return std::ranges::find(mLargeAliases, inAlias) != mLargeAliases.end();
            });
            const string left = column();
            return Plain({left, isLarge ? Pick({"+", "-", "+"}) : Pick({"+", "-", "*"}), column()});
        }
        case 1: {
            const string tested = column();
            return Plain({"IFNULL(", tested, ",", to_string(Below(3)), ")"});
        }
        case 2: {
            const string tested = Column(inScope, "d");
            const string then = column();
            return Plain({"CASE WHEN", tested, "> 1 THEN", then, "ELSE", column(), "END"});
        }
        case 3: {
            const string first = column();
            return Plain({"COALESCE(", first, ",", column(), ",", to_string(Below(3) - 1), ")"});
        }
        default: return column();
    }
}

string WindowGenerator::SmallTable() {
    if (!mWithName.empty() && !mWithIsLarge && OneIn(4)) {
        return mWithName;
    }
    return OneIn(15) ? "w0" : Pick({"w1", "w2", "w2", "w3", "w3"});
}

Sql WindowGenerator::Test(const Scope& inScope) {
    const string maybeNot = OneIn(3) ? "NOT" : "";
    const auto constant = [this] { return to_string(Below(6) - 1); };
    const string comparison = Pick({"=", "=", "<>", "<", "<=", ">", ">="});
    switch (Below(11)) {
        case 0: return Plain({Column(inScope, Pick({"g", "k", "v", "d", "s"})), "IS", maybeNot, "NULL"});
        case 7: {
            // The first pair that differs decides, and one with a NULL leaves the comparison unknown.
            const string first = Column(inScope, Pick({"g", "k", "v"}));
            const string second = Column(inScope, Pick({"g", "k", "v", "id"}));
            const string low = constant();
            const string high = constant();
            return Sql{Plain({"(", first, ",", second, ")", comparison, "(", low, ",", high, ")"}),
                       RowComparison(first, second, comparison, low, high)};
        }
        case 1: {
            const string tested = Integer(inScope);
            const string low = constant();
            return Plain({tested, maybeNot, "BETWEEN", low, "AND", constant()});
        }
        case 2: {
            const string tested = Column(inScope, "s");
            return Plain({tested, comparison, Pick(kTexts)});
        }
        case 3: {
            const string tested = Column(inScope, "d");
            return Plain({tested, comparison, Pick({"1.5", "2.0", "3"})});
        }
        case 4: {
            const string left = Integer(inScope);
            return Plain({left, Pick({"<", "<>", ">="}), Integer(inScope)});
        }
        case 5:
        case 6:
            if (mDepth < kMaxDepth) {
                return SubqueryTest(inScope, Integer(inScope));
            }
            [[fallthrough]];
        default: {
            const string tested = Integer(inScope);
            return Plain({tested, comparison, constant()});
        }
    }
}

Sql WindowGenerator::Condition(const Scope& inScope) {
    switch (Below(6)) {
        case 0: {
            const Sql first = Test(inScope);
            return Words({"(", first, "OR", Condition(inScope), ")"});
        }
        case 1: {
            const Sql first = Test(inScope);
            return Words({first, "AND", Condition(inScope)});
        }
        case 2: return Words({"NOT (", Condition(inScope), ")"});
        default: return Test(inScope);
    }
}

WindowGenerator::Inner WindowGenerator::InnerRows(const Scope& inOuter) {
    const StValue deeper(mDepth, mDepth + 1);
    const string alias = NewAlias();
    // Run for each of the large table's rows, a sub-query would take SQLite far too long.
    const bool mayCorrelate = (!inOuter.empty() || !mGroupKey.empty()) &&
                              std::ranges::none_of(inOuter, [this](const string& inAlias) {
                                  return std::ranges::find(mLargeAliases, inAlias) != mLargeAliases.end();
                              });
    Sql conditions;
    const string groupKey = std::exchange(mGroupKey, "");
    const auto outerColumn = [&] {
        return groupKey.empty() ? Column(inOuter, Pick({"g", "k", "v", "id"})) : groupKey;
    };
    Sql table = SmallTable();
    if (OneIn(5)) {
        // A query in FROM that reads the outer row, and may rank what it finds for it.
        const string b = NewAlias();
        const string from = SmallTable();
        const string filter =
            mayCorrelate && !OneIn(3) ? Plain({"WHERE", b + "." + Pick({"g", "k"}), "=", outerColumn()}) : "";
        const Sql k = OneIn(2) ? Sql{b + ".k"} : Window({b}, "", EWindowKind::kInteger);
        table = Words({"( SELECT", b + ".id AS id,", b + ".g AS g,", k, "AS k,", b + ".v AS v,",
                       b + ".d AS d,", b + ".s AS s FROM", from, b, filter, ") AS"});
    }
    if (mayCorrelate && !OneIn(4)) {
        const string inner = Column({alias}, Pick({"g", "k", "v", "id"}));
        const string comparison = Pick({"=", "=", "=", "<", ">=", "<>"});
        conditions = Plain({inner, comparison, outerColumn()});
        if (groupKey.empty() && OneIn(5)) {
            const string text = Column({alias}, "s");
            conditions = Plain({conditions.ours, "AND", text, "=", Column(inOuter, "s")});
        }
    }
    if (conditions.empty() || !OneIn(3)) {
        // The test may read the outer rows too, and its own sub-queries those of both.
        Scope both = {alias};
        if (mayCorrelate && groupKey.empty() && OneIn(3)) {
            both.insert(both.end(), inOuter.begin(), inOuter.end());
        }
        const Sql test = Test(both);
        conditions = conditions.empty() ? test : Words({conditions, "AND", test});
    }
    return {alias, Words({"FROM", table, alias, "WHERE (", conditions, ")"})};
}

Sql WindowGenerator::SubqueryTest(const Scope& inOuter, const string& inTested) {
    const string maybeNot = OneIn(2) ? "NOT" : "";
    const Inner inner = InnerRows(inOuter);
    const string column = inner.alias + "." + Pick({"g", "k", "v"});
    const string comparison = Pick({"=", "<>", "<", "<=", ">", ">="});
    // SQLite would take an aggregate of the outer rows for one of the sub-query's.
    const bool isAggregate = inTested.find('(') != string::npos && inTested.find(')') == inTested.size() - 1;
    switch (Below(isAggregate ? 3 : 5)) {
        case 0: return Words({maybeNot, "EXISTS (SELECT *", inner.rows, ")"});
        case 4: {
            // Rows of two integers: compared with the one row of aggregates, or found among rows without
            // NULLs.
            const string second =
                Column(inOuter.empty() ? Scope{inner.alias} : inOuter, Pick({"g", "k", "v"}));
            const string other = inner.alias + "." + Pick({"g", "k", "v"});
            if (OneIn(2)) {
                const string most = Plain({"(SELECT MAX(" + column + ")", inner.rows.theirs, ")"});
                const string least = Plain({"(SELECT MIN(" + other + ")", inner.rows.theirs, ")"});
                return Sql{Plain({"(", inTested, ",", second, ")", comparison,
                                  "(SELECT MAX(" + column + "), MIN(" + other + ")", inner.rows.ours, ")"}),
                           RowComparison(inTested, second, comparison, most, least)};
            }
            return Words({"( IFNULL(", inTested, ", 0), IFNULL(", second, ", 1) )", maybeNot,
                          "IN (SELECT IFNULL(" + column + ", 0), IFNULL(" + other + ", 1)", inner.rows, ")"});
        }
        case 1: {
            if (OneIn(4)) {
                // The window sees the rows that the sub-query finds for the outer row, and is never NULL.
                const Sql rank = Window({inner.alias}, "", EWindowKind::kInteger);
                return Words({Sql{"", Plain({"(", inTested, "IS NOT NULL AND"})}, inTested, maybeNot,
                              "IN (SELECT", rank, inner.rows, ")", Sql{"", ")"}});
            }
            // Our IN skips the NULLs among the rows and is false for a NULL, whichever form it takes.
            const Sql query =
                Words({"(SELECT", column, inner.rows, Sql{"", Plain({"AND", column, "IS NOT NULL"})}, ")"});
            return Words({Sql{"", Plain({"(", inTested, "IS NOT NULL AND"})}, inTested, maybeNot, "IN", query,
                          Sql{"", ")"}});
        }
        case 2: {
            const string aggregate = Pick({"MAX(" + column + ")", "MIN(" + column + ")", "COUNT(*)",
                                           "COUNT(" + column + ")", "IFNULL(SUM(" + column + "), 0)"});
            return Words({inTested, comparison, "(SELECT", aggregate, inner.rows, ")"});
        }
        default: {
            // SQLite has no ANY and ALL: the rows that the comparison fails, or cannot decide, answer.
            const string quantifier = Pick({"ALL", "ANY", "SOME"});
            const string compared = Plain({"(", inTested, comparison, column, ")"});
            const auto exists = [&](const string& inTest) {
                return Plain({"EXISTS (SELECT 1", inner.rows.theirs, "AND", inTest, ")"});
            };
            const string theirs = quantifier == "ALL"
                                      ? Plain({"(CASE WHEN", exists("NOT " + compared), "THEN 0 WHEN",
                                               exists(compared + " IS NULL"), "THEN NULL ELSE 1 END)"})
                                      : Plain({"(CASE WHEN", exists(compared), "THEN 1 WHEN",
                                               exists(compared + " IS NULL"), "THEN NULL ELSE 0 END)"});
            const string ours =
                Plain({inTested, comparison, quantifier, "(SELECT", column, inner.rows.ours, ")"});
            return maybeNot.empty() ? Sql{ours, theirs} : Sql{"NOT (" + ours + ")", "NOT " + theirs};
        }
    }
}

Sql WindowGenerator::ScalarSubquery(const Scope& inOuter) {
    if (mGroupKey.empty() && OneIn(3)) {
        // The ids of a table differ, so this finds one row at most.
        const string alias = NewAlias();
        const string table = OneIn(2) ? "w2" : "w3";
        const string value = Column({alias}, Pick({"g", "k", "v"}));
        return Plain({"(SELECT", value, "FROM", table, alias, "WHERE", alias + ".id =", Column(inOuter, "k"),
                      Pick({"", "+ 1", "- 2"}), ")"});
    }
    const Inner inner = InnerRows(inOuter);
    if (OneIn(4)) {
        // A window over the rows that the sub-query finds for the outer row, of which the first is kept.
        const Sql window =
            Window({inner.alias}, "", OneIn(2) ? EWindowKind::kInteger : EWindowKind::kIntegerSum);
        return Words({"(SELECT", window, inner.rows, "ORDER BY", inner.alias + ".id", Pick({"", "DESC"}),
                      "LIMIT 1 OFFSET", Pick({"0", "0", "1"}), ")"});
    }
    const string column = inner.alias + "." + Pick({"g", "k", "v"});
    const string aggregate = Pick({"MAX(" + column + ")", "MIN(" + column + ")", "COUNT(*)",
                                   "COUNT(" + column + ")", "IFNULL(SUM(" + column + "), 0)"});
    return Words({"(SELECT", aggregate, inner.rows, ")"});
}

// FROM

WindowGenerator::From WindowGenerator::Table(bool inMayBeLarge) {
    const string alias = NewAlias();
    if (inMayBeLarge && mIsLarge && !OneIn(4)) {
        mLargeAliases.push_back(alias);
        return {"wl " + alias, {alias}, true};
    }
    if (!mWithName.empty() && (inMayBeLarge || !mWithIsLarge) && OneIn(2)) {
        if (mWithIsLarge) {
            mLargeAliases.push_back(alias);
        }
        return {mWithName + " " + alias, {alias}, mWithIsLarge};
    }
    const string table = OneIn(20) ? "w0" : Pick({"w1", "w2", "w3", "w3", "wv", mIsLarge ? "w3" : "wl"});
    return {table + " " + alias, {alias}, false};
}

WindowGenerator::From WindowGenerator::Join(bool inMayBeLarge) {
    const From left = Table(inMayBeLarge);
    const string type = Pick({"INNER", "LEFT", "LEFT"});
    // SQLite 3.40 reads the column of a sub-query's value as NULL inside IFNULL when a query in FROM that
    // has it stands on the right of a LEFT JOIN.
    const StValue maySelectSubquery(mMaySelectSubquery, mMaySelectSubquery && type != "LEFT");
    // Two large tables would make too many pairs.
    const From right = OneIn(4) ? Derived(false) : Table(false);
    const string leftColumn = Column(left.scope, Pick({"g", "k", "g"}));
    const string rightColumn = Column(right.scope, Pick({"g", "k", "g", "id"}));
    Sql on = OneIn(2) ? leftColumn + " = " + rightColumn : rightColumn + " = " + leftColumn;
    if (OneIn(3)) {
        // Beside its equality, an outer join takes conditions on one table.
        const Scope& tested = type == "INNER" || OneIn(2) ? right.scope : left.scope;
        const StValue noSubquery(mDepth, kMaxDepth);
        on = Words({on, "AND", Test(tested)});
    }
    Scope both = left.scope;
    both.insert(both.end(), right.scope.begin(), right.scope.end());
    return {Words({left.text, type, "JOIN", right.text, "ON", on}), both, left.isLarge};
}

WindowGenerator::From WindowGenerator::Derived(bool inMayBeLarge) {
    const std::size_t largeCount = mLargeAliases.size();
    const Sql query = DerivedQuery(inMayBeLarge);
    const string alias = NewAlias();
    const bool isLarge = mLargeAliases.size() != largeCount;
    if (isLarge) {
        mLargeAliases.push_back(alias);
    }
    return {Words({"(", query, ") AS", alias}), {alias}, isLarge};
}

Sql WindowGenerator::DerivedQuery(bool inMayBeLarge) {
    const From from = Table(inMayBeLarge && OneIn(2));
    const Scope& scope = from.scope;
    const string a = scope.front();
    const Sql rows = Words({"FROM", from.text, OneIn(2) ? Words({"WHERE", Condition(scope)}) : Sql{}});
    switch (Below(5)) {
        case 0: {
            const string key = Column(scope, Pick({"g", "k", "v"}));
            Sql having;
            switch (Below(4)) {
                case 0: having = "HAVING COUNT(*) > 1"; break;
                case 1:
                    // Our HAVING reads the grouped rows, whose key has another name here.
                    if (mDepth < kMaxDepth) {
                        having = Words({"HAVING", SubqueryTest({}, "COUNT(*)")});
                    }
                    break;
                default: break;
            }
            return Words({"SELECT", key,
                          "AS id, MIN(" + a + ".g) AS g, COUNT(*) AS k, IFNULL(SUM(" + a +
                              ".v), 0) AS v, MAX(" + a + ".d) AS d, MIN(" + a + ".s) AS s",
                          rows, "GROUP BY 1", having});
        }
        case 1: {
            const Sql rank = Window(scope, "", EWindowKind::kInteger);
            const Sql sum = Window(scope, "", EWindowKind::kIntegerSum);
            const Sql real = Window(scope, "", EWindowKind::kReal);
            // The windows see every row, and only then does LIMIT keep some.
            const string limit =
                OneIn(3) ? Plain({"ORDER BY id", Pick({"", "DESC"}), "LIMIT", to_string(1 + Below(30))}) : "";
            return Words({"SELECT", a + ".id AS id,", a + ".g AS g,", rank, "AS k,", sum, "AS v,", real,
                          "AS d,", a + ".s AS s", rows, limit});
        }
        case 2:
            if (mDepth == 0) {
                // The ids of the second operand lie above those of any table, and of any other such operand;
                // a group's may be NULL, and no key is -999.
                const string b = NewAlias();
                const string table = SmallTable();
                const StValue deeper(mDepth, mDepth + 1);
                const Sql test = OneIn(2) ? Words({"WHERE", Condition({b})}) : Sql{};
                return Words({"SELECT", a + ".id AS id,", a + ".g AS g,", a + ".k AS k,", a + ".v AS v,",
                              a + ".d AS d,", a + ".s AS s", rows, "UNION ALL SELECT",
                              "IFNULL(" + b + ".id, -999) + " + to_string(++mUnionCount * 1000000) + ",",
                              b + ".g,", Integer({b}) + ",", b + ".v,", b + ".d,", b + ".s FROM", table, b,
                              test});
            }
            [[fallthrough]];
        default: {
            const Sql k =
                from.isLarge || !mMaySelectSubquery || OneIn(2) ? Sql{Integer(scope)} : ScalarSubquery(scope);
            return Words({"SELECT", a + ".id AS id,", a + ".g AS g,", k, "AS k,", a + ".v AS v,",
                          a + ".d AS d,", a + ".s AS s", rows});
        }
    }
}

WindowGenerator::From WindowGenerator::Source(bool inMayBeLarge) {
    switch (Below(10)) {
        case 0:
        case 1:
        case 2:
        case 3: return Table(inMayBeLarge);
        case 4:
        case 5:
        case 6: return Join(inMayBeLarge);
        default: return Derived(inMayBeLarge);
    }
}

// Windows

string WindowGenerator::Partition(const Scope& inScope) {
    string keys = Column(inScope, Pick({"g", "k", "s", "g", "d"}));
    if (OneIn(3)) {
        keys += ", " + Column(inScope, Pick({"g", "k", "s"}));
    }
    return "PARTITION BY " + keys;
}

string WindowGenerator::OrderKeys(const Scope& inScope, bool inIsTotal) {
    std::vector<string> keys;
    for (int count = Below(3) + (inIsTotal ? 0 : 1); count > 0; --count) {
        keys.push_back(Column(inScope, Pick({"g", "k", "v", "d", "s", "k"})) + Pick({"", "", " DESC"}));
    }
    if (inIsTotal) {
        for (const string& alias : inScope) {
            keys.push_back(alias + ".id" + Pick({"", " DESC"}));
        }
    }
    string text = "ORDER BY ";
    for (std::size_t key = 0; key < keys.size(); ++key) {
        text += (key == 0 ? "" : ", ") + keys[key];
    }
    return text;
}

string WindowGenerator::Frame() {
    const auto offset = [this] { return Pick({"0", "1", "1", "2", "3", "5", "1000000"}); };
    switch (Below(8)) {
        case 0: return "ROWS UNBOUNDED PRECEDING";
        case 1: return "ROWS " + offset() + " PRECEDING";
        case 2: return "ROWS CURRENT ROW";
        default: break;
    }
    // From the unbounded preceding row to the unbounded following one, the start never after the end.
    const int start = Below(4);
    const int end = std::max(start, 1) + Below(5 - std::max(start, 1));
    string first = offset();
    string last = offset();
    if ((start == 1 && end == 1 && std::stoi(first) < std::stoi(last)) ||
        (start == 3 && end == 3 && std::stoi(first) > std::stoi(last))) {
        std::swap(first, last);
    }
    const auto bound = [](int inKind, const string& inOffset) {
        switch (inKind) {
            case 0: return string("UNBOUNDED PRECEDING");
            case 1: return inOffset + " PRECEDING";
            case 2: return string("CURRENT ROW");
            case 3: return inOffset + " FOLLOWING";
            default: return string("UNBOUNDED FOLLOWING");
        }
    };
    return Plain({"ROWS BETWEEN", bound(start, first), "AND", bound(end, last)});
}

Sql WindowGenerator::Window(const Scope& inScope, const string& inNamedWindow, EWindowKind inKind) {
    using enum EWindowKind;
    std::vector<string> functions;
    if (inKind == kAny || inKind == kInteger) {
        functions.insert(functions.end(), {"ROW_NUMBER()", "RANK()", "DENSE_RANK()"});
    }
    if (inKind == kAny || inKind == kReal) {
        functions.insert(functions.end(), {"PERCENT_RANK()", "CUME_DIST()", "SUM(real)"});
    }
    if (inKind == kAny || inKind == kIntegerSum) {
        functions.insert(functions.end(), {"SUM(integer)", "SUM(integer)"});
    }
    const string name = Pick(functions);
    const bool isSum = name.starts_with("SUM");
    const bool isReal = name == "SUM(real)";
    const bool mayCorrelate = std::ranges::none_of(inScope, [this](const string& inAlias) {
        return std::ranges::find(mLargeAliases, inAlias) != mLargeAliases.end();
    });
    Sql function = name;
    if (isReal) {
        const string column = Column(inScope, "d");
        function = OneIn(3) ? Plain({"SUM(", column, "*", Column(inScope, "k"), ")"}) : "SUM(" + column + ")";
    } else if (isSum && mayCorrelate && mDepth < kMaxDepth && OneIn(8)) {
        function = Words({"SUM(", ScalarSubquery(inScope), ")"});
    } else if (isSum) {
        function = OneIn(4) ? "SUM(" + Column(inScope, "id") + ")" : "SUM(" + Integer(inScope) + ")";
    }
    string window;
    if (!inNamedWindow.empty() && OneIn(2)) {
        window = inNamedWindow;
    } else {
        const string partition = OneIn(2) ? Partition(inScope) : "";
        string rest;
        if (name == "ROW_NUMBER()") {
            rest = OrderKeys(inScope, true);
        } else if (!isSum) {
            rest = OneIn(6) ? "" : OrderKeys(inScope, OneIn(4));
        } else {
            // Rows that tie have no order, so a frame that is not the whole partition needs a total one.
            switch (Below(6)) {
                case 0: break;
                case 1:
                    rest = OrderKeys(inScope, false) +
                           " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING";
                    break;
                case 2: rest = OrderKeys(inScope, true); break;
                default: {
                    const string order = OrderKeys(inScope, true);
                    rest = order + " " + Frame();
                }
            }
        }
        window = "(" + Plain({partition, rest}) + ")";
    }
    const Sql call = Words({function, "OVER", window});
    // Our SUM of NULLs, and of an empty frame, is 0.
    const Sql text = isSum ? Sql{call.ours, "COALESCE(" + call.theirs + (isReal ? ", 0.0)" : ", 0)")} : call;
    switch (Below(12)) {
        case 0: return Words({"1 +", text});
        case 1:
            // A sum of real numbers may lie on either side of a bound, by its last bits.
            if (inKind != kReal) {
                return Words({"CASE WHEN", text, "> 2 THEN 1 ELSE 0 END"});
            }
            return text;
        default: return text;
    }
}

// Queries

WindowGenerator::Query WindowGenerator::WindowQuery() {
    using enum EWindowKind;
    const From from = Source(true);
    const Scope& scope = from.scope;
    std::vector<string> ids;
    std::vector<std::pair<string, bool>> windows;  // Each with whether it is an integer.
    Sql list;
    int columnCount = 0;
    const auto add = [&](const Sql& inExpression) {
        const string name = "c" + to_string(columnCount++);
        list = Words({list, list.empty() ? "" : ",", inExpression, "AS", name});
        return name;
    };
    for (const string& alias : scope) {
        ids.push_back(add(alias + ".id"));
    }
    for (int count = Below(3); count > 0; --count) {
        add(Below(3) == 0 ? Column(scope, Pick({"d", "s"})) : Integer(scope));
    }
    if (!from.isLarge && OneIn(10)) {
        // The ranks that rows share, each once.
        Sql distinct = Words({"SELECT DISTINCT", Column(scope, Pick({"g", "k", "s"})), "AS c0"});
        for (int count = 1 + Below(2); count > 0; --count) {
            const Sql rank = Window(scope, "", EWindowKind::kInteger);
            distinct = Words({distinct, ",", rank, "AS c" + to_string(count)});
        }
        const Sql where = OneIn(2) ? Words({"WHERE", Condition(scope)}) : Sql{};
        const Sql query = Words({distinct, "FROM", from.text, where});
        return {query.ours, query.theirs, false};
    }
    const string named = OneIn(3) ? "wn" : "";
    const string namedSpec =
        named.empty()
            ? ""
            : Plain({OneIn(2) ? Partition(scope) : "", OrderKeys(scope, true), OneIn(2) ? Frame() : ""});
    for (int count = OneIn(8) ? 0 : 1 + Below(3); count > 0; --count) {
        const EWindowKind kind =
            std::vector{kInteger, kIntegerSum, kReal}[static_cast<std::size_t>(Below(3))];
        windows.emplace_back(add(Window(scope, named, kind)), kind != kReal);
    }
    if (OneIn(8)) {
        const Sql first = Window(scope, named, kIntegerSum);
        windows.emplace_back(add(Words({first, "-", Window(scope, named, kInteger)})), true);
    }
    if (!from.isLarge && OneIn(4)) {
        add(ScalarSubquery(scope));
    }
    const Sql where = OneIn(2) ? Words({"WHERE", Condition(scope)}) : Sql{};
    const Sql query = Words({"SELECT", list, "FROM", from.text, where,
                             named.empty() ? "" : "WINDOW " + named + " AS (" + namedSpec + ")"});

    // The large table's rows are too many to compare: they are counted, or a few of them kept.
    if (from.isLarge && OneIn(2)) {
        string totals = "COUNT(*) AS n";
        for (const auto& [name, isInteger] : windows) {
            totals += ", MIN(x." + name + ") AS min" + name + ", MAX(x." + name + ") AS max" + name;
            if (isInteger) {
                totals += ", IFNULL(SUM(x." + name + "), 0) AS sum" + name;
            }
        }
        return {"SELECT " + totals + " FROM (" + query.ours + ") AS x",
                "SELECT " + totals + " FROM (" + query.theirs + ") AS x", false};
    }
    if (!from.isLarge && OneIn(2)) {
        return {query.ours, query.theirs, false};
    }
    // By windows' values, then by the ids of every table, which no two rows share.
    string order;
    // Sums of real numbers may differ in their last bits, and so tie in one order and not in the other.
    for (const auto& [name, isInteger] : windows) {
        if (isInteger && OneIn(2)) {
            order += (order.empty() ? "" : ", ") + name + Pick({"", " DESC"});
        }
    }
    for (const string& id : ids) {
        order += (order.empty() ? "" : ", ") + id + Pick({"", " DESC"});
    }
    const string limit = Plain({"ORDER BY", order, "LIMIT", to_string(1 + Below(from.isLarge ? 50 : 20)),
                                "OFFSET", to_string(Below(from.isLarge ? 1000 : 4))});
    return {query.ours + " " + limit, query.theirs + " " + limit, true};
}

WindowGenerator::Query WindowGenerator::GroupedQuery() {
    const From from = OneIn(3) ? Join(true) : Table(true);
    const Scope& scope = from.scope;
    const string a = scope.front();
    // Our HAVING reads the grouped rows, where the key's column must have the name of its field.
    const string name = Pick({"g", "k", "v"});
    const string key = a + "." + name;
    const string maximum = "MAX(" + Column(scope, "v") + ")";
    Sql list = Plain({key, "AS", name + ", COUNT(*) AS c1,", maximum, "AS c2"});
    // A group's key is the one column of its rows that a sub-query of the select list or of HAVING may read.
    if (!from.isLarge && scope.size() == 1 && OneIn(3)) {
        mGroupKey = key;
        list = Words({list, ",", ScalarSubquery(scope), "AS c3"});
    }
    const Sql where = OneIn(2) ? Words({"WHERE", Condition(scope)}) : Sql{};
    // Over a join our HAVING knows the columns by their names alone, which a sub-query cannot read.
    if (scope.size() == 1) {
        mGroupKey = key;
    }
    const Sql having = SubqueryTest({}, OneIn(2) ? "COUNT(*)" : maximum);
    const Sql query = Words({"SELECT", list, "FROM", from.text, where, "GROUP BY 1 HAVING", having});
    if (!from.isLarge && OneIn(2)) {
        return {query.ours, query.theirs, false};
    }
    const string limit = Plain({"ORDER BY", Pick({"c1 DESC, 1", "1 DESC", "c2, 1", "1"}), "LIMIT",
                                to_string(1 + Below(20)), "OFFSET", to_string(Below(3))});
    return {query.ours + " " + limit, query.theirs + " " + limit, true};
}

WindowGenerator::Query WindowGenerator::FilteredLargeQuery() {
    // A test of a number against a constant filters the large table on the road that the workers share.
    const string a = NewAlias();
    mLargeAliases.push_back(a);
    const string test =
        Plain({a + "." + Pick({"g", "k", "v", "id"}), Pick({">=", "<", "<>"}), to_string(Below(6))});
    const Sql window = Window({a}, "", OneIn(2) ? EWindowKind::kInteger : EWindowKind::kIntegerSum);
    const Sql query =
        Words({"SELECT COUNT(*) AS n, MIN(x.r) AS least, MAX(x.r) AS most, IFNULL(SUM(x.r), 0) AS total",
               "FROM (SELECT", a + ".id AS id,", window, "AS r FROM wl", a, "WHERE", test, ") AS x"});
    return {query.ours, query.theirs, false};
}

WindowGenerator::Query WindowGenerator::MakeQuery() {
    if (mIsLarge && mQueryCount++ == 0) {
        mAliasCount = 0;
        mLargeAliases.clear();
        mWithName.clear();
        return FilteredLargeQuery();
    }
    mAliasCount = 0;
    mUnionCount = 0;
    mLargeAliases.clear();
    mWithName.clear();
    mWithIsLarge = false;
    mGroupKey.clear();
    string with[2];
    if (OneIn(4)) {
        const std::size_t largeCount = mLargeAliases.size();
        // SQLite 3.40 also misreads the value of a sub-query in a WITH query on the right of a LEFT JOIN.
        const StValue maySelectSubquery(mMaySelectSubquery, false);
        const Sql query = DerivedQuery(true);
        mWithIsLarge = mLargeAliases.size() != largeCount;
        // A WITH query's name is case-sensitive in our dialect.
        mWithName = "wq";
        const string columns = OneIn(2) ? "" : "(id, g, k, v, d, s)";
        with[0] = Plain({"WITH", mWithName, columns, "AS (", query.ours, ") "});
        with[1] = Plain({"WITH", mWithName, columns, "AS (", query.theirs, ") "});
    }
    Query query = OneIn(5) ? GroupedQuery() : WindowQuery();
    query.ours = with[0] + query.ours;
    query.theirs = with[1] + query.theirs;
    return query;
}

}  // namespace ork::test
