/*
 * Draws random records and random SQL conditions from a seed, and pairs the text of each condition
 * with a function that works out its truth for a record in a small model of SQL's three-valued
 * logic. MakeTable, MakeIndexes and MakeInsert write the statements that put the records into a
 * database. MakeCondition starts a fresh list of binds and descends through Node to Atom, whose
 * tests are built from operands that likewise carry text and value side by side. Truth functions
 * share the list of binds, so RedrawBinds changes their answers without a new text.
 */
#include "tests/Queries/ConditionGenerator.h"

#include <algorithm>
#include <array>
#include <memory>

namespace ork::test {
namespace {

using std::string;
using std::to_string;

// Node joins conditions at depths 0, 1 and 2 and takes an atom at 3, so a condition holds at most
// 2 * 2 * 2 = 8 atoms, not counting those inside a CASE.
constexpr int kMaxDepth = 3;
constexpr int kRecordCount = 24;
/// Enough records for a list that a query computes to be searched through an index.
constexpr int kLargeRecordCount = 600;

/// The kinds of values, each with its columns and literals.
enum EKind { kInteger, kReal, kText, kDate, kKindCount };

/// A value of the model: numbers (and days) compare as numbers, texts by their bytes, which for the
/// lower-case letters that the records hold is also the order of our collation and of SQLite's.
struct Value {
    // True by default, so that Value{} is the model's NULL throughout.
    bool isNull = true;
    double number = 0;
    string text;
};

/// Negative, zero or positive, or nothing when either is NULL.
std::optional<int> Compare(const Value& inLeft, const Value& inRight) {
    // Must come first: a NULL has number 0 and would otherwise compare as equal to a zero.
    if (inLeft.isNull || inRight.isNull) {
        return std::nullopt;
    }
    // Two numbers both have an empty text and fall through to the comparison below. A text against
    // a number differs here already, because texts start with a space, so the two are never equal.
    if (inLeft.text != inRight.text) {
        return inLeft.text < inRight.text ? -1 : 1;
    }
    return inLeft.number < inRight.number ? -1 : inLeft.number > inRight.number ? 1 : 0;
}

// Lifts a test that cannot be unknown into the three-valued logic.
ETruth Truth(bool inHolds) {
    return inHolds ? ETruth::kTrue : ETruth::kFalse;
}

// Unknown stays unknown; the other two swap.
ETruth Not(ETruth inTruth) {
    return inTruth == ETruth::kUnknown ? inTruth : Truth(inTruth == ETruth::kFalse);
}

// False outweighs unknown: a condition with one false side is false whatever the NULL on the other
// side stands for. Hence the test for false comes before the one for unknown.
ETruth And(ETruth inLeft, ETruth inRight) {
    if (inLeft == ETruth::kFalse || inRight == ETruth::kFalse) {
        return ETruth::kFalse;
    }
    return inLeft == ETruth::kUnknown || inRight == ETruth::kUnknown ? ETruth::kUnknown : ETruth::kTrue;
}

// By De Morgan, so that And alone holds the rules for unknown. Or(unknown, true) becomes
// Not(And(unknown, false)) = Not(false) = true, while Or(unknown, false) stays unknown.
ETruth Or(ETruth inLeft, ETruth inRight) {
    return Not(And(Not(inLeft), Not(inRight)));
}

// An operator as SQL writes it, with its test on the sign that Compare or RowOrder returns.
struct Operator {
    const char* text;
    bool (*holds)(int);
};

// The positions matter: = and <> must stay at 0 and 1, where Comparison and RowTest look for them
// with op <= 1 and op > 1, and <= and >= at 3 and 5, which the BETWEEN tests use. Conditions draw
// an operator with Below(6), so the number of entries is fixed there too.
constexpr Operator kOperators[] = {
    {"=", [](int inOrder) { return inOrder == 0; }}, {"<>", [](int inOrder) { return inOrder != 0; }},
    {"<", [](int inOrder) { return inOrder < 0; }},  {"<=", [](int inOrder) { return inOrder <= 0; }},
    {">", [](int inOrder) { return inOrder > 0; }},  {">=", [](int inOrder) { return inOrder >= 0; }}};

// A NULL on either side leaves no order, which makes the comparison unknown for all six operators.
ETruth Compared(const Operator& inOperator, const Value& inLeft, const Value& inRight) {
    const std::optional<int> order = Compare(inLeft, inRight);
    return order ? Truth(inOperator.holds(*order)) : ETruth::kUnknown;
}

// Many are prefixes or endings of others, so that comparisons and LIKE patterns come close to
// matching. None holds a quote, which matters because MakeInsert and Literal put them between
// quotes without escaping.
const std::vector<string> kTexts = {"", "a", "ab", "abc", "b", "ba", "c", "cab"};

// Expects a day from 1 to 31 and pads it to two digits: 7 becomes '2020-01-07', quotes included.
string DateText(int inDay) {
    return string("'2020-01-") + (inDay < 10 ? "0" : "") + to_string(inDay) + "'";
}

// Keeps at least one decimal, so that the literal still reads as a real number: 1.5 is printed as
// 1.500000 and cut to 1.5, while 2 is printed as 2.000000, cut to "2." and completed to 2.0.
string RealText(double inNumber) {
    string text = to_string(inNumber);
    text.erase(text.find_last_not_of('0') + 1);
    return text.back() == '.' ? text + "0" : text;
}

}  // namespace

/// An operand of a comparison: its text and its value for a record.
struct ConditionGenerator::Operand {
    // SQL text that stands for the same thing as the function below; whoever changes one must
    // change the other.
    string text;
    std::function<Value(const Record&)> value;
    /// Whether it can be NULL: a column, or a division by zero.
    bool mayBeNull = false;
    // Set for a bare column, not for a CASE around one. Comparison needs the difference for bound
    // NULLs.
    bool isColumn = false;
    /// The position of its bind value, or -1.
    int bind = -1;
};

ConditionGenerator::ConditionGenerator(std::uint32_t inSeed) : mRandom(inSeed) {
    // True means that the field gets a value; on false it stays empty, which is NULL.
    const auto orNull = [this] { return !OneIn(4); };
    // From 2 to 6 different values per column, few enough that records share values and conditions
    // find matches.
    const int range = 2 + Below(5);
    const int recordCount = OneIn(5) ? kLargeRecordCount : kRecordCount;
    // Ids run from 1 without gaps. The unique indexes rely on their being distinct, and RowTest on
    // every id up to the count having a record.
    for (int id = 1; id <= recordCount; ++id) {
        Record record{id, {}, {}, {}, {}, {}};
        if (orNull()) {
            record.a = Below(range) - 1;
        }
        if (orNull()) {
            record.b = Below(range) - 1;
        }
        if (orNull()) {
            // Steps of a half, so that some reals equal an integer and others fall between two.
            // With a range of 3 the values go from -1 to 1.5. Halves are exact in binary, so
            // equality is reliable.
            record.r = Below(2 * range) / 2.0 - 1;
        }
        if (orNull()) {
            record.s = kTexts[Below(static_cast<int>(kTexts.size()))];
        }
        if (orNull()) {
            record.dt = 1 + Below(range);
        }
        mRecords.push_back(record);
    }
}

// MakeInsert fills the columns by position, so the two must keep the same order. The column m has
// no field in a record. An empty inCheck leaves out the constraint.
string ConditionGenerator::MakeTable(const string& inName, const string& inCheck) {
    return "CREATE TABLE " + inName + " (id INT, a INT, b SMALLINT, r DOUBLE, s VARCHAR(20), dt DATE, m INT" +
           (inCheck.empty() ? "" : ", CHECK (" + inCheck + ")") + ");\n";
}

// Leaves out some of the indexes at random, so that the same condition can meet different sets of
// them.
string ConditionGenerator::MakeIndexes(const string& inTable) {
    const std::vector<string> indexes = {"UNIQUE (id)", "(a)",    "(b)",    "(r)",           "(s)",
                                         "(dt)",        "(a, b)", "(b, a)", "UNIQUE (id, a)"};
    string text;
    for (std::size_t index = 0; index < indexes.size(); ++index) {
        if (OneIn(3)) {
            continue;
        }
        const string& columns = indexes[index];
        const bool isUnique = columns.starts_with("UNIQUE");
        // The position in the list makes each name distinct even when others are skipped. For the
        // last entry and a table t the result is CREATE UNIQUE INDEX t_8 ON t (id, a); where
        // substr(7) has dropped the word UNIQUE and its space.
        text += string("CREATE ") + (isUnique ? "UNIQUE " : "") + "INDEX " + inTable + "_" +
                to_string(index) + " ON " + inTable + " " + (isUnique ? columns.substr(7) : columns) + ";\n";
    }
    return text;
}

// Writes the values in the order of MakeTable's columns, with NULL for each empty field and 0 for
// m.
string ConditionGenerator::MakeInsert(const string& inTable, const Record& inRecord) {
    const auto number = [](const auto& inValue) { return inValue ? to_string(*inValue) : string("NULL"); };
    return "INSERT INTO " + inTable + " VALUES (" + to_string(inRecord.id) + ", " + number(inRecord.a) +
           ", " + number(inRecord.b) + ", " + (inRecord.r ? RealText(*inRecord.r) : "NULL") + ", " +
           (inRecord.s ? "'" + *inRecord.s + "'" : "NULL") + ", " +
           (inRecord.dt ? DateText(*inRecord.dt) : "NULL") + ", 0);\n";
}

// Picks a column of the kind and a function that reads the same column from a record. With an
// empty alias the column stands unqualified.
ConditionGenerator::Operand ConditionGenerator::ColumnOperand(const string& inAlias, int inKind) {
    const string prefix = inAlias.empty() ? "" : inAlias + ".";
    // Takes a pointer to a member, so that one lambda serves the integer, real and day fields: an
    // empty field becomes NULL, any other a double.
    const auto number = [](auto inMember) {
        return [inMember](const Record& inRecord) {
            const auto& field = inRecord.*inMember;
            return field ? Value{false, static_cast<double>(*field), {}} : Value{};
        };
    };
    switch (inKind) {
        case kInteger:
            return OneIn(2) ? Operand{prefix + "a", number(&Record::a), true, true}
                            : Operand{prefix + "b", number(&Record::b), true, true};
        case kReal: return {prefix + "r", number(&Record::r), true, true};
        case kText:
            return {prefix + "s",
                    [](const Record& inRecord) {
                        // A space before every text keeps a text apart from every number in the model.
                        return inRecord.s ? Value{false, 0, " " + *inRecord.s} : Value{};
                    },
                    true, true};
        // A date is its day of the month in the model, which orders as the dates do since all lie
        // in one month.
        default: return {prefix + "dt", number(&Record::dt), true, true};
    }
}

// The ranges reach a little past those of the records: integers go from -2 to 4 where records hold
// -1 to 4 at most, and days from 1 to 7 where records stop at 6. Reals go from -1.5 to 4 in
// halves.
ConditionGenerator::Bind ConditionGenerator::DrawValue(int inKind) {
    switch (inKind) {
        case kInteger: return {inKind, false, double(Below(7) - 2)};
        case kReal: return {inKind, false, Below(12) / 2.0 - 1.5};
        case kText: return {inKind, false, 0, kTexts[Below(static_cast<int>(kTexts.size()))]};
        default: return {inKind, false, double(1 + Below(7))};
    }
}

// Gives new values to the binds of the latest condition. They change in place, so the truth
// functions that share the list follow, and kinds stay as they were because the text around the
// markers does not change.
void ConditionGenerator::RedrawBinds() {
    for (Bind& bind : *mBinds) {
        // Saved because the assignment below replaces the whole bind, this flag included.
        const bool mayBeNull = bind.mayBeNull;
        bind = DrawValue(bind.kind);
        bind.mayBeNull = mayBeNull;
        // NULL is drawn just for binds that Comparison has marked; the other tests do not model a
        // bound NULL.
        bind.isNull = mayBeNull && OneIn(3);
    }
}

// Writes a drawn value into the text or, when binding, a marker that refers to it. Dates are
// written out in either case.
ConditionGenerator::Operand ConditionGenerator::Literal(int inKind) {
    const Bind drawn = DrawValue(inKind);
    const auto valueOf = [](const Bind& inBind) {
        // A space before every text keeps a text apart from every number in the model.
        return inBind.isNull ? Value{}
                             : Value{false, inBind.kind == kText ? 0 : inBind.number,
                                     inBind.kind == kText ? " " + inBind.text : string()};
    };
    if (mIsBinding && inKind != kDate) {
        // Positions count from 0 and markers from 1, so the first bind of a condition is :1 in the
        // text and 0 in the list.
        const std::size_t position = mBinds->size();
        mBinds->push_back(drawn);
        // Looks the value up at each call instead of keeping it, which is what lets RedrawBinds
        // take effect. Sharing the list also keeps it alive for as long as the condition.
        Operand marker{":" + to_string(position + 1), [binds = mBinds, position, valueOf](const Record&) {
                           return valueOf((*binds)[position]);
                       }};
        marker.bind = static_cast<int>(position);
        return marker;
    }
    const string text = inKind == kInteger ? to_string(static_cast<int>(drawn.number))
                        : inKind == kReal  ? RealText(drawn.number)
                        : inKind == kText  ? "'" + drawn.text + "'"
                                           : DateText(static_cast<int>(drawn.number));
    return {text, [value = valueOf(drawn)](const Record&) { return value; }};
}

// The side that a column is tested against: another column, a NULL by division, or a literal,
// which for numbers may be of the other numeric kind.
ConditionGenerator::Operand ConditionGenerator::OperandOfKind(const string& inAlias, int inKind) {
    if (OneIn(3)) {
        return ColumnOperand(inAlias, inKind);
    }
    if (OneIn(12)) {
        // A division by zero is the one NULL that a condition may hold where a value stands.
        return {"(1 / 0)", [](const Record&) { return Value{}; }, true};
    }
    // A column of integers against a real number, and of reals against an integer, which an index of the
    // column must search by the number.
    const bool isNumber = inKind == kInteger || inKind == kReal;
    // The sum less the kind swaps the two: for kInteger 0 + 1 - 0 gives kReal, for kReal 0 + 1 - 1
    // gives kInteger. This needs no change as long as both names stay in the expression.
    return Literal(isNumber && OneIn(4) ? kInteger + kReal - inKind : inKind);
}

ConditionGenerator::Condition ConditionGenerator::MakeCondition(const string& inAlias,
                                                                const string& inQueried, bool inMayQuery) {
    // A new list, not a cleared one: an earlier condition still shares the old list and keeps its
    // values. Markers start again from :1.
    mBinds = std::make_shared<std::vector<Bind>>();
    return Node(inAlias, inQueried, inMayQuery, 0);
}

// Builds a tree from the leaves up: each level wraps the text of its parts in parentheses and
// their truth functions in a new one that holds copies of them.
ConditionGenerator::Condition ConditionGenerator::Node(const string& inAlias, const string& inQueried,
                                                       bool inMayQuery, int inDepth) {
    if (inDepth >= kMaxDepth || OneIn(3)) {
        return Atom(inAlias, inQueried, inMayQuery);
    }
    Condition left = Node(inAlias, inQueried, inMayQuery, inDepth + 1);
    // Cases 2 and 3 both fall to the default, so AND and OR together come up as often as NOT and
    // IS combined.
    switch (Below(4)) {
        case 0:
            return {"NOT (" + left.text + ")",
                    [truth = left.truth](const Record& inRecord) { return Not(truth(inRecord)); },
                    left.isSqlite, left.hasQuery};
        case 1: {
            static constexpr const char* kTests[] = {"TRUE",      "NOT TRUE", "FALSE",
                                                     "NOT FALSE", "UNKNOWN",  "NOT UNKNOWN"};
            // The names stand in pairs: test / 2 selects the truth asked for, and an odd test is
            // the negated form. The conditions below depend on that order.
            const int test = Below(6);
            return {"(" + left.text + ") IS " + kTests[test],
                    [truth = left.truth, test](const Record& inRecord) {
                        const ETruth of = truth(inRecord);
                        const ETruth wanted = test < 2   ? ETruth::kTrue
                                              : test < 4 ? ETruth::kFalse
                                                         : ETruth::kUnknown;
                        // Gives true or false even for an unknown operand. For NOT FALSE, test is
                        // 3 and wanted is false; an unknown operand makes this (false) != (true),
                        // which is true.
                        return Truth((of == wanted) != (test % 2 == 1));
                    },
                    // SQLite knows no IS UNKNOWN.
                    left.isSqlite && test < 4, left.hasQuery};
        }
        default: {
            Condition right = Node(inAlias, inQueried, inMayQuery, inDepth + 1);
            const bool isAnd = OneIn(2);
            return {"(" + left.text + (isAnd ? " AND " : " OR ") + right.text + ")",
                    [left = left.truth, right = right.truth, isAnd](const Record& inRecord) {
                        return isAnd ? And(left(inRecord), right(inRecord))
                                     : Or(left(inRecord), right(inRecord));
                    },
                    left.isSqlite && right.isSqlite, left.hasQuery || right.hasQuery};
        }
    }
}

ConditionGenerator::Condition ConditionGenerator::Atom(const string& inAlias, const string& inQueried,
                                                       bool inMayQuery) {
    // The last case is out of reach unless queries are allowed. Comparisons take two cases and so
    // come up twice as often as the others.
    switch (Below(inMayQuery ? 9 : 8)) {
        case 0:
        case 1: return Comparison(inAlias);
        case 2: return Between(inAlias);
        case 3: return InList(inAlias);
        case 4: return Like(inAlias);
        case 5: return RowTest(inAlias, inQueried, inMayQuery);
        case 6: {
            Operand column = ColumnOperand(inAlias, Below(kKindCount));
            const bool isNot = OneIn(2);
            return {column.text + (isNot ? " IS NOT NULL" : " IS NULL"),
                    [value = column.value, isNot](const Record& inRecord) {
                        // IS NULL looks at the flag alone, so the result is never unknown.
                        return Truth(value(inRecord).isNull != isNot);
                    }};
        }
        case 7: {
            const int kind = Below(kKindCount);
            Operand left = ColumnOperand(inAlias, kind);
            Operand right = OperandOfKind(inAlias, kind);
            const bool isNot = OneIn(2);
            return {left.text + (isNot ? " IS NOT DISTINCT FROM " : " IS DISTINCT FROM ") + right.text,
                    [left = left.value, right = right.value, isNot](const Record& inRecord) {
                        const Value l = left(inRecord);
                        const Value r = right(inRecord);
                        // Two NULLs are the same and a NULL differs from any value, so the result
                        // is never unknown: NULL IS DISTINCT FROM 3 is true. The flags are tested
                        // first because Compare has no answer for NULL.
                        const bool isSame = l.isNull || r.isNull ? l.isNull == r.isNull : Compare(l, r) == 0;
                        return Truth(isSame == isNot);
                    }};
        }
        default: return QueryTest(inAlias, inQueried);
    }
}

// Compares a column, or a CASE around an integer column, with an operand of the same kind, in
// either order. This is the one test whose binds may become NULL.
ConditionGenerator::Condition ConditionGenerator::Comparison(const string& inAlias) {
    const int kind = Below(kKindCount);
    Operand left = ColumnOperand(inAlias, kind);
    bool isSqlite = true;
    // The inner Atom gets no table and no leave to query, so a CASE brings no subquery into the
    // comparison.
    if (kind == kInteger && OneIn(6)) {
        // CASE takes a condition that is unknown for one that does not hold.
        Condition when = Atom(inAlias, {}, false);
        Operand otherwise = OneIn(2) ? ColumnOperand(inAlias, kInteger) : Literal(kInteger);
        isSqlite = when.isSqlite;
        // The new operand has no bind and is no column. A bind inside the CASE is therefore not
        // marked below and stays other than NULL, and a bound NULL on the other side is an
        // ordinary one.
        left = {"CASE WHEN " + when.text + " THEN " + left.text + " ELSE " + otherwise.text + " END",
                [when = when.truth, then = left.value, otherwise = otherwise.value](const Record& inRecord) {
                    return when(inRecord) == ETruth::kTrue ? then(inRecord) : otherwise(inRecord);
                },
                true};
    }
    Operand right = OperandOfKind(inAlias, kind);
    if (OneIn(3)) {
        // Moves text, value and bind number together, so a marker still finds its value wherever
        // it stands in the text.
        std::swap(left, right);
    }
    // Marks just an operand that is itself a marker.
    for (const Operand* operand : {&left, &right}) {
        if (operand->bind >= 0) {
            (*mBinds)[operand->bind].mayBeNull = true;
        }
    }
    const int op = Below(6);
    // A column compared with a bound NULL by = or <>, in that order, tests whether the column is NULL; every
    // other comparison with it is unknown.
    const int testsNull = left.isColumn && right.bind >= 0 && op <= 1 ? right.bind : -1;
    return {left.text + " " + kOperators[op].text + " " + right.text,
            [op, left = left.value, right = right.value, testsNull, binds = mBinds](const Record& inRecord) {
                // Asked at each call, since RedrawBinds can turn the bind into NULL and back. With
                // = the result is whether the column is NULL, with <> whether it is not, and
                // neither is unknown.
                if (testsNull >= 0 && (*binds)[testsNull].isNull) {
                    return Truth(left(inRecord).isNull == (op == 0));
                }
                return Compared(kOperators[op], left(inRecord), right(inRecord));
            },
            isSqlite};
}

// The lambda copies all three operands, so the condition does not depend on anything local to this
// call.
ConditionGenerator::Condition ConditionGenerator::Between(const string& inAlias) {
    const int kind = Below(kKindCount);
    Operand tested = ColumnOperand(inAlias, kind);
    Operand low = OperandOfKind(inAlias, kind);
    Operand high = OperandOfKind(inAlias, kind);
    const bool isNot = OneIn(2);
    const bool isSymmetric = OneIn(3);
    return {tested.text + (isNot ? " NOT" : "") + " BETWEEN " + (isSymmetric ? "SYMMETRIC " : "") + low.text +
                " AND " + high.text,
            [=](const Record& inRecord) {
                const Value x = tested.value(inRecord);
                Value l = low.value(inRecord);
                Value h = high.value(inRecord);
                const auto within = [&](const Value& inLow, const Value& inHigh) {
                    // The pair of >= and <= under And, so a NULL bound does not always give
                    // unknown: 5 BETWEEN NULL AND 3 is And(unknown, false) = false, and its
                    // negation is true.
                    return And(Compared(kOperators[5], x, inLow), Compared(kOperators[3], x, inHigh));
                };
                // SYMMETRIC accepts the bounds in either order: for 2 between 3 and 1, within(3,
                // 1) is false but within(1, 3) is true.
                const ETruth holds = isSymmetric ? Or(within(l, h), within(h, l)) : within(l, h);
                return isNot ? Not(holds) : holds;
            },
            // SQLite knows no SYMMETRIC.
            !isSymmetric};
}

// Tests a column against one to four operands, which may themselves be columns.
ConditionGenerator::Condition ConditionGenerator::InList(const string& inAlias) {
    const int kind = Below(kKindCount);
    Operand tested = ColumnOperand(inAlias, kind);
    std::vector<Operand> items;
    bool mayHoldNull = false;
    string text = tested.text + (OneIn(2) ? " NOT IN (" : " IN (");
    // Read back from the text, so that the choice drawn in the line above is made once; no column
    // name contains these words.
    const bool isNot = text.find(" NOT IN") != string::npos;
    for (int item = 0, count = 1 + Below(4); item < count; ++item) {
        items.push_back(OperandOfKind(inAlias, kind));
        // Columns count as well as the division by zero, as a record may hold NULL in them.
        mayHoldNull |= items.back().mayBeNull;
        text += (item == 0 ? "" : ", ") + items.back().text;
    }
    return {text + ")",
            [=](const Record& inRecord) {
                const Value x = tested.value(inRecord);
                // A NULL on the left is unknown for both forms, so NOT IN does not turn it into
                // true.
                if (x.isNull) {
                    return ETruth::kUnknown;
                }
                // NULL items are skipped.
                const bool isFound = std::ranges::any_of(
                    items, [&](const Operand& inItem) { return Compare(x, inItem.value(inRecord)) == 0; });
                // For a NULL item Compare returns nothing, which does not equal 0, so the item
                // neither matches nor makes the result unknown: 1 NOT IN (2, NULL) is true.
                return Truth(isFound != isNot);
            },
            // SQLite makes an item that is NULL unknown.
            !mayHoldNull};
}

// Matches the pattern by recursion over positions in the text and the pattern, trying each length
// that a % can cover.
ConditionGenerator::Condition ConditionGenerator::Like(const string& inAlias) {
    static const std::vector<string> kPatterns = {"a%", "%b", "_", "%a%", "", "%", "a_", "_a%", "c%b"};
    const string pattern = kPatterns[Below(static_cast<int>(kPatterns.size()))];
    const bool isNot = OneIn(2);
    Operand tested = ColumnOperand(inAlias, kText);
    return {tested.text + (isNot ? " NOT LIKE '" : " LIKE '") + pattern + "'", [=](const Record& inRecord) {
                const Value x = tested.value(inRecord);
                if (x.isNull) {
                    return ETruth::kUnknown;
                }
                // A std::function and not a plain lambda, because it calls itself by name.
                const std::function<bool(std::size_t, std::size_t)> match = [&](std::size_t inText,
                                                                                std::size_t inPattern) {
                    const string& text = x.text;
                    // The pattern is used up, which is a match just when the text is too. Testing
                    // this first also keeps the reads of pattern[inPattern] below within bounds.
                    if (inPattern == pattern.size()) {
                        return inText == text.size();
                    }
                    if (pattern[inPattern] == '%') {
                        // Runs up to and including the end, so that % can cover nothing or all the
                        // rest. For cab and c%b, the c matches, % first covers nothing and fails
                        // on a against b, then covers the a, and b matches at the end.
                        for (std::size_t from = inText; from <= text.size(); ++from) {
                            if (match(from, inPattern + 1)) {
                                return true;
                            }
                        }
                        return false;
                    }
                    return inText < text.size() &&
                           (pattern[inPattern] == '_' || pattern[inPattern] == text[inText]) &&
                           match(inText + 1, inPattern + 1);
                };
                // The model's texts begin with a space.
                return Truth(match(1, 0) != isNot);
            }};
}

namespace {

using Pair = std::pair<Value, Value>;

/// The first pair that is not equal decides, and a NULL in it gives unknown, as the guide says: for = and <>
/// too, where standard SQL would find (NULL, 1) = (2, 3) false.
std::optional<int> RowOrder(const Pair& inLeft, const Pair& inRight) {
    const std::optional<int> first = Compare(inLeft.first, inRight.first);
    // The second parts are looked at just when the first are equal: (1, 5) against (1, 3) gives 1,
    // and (1, NULL) against (2, 3) gives -1 without reaching the NULL.
    return first && *first == 0 ? Compare(inLeft.second, inRight.second) : first;
}

ETruth RowCompared(const Operator& inOperator, const Pair& inLeft, const Pair& inRight) {
    const std::optional<int> order = RowOrder(inLeft, inRight);
    return order ? Truth(inOperator.holds(*order)) : ETruth::kUnknown;
}

/// As in standard SQL, which IN and MATCH follow: rows differ once a pair differs, whatever the other.
ETruth RowsEqual(const Pair& inLeft, const Pair& inRight) {
    const auto equal = [](const Value& inA, const Value& inB) {
        const std::optional<int> order = Compare(inA, inB);
        return order ? Truth(*order == 0) : ETruth::kUnknown;
    };
    // And lets a pair that differs outweigh a NULL: (NULL, 1) against (2, 3) is And(unknown,
    // false) = false, where RowCompared gives unknown.
    return And(equal(inLeft.first, inRight.first), equal(inLeft.second, inRight.second));
}

/// MATCH as standard SQL has it, inForm 0 for the simple form, 1 for PARTIAL and 2 for FULL: a row of NULLs
/// matches (for FULL and PARTIAL; for the simple form a row with any NULL); a row of some NULLs fails FULL;
/// PARTIAL compares the parts that are not NULL. With UNIQUE the matching row must be the only one.
bool Matches(const Pair& inRow, const std::vector<Pair>& inRows, int inForm, bool inIsUnique) {
    // Adds the two flags as 0 or 1, so the forms can be told apart by how many parts are NULL.
    const int nulls = inRow.first.isNull + inRow.second.isNull;
    // Decided before the rows are looked at, so such a row matches even an empty result, and
    // UNIQUE makes no difference to it.
    if (nulls == 2 || (inForm == 0 && nulls == 1)) {
        return true;
    }
    if (inForm == 2 && nulls == 1) {
        return false;
    }
    // Past the returns above, a NULL part is left for PARTIAL alone, where it agrees with
    // anything. A NULL in a row of the query equals no part that has a value.
    const auto partEquals = [](const Value& inPart, const Value& inOther) {
        return inPart.isNull || Compare(inPart, inOther) == 0;
    };
    const auto count = std::ranges::count_if(inRows, [&](const Pair& inOther) {
        return partEquals(inRow.first, inOther.first) && partEquals(inRow.second, inOther.second);
    });
    return inIsUnique ? count == 1 : count > 0;
}

}  // namespace

ConditionGenerator::Condition ConditionGenerator::RowTest(const string& inAlias, const string& inQueried,
                                                          bool inMayQuery) {
    // Both pairs are integers, as rows convert nothing.
    const auto integer = [&] { return OneIn(3) ? ColumnOperand(inAlias, kInteger) : Literal(kInteger); };
    // The braces evaluate their elements from left to right, so binds are numbered in the order in
    // which the row is written.
    const auto literalRow = [&] {
        std::array<Operand, 2> row = {integer(), integer()};
        return row;
    };
    const auto valueOf = [](const std::array<Operand, 2>& inRow, const Record& inRecord) {
        return Pair{inRow[0].value(inRecord), inRow[1].value(inRecord)};
    };
    const auto textOf = [](const std::array<Operand, 2>& inRow) {
        return "(" + inRow[0].text + ", " + inRow[1].text + ")";
    };
    // The first part is a column, so the tested row varies with the record.
    const std::array<Operand, 2> left = {ColumnOperand(inAlias, kInteger), integer()};
    const string tested = textOf(left);
    // Forms 5 to 7 read a query and can be drawn just when one is allowed.
    const int form = Below(inMayQuery ? 8 : 5);
    const bool isNot = OneIn(2);
    const string no = isNot ? "NOT " : "";
    switch (form) {
        case 0: {
            const auto right = literalRow();
            const int op = Below(6);
            return {tested + " " + kOperators[op].text + " " + textOf(right),
                    [=](const Record& inRecord) {
                        return RowCompared(kOperators[op], valueOf(left, inRecord), valueOf(right, inRecord));
                    },
                    // SQLite compares rows by = and <> as standard SQL does.
                    op > 1};
        }
        case 1: {
            const auto low = literalRow();
            const auto high = literalRow();
            return {tested + " " + no + "BETWEEN " + textOf(low) + " AND " + textOf(high),
                    [=](const Record& inRecord) {
                        const Pair row = valueOf(left, inRecord);
                        // Orders whole rows, not each column by itself: (1, 5) lies between (1, 3)
                        // and (2, 0), as the first bound is decided by 5 against 3 and the second
                        // by 1 against 2.
                        const ETruth holds = And(RowCompared(kOperators[5], row, valueOf(low, inRecord)),
                                                 RowCompared(kOperators[3], row, valueOf(high, inRecord)));
                        return isNot ? Not(holds) : holds;
                    },
                    false};
        }
        case 2: {
            std::vector<std::array<Operand, 2>> items;
            string text = tested + " " + no + "IN (";
            for (int item = 0, count = 1 + Below(3); item < count; ++item) {
                items.push_back(literalRow());
                text += (item == 0 ? "" : ", ") + textOf(items.back());
            }
            return {text + ")",
                    [=](const Record& inRecord) {
                        // False is the neutral start for Or. Unlike in InList, a NULL counts here:
                        // (1, 2) IN ((1, NULL)) is unknown, and so is its negation.
                        ETruth found = ETruth::kFalse;
                        for (const auto& item : items) {
                            found = Or(found, RowsEqual(valueOf(left, inRecord), valueOf(item, inRecord)));
                        }
                        return isNot ? Not(found) : found;
                    },
                    false};
        }
        case 3:
            return {tested + " IS " + no + "NULL",
                    [=](const Record& inRecord) {
                        // The two forms are not opposites: for (NULL, 1) both IS NULL and IS NOT
                        // NULL are false.
                        const Pair row = valueOf(left, inRecord);
                        // NULL when both parts are, NOT NULL when neither is.
                        return Truth(isNot ? !row.first.isNull && !row.second.isNull
                                           : row.first.isNull && row.second.isNull);
                    },
                    false};
        case 4: {
            const auto right = literalRow();
            return {tested + " IS " + no + "DISTINCT FROM " + textOf(right),
                    [=](const Record& inRecord) {
                        const auto same = [](const Value& inA, const Value& inB) {
                            return inA.isNull || inB.isNull ? inA.isNull == inB.isNull
                                                            : Compare(inA, inB) == 0;
                        };
                        const Pair l = valueOf(left, inRecord);
                        const Pair r = valueOf(right, inRecord);
                        // Rows are the same when both pairs are, with two NULLs taken as the same.
                        // Comparing with isNot gives the plain form its negation.
                        return Truth((same(l.first, r.first) && same(l.second, r.second)) == isNot);
                    },
                    false};
        }
        default: break;
    }

    // The queries read the pairs (a, b) of records by their ids.
    const int count = static_cast<int>(mRecords.size());
    const int low = 1 + Below(count);
    // Form 5 compares with a single row, so both ends are the same id. The others take from low -
    // 1, which selects nothing, up to low + 3, which is four rows at most and fewer near the last
    // id.
    const int high = form == 5 ? low : low + Below(5) - 1;
    std::vector<Pair> rows;
    // Works out the result of the query once, from the records as they are now; the truth
    // functions keep copies.
    for (const Record& record : mRecords) {
        if (record.id >= low && record.id <= high) {
            const auto number = [](const std::optional<std::int64_t>& inField) {
                return inField ? Value{false, double(*inField), {}} : Value{};
            };
            rows.emplace_back(number(record.a), number(record.b));
        }
    }
    const string query = "(SELECT q.a" + string(form == 7 ? "" : ", q.b") + " FROM " + inQueried +
                         " q WHERE q.id BETWEEN " + to_string(low) + " AND " + to_string(high) + ")";
    Condition condition;
    condition.isSqlite = false;
    condition.hasQuery = true;
    if (form == 5) {
        const int op = Below(6);
        condition.text = tested + " " + kOperators[op].text + " " + query;
        condition.truth = [=](const Record& inRecord) {
            // The row exists because low lies between 1 and the number of records, and the ids in
            // that span have no gaps.
            return RowCompared(kOperators[op], valueOf(left, inRecord), rows.front());
        };
    } else if (form == 6) {
        // Serves both as the position in kForms and as the form that Matches expects, so the two
        // must be numbered alike.
        const int match = Below(3);
        const bool isUnique = OneIn(2);
        static constexpr const char* kForms[] = {"", "PARTIAL ", "FULL "};
        condition.text = tested + " MATCH " + (isUnique ? "UNIQUE " : "") + kForms[match] + query;
        condition.truth = [=](const Record& inRecord) {
            return Truth(Matches(valueOf(left, inRecord), rows,
                                 match == 0   ? 0
                                 : match == 1 ? 1
                                              : 2,
                                 isUnique));
        };
    } else {
        // No two rows equal; NULLs are equal to nothing.
        bool isUnique = true;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (std::size_t other = row + 1; other < rows.size(); ++other) {
                // Compares the first parts alone, since the query of this form selects just q.a. A
                // NULL makes Compare return nothing, which differs from 0, so two NULLs do not
                // clash.
                isUnique &= Compare(rows[row].first, rows[other].first) != 0;
            }
        }
        condition.text = no + "UNIQUE " + query;
        // The query does not refer to the outer record, so the answer is fixed here and the same
        // for each one.
        condition.truth = [holds = Truth(isUnique != isNot)](const Record&) { return holds; };
    }
    return condition;
}

ConditionGenerator::Condition ConditionGenerator::QueryTest(const string& inAlias, const string& inQueried) {
    // The rows of the query: the b of the records whose a is within a range, or none; or, with an alias to
    // correlate, whose a equals the record's column.
    using Values = std::vector<Value>;
    const auto b = [](const Record& inRecord) {
        return inRecord.b ? Value{false, double(*inRecord.b), {}} : Value{};
    };
    string rows;
    std::function<Values(const Record&)> rowsOf;
    // Without an alias there is no name by which the query could refer to the outer record, so it
    // stays independent.
    if (!inAlias.empty() && OneIn(2)) {
        Operand correlated = ColumnOperand(inAlias, kInteger);
        rows = " (SELECT q.b FROM " + inQueried + " q WHERE q.a = " + correlated.text + ")";
        // Holds a pointer to the generator's records, not a copy, so the generator must outlive
        // the condition and stay where it is. The rows are searched again for each outer record.
        rowsOf = [records = &mRecords, b, value = correlated.value](const Record& inRecord) {
            Values values;
            const Value wanted = value(inRecord);
            for (const Record& record : *records) {
                // A NULL on either side selects nothing, as q.a = NULL is not true for any row.
                if (record.a && Compare(Value{false, double(*record.a), {}}, wanted) == 0) {
                    values.push_back(b(record));
                }
            }
            return values;
        };
    } else {
        const int low = Below(6) - 2;
        // From low - 1 to low + 2. The lowest gives a range such as BETWEEN 2 AND 1, which selects
        // nothing and so tests the empty result.
        const int high = low + Below(4) - 1;
        rows = " (SELECT q.b FROM " + inQueried + " q WHERE q.a BETWEEN " + to_string(low) + " AND " +
               to_string(high) + ")";
        Values values;
        for (const Record& record : mRecords) {
            if (record.a && *record.a >= low && *record.a <= high) {
                // Rows whose b is NULL are kept, as EXISTS counts them and ALL and ANY become
                // unknown through them.
                values.push_back(b(record));
            }
        }
        rowsOf = [values](const Record&) { return values; };
    }
    Operand tested = ColumnOperand(inAlias, kInteger);
    Condition condition;
    condition.isSqlite = false;
    condition.hasQuery = true;
    switch (Below(4)) {
        case 0: {
            const bool isNot = OneIn(2);
            condition.text = tested.text + (isNot ? " NOT IN" : " IN") + rows;
            // Never unknown: NULL rows are skipped, and both forms are false for NULL.
            condition.truth = [=](const Record& inRecord) {
                const Value x = tested.value(inRecord);
                if (x.isNull) {
                    return ETruth::kFalse;
                }
                // Over an empty result nothing is found, so for a column that is not NULL, IN is
                // false and NOT IN true.
                const bool isFound = std::ranges::any_of(
                    rowsOf(inRecord), [&](const Value& inValue) { return Compare(x, inValue) == 0; });
                return Truth(isFound != isNot);
            };
            return condition;
        }
        case 1:
            condition.text = string(OneIn(2) ? "NOT " : "") + "EXISTS" + rows;
            condition.truth = [isNot = condition.text.starts_with("NOT"), rowsOf](const Record& inRecord) {
                // EXISTS asks just whether there are rows, whatever they hold, so it is never
                // unknown.
                return Truth(rowsOf(inRecord).empty() == isNot);
            };
            // Overrides the value set above; of the tests here, this one alone is offered to
            // SQLite.
            condition.isSqlite = true;
            return condition;
        default: {
            const int op = Below(6);
            const bool isAll = OneIn(2);
            // SOME and ANY are two spellings of one test, so the model does not record which was
            // drawn.
            condition.text = tested.text + " " + kOperators[op].text +
                             (isAll      ? " ALL"
                              : OneIn(2) ? " SOME"
                                         : " ANY") +
                             rows;
            condition.truth = [=](const Record& inRecord) {
                // The neutral start of And or Or, which is also the result for no rows: ALL is
                // then true and ANY false, even when the column is NULL.
                ETruth truth = isAll ? ETruth::kTrue : ETruth::kFalse;
                for (const Value& value : rowsOf(inRecord)) {
                    const ETruth compared = Compared(kOperators[op], tested.value(inRecord), value);
                    // A NULL row leaves the result unknown unless another row decides it: 3 > ALL
                    // over 1 and NULL is unknown, over 5 and NULL false, and 3 > ANY over 1 and
                    // NULL is true.
                    truth = isAll ? And(truth, compared) : Or(truth, compared);
                }
                return truth;
            };
            return condition;
        }
    }
}

}  // namespace ork::test
