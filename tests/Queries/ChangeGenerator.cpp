/*
 * Makes up a random run of schema, row, change and transaction statements, each with one text for
 * our dialect and one for SQLite, and the queries that read the tables back. MakeSchema comes
 * first, then MakeRows, then MakeStep over and over, with MakeReads wherever the two sides are to
 * be read. The draws share mRandom, so an added or moved call changes what comes after it.
 * mIndexes records which indexes exist: MakeSchema creates from it, CreateOrDropIndex flips it and
 * MakeReads asks by it, so the statements must be run in the order in which they were made.
 */
#include "tests/Queries/ChangeGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

// Operands are drawn in separate statements, as the order in which those of + are evaluated differs between
// compilers. Texts hold lower-case letters only, which every collation orders as SQLite does, and never end
// in a digit, which the comparison would take for a number. Numbers stay small, as an INT that does not fit
// is refused here and widened in SQLite, and a real column only ever takes quarters, which both print alike.

namespace ork::test {
namespace {

using std::string;
using std::to_string;

using EKind = ChangeGenerator::EKind;

// The separator goes in only once text holds something, so the first part has none before it: a
// and b with a comma give "a, b". No parts give the empty text.
string Join(const std::vector<string>& inParts, const string& inSeparator) {
    string text;
    for (const string& part : inParts) {
        text += (text.empty() ? "" : inSeparator) + part;
    }
    return text;
}

/// Our NOT NULL refuses nothing and stores zero or the empty text for NULL; every such column has that
/// default, which SQLite then puts in the place of a NULL. Our primary key refuses NULL, and SQLite's takes
/// it unless told.
string ForSqlite(string inText) {
    // The two rewrites run one after the other over the copy in inText, so the caller's text stays
    // as it is and serves for our side.
    for (const auto& [ours, theirs] :
         {std::pair<string, string>{"NOT NULL DEFAULT", "NOT NULL ON CONFLICT REPLACE DEFAULT"},
          {"PRIMARY KEY", "PRIMARY KEY NOT NULL"}}) {
        // The search goes on behind the replacement. "PRIMARY KEY NOT NULL" holds "PRIMARY KEY"
        // itself, so a search from the same place would find it again and never end.
        for (std::size_t at = inText.find(ours); at != string::npos;
             at = inText.find(ours, at + theirs.size())) {
            inText.replace(at, ours.size(), theirs);
        }
    }
    return inText;
}

// The last are too long for their columns, which cut them.
/// Our VARCHAR(12) cuts a longer text, which SQLite's triggers do after the change, before the statement
/// ends.
string TextsCutInSqlite(const string& inCreate) {
    // "CREATE TABLE " is 13 characters long and the table names are one letter, so this takes the
    // name. It needs the plain text: with "CREATE RAM TABLE" the letter would stand elsewhere.
    const string table = inCreate.substr(13, 1);
    string triggers;
    for (std::size_t at = inCreate.find(" VARCHAR(12)"); at != string::npos;
         at = inCreate.find(" VARCHAR(12)", at + 1)) {
        // The column's name is the word before the type. at is the space in front of VARCHAR, and
        // the space before that one ends the previous word, so ", s VARCHAR(12)" gives s.
        const string column =
            inCreate.substr(inCreate.rfind(' ', at - 1) + 1, at - inCreate.rfind(' ', at - 1) - 1);
        // The trigger's own UPDATE leaves a text of 12 characters, for which the WHEN no longer
        // holds, so the cut happens once.
        const string cut = "WHEN length(NEW." + column + ") > 12 BEGIN UPDATE " + table + " SET " + column +
                           " = substr(NEW." + column + ", 1, 12) WHERE rowid = NEW.rowid; END";
        // Each column gets two triggers. The first six letters of the event make their names
        // differ, as in cut_p_s_INSERT and cut_p_s_UPDATE.
        for (const string& event : {string("INSERT"), "UPDATE OF " + column}) {
            triggers += "; CREATE TRIGGER cut_" + table + "_" + column + "_" + event.substr(0, 6) +
                        " AFTER " + event + " ON " + table + " " + cut;
        }
    }
    // Each trigger begins with "; ", so the result can be put straight behind the CREATE TABLE,
    // and is empty for a table without such a column.
    return triggers;
}

// The last two have 14 letters and lose two in a VARCHAR(12). "abcdefghijklmn" is then cut to
// "abcdefghijkl", which is in the list as well, so a cut text can equal one that was stored whole.
constexpr const char* kShortTexts[] = {"",
                                       "a",
                                       "ab",
                                       "abc",
                                       "b",
                                       "ba",
                                       "bca",
                                       "c",
                                       "cc",
                                       "zyx",
                                       "abcdefghijkl",
                                       "q",
                                       "abcdefghijklmn",
                                       "zyxwvutsrqponm"};

}  // namespace

// The key range must be no less than the row counts in MakeRows, which takes a distinct key for
// each row from it. The small value range makes repeats frequent, so that conditions match several
// rows.
ChangeGenerator::ChangeGenerator(std::uint32_t inSeed, EScale inScale)
    : mRandom(inSeed),
      mScale(inScale),
      mKeyRange(inScale == EScale::kSmall ? 120 : 80000),
      mValueRange(inScale == EScale::kSmall ? 24 : 2400) {
    // The columns stand in the order of the CREATE TABLE texts in MakeSchema. MakeRows inserts
    // without a list of columns and InsertRows goes by position, so a column added or moved in one
    // place must be in the other too. In mIndexes the two flags say whether CreateOrDropIndex may
    // drop the index and whether it exists at the start.
    mTables = {
        {"p",
         {{"k", EKind::kInteger},
          {"u", EKind::kInteger},
          {"a", EKind::kInteger},
          {"b", EKind::kReal},
          {"s", EKind::kText},
          {"l", EKind::kText},
          {"n", EKind::kInteger},
          {"d", EKind::kInteger}}},
        {"h",
         {{"a", EKind::kInteger},
          {"b", EKind::kReal},
          {"s", EKind::kText},
          {"l", EKind::kText},
          {"n", EKind::kReal}}},
        {"w", {{"id", EKind::kInteger}, {"v", EKind::kReal}, {"s", EKind::kText}, {"x", EKind::kReal}}},
        {"g", {{"x", EKind::kInteger}, {"y", EKind::kText}, {"z", EKind::kReal}}}};
    // The keys and unique columns are indexes too, which no statement drops.
    mIndexes = {{"p_k", {"p", {"k"}, false, true}},       {"p_u", {"p", {"u"}, false, true}},
                {"p_a", {"p", {"a"}, false, true}},       {"p_as", {"p", {"a", "s"}, false, true}},
                {"p_b", {"p", {"b"}, true, false}},       {"p_n", {"p", {"n"}, true, false}},
                {"p_l", {"p", {"l"}, true, false}},       {"h_sa", {"h", {"s", "a"}, true, false}},
                {"h_b", {"h", {"b"}, false, true}},       {"h_s", {"h", {"s"}, false, true}},
                {"h_ab", {"h", {"a", "b"}, false, true}}, {"h_a", {"h", {"a"}, true, true}},
                {"h_n", {"h", {"n"}, true, true}},        {"w_id", {"w", {"id"}, false, true}},
                {"w_v", {"w", {"v"}, false, true}},       {"w_x", {"w", {"x"}, true, true}},
                {"w_s", {"w", {"s"}, true, false}},       {"w_sx", {"w", {"s", "x"}, true, false}},
                {"g_xy", {"g", {"x", "y"}, false, true}}, {"g_x", {"g", {"x"}, false, true}},
                {"g_z", {"g", {"z"}, true, false}}};
}

// inChoices must not be empty. The result refers into it, so where a braced list is passed it must
// be used or copied within the same expression.
const string& ChangeGenerator::Pick(const std::vector<string>& inChoices) {
    return inChoices[mRandom() % inChoices.size()];
}

// Values

string ChangeGenerator::Real() {
    // At the small scale this is 0 to 95 quarters less 6, so -6 to 17.75; at the large scale it is
    // -600 to 1799.75. Quarters are exact in binary, so sums of them don't drift.
    return to_string(Below(mValueRange * 4) * 0.25 - mValueRange / 4.0);
}

// The texts hold no quote, so putting quotes around them is enough.
string ChangeGenerator::ShortText() {
    return "'" + string(kShortTexts[Below(std::size(kShortTexts))]) + "'";
}

string ChangeGenerator::LongText() {
    // At the large scale about one call in twenty makes a long text, which keeps the statements of
    // a thousand rows from growing huge.
    if (mScale == EScale::kLarge && !OneIn(20)) {
        return ShortText();
    }
    string pattern;
    const int patternLength = 1 + Below(20);
    for (int at = 0; at < patternLength; ++at) {
        pattern += static_cast<char>('a' + Below(26));
    }
    // The least length is 40 to 639 characters, or for one text in three up to 6039.
    const int length = 40 + Below(OneIn(3) ? 6000 : 600);
    string text = "'";
    // The opening quote counts in size(), so the loop stops once the text itself has at least
    // length characters. With a pattern of 7 and a length of 40 it stops after six repeats, at 42.
    while (text.size() <= static_cast<std::size_t>(length)) {
        text += pattern;
    }
    return text + "'";
}

// The columns with a rule of their own are known by name and must be tested before the kind: k, u
// and id are integers too, but draw from the range of the keys, and l is a text that may be long.
string ChangeGenerator::Value(const Column& inColumn) {
    if (inColumn.name == "k") {
        // A NULL here makes the INSERT fail, as the primary key refuses it on both sides. It is
        // kept rare so that most inserts go through.
        return OneIn(60) ? "NULL" : Key();
    }
    if (inColumn.name == "u" || inColumn.name == "id") {
        return OrNull(Key(), 4);
    }
    if (inColumn.name == "l") {
        return OrNull(LongText(), 2);
    }
    switch (inColumn.kind) {
        case EKind::kInteger: return OrNull(SmallInteger());
        case EKind::kReal: return OrNull(Real());
        case EKind::kText: return OrNull(ShortText());
    }
    return "NULL";
}

// Gives the list behind VALUES, as in "(1, 'a'), (2, NULL)", with the values in the order of
// inColumns. inCount must be at least 1 for the INSERT to be valid.
string ChangeGenerator::RowsOf(const Table& inTable, const std::vector<string>& inColumns, int inCount) {
    std::vector<string> rows;
    for (int row = 0; row < inCount; ++row) {
        std::vector<string> values;
        for (const string& name : inColumns) {
            // Each name must be a column of inTable, as the iterator is used without a test for
            // the end.
            const auto column = std::ranges::find(inTable.columns, name, &Column::name);
            values.push_back(Value(*column));
        }
        rows.push_back("(" + Join(values, ", ") + ")");
    }
    return Join(rows, ", ");
}

const ChangeGenerator::Table& ChangeGenerator::PickTable() {
    return mTables[Below(static_cast<int>(mTables.size()))];
}

// The name must be one in mTables, as nothing is returned for any other.
const ChangeGenerator::Table& ChangeGenerator::TableNamed(const string& inName) const {
    return *std::ranges::find(mTables, inName, &Table::name);
}

/// A condition on one or two columns, which some index may serve.
string ChangeGenerator::Condition(const Table& inTable) {
    // Tests one random column against a literal. A key column is tested against a key and others
    // against values from their own small range, so that a test often matches something.
    const auto test = [&] {
        const Column& column = inTable.columns[Below(static_cast<int>(inTable.columns.size()))];
        const bool isKey = column.name == "k" || column.name == "u" || column.name == "id";
        // The values are taken without OrNull, so these comparisons don't get a NULL literal;
        // NULLs are asked for with IS NULL.
        const auto value = [&] {
            if (isKey) {
                return Key();
            }
            switch (column.kind) {
                case EKind::kInteger: return SmallInteger();
                case EKind::kReal: return Real();
                // Equality with a long text would hardly match, so l is compared with one fixed
                // letter, which splits the texts about the middle of the alphabet.
                case EKind::kText: return column.name == "l" ? string("'m'") : ShortText();
            }
            return string("NULL");
        };
        switch (Below(6)) {
            case 0: return column.name + " IS NULL";
            case 1: return column.name + " = " + value();
            case 2: {
                // Two statements keep the order of the draws fixed. low may be above high, and
                // then the BETWEEN holds for no row, which is a case worth having.
                string low = value();
                string high = value();
                return column.name + " BETWEEN " + low + " AND " + high;
            }
            case 3: return column.name + " <> " + value();
            // The last two of the six choices come here, so a range is the most frequent test.
            default: return column.name + " " + Pick({"<", "<=", ">", ">="}) + " " + value();
        }
    };
    // InQuery calls this method again for its inner query with mDepth raised, so a query is never
    // nested within another.
    if (mDepth == 0 && OneIn(10)) {
        return InQuery(inTable);
    }
    // Both tests are drawn before the texts are put together, so the order of the draws is set by
    // these statements.
    string first = test();
    if (OneIn(4)) {
        string second = test();
        return first + Pick({" AND ", " OR "}) + second;
    }
    return first;
}

/// A test of a column against the rows of a query, which may read the table that the statement changes. Only
/// IN: our NOT IN skips the NULLs among the rows, where SQLite's is then unknown. A query may index the
/// columns that it matches, for good, and a CREATE INDEX on one would then be refused: both columns are of
/// indexes never dropped.
string ChangeGenerator::InQuery(const Table& inTable) {
    // outer is the table that the statement changes and column the one of it that is tested; table
    // and selected say what the inner query reads.
    struct Source {
        const char* outer;
        const char* column;
        const char* table;
        const char* selected;
    };
    // Each table of mTables needs at least one line here, or the draw below would have nothing to
    // choose from. A new line must keep to columns whose indexes are not droppable in mIndexes.
    constexpr Source kSources[] = {{"p", "a", "p", "a"},  {"p", "k", "w", "id"}, {"h", "b", "h", "b"},
                                   {"h", "b", "w", "v"},  {"h", "s", "h", "s"},  {"w", "v", "h", "b"},
                                   {"w", "id", "p", "u"}, {"g", "x", "p", "a"}};
    std::vector<const Source*> sources;
    for (const Source& source : kSources) {
        if (inTable.name == source.outer) {
            sources.push_back(&source);
        }
    }
    const Source& source = *sources[Below(static_cast<int>(sources.size()))];
    // Raised only while the inner condition is made, and lowered again so that the next statement
    // may have a query of its own.
    ++mDepth;
    const string condition = Condition(TableNamed(source.table));
    --mDepth;
    return string(source.column) + " IN (SELECT " + source.selected + " FROM " + source.table + " WHERE " +
           condition + ")";
}

// Statements

ChangeGenerator::Statement ChangeGenerator::Same(const string& inText, const string& inKind,
                                                 const string& inTable, bool inMayFailMidway) {
    // The same text goes to both sides. A statement that the dialects write differently, or for
    // which they compute differently, is built by its method with two texts instead.
    return {inText, inText, inKind, inMayFailMidway, inTable};
}

std::vector<ChangeGenerator::Statement> ChangeGenerator::MakeSchema() const {
    std::vector<Statement> statements;
    for (const string text :
         {"CREATE TABLE p (k INT PRIMARY KEY, u INT UNIQUE, a INT, b DOUBLE, s VARCHAR(12), l TEXT,"
          " n INT NOT NULL DEFAULT 0, d INT DEFAULT 7)",
          "CREATE TABLE h (a INT, b DOUBLE, s VARCHAR(12), l TEXT, n DOUBLE NOT NULL DEFAULT 0)",
          "CREATE TABLE w (id INT UNIQUE, v DOUBLE NOT NULL DEFAULT 0, s VARCHAR(12) NOT NULL DEFAULT '', x "
          "DOUBLE)",
          // No column of the unique pair takes NULL: ours holds two pairs with a NULL at one place equal,
          // SQLite never.
          "CREATE TABLE g (x INT NOT NULL DEFAULT 0, y VARCHAR(12) NOT NULL DEFAULT '', z DOUBLE,"
          " CONSTRAINT g_xy UNIQUE (x, y))"}) {
        // "CREATE TABLE" is 12 characters, so what is kept begins at the space before the name.
        // Only our text changes, as SQLite has no such tables.
        const string ours = std::getenv("QUILLFERN_CHANGE_RAM") ? "CREATE RAM TABLE" + text.substr(12) : text;
        // The triggers are made from text and not from ours, as they find the table's name by its
        // position. SQLite's text thus holds several statements, divided by semicolons.
        statements.push_back({ours, ForSqlite(text) + TextsCutInSqlite(text), "create", false});
    }
    for (const auto& [name, index] : mIndexes) {
        // These four come with the PRIMARY KEY and UNIQUE of the tables, so a CREATE INDEX for
        // them would make them twice. An index that is not present at the start is left to
        // CreateOrDropIndex.
        const bool isOfAConstraint = name == "p_k" || name == "p_u" || name == "w_id" || name == "g_xy";
        if (index.isPresent && !isOfAConstraint) {
            statements.push_back(
                Same("CREATE INDEX " + name + " ON " + index.table + " (" + Join(index.columns, ", ") + ")",
                     "create index", index.table));
        }
    }
    return statements;
}

// Fills the tables in statements of 10 rows, or of 1000 at the large scale: the 60 rows of h make
// 6 statements at the small scale and its 18,000 make 18 at the large one.
std::vector<ChangeGenerator::Statement> ChangeGenerator::MakeRows() {
    const bool isSmall = mScale == EScale::kSmall;
    const std::pair<string, int> counts[] = {{"p", isSmall ? 40 : 3000},
                                             {"h", isSmall ? 60 : 18000},
                                             {"w", isSmall ? 30 : 20000},
                                             {"g", isSmall ? 30 : 5000}};
    const int rowsPerStatement = isSmall ? 10 : 1000;
    std::vector<Statement> statements;
    for (const auto& [name, count] : counts) {
        const Table& table = TableNamed(name);
        // The keys of the first rows are distinct, in no order, so that no statement of them fails.
        std::vector<int> keys(static_cast<std::size_t>(mKeyRange));
        // Every number from 0 to mKeyRange - 1 stands in keys once, so taking them by row number
        // never repeats one, also across the statements of a table.
        std::iota(keys.begin(), keys.end(), 0);
        std::ranges::shuffle(keys, mRandom);
        std::vector<int> uniques = keys;
        // Shuffled a second time, so that u doesn't follow k and the two indexes of p order its
        // rows differently.
        std::ranges::shuffle(uniques, mRandom);
        std::vector<string> columns;
        for (const Column& column : table.columns) {
            columns.push_back(column.name);
        }
        for (int first = 0; first < count; first += rowsPerStatement) {
            std::vector<string> rows;
            for (int row = first; row < std::min(count, first + rowsPerStatement); ++row) {
                std::vector<string> values;
                for (const Column& column : table.columns) {
                    if (column.name == "k") {
                        // k, u and id don't go through Value here, as its random keys could repeat
                        // and k could be NULL.
                        values.push_back(to_string(keys[static_cast<std::size_t>(row)]));
                    } else if (column.name == "u" || column.name == "id") {
                        values.push_back(OrNull(to_string(uniques[static_cast<std::size_t>(row)]), 4));
                    } else {
                        values.push_back(Value(column));
                    }
                }
                rows.push_back("(" + Join(values, ", ") + ")");
            }
            // The pairs of g may repeat.
            statements.push_back(
                Same("INSERT INTO " + name + " VALUES " + Join(rows, ", "), "fill", name, true));
        }
    }
    if (!isSmall) {
        // More than 65,536 changes of one index are sorted by the workers, and a change of every row of h
        // then makes that many.
        for (int doubling = 0; doubling < 2; ++doubling) {
            // Each run doubles h: 18,000 rows become 36,000 and then 72,000, which is above
            // 65,536. h has no unique column, so the copies cannot collide.
            statements.push_back(Same("INSERT INTO h SELECT a, b, s, l, n FROM h", "fill", "h"));
        }
    }
    return statements;
}

// Makes a row or many for a random table. The keys are drawn at random and may be taken already,
// so a failing INSERT is an expected outcome.
ChangeGenerator::Statement ChangeGenerator::Insert() {
    const Table& table = PickTable();
    std::vector<string> columns;
    for (const Column& column : table.columns) {
        // Columns left out take their defaults.
        const bool hasDefault = column.name == "n" || column.name == "d" || column.name == "l" ||
                                (table.name == "w" && column.name != "id") || table.name == "g";
        // A column without a default is always named. The others are left out one time in three.
        if (!hasDefault || !OneIn(3)) {
            columns.push_back(column.name);
        }
    }
    const bool isMany = OneIn(3);
    // Many means 2 to 21 rows at the small scale and 50 to 1049 at the large one. Only such a
    // statement can fail with some of its rows already written, so isMany also goes in as the flag
    // for that.
    const int count = !isMany ? 1 : mScale == EScale::kSmall ? 2 + Below(20) : 50 + Below(1000);
    return Same("INSERT INTO " + table.name + " (" + Join(columns, ", ") + ") VALUES " +
                    RowsOf(table, columns, count),
                isMany ? "insert rows" : "insert row", table.name, isMany);
}

ChangeGenerator::Statement ChangeGenerator::InsertSelect() {
    // From -60 to 59 at the small scale, so shifted keys partly hit keys that exist and partly
    // fall outside them, below zero as well.
    const string offset = to_string(Below(mKeyRange) - mKeyRange / 2);
    switch (Below(6)) {
        case 4: {
            const string condition = Condition(TableNamed("p"));
            // DISTINCT sorts, and so indexes, its columns: none of those is one that a CREATE INDEX names.
            return Same("INSERT INTO h (a, s) SELECT DISTINCT a, s FROM p WHERE " + condition,
                        "insert select", "h");
        }
        case 5: {
            const string condition = Condition(TableNamed("p"));
            const string count = to_string(1 + Below(mScale == EScale::kSmall ? 10 : 2000));
            // The ORDER BY is needed for the LIMIT: k is unique and never NULL, so both sides take
            // the same rows.
            return Same("INSERT INTO w (id, v, s) SELECT k + " + offset + ", b, s FROM p WHERE " + condition +
                            " ORDER BY k LIMIT " + count,
                        "insert select unique", "w", true);
        }
        case 0: {
            const string condition = Condition(TableNamed("p"));
            return Same("INSERT INTO h (a, b, s, l, n) SELECT a, b, s, l, n FROM p WHERE " + condition,
                        "insert select", "h");
        }
        case 1: {
            // The rows that the statement adds are not among those that it reads.
            const string condition = Condition(TableNamed("h"));
            return Same("INSERT INTO h (a, b, s) SELECT a + 1, b, s FROM h WHERE " + condition,
                        "insert select itself", "h");
        }
        case 2: {
            const string condition = Condition(TableNamed("h"));
            // a repeats among the rows of h, so two rows selected often give the same id, and the
            // statement then fails after some rows are in.
            return Same(
                "INSERT INTO w (id, v, s, x) SELECT a + " + offset + ", b, s, n FROM h WHERE " + condition,
                "insert select unique", "w", true);
        }
        default: {
            const string condition = Condition(TableNamed("p"));
            // u is copied unchanged into its own table, so a selected row whose u is not NULL
            // collides with the row it came from. Only rows with a NULL in u can be added, and
            // only if their shifted k is free.
            return Same("INSERT INTO p (k, u, a, b, s, n) SELECT k + " + offset +
                            ", u, a, b, s, n FROM p WHERE " + condition,
                        "insert select key", "p", true);
        }
    }
}

// Changes rows found by their key, mostly one at a time. Both keys are drawn before the choice,
// and either may belong to no row, in which case nothing is changed for it.
ChangeGenerator::Statement ChangeGenerator::UpdateByKey() {
    const string key = Key();
    const string other = Key();
    switch (Below(7)) {
        case 0: {
            const string a = OrNull(SmallInteger());
            const string s = OrNull(ShortText());
            return Same("UPDATE p SET a = " + a + ", s = " + s + " WHERE k = " + key, "update by key", "p");
        }
        // other may be taken, and the statement then fails. At most one row matches, so there is
        // no half-done state to allow for.
        case 1: return Same("UPDATE p SET k = " + other + " WHERE k = " + key, "update key", "p");
        case 2: {
            const string u = OrNull(Key(), 3);
            return Same("UPDATE p SET u = " + u + " WHERE k = " + key, "update unique", "p");
        }
        case 3:
            // With keys 3 and 9 both there, whichever row is written first meets the other's key
            // still in place, so the failure doesn't depend on the order. With only one of them
            // there, it moves to the other key.
            return Same("UPDATE p SET k = CASE WHEN k = " + key + " THEN " + other + " ELSE " + key +
                            " END WHERE k = " + key + " OR k = " + other,
                        "swap keys", "p", true);
        case 4: {
            const string v = OrNull(Real(), 3);
            const string x = OrNull(Real());
            return Same("UPDATE w SET v = " + v + ", x = " + x + " WHERE id = " + key, "update by key", "w");
        }
        // n is NOT NULL and ends as 0, while d may be NULL and does not fall back to its default
        // of 7.
        case 5: return Same("UPDATE p SET n = NULL, d = NULL WHERE k = " + key, "update to null", "p");
        default: {
            const string l = OrNull(LongText(), 3);
            return Same("UPDATE p SET l = " + l + " WHERE k = " + key, "update long text", "p");
        }
    }
}

ChangeGenerator::Statement ChangeGenerator::UpdateIndexed() {
    // One time in four there is no condition, and the statement then changes every row of the
    // table.
    const auto where = [&](const string& inTable) {
        return OneIn(4) ? string() : " WHERE " + Condition(TableNamed(inTable));
    };
    switch (Below(31)) {
        case 28: {
            const string a = OrNull(SmallInteger());
            return Same("UPDATE p SET a = " + a + where("p"), "update constant", "p");
        }
        case 29: {
            const string x = SmallInteger();
            return Same("UPDATE g SET x = " + x + where("g"), "update unique pairs", "g", true);
        }
        case 30: {
            const string b = OrNull(Real());
            return Same("UPDATE h SET a = NULL, b = " + b + where("h"), "update constant", "h");
        }
        case 27: {
            // Out of the range of the keys that the other statements write, and back.
            const string offset = OneIn(2) ? to_string(mKeyRange) : "-" + to_string(mKeyRange);
            Statement statement =
                Same("UPDATE p SET k = k + " + offset + where("p"), "update keys", "p", true);
            // With offset 120 and rows of keys 5 and 125, writing 5 first fails on the 125 that is
            // still there, while writing 125 first frees it.
            statement.isOrderDependent = true;
            return statement;
        }
        case 24:
            // id is unique, so the inner query gives at most one value. Where no row of w matches,
            // b becomes NULL.
            return Same("UPDATE p SET b = (SELECT v FROM w WHERE w.id = p.k)" + where("p"),
                        "update from query", "p");
        case 25:
            return Same("UPDATE w SET x = (SELECT b FROM p WHERE p.u = w.id), v = v + 0.25" + where("w"),
                        "update from query", "w");
        case 26: {
            // The rows are drawn once and go into both texts. Drawn for each text, they would
            // differ.
            const string rows = RowsOf(TableNamed("w"), {"id", "v", "s"}, 1 + Below(4));
            // VALUES(v) and excluded.v both mean the value that the refused row would have had. id
            // is the only unique column of w, so naming it for SQLite covers each conflict that
            // ours can meet.
            return {"INSERT INTO w (id, v, s) VALUES " + rows +
                        " ON DUPLICATE KEY UPDATE v = VALUES(v), x = x + 1",
                    "INSERT INTO w (id, v, s) VALUES " + rows +
                        " ON CONFLICT (id) DO UPDATE SET v = excluded.v, x = x + 1",
                    "insert or update", true, "w"};
        }
        case 21: {
            Statement statement =
                Same("UPDATE g SET x = x + 1" + where("g"), "update unique pairs", "g", true);
            // With (1, 'a') and (2, 'a'), writing the first row first collides with the second,
            // while the other order goes through.
            statement.isOrderDependent = true;
            return statement;
        }
        case 22: {
            const string y = ShortText();
            // Rows that share an x end up with the same pair whichever is written first, so this
            // may fail midway and still doesn't depend on the order.
            return Same("UPDATE g SET y = " + y + where("g"), "update unique pairs", "g", true);
        }
        case 23: {
            Statement statement =
                Same("UPDATE g SET z = z + 0.25, x = x - 1" + where("g"), "update unique pairs", "g", true);
            statement.isOrderDependent = true;
            return statement;
        }
        case 15: return Same("UPDATE h SET n = n + 0.25" + where("h"), "update real column", "h");
        case 16: return Same("UPDATE h SET n = b" + where("h"), "update real column", "h");
        // n is NOT NULL, so a row with a NULL in b gets 0 here.
        case 17: {
            // The second assignment reads what the first wrote.
            const string condition = where("w");
            // With v at 1, ours writes 1.25 to v and then reads that for x. SQLite reads the old
            // row in every assignment, so its text adds the 0.25 again to reach the same 1.25. The
            // condition is drawn once for both texts.
            return {"UPDATE w SET v = v + 0.25, x = v" + condition,
                    "UPDATE w SET v = v + 0.25, x = v + 0.25" + condition, "update real columns", false, "w"};
        }
        case 18:
            return Same("UPDATE w SET v = v - 0.5, x = x + 0.25" + where("w"), "update real columns", "w");
        case 19: {
            const string key = OrNull(Key(), 3);
            return Same("UPDATE w SET id = " + key + where("w"), "update unique to one value", "w", true);
        }
        case 20: {
            // From -2 to 2. With 0 every id is written back as it was.
            const string offset = to_string(Below(5) - 2);
            Statement statement =
                Same("UPDATE w SET id = id + " + offset + where("w"), "update unique rows", "w", true);
            statement.isOrderDependent = true;
            return statement;
        }
        case 14:
            return Same(
                "UPDATE p SET a = IFNULL(a, 0) + 1, s = CASE WHEN s IS NULL THEN 'c' ELSE s END" + where("p"),
                "update compound", "p");
        case 0: return Same("UPDATE h SET a = a + 1" + where("h"), "update indexed", "h");
        case 1: return Same("UPDATE h SET b = b + 0.25" + where("h"), "update indexed", "h");
        case 2: return Same("UPDATE w SET v = v + 0.25" + where("w"), "update real column", "w");
        case 3: return Same("UPDATE w SET v = x * 0.5" + where("w"), "update real column", "w");
        case 4: {
            // Our assignments apply from left to right, so the second reads what the first wrote.
            const string condition = where("w");
            // With v at 1 and x at 5, ours sets x to 1 and then v to that new x, so both end as 1.
            // SQLite would swap them, so its text sets v to itself.
            return {"UPDATE w SET x = v, v = x" + condition, "UPDATE w SET x = v, v = v" + condition,
                    "update swap columns", false, "w"};
        }
        // No value changes, though a is in two indexes of p, which must come out as they were.
        case 5: return Same("UPDATE p SET a = a" + where("p"), "update to itself", "p");
        case 6: {
            // Each record is checked as it is written, so whether this fails depends on the order of the
            // records.
            Statement statement =
                Same("UPDATE p SET u = u + 1" + where("p"), "update unique rows", "p", true);
            statement.isOrderDependent = true;
            return statement;
        }
        case 7: {
            const string s = OrNull(ShortText());
            return Same("UPDATE h SET s = " + s + where("h"), "update text", "h");
        }
        case 8: {
            const string x = OrNull(Real());
            return Same("UPDATE w SET x = " + x + where("w"), "update constant", "w");
        }
        // Negating b turns the order of the rows in an index on it around, and quarters stay
        // quarters: 1.25 becomes -0.75.
        case 9: return Same("UPDATE p SET b = 0.5 - b, n = n + 1" + where("p"), "update indexed", "p");
        case 10: return Same("UPDATE h SET n = NULL" + where("h"), "update to null", "h");
        case 11: {
            const string s = ShortText();
            return Same("UPDATE w SET s = " + s + ", v = v * 0.5" + where("w"), "update indexed", "w");
        }
        case 12: return Same("UPDATE h SET a = a - 1, b = b - 1" + where("h"), "update compound", "h");
        default: {
            const string a = SmallInteger();
            return Same("UPDATE p SET a = " + a + ", s = s" + where("p"), "update compound", "p");
        }
    }
}

ChangeGenerator::Statement ChangeGenerator::Delete() {
    const Table& table = PickTable();
    if (OneIn(12)) {
        // An emptied table makes the statements after it run on no rows, until inserts fill it
        // again.
        return Same("DELETE FROM " + table.name, "delete all", table.name);
    }
    // Only p and w have a key column. For the other tables the choice falls through to a
    // condition.
    if (OneIn(3) && (table.name == "p" || table.name == "w")) {
        const string key = table.name == "p" ? "k" : "id";
        return Same("DELETE FROM " + table.name + " WHERE " + key + " = " + Key(), "delete by key",
                    table.name);
    }
    return Same("DELETE FROM " + table.name + " WHERE " + Condition(table), "delete by range", table.name);
}

ChangeGenerator::Statement ChangeGenerator::CreateOrDropIndex() {
    std::vector<string> droppable;
    for (const auto& [name, index] : mIndexes) {
        // Present and absent indexes are both gathered, as the one picked is created if it is
        // absent and dropped if it is present.
        if (index.isDroppable) {
            droppable.push_back(name);
        }
    }
    const string name = Pick(droppable);
    Index& index = mIndexes.at(name);
    // The state changes when the statement is made and not when it is run, so a statement that is
    // skipped or fails would leave mIndexes at odds with the database.
    index.isPresent = !index.isPresent;
    if (index.isPresent) {
        return Same("CREATE INDEX " + name + " ON " + index.table + " (" + Join(index.columns, ", ") + ")",
                    "create index", index.table);
    }
    // Ours names the table of the index, while SQLite's DROP INDEX takes only the index.
    return {"DROP INDEX " + name + " ON " + index.table, "DROP INDEX " + name, "drop index", false,
            index.table};
}

ChangeGenerator::Statement ChangeGenerator::MakeChange() {
    // Out of 100: 20 inserts, 10 inserts from queries, 18 updates by key, 27 other updates, 13
    // deletes, 7 with binds and 5 of indexes.
    const int choice = Below(100);
    if (choice < 20) {
        return Insert();
    }
    if (choice < 30) {
        return InsertSelect();
    }
    if (choice < 48) {
        return UpdateByKey();
    }
    if (choice < 75) {
        return UpdateIndexed();
    }
    if (choice < 88) {
        return Delete();
    }
    if (choice < 95) {
        return WithBinds();
    }
    return CreateOrDropIndex();
}

/// A few texts, run again and again with other values, so that what was prepared for one run serves the next,
/// also after an index has been made or dropped in between.
ChangeGenerator::Statement ChangeGenerator::WithBinds() {
    // Each of these gives a value as its kind and its literal: the pair is bound on our side, and
    // the literal is written into SQLite's text.
    const auto integer = [&] { return std::pair{EKind::kInteger, OrNull(SmallInteger())}; };
    const auto key = [&] { return std::pair{EKind::kInteger, OrNull(Key(), 10)}; };
    const auto real = [&] { return std::pair{EKind::kReal, OrNull(Real())}; };
    const auto text = [&] { return std::pair{EKind::kText, OrNull(ShortText())}; };
    struct Shape {
        const char* text;
        const char* table;
        bool mayFailMidway;
    };
    // The position of a shape is its case in the switch below, which must give as many values as
    // the shape has question marks, in their order. Only the last can fail after writing some
    // rows, as it may give several rows of one x the same y.
    constexpr Shape kShapes[] = {{"DELETE FROM h WHERE a = ?", "h", false},
                                 {"UPDATE p SET a = ?, s = ? WHERE k = ?", "p", false},
                                 {"INSERT INTO w (id, v, s, x) VALUES (?, ?, ?, ?)", "w", false},
                                 {"UPDATE h SET b = b + ? WHERE s = ?", "h", false},
                                 {"UPDATE w SET v = ? WHERE x >= ?", "w", false},
                                 {"INSERT INTO g (x, y, z) VALUES (?, ?, ?)", "g", false},
                                 {"DELETE FROM p WHERE b BETWEEN ? AND ?", "p", false},
                                 {"UPDATE p SET n = n + 1, b = ? WHERE b < ?", "p", false},
                                 {"UPDATE g SET y = ? WHERE x = ?", "g", true}};
    const int choice = Below(static_cast<int>(std::size(kShapes)));
    std::vector<std::pair<EKind, string>> binds;
    switch (choice) {
        case 0: binds = {integer()}; break;
        case 1: binds = {integer(), text(), key()}; break;
        case 2: binds = {key(), real(), text(), real()}; break;
        case 3: binds = {real(), text()}; break;
        case 4: binds = {real(), real()}; break;
        case 5: binds = {integer(), text(), real()}; break;
        case 6: binds = {real(), real()}; break;
        case 7: binds = {real(), real()}; break;
        default: binds = {text(), integer()}; break;
    }
    const Shape& shape = kShapes[choice];
    string sqlite = shape.text;
    for (const auto& [kind, literal] : binds) {
        // Each round fills the first question mark that is left. This works because no literal
        // holds one.
        const std::size_t at = sqlite.find('?');
        const std::size_t where = sqlite.find(" WHERE ");
        // Our condition c = ? holds where c is NULL when NULL is bound.
        if (literal == "NULL" && where != string::npos && at > where &&
            sqlite.compare(at - 3, 3, " = ") == 0) {
            // Replaces the "= ?" as a whole, so "a = ?" becomes "a IS NULL". A NULL in a SET or
            // VALUES stays a literal, and so does one after >=, whose last three characters before
            // the question mark are not " = ".
            sqlite.replace(at - 2, 3, "IS NULL");
        } else {
            sqlite.replace(at, 1, literal);
        }
    }
    Statement statement{shape.text, sqlite, "with binds", shape.mayFailMidway, shape.table};
    statement.binds = std::move(binds);
    return statement;
}

ChangeGenerator::Step ChangeGenerator::MakeStep() {
    if (mPendingInTransaction > 0) {
        // The count goes down before the test, so a count of 3 gives two changes and then the end
        // of the transaction. No flush, reopening or second BEGIN can come in between.
        if (--mPendingInTransaction > 0) {
            return {EStep::kChange, MakeChange()};
        }
        // There are no transactions here: a ROLLBACK keeps what the changes since BEGIN did.
        return OneIn(2) ? Step{EStep::kCommit, {"COMMIT", "COMMIT", "commit"}}
                        : Step{EStep::kRollback, {"ROLLBACK", "COMMIT", "rollback"}};
    }
    const int choice = Below(100);
    if (choice < 4) {
        // 3 to 6, which makes 2 to 5 changes before the COMMIT or ROLLBACK.
        mPendingInTransaction = 3 + Below(4);
        return {EStep::kBegin, {"BEGIN TRANSACTION", "BEGIN", "begin"}};
    }
    if (choice < 7) {
        return {EStep::kFlush, {}};
    }
    // With RAM tables asked for, as in MakeSchema, nothing is reopened and the step is a change
    // instead.
    if (choice < 9 && !std::getenv("QUILLFERN_CHANGE_RAM")) {
        return {EStep::kReopen, {}};
    }
    return {EStep::kChange, MakeChange()};
}

// Reads

std::vector<ChangeGenerator::Read> ChangeGenerator::MakeReads() {
    // The reads draw values too, so asking for them moves mRandom on and changes the steps made
    // afterwards. For one seed, they must be asked for at the same places.
    std::vector<Read> reads;
    for (const Table& table : mTables) {
        std::vector<string> names;
        for (const Column& column : table.columns) {
            names.push_back(column.name);
        }
        const string all = "SELECT " + Join(names, ", ") + " FROM " + table.name;
        reads.push_back({all, false});
        for (const auto& [name, index] : mIndexes) {
            // Only indexes that exist by now are read through, so this has to be called when the
            // changes made so far have been run.
            if (index.table != table.name || !index.isPresent) {
                continue;
            }
            const Column& column = *std::ranges::find(table.columns, index.columns.front(), &Column::name);
            // The empty text comes before every other text, and the number lies far below those
            // that are generated, so the read goes through the index from its start. NULLs are
            // asked for on their own.
            const string lowest = column.kind == EKind::kText ? "''" : "-1000000000";
            reads.push_back({all + " WHERE " + column.name + " >= " + lowest, false});
            if (mScale == EScale::kSmall) {
                reads.push_back({all + " WHERE " + column.name + " IS NULL", false});
            }
            // A sort by a column that no index of its own covers indexes it for good, and a CREATE INDEX on
            // it would then be refused, so only the columns of single indexes are sorted by.
            if (index.columns.size() == 1) {
                // Only the sorted column is selected. Rows with equal values may come in either
                // order, but then look the same. This is the one read marked true, as the order of
                // its rows counts.
                reads.push_back(
                    {"SELECT " + column.name + " FROM " + table.name + " ORDER BY " + column.name, true});
            }
            string value = column.name == "k" || column.name == "u" || column.name == "id" ? Key()
                           : column.kind == EKind::kInteger                                ? SmallInteger()
                           : column.kind == EKind::kReal                                   ? Real()
                                                                                           : ShortText();
            string test = column.name + " = " + value;
            // For an index of two columns the first is fixed and the second given a range, as in
            // "a = 3 AND s >= ''" for p_as.
            if (index.columns.size() > 1) {
                const Column& second = *std::ranges::find(table.columns, index.columns[1], &Column::name);
                test += " AND " + second.name + (second.kind == EKind::kText ? " >= ''" : " >= -1000000000");
            }
            reads.push_back({all + " WHERE " + test, false});
        }
    }
    return reads;
}

string ChangeGenerator::InsertRows(const Table& inTable, const ork::test::Rows& inRows) {
    // An INSERT needs at least one row, so no rows give the empty text, which the caller must not
    // run as a statement.
    if (inRows.empty()) {
        return {};
    }
    std::vector<string> rows;
    for (const Row& row : inRows) {
        std::vector<string> values;
        for (std::size_t at = 0; at < row.size(); ++at) {
            // The rows must have their values in the order of the table's columns, as the first
            // read of each table gives them. NULL and numbers go in as they are. A text is never
            // taken for NULL here, as the generated ones are in lower case.
            if (row[at] == "NULL" || inTable.columns[at].kind != EKind::kText) {
                values.push_back(row[at]);
                continue;
            }
            string quoted = "'";
            for (const char unit : row[at]) {
                // A quote inside a text is doubled, so it's becomes 'it''s'.
                quoted += unit == '\'' ? "''" : string(1, unit);
            }
            values.push_back(quoted + "'");
        }
        rows.push_back("(" + Join(values, ", ") + ")");
    }
    std::vector<string> names;
    for (const Column& column : inTable.columns) {
        names.push_back(column.name);
    }
    return "INSERT INTO " + inTable.name + " (" + Join(names, ", ") + ") VALUES " + Join(rows, ", ");
}

}  // namespace ork::test
