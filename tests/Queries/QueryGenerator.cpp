#include "tests/Queries/QueryGenerator.h"

#include <algorithm>
#include <utility>

#include "ZShared/Objects/Scope.h"

// Operands are drawn in separate statements, or in a braced list, as the order in which those of + are
// evaluated differs between compilers.

namespace ork::test {
namespace {

using std::string;
using std::to_string;

constexpr int kMaxDepth = 3;
constexpr int kSmallKeyRange = 6;

struct TableShape {
    const char* name;
    int rowCount;
    int keyRange;
};

constexpr TableShape kTables[] = {{"t0", 0, 1},
                                  {"t1", 3, kSmallKeyRange},
                                  {"t2", 8, kSmallKeyRange},
                                  {"t3", 12, kSmallKeyRange},
                                  {"big", 400, 150}};

string Words(std::initializer_list<string> inWords) {
    string text;
    for (const string& word : inWords) {
        text += (text.empty() || word.empty() ? "" : " ") + word;
    }
    return text;
}

std::vector<string> Both(std::vector<string> inFirst, const std::vector<string>& inSecond) {
    inFirst.insert(inFirst.end(), inSecond.begin(), inSecond.end());
    return inFirst;
}

}  // namespace

string QueryGenerator::Pick(const std::vector<string>& inChoices) {
    return inChoices[mRandom() % inChoices.size()];
}

// Tables

namespace {

/// Lower-case letters alone, whose order is the same in our collation and in SQLite's bytes, and which
/// SQLite's LIKE, blind to case, matches as ours does.
const std::vector<string>& Texts() {
    static const std::vector<string> texts = {"'a'",
                                              "'ab'",
                                              "'b'",
                                              "'ba'",
                                              "'c'",
                                              "'cab'",
                                              "''",
                                              "'abcab'",
                                              "'babcabca'",
                                              "'cabcabcabcabcabcab'",
                                              "'abcabcabcabcabcabcabcabcabcab'"};
    return texts;
}

}  // namespace

string QueryGenerator::TextLiteral() {
    return Pick(Texts());
}

string QueryGenerator::MakeRow(int inKeyRange) {
    const auto orNull = [this](const string& inValue) { return OneIn(5) ? "NULL" : inValue; };
    const auto key = [&] { return to_string(Below(inKeyRange) - 1); };
    return Words({"(", orNull(key()), ",", orNull(key()), ",", orNull(to_string(Below(inKeyRange * 2) / 2.0)),
                  ",", orNull(TextLiteral()), ")"});
}

string QueryGenerator::MakeSchema(bool inIsTemporary) {
    const string create = inIsTemporary ? "CREATE TEMPORARY" : "CREATE";
    string text;
    for (const TableShape& table : kTables) {
        text += Words({create, "TABLE", table.name, "(i INT, j SMALLINT, d DOUBLE, s VARCHAR(40));\n"});
    }
    return text + create + " VIEW v AS SELECT t1.i, t2.j, t2.d, t1.s FROM t2 LEFT JOIN t1 ON t1.j = t2.i;\n" +
           create + " TABLE digits (n INT);\n";
}

string QueryGenerator::MakeRecords() {
    string text;
    for (const auto& [name, rowCount, keyRange] : kTables) {
        for (int row = 0; row < (mIsLarge && name == string("big") ? 0 : rowCount); ++row) {
            text += Words({"INSERT INTO", name, "VALUES", MakeRow(keyRange), ";\n"});
        }
    }
    if (mIsLarge) {
        return text + MakeLargeRecords() + "DELETE FROM big WHERE j = 2;\n";
    }
    return text + "DELETE FROM big WHERE j = 2 OR i > 140;\n";
}

string QueryGenerator::MakeLargeRecords() {
    string text;
    for (int digit = 0; digit < 10; ++digit) {
        text += "INSERT INTO digits VALUES (" + to_string(digit) + ");\n";
    }
    // Every row number once: five digits, and a sixth below 3.
    const string number = "(a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n + 100000 * g.n)";
    static_assert(kLargeRowCount == 300000);
    const string rows =
        " FROM digits a CROSS JOIN digits b CROSS JOIN digits c CROSS JOIN digits e CROSS JOIN digits f"
        " CROSS JOIN digits g WHERE g.n < 3";
    const std::vector<string> multipliers = {"7919", "104729", "31", "1", "65537", "3"};
    // A value of number * multiplier + offset within a range, NULL for some rows; keys ranges as narrow as
    // the small tables' meet them often, wide ones make many groups.
    const auto spread = [&](int inRange, const string& inTail) {
        const string nulls = Pick({"5", "7", "50", "1000"});
        return Words({"CASE WHEN", number, "*", Pick(multipliers), "%", nulls, "= 0 THEN NULL ELSE (", number,
                      "*", Pick(multipliers), "+", to_string(Below(1000)), ") %", to_string(inRange), inTail,
                      "END"});
    };
    mLargeKeyRange = std::stoi(Pick({"6", "150", "40000", "300000"}));
    const string i = spread(mLargeKeyRange, "- 1");
    const string j = spread(std::stoi(Pick({"6", "300", "30000"})), "- 1");
    const string d = spread(2 * std::stoi(Pick({"6", "150", "40000"})), "/ 2.0");
    // The texts of the small tables, and many more with digits inside, which both collations put before the
    // letters; a text that ends in one would be compared as a number.
    const std::vector<string>& texts = Texts();
    const std::size_t numbered = 1 + Below(2 * texts.size());
    string s = Words({"CASE (", number, "*", Pick(multipliers), "+", to_string(Below(100)), ") %",
                      to_string(texts.size() + numbered + 1)});
    for (std::size_t text = 0; text < texts.size() + numbered; ++text) {
        const string value = text < texts.size()
                                 ? texts[text]
                                 : Words({Pick(texts), "|| (", number, "*", Pick(multipliers), "%",
                                          Pick({"7", "1000", "300000"}), ") ||", Pick({"'a'", "'cb'"})});
        s = Words({s, "WHEN", to_string(text), "THEN", value});
    }
    return text + Words({"INSERT INTO big SELECT", i, ",", j, ",", d, ",", s, "ELSE NULL END", rows, ";\n"});
}

string QueryGenerator::MakeIndexes() {
    string text;
    for (const TableShape& table : kTables) {
        for (const string column : {"i", "j", "d", "s"}) {
            text +=
                Words({"CREATE INDEX", table.name + ("_" + column), "ON", table.name, "(", column, ");\n"});
        }
    }
    return text;
}

// Expressions

string QueryGenerator::Column(const Scope& inScope, const string& inName) {
    return Pick(inScope) + "." + inName;
}

string QueryGenerator::IntegerColumn(const Scope& inScope) {
    return Column(inScope, Pick({"i", "j"}));
}

string QueryGenerator::Integer(const Scope& inScope) {
    switch (Below(10)) {
        case 0: return Words({IntegerColumn(inScope), Pick({"+", "-", "*"}), IntegerColumn(inScope)});
        case 1: return Words({"IFNULL(", IntegerColumn(inScope), ",", to_string(Below(3)), ")"});
        case 2:
            return Words({"CASE WHEN", Column(inScope, "d"), "> 1 THEN", IntegerColumn(inScope), "ELSE",
                          IntegerColumn(inScope), "END"});
        case 3: {
            const string first = IntegerColumn(inScope);
            const string second = IntegerColumn(inScope);
            return Words({"COALESCE(", first, ",", second, ",", to_string(Below(3) - 1), ")"});
        }
        case 4:
            if (OneIn(3)) {
                const string tested = Column(inScope, "s");
                return Words(
                    {"CASE WHEN", tested, "LIKE 'a%' THEN NULL ELSE", IntegerColumn(inScope), "END"});
            }
            return IntegerColumn(inScope);
        default: return IntegerColumn(inScope);
    }
}

string QueryGenerator::Comparison() {
    return Pick({"=", "=", "<>", "<", "<=", ">", ">="});
}

/// It never says that two columns are equal, which in a list of tables would join them.
string QueryGenerator::Test(const Scope& inScope) {
    const string maybeNot = OneIn(3) ? "NOT" : "";
    const auto constant = [this] { return to_string(Below(kSmallKeyRange) - 1); };
    // A list of one to five items; our IN skips NULL items, so it has none.
    const auto list = [this](const auto& inItem) {
        string items = inItem();
        for (int count = Below(5); count > 0; --count) {
            items += ", " + inItem();
        }
        return "(" + items + ")";
    };
    switch (Below(12)) {
        case 0: return Words({Column(inScope, Pick({"i", "j", "d", "s"})), "IS", maybeNot, "NULL"});
        case 1: return Words({Integer(inScope), maybeNot, "BETWEEN", constant(), "AND", constant()});
        case 2: return Words({Integer(inScope), maybeNot, "IN", list(constant)});
        case 10: {
            const string low = TextLiteral();
            return Words({Column(inScope, "s"), maybeNot, "BETWEEN", low, "AND", TextLiteral()});
        }
        case 11: return Words({Column(inScope, "s"), maybeNot, "IN", list([this] { return TextLiteral(); })});
        case 3: return Words({Column(inScope, "s"), Comparison(), TextLiteral()});
        case 4:
            return Words({Column(inScope, "s"), maybeNot, "LIKE",
                          Pick({"'a%'", "'%b'", "'_a%'", "'%a%'", "'%b_'", "'a%b'", "'%ab%c%'", "'_'", "'%'",
                                "'%c_b%'"})});
        case 5: return Words({Column(inScope, Pick({"i", "d"})), Comparison(), Pick({"1.5", "2.0", "3"})});
        case 6: return Words({Integer(inScope), Pick({"<", "<>", ">="}), Integer(inScope)});
        case 7: return mDepth < kMaxDepth ? SubqueryTest(inScope) : Test(inScope);
        default: return Words({Integer(inScope), Comparison(), constant()});
    }
}

/// inSelected names the columns of the sub-query's table without an alias.
string QueryGenerator::Subquery(const Scope& inOuter, const string& inSelected) {
    const StValue deeper(mDepth, mDepth + 1);
    const StValue inSubquery(mIsInSubquery, true);
    const From from = Table();
    // Run for each of the large table's rows, a sub-query would take SQLite far too long.
    const bool mayCorrelate = !mIsLarge || std::ranges::none_of(inOuter, [this](const string& inAlias) {
        return std::ranges::find(mLargeAliases, inAlias) != mLargeAliases.end();
    });
    const string correlation =
        OneIn(3) || !mayCorrelate
            ? ""
            : Words({IntegerColumn(from.scope), Comparison(), IntegerColumn(inOuter), "AND"});
    return Words({"(SELECT", inSelected, "FROM", from.text, "WHERE", correlation, Test(from.scope), ")"});
}

string QueryGenerator::SubqueryTest(const Scope& inScope) {
    const string maybeNot = OneIn(2) ? "NOT" : "";
    switch (Below(3)) {
        case 0: return Words({maybeNot, "EXISTS", Subquery(inScope, "*")});
        case 1: {
            // Our IN is never unknown, so it gets no NULLs.
            const string tested = Words({"IFNULL(", Integer(inScope), ", 1)", maybeNot, "IN"});
            const string selected = Pick({"IFNULL(i, 0)", "IFNULL(j, 2)", "IFNULL(d, 0.5)"});
            string values = Subquery(inScope, selected);
            if (OneIn(4) && mMaySetOperate) {
                const string other = Subquery(inScope, selected);
                values = "(" + values.substr(1, values.size() - 2) +
                         Pick({" UNION ", " UNION ALL ", " EXCEPT "}) + other.substr(1);
            }
            return Words({tested, values});
        }
        default:
            return Words({Integer(inScope), Comparison(), Subquery(inScope, Pick({"MAX(i)", "COUNT(*)"}))});
    }
}

string QueryGenerator::Condition(const Scope& inScope) {
    switch (Below(6)) {
        case 0: return Words({"(", Test(inScope), "OR", Condition(inScope), ")"});
        case 1: return Words({Test(inScope), "AND", Condition(inScope)});
        case 2: return Words({"NOT (", Condition(inScope), ")"});
        default: return Test(inScope);
    }
}

// FROM

QueryGenerator::From QueryGenerator::Table() {
    const string alias = "a" + to_string(++mAliasCount);
    if (OneIn(mIsLarge ? 2 : 4) && (!mIsLarge || !mIsInSubquery) && std::exchange(mMayUseLargeTable, false)) {
        mLargeAliases.push_back(alias);
        return {"big " + alias, {alias}};
    }
    if (mDepth < kMaxDepth && OneIn(10)) {
        const StValue deeper(mDepth, kMaxDepth);
        const std::size_t largeCount = mLargeAliases.size();
        const string query = OneIn(3) && mMaySetOperate ? SetOperation() : Select();
        // Its rows may be as many as the large table's.
        if (mLargeAliases.size() != largeCount) {
            mLargeAliases.push_back(alias);
        }
        return {Words({"(", query, ") AS", alias}), {alias}, "", false, false, true};
    }
    const string table = OneIn(20) ? "t0" : Pick({"t1", "t2", "t2", "t3", "t3", "v"});
    return {Words({table, alias}), {alias}, "", false, false, table == "v"};
}

string QueryGenerator::Equality(const Scope& inLeft, const Scope& inRight) {
    if (OneIn(8)) {
        return Words({Column(inLeft, "s"), "=", Column(inRight, "s")});
    }
    const string left = IntegerColumn(inLeft);
    const string right = OneIn(6) ? Column(inRight, "d") : IntegerColumn(inRight);
    return OneIn(2) ? left + " = " + right : right + " = " + left;
}

/// Beside its equalities, an outer join takes only conditions on one table.
string QueryGenerator::OnCondition(const Scope& inLeft, const Scope& inRight, bool inIsInner) {
    string text = Equality(inLeft, inRight);
    if (OneIn(8)) {
        text += " AND " + Equality(inLeft, inRight);
    }
    if (OneIn(3)) {
        const Scope both = Both(inLeft, inRight);
        text += " AND " + Condition(inIsInner ? both : Scope{Pick(both)});
    }
    return text;
}

QueryGenerator::From QueryGenerator::Join(int inTableCount, bool inMayJoinOuterRight) {
    if (inTableCount == 1) {
        return Table();
    }
    // SQLite refuses many a RIGHT or FULL join beside a join in parentheses, saying that an ON reads the
    // tables to its right: a join that has one has none.
    const int rightCount = inTableCount > 2 && OneIn(3) ? 2 : 1;
    const From left = Join(inTableCount - rightCount, inMayJoinOuterRight && rightCount == 1);
    const From right = Join(rightCount, false);
    const bool isNested = left.isNested || rightCount == 2;
    const string operand = rightCount == 1 ? right.text : "(" + right.text + ")";
    const Scope both = Both(left.scope, right.scope);
    const bool readsQuery = left.readsQuery || right.readsQuery;
    if (OneIn(8) && std::exchange(mMayUseProduct, false)) {
        return {
            Words({left.text, "CROSS JOIN", operand}), both, "", isNested, left.hasOuterRight, readsQuery};
    }
    const bool mayJoinOuterRight = inMayJoinOuterRight && !isNested && !mMaySetOperate;
    const string type = mayJoinOuterRight ? Pick({"INNER", "INNER", "LEFT", "LEFT", "RIGHT", "FULL"})
                                          : Pick({"INNER", "INNER", "LEFT", "LEFT"});
    const string condition = OnCondition(left.scope, right.scope, type == "INNER");
    const bool hasOuterRight = left.hasOuterRight || type == "RIGHT" || type == "FULL";
    return {Words({left.text, type, "JOIN", operand, "ON", condition}),
            both,
            "",
            isNested,
            hasOuterRight,
            readsQuery};
}

QueryGenerator::From QueryGenerator::List(int inTableCount) {
    From list = Table();
    for (int count = 1; count < inTableCount; ++count) {
        const From next = Table();
        list.joinCondition += Equality(list.scope, next.scope) + " AND ";
        list.text += ", " + next.text;
        list.scope = Both(list.scope, next.scope);
        list.readsQuery = list.readsQuery || next.readsQuery;
    }
    return list;
}

// Queries

string QueryGenerator::PlainColumns(const Scope& inScope) {
    const bool asksSubquery = mDepth < kMaxDepth && OneIn(8);
    const string first = Integer(inScope);
    string second;
    if (asksSubquery) {
        second = Subquery(inScope, "MIN(j)");
    } else if (OneIn(8)) {
        second = Rank(inScope);
    } else {
        second = Integer(inScope);
    }
    return Words(
        {first, "AS i,", second, "AS j,", Column(inScope, "d"), "AS d,", Column(inScope, "s"), "AS s"});
}

/// A rank, which rows that tie share, so that it is the same whatever order the rows come in.
string QueryGenerator::Rank(const Scope& inScope) {
    const string function = Pick({"RANK()", "DENSE_RANK()"});
    const string partition = OneIn(2) ? "PARTITION BY " + Column(inScope, Pick({"i", "j", "s"})) : "";
    const string key = Column(inScope, Pick({"i", "j", "d", "s"}));
    const string second = OneIn(2) ? ", " + Column(inScope, Pick({"i", "j", "d", "s"})) : "";
    return Words({function, "OVER (", partition, "ORDER BY", key, Pick({"", "DESC"}), second, ")"});
}

/// Without the column i. Our sum of nothing is 0, and so is our average, which only groups take therefore,
/// as they are never empty. An average is a real number, which our CASE and COALESCE do not take beside an
/// integer: so it stands only in the select list of the outermost query.
string QueryGenerator::Aggregates(const Scope& inScope, bool inIsGrouped) {
    const bool mayAverage = inIsGrouped && mDepth == 0;
    const string column = OneIn(3) ? Integer(inScope) : IntegerColumn(inScope);
    std::vector<string> counts = {"COUNT(*)",
                                  "COUNT(" + column + ")",
                                  "COUNT(DISTINCT " + column + ")",
                                  "MAX(" + column + ")",
                                  "MIN(" + column + ")",
                                  "IFNULL(SUM(" + column + "), 0)",
                                  "IFNULL(SUM(DISTINCT " + column + "), 0)"};
    if (mayAverage) {
        counts.push_back("AVG(" + column + ")");
    }
    const string real = OneIn(3)
                            ? Words({Column(inScope, "d"), Pick({"*", "+", "-"}), IntegerColumn(inScope)})
                            : Column(inScope, "d");
    const string reals = Pick({"MIN(", "MIN(", "MAX(", mayAverage ? "AVG(" : "MAX("}) + real + ")";
    return Words(
        {Pick(counts), "AS j,", reals, "AS d,", Pick({"MIN(", "MAX("}), Column(inScope, "s"), ") AS s"});
}

QueryGenerator::From QueryGenerator::SelfJoin() {
    mMayUseLargeTable = false;
    const string left = "a" + to_string(++mAliasCount);
    const string right = "a" + to_string(++mAliasCount);
    mLargeAliases.insert(mLargeAliases.end(), {left, right});
    const string type = Pick({"INNER", "LEFT"});
    return {Words({"big", left, type, "JOIN big", right, "ON", left + ".i =", right + ".i"}), {left, right}};
}

string QueryGenerator::Select() {
    const int tableCount = 1 + Below(mDepth == 0 ? 4 : 2);
    // Only where its keys are far apart does the large table join itself in a time that SQLite can take.
    const bool joinsLargeTable =
        mIsLarge && mDepth == 0 && mMayUseLargeTable && mLargeKeyRange >= kLargeRowCount && OneIn(8);
    const From from = joinsLargeTable ? SelfJoin() : OneIn(5) ? List(tableCount) : Join(tableCount);
    const bool hasWhere = !from.joinCondition.empty() || !OneIn(3);
    const string rows =
        Words({"FROM", from.text, hasWhere ? "WHERE " + from.joinCondition + Condition(from.scope) : ""});
    switch (Below(8)) {
        case 0: return Words({"SELECT COUNT(*) AS i,", Aggregates(from.scope, false), rows});
        case 1:
            return Words(
                {"SELECT", Integer(from.scope), "AS i,", Aggregates(from.scope, true), rows, "GROUP BY 1"});
        case 2: {
            // Our HAVING takes only the aggregates of the select list; SQLite would read an alias in it as
            // the tables' column of that name.
            const string integer = Integer(from.scope);
            const string real = Column(from.scope, "d");
            const string counts = Words({"COUNT(*) AS j, MIN(", real, ") AS d,"});
            return Words({"SELECT", integer, "AS i,", counts, Column(from.scope, "s"), "AS s", rows,
                          "GROUP BY 1, 4",
                          Pick({"", "HAVING COUNT(*) > 1", "HAVING MIN(" + real + ") > 1.0"})});
        }
        case 3:
            return Words({"SELECT COUNT(*) AS i,", Aggregates(from.scope, true), rows, "GROUP BY",
                          Column(from.scope, "s"), "HAVING COUNT(*) > 1"});
        default: {
            // SQLite 3.40 keeps rows that fail an ON of a join after a RIGHT or FULL one, which reads the
            // table that the outer join made NULL, where the query is DISTINCT and the FROM reads a query
            // whose joins it flattens into its own.
            const bool isDistinct = OneIn(4) && !(from.hasOuterRight && from.readsQuery);
            return Words({"SELECT", isDistinct ? "DISTINCT" : "", PlainColumns(from.scope), rows});
        }
    }
}

/// Only we give INTERSECT precedence, so it comes first or not at all.
string QueryGenerator::SetOperation() {
    const string pair = Words({Select(), Pick({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}), Select()});
    return OneIn(3) ? Words({pair, Pick({"UNION", "UNION ALL", "EXCEPT"}), Select()}) : pair;
}

QueryGenerator::Query QueryGenerator::MakeQuery() {
    mAliasCount = 0;
    mLargeAliases.clear();
    mMayUseLargeTable = mIsLarge || OneIn(2);
    mMayUseProduct = !mMayUseLargeTable;
    // SQLite 3.40 loses rows, or refuses the query, where a RIGHT or FULL join and a set operation meet: it
    // drops the WHERE of an operand of a UNION ALL in FROM when another operand has a FULL JOIN, or all the
    // rows of a UNION ALL one of whose operands has a FULL and a RIGHT JOIN. A query has one or the other.
    mMaySetOperate = !OneIn(3);
    const string text = OneIn(5) && mMaySetOperate ? SetOperation() : Select();
    // The large table's rows are too many to compare each time: most of its queries keep a few.
    const bool readsLargeTable = mIsLarge && !mLargeAliases.empty();
    if (readsLargeTable ? OneIn(8) : !OneIn(4)) {
        return {text, false};
    }
    const bool isLong = readsLargeTable && OneIn(4);
    // By number and by name, which may also be that of a field that another column shows.
    const string order =
        Pick({"1, 2 DESC, 3, 4", "4 DESC, 3, 2, 1", "2 DESC, 1 DESC, 4, 3", "4 DESC, 1, 2 DESC, 3",
              "3, 4, 2, 1 DESC", "s DESC, i, j DESC, d", "d, s, j, i DESC"});
    return {Words({text, "ORDER BY", order, "LIMIT", to_string(isLong ? 1000 : 1 + Below(20)), "OFFSET",
                   to_string(Below(isLong ? 20000 : 3))}),
            true};
}

}  // namespace ork::test
