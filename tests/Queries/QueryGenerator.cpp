#include "tests/Queries/QueryGenerator.h"

#include <utility>

#include "ZShared/Objects/Scope.h"

// Operands are drawn in separate statements, or in a braced list, as the order in which those of + are
// evaluated differs between compilers.

namespace ork::test {
namespace {

using std::string;
using std::to_string;

constexpr int kMaxDepth = 2;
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

string QueryGenerator::TextLiteral() {
    return Pick({"'a'", "'ab'", "'b'", "'ba'", "'c'", "'cab'"});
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
        text += Words({create, "TABLE", table.name, "(i INT, j SMALLINT, d DOUBLE, s VARCHAR(8));\n"});
    }
    return text + create + " VIEW v AS SELECT t1.i, t2.j, t2.d, t1.s FROM t2 LEFT JOIN t1 ON t1.j = t2.i;\n";
}

string QueryGenerator::MakeRecords() {
    string text;
    for (const auto& [name, rowCount, keyRange] : kTables) {
        for (int row = 0; row < rowCount; ++row) {
            text += Words({"INSERT INTO", name, "VALUES", MakeRow(keyRange), ";\n"});
        }
    }
    return text + "DELETE FROM big WHERE j = 2 OR i > 140;\n";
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
    switch (Below(10)) {
        case 0: return Words({Column(inScope, Pick({"i", "j", "d", "s"})), "IS", maybeNot, "NULL"});
        case 1: return Words({Integer(inScope), maybeNot, "BETWEEN", constant(), "AND", constant()});
        case 2: return Words({Integer(inScope), maybeNot, "IN (", constant(), ",", constant(), ")"});
        case 3: return Words({Column(inScope, "s"), Comparison(), TextLiteral()});
        case 4: return Words({Column(inScope, "s"), maybeNot, "LIKE", Pick({"'a%'", "'%b'", "'_a%'"})});
        case 5: return Words({Column(inScope, Pick({"i", "d"})), Comparison(), Pick({"1.5", "2.0", "3"})});
        case 6: return Words({Integer(inScope), Pick({"<", "<>", ">="}), Integer(inScope)});
        case 7: return mDepth < kMaxDepth ? SubqueryTest(inScope) : Test(inScope);
        default: return Words({Integer(inScope), Comparison(), constant()});
    }
}

/// inSelected names the columns of the sub-query's table without an alias.
string QueryGenerator::Subquery(const Scope& inOuter, const string& inSelected) {
    const StValue deeper(mDepth, mDepth + 1);
    const From from = Table();
    const string correlation =
        OneIn(3) ? "" : Words({IntegerColumn(from.scope), Comparison(), IntegerColumn(inOuter), "AND"});
    return Words({"(SELECT", inSelected, "FROM", from.text, "WHERE", correlation, Test(from.scope), ")"});
}

string QueryGenerator::SubqueryTest(const Scope& inScope) {
    const string maybeNot = OneIn(2) ? "NOT" : "";
    switch (Below(3)) {
        case 0: return Words({maybeNot, "EXISTS", Subquery(inScope, "*")});
        case 1:
            // Our IN is never unknown, so it gets no NULLs.
            return Words({"IFNULL(", Integer(inScope), ", 1)", maybeNot, "IN",
                          Subquery(inScope, Pick({"IFNULL(i, 0)", "IFNULL(j, 2)", "IFNULL(d, 0.5)"}))});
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
    if (OneIn(4) && std::exchange(mMayUseLargeTable, false)) {
        return {"big " + alias, {alias}};
    }
    if (mDepth < kMaxDepth && OneIn(10)) {
        const StValue deeper(mDepth, kMaxDepth);
        return {Words({"(", OneIn(3) ? SetOperation() : Select(), ") AS", alias}), {alias}};
    }
    return {Words({OneIn(20) ? "t0" : Pick({"t1", "t2", "t2", "t3", "t3", "v"}), alias}), {alias}};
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

QueryGenerator::From QueryGenerator::Join(int inTableCount) {
    if (inTableCount == 1) {
        return Table();
    }
    const int rightCount = inTableCount > 2 && OneIn(3) ? 2 : 1;
    const From left = Join(inTableCount - rightCount);
    const From right = Join(rightCount);
    const string operand = rightCount == 1 ? right.text : "(" + right.text + ")";
    const Scope both = Both(left.scope, right.scope);
    if (OneIn(8) && std::exchange(mMayUseProduct, false)) {
        return {Words({left.text, "CROSS JOIN", operand}), both};
    }
    const string type = Pick({"INNER", "INNER", "LEFT", "LEFT", "RIGHT", "FULL"});
    const string condition = OnCondition(left.scope, right.scope, type == "INNER");
    return {Words({left.text, type, "JOIN", operand, "ON", condition}), both};
}

QueryGenerator::From QueryGenerator::List(int inTableCount) {
    From list = Table();
    for (int count = 1; count < inTableCount; ++count) {
        const From next = Table();
        list.joinCondition += Equality(list.scope, next.scope) + " AND ";
        list.text += ", " + next.text;
        list.scope = Both(list.scope, next.scope);
    }
    return list;
}

// Queries

string QueryGenerator::PlainColumns(const Scope& inScope) {
    const bool asksSubquery = mDepth < kMaxDepth && OneIn(8);
    return Words({Integer(inScope), "AS i,", asksSubquery ? Subquery(inScope, "MIN(j)") : Integer(inScope),
                  "AS j,", Column(inScope, "d"), "AS d,", Column(inScope, "s"), "AS s"});
}

/// Without the column i. Our sum of nothing is 0.
string QueryGenerator::Aggregates(const Scope& inScope) {
    const string column = IntegerColumn(inScope);
    return Words({Pick({"COUNT(*)", "COUNT(" + column + ")", "COUNT(DISTINCT " + column + ")",
                        "MAX(" + column + ")", "IFNULL(SUM(" + column + "), 0)"}),
                  "AS j, MIN(", Column(inScope, "d"), ") AS d,", Pick({"MIN(", "MAX("}), Column(inScope, "s"),
                  ") AS s"});
}

string QueryGenerator::Select() {
    const int tableCount = 1 + Below(mDepth == 0 ? 4 : 2);
    const From from = OneIn(5) ? List(tableCount) : Join(tableCount);
    const bool hasWhere = !from.joinCondition.empty() || !OneIn(3);
    const string rows =
        Words({"FROM", from.text, hasWhere ? "WHERE " + from.joinCondition + Condition(from.scope) : ""});
    switch (Below(8)) {
        case 0: return Words({"SELECT COUNT(*) AS i,", Aggregates(from.scope), rows});
        case 1:
        case 2:
            return Words(
                {"SELECT", Integer(from.scope), "AS i,", Aggregates(from.scope), rows, "GROUP BY 1"});
        case 3:
            return Words({"SELECT COUNT(*) AS i,", Aggregates(from.scope), rows, "GROUP BY",
                          Column(from.scope, "s"), "HAVING COUNT(*) > 1"});
        default: return Words({"SELECT", OneIn(4) ? "DISTINCT" : "", PlainColumns(from.scope), rows});
    }
}

/// Only we give INTERSECT precedence, so it comes first or not at all.
string QueryGenerator::SetOperation() {
    const string pair = Words({Select(), Pick({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}), Select()});
    return OneIn(3) ? Words({pair, Pick({"UNION", "UNION ALL", "EXCEPT"}), Select()}) : pair;
}

QueryGenerator::Query QueryGenerator::MakeQuery() {
    mAliasCount = 0;
    mMayUseLargeTable = OneIn(2);
    mMayUseProduct = !mMayUseLargeTable;
    const string text = OneIn(5) ? SetOperation() : Select();
    if (!OneIn(4)) {
        return {text, false};
    }
    return {Words({text, "ORDER BY", Pick({"1, 2 DESC, 3, 4", "4 DESC, 3, 2, 1"}), "LIMIT",
                   to_string(1 + Below(20)), "OFFSET", to_string(Below(3))}),
            true};
}

}  // namespace ork::test
