/*
 * Builds random SQL text, and rows and names for other tests, from a seeded generator; nothing
 * here runs a statement. MakeViewQuery and MakeQuery store the readable views in mViews and
 * restart the alias counter, then Select lays a select list over the rows of ViewRows, whose
 * filters come from Condition, which reads mViews again for its sub-queries. Select yields i, j, d
 * and s in that order, so its results can be nested, joined by set operators and sorted by
 * position. ViewRows consults the list from put_ConstantViews, which must be set beforehand.
 * Adding, removing or reordering a draw from mRandom changes what a seed produces afterwards.
 */
#include "tests/Queries/ViewGenerator.h"

#include <algorithm>

namespace ork::test {
namespace {

using std::string;
using std::to_string;

// Empty words add neither text nor a space, so callers pass "" for an optional part: {"a", "",
// "b"} gives "a b".
string Words(std::initializer_list<string> inWords) {
    string text;
    for (const string& word : inWords) {
        text += (text.empty() || word.empty() ? "" : " ") + word;
    }
    return text;
}

/// Lower-case letters alone, which our collation and SQLite's bytes put in the same order.
const std::vector<string> kTexts = {"'a'", "'ab'", "'b'", "'ba'", "'c'", "'cab'", "''", "'abcab'"};

/// Orders that end in every column, so that only equal rows tie, and LIMIT keeps the same rows in both.
const std::vector<string> kTotalOrders = {"1, 2, 3, 4", "4 DESC, 3, 2, 1", "2 DESC, 1 DESC, 4, 3",
                                          "3, 4 DESC, 1, 2", "s, d DESC, j, i"};

}  // namespace

string ViewGenerator::MakeTables() {
    // The schema goes first because the records are inserted into its tables.
    return QueryGenerator::MakeSchema(false) + mQueries.MakeRecords();
}

string ViewGenerator::Row() {
    const auto orNull = [this](const string& inValue) { return OneIn(5) ? "NULL" : inValue; };
    const string i = orNull(to_string(Below(6) - 1));
    const string j = orNull(to_string(Below(6) - 1));
    // Halves from 0 to 5.5 are exact in binary, so comparing them involves no rounding: a draw of
    // 5 gives 2.500000.
    const string d = orNull(to_string(Below(12) / 2.0));
    // The items of a braced list are evaluated from left to right, which keeps the order of draws
    // fixed for a seed.
    return Words({"(", i, ",", j, ",", d, ",", orNull(Pick(kTexts)), ")"});
}

string ViewGenerator::MakeChange() {
    const string table = PickSmallTable();
    const string key = to_string(Below(6) - 1);
    switch (Below(6)) {
        case 0:
        case 1: {
            string rows = Row();
            // One to three rows in all, since the first is already drawn.
            for (int count = Below(3); count > 0; --count) {
                rows += ", " + Row();
            }
            return Words({"INSERT INTO", table, "VALUES", rows});
        }
        // A NULL i stays NULL, and repeated updates can carry i past 4, the highest value that Row
        // draws.
        case 2: return Words({"UPDATE", table, "SET i = i + 1 WHERE j =", key});
        case 3: return Words({"UPDATE", table, "SET s =", Pick(kTexts), ", d = NULL WHERE i =", key});
        case 4: return Words({"DELETE FROM", table, "WHERE s =", Pick(kTexts), "OR j =", key});
        default:
            return Words({"UPDATE", table, "SET j = NULL, d = 2.5 WHERE s LIKE", Pick({"'a%'", "'%b'"})});
    }
}

string ViewGenerator::MakeRefill(const string& inTable) {
    string text;
    // Between 0 and 12 rows; with 0 the text is empty and the table stays empty.
    for (int count = Below(13); count > 0; --count) {
        text += Words({"INSERT INTO", inTable, "VALUES", Row(), ";\n"});
    }
    return text;
}

string ViewGenerator::Source(const std::vector<string>& inViews) {
    // Three in four draws take a view when there is one; without views a base source is the only
    // choice.
    if (!inViews.empty() && !OneIn(4)) {
        return Pick(inViews);
    }
    return Pick({"t1", "t2", "t3", "v"});
}

string ViewGenerator::Condition(const string& inAlias) {
    const string key = to_string(Below(6) - 1);
    string test;
    switch (Below(8)) {
        case 0: test = Words({inAlias + ".i", Pick({"=", "<", ">=", "<>"}), key}); break;
        case 1: test = Words({inAlias + ".j IN (", key, ",", to_string(Below(6) - 1), ")"}); break;
        case 2:
            test = Words({inAlias + "." + Pick({"i", "j", "d", "s"}), "IS", OneIn(2) ? "NOT" : "", "NULL"});
            break;
        case 3: test = Words({inAlias + ".s LIKE", Pick({"'a%'", "'%b'", "'_'", "'%a%'"})}); break;
        case 4: test = Words({inAlias + ".d", Pick({">", "<="}), Pick({"1.5", "2", "3.5"})}); break;
        case 5: test = Words({inAlias + ".s", Pick({"<", ">="}), Pick(kTexts)}); break;
        // The bounds may be reversed, as in BETWEEN 4 AND 0, which matches no row.
        case 6: test = Words({inAlias + ".i BETWEEN", key, "AND", to_string(Below(6))}); break;
        default: test = Words({inAlias + ".j", Pick({"=", ">"}), key}); break;
    }
    if (!mViews.empty() && OneIn(6)) {
        // Our IN is never unknown, so it meets no NULLs.
        const string view = Pick(mViews);
        // The counter is shared with NewAlias, so an inner name such as y3 hides no outer alias,
        // nor the bare y of MakeQuery.
        const string inner = "y" + to_string(++mAliasCount);
        // The two sides replace NULL by different numbers: a NULL i is sought as 0, while a NULL j
        // in the view counts as 1. The EXISTS form needs no replacement, since a NULL on either
        // side just finds no row.
        test = OneIn(2) ? Words({"IFNULL(", inAlias + ".i, 0)", OneIn(3) ? "NOT" : "", "IN (SELECT IFNULL(",
                                 inner + ".j, 1)", "FROM", view, inner, ")"})
                        : Words({OneIn(3) ? "NOT" : "", "EXISTS (SELECT * FROM", view, inner, "WHERE",
                                 inner + ".i =", inAlias + ".j)"});
    }
    if (OneIn(4)) {
        // The parentheses keep an OR inside from regrouping with an enclosing AND. The recursion
        // has no fixed depth, but goes on only one time in four.
        return Words({"(", test, Pick({"AND", "OR"}), Condition(inAlias), ")"});
    }
    return OneIn(6) ? "NOT (" + test + ")" : test;
}

ViewGenerator::Rows ViewGenerator::ViewRows(const std::vector<string>& inViews) {
    const string left = NewAlias();
    const string first = Source(inViews);
    if (OneIn(3)) {
        const string right = NewAlias();
        const string second = Source(inViews);
        // SQLite 3.40 gives NULL for a sub-query in the select list of a view on the right of a LEFT JOIN in
        // some of the rows that the join finds.
        const bool mayJoinLeft = std::ranges::find(mConstantViews, second) == mConstantViews.end();
        const string type = mayJoinLeft ? Pick({"INNER", "LEFT"}) : "INNER";
        const string on = Words({left + "." + Pick({"i", "j"}), "=", right + "." + Pick({"i", "j"})});
        // A test on the right alias after a LEFT JOIN also sees the rows filled with NULLs, and
        // may drop them.
        const string where = OneIn(2) ? "WHERE " + Condition(Pick({left, right})) : "";
        // The left alias must come first, because Select takes its aggregates from the front one.
        return {Words({first, left, type, "JOIN", second, right, "ON", on, where}), {left, right}};
    }
    return {Words({first, left, OneIn(4) ? "" : "WHERE " + Condition(left)}), {left}};
}

string ViewGenerator::Columns(const std::vector<string>& inAliases) {
    string text;
    for (const string name : {"i", "j", "d", "s"}) {
        // Each column picks its alias separately, so a joined row can mix both sides, while AS
        // keeps the names that outer queries rely on.
        text += (text.empty() ? "" : ", ") + Pick(inAliases) + "." + name + " AS " + name;
    }
    return text;
}

string ViewGenerator::Select(const std::vector<string>& inViews) {
    const Rows rows = ViewRows(inViews);
    const string a = rows.aliases.front();
    // The grouped forms select only keys and aggregates, so no column depends on which row of a
    // group is read.
    switch (Below(6)) {
        case 0:
            return Words({"SELECT",
                          a + ".i AS i, COUNT(*) AS j, MIN(" + a + ".d) AS d, MAX(" + a + ".s) AS s FROM",
                          rows.text, "GROUP BY 1", OneIn(3) ? "HAVING COUNT(*) > 1" : ""});
        case 1:
            // Without GROUP BY this gives one row even over no input: both counts are 0, MAX and
            // MIN are NULL.
            return Words({"SELECT COUNT(*) AS i, COUNT(" + a + ".j) AS j, MAX(" + a + ".d) AS d, MIN(" + a +
                              ".s) AS s FROM",
                          rows.text});
        case 2:
            // Position 4 is s, so the key is the last column here, unlike the first form, which
            // groups by i.
            return Words(
                {"SELECT COUNT(DISTINCT " + a + ".i) AS i, MIN(" + a + ".j) AS j, MAX(" + a + ".d) AS d,",
                 a + ".s AS s FROM", rows.text, "GROUP BY 4"});
        default:
            return Words({"SELECT", OneIn(4) ? "DISTINCT" : "", Columns(rows.aliases), "FROM", rows.text});
    }
}

string ViewGenerator::MakeViewQuery(const std::vector<string>& inViews) {
    mAliasCount = 0;
    // Must be set before Select, since Condition draws its sub-query views from here.
    mViews = inViews;
    if (inViews.empty() || OneIn(4)) {
        return mQueries.MakeQuery().text;
    }
    const string text = Select(inViews);
    if (OneIn(4)) {
        // The counter is not restarted between the operands, so their aliases differ.
        return Words({text, Pick({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}), Select(inViews)});
    }
    if (OneIn(3)) {
        return Words({text, "ORDER BY", Pick(kTotalOrders), "LIMIT", to_string(1 + Below(8)),
                      OneIn(2) ? "OFFSET 1" : ""});
    }
    return text;
}

ViewGenerator::Query ViewGenerator::MakeQuery(const std::vector<string>& inViews) {
    mAliasCount = 0;
    mViews = inViews;
    string text;
    switch (Below(6)) {
        // Pick takes a remainder by the list's size, so inViews must not be empty.
        case 0: text = "SELECT * FROM " + Pick(inViews); break;
        case 1: {
            const string view = Pick(inViews);
            // Columns chooses between q and y for each column; both offer all four names.
            text = Words({"WITH q AS (", Select(inViews), ") SELECT", Columns({"q", "y"}), "FROM q JOIN",
                          view, "y ON q.i = y." + Pick({"i", "j"})});
            break;
        }
        case 2: {
            string first = "SELECT i, j, d, s FROM " + Pick(inViews);
            text = Words({first, Pick({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}),
                          "SELECT i, j, d, s FROM", Source(inViews)});
            break;
        }
        default: text = Select(inViews); break;
    }
    // None of the texts above ends in an ORDER BY of its own, so one can be appended; after a set
    // operator it sorts the combined result. Only then is isOrdered true, and only then may a
    // caller rely on the order of rows.
    if (OneIn(3)) {
        return {Words({text, "ORDER BY", Pick(kTotalOrders), "LIMIT", to_string(1 + Below(10)), "OFFSET",
                       to_string(Below(3))}),
                true};
    }
    return {text, false};
}

ViewGenerator::PivotRow ViewGenerator::MakePivotRow() {
    const auto orNull = [this](int inValue) { return OneIn(6) ? kNull : inValue; };
    PivotRow row;
    row.k = orNull(Below(4));
    row.g = Below(2);
    // Values run from -3 to 5, well clear of kNull; g alone among the numbers is never kNull.
    row.n = orNull(Below(9) - 3);
    row.c = Pick({"x", "x", "y", "y", "z", ""});
    return row;
}

ViewGenerator::Enumeration ViewGenerator::MakeEnumeration() {
    std::vector<string> words = {"ash", "bay", "cob", "dun", "elm", "fir", "gum", "hue", "ivy", "jet"};
    // Shuffling before the cut gives 2 to 8 distinct names whose positions need not follow the
    // alphabet. The result of std::shuffle for a seed may differ between standard libraries.
    std::shuffle(words.begin(), words.end(), mRandom);
    words.resize(2 + Below(7));
    Enumeration enumeration{words, {}};
    for (const string& word : words) {
        // Both lists share their indexes: the name at position 0, say ash, has ashe at position 0.
        enumeration.germanNames.push_back(word + "e");
    }
    return enumeration;
}

}  // namespace ork::test
