/*
 * Turns one seed into random tables and queries for the FOR XML test and renders both as SQL text.
 * Tables() draws names, types and rows, holding every value as a finished SQL literal; Query()
 * then draws over those tables and refers to them by position, so a query must be rendered with
 * the same list it was drawn from. Every draw comes from the shared mDraw, so adding, dropping or
 * reordering one changes whatever the same seed draws after it. RowsSql and XmlSql share Body,
 * which lets the test model the XML from the plain rows.
 */
#include "tests/Select/GeneratedXmlGenerator.h"

#include <algorithm>
#include <numeric>

#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

// The name goes in unchanged, so it must hold no double quote; none of the name and alias lists
// below has one.
std::u16string QuotedName(const std::u16string& inName) {
    return u"\"" + inName + u"\"";
}

std::u16string Number(std::size_t inNumber) {
    return Utf16Of(std::to_string(inNumber));
}

/// The types that ORDER BY can sort by.
bool IsSortable(const TypedColumn* inType) {
    // A null type marks the LONG columns k and r, which sort.
    return !inType || inType->form == ColumnForm::kBoolean || inType->form == ColumnForm::kNumber ||
           inType->form == ColumnForm::kString;
}

/// An enumeration, whose values FOR XML writes as texts.
const TypedColumn kEnumeration = {"colour", ColumnForm::kString, {u"'red'", u"'green'", u"'bl<ue & b'"}};

}  // namespace

std::vector<std::u16string> XmlGenerator::TypeStatements() {
    // Name and values must agree with kEnumeration, whose literals go into the INSERT as they
    // stand.
    return {u"CREATE TYPE colour AS ENUM ('red', 'green', 'bl<ue & b')"};
}

std::u16string XmlTable::CreateStatement() const {
    std::u16string statement = u"CREATE TABLE " + QuotedName(name) + u" (";
    for (std::size_t at = 0; at < columns.size(); ++at) {
        const char* type = columns[at].type ? columns[at].type->definition : "LONG";
        statement += (at ? u", " : u"") + QuotedName(columns[at].name) + u" " + Utf16Of(type);
    }
    return statement + u")";
}

std::u16string XmlTable::InsertStatement() const {
    std::u16string statement = u"INSERT INTO " + QuotedName(name) + u" VALUES ";
    // A table without rows would leave nothing after VALUES, so the caller skips the statement
    // then.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        statement += row ? u", (" : u"(";
        for (std::size_t at = 0; at < rows[row].size(); ++at) {
            statement += (at ? u", " : u"") + rows[row][at];
        }
        statement += u")";
    }
    return statement;
}

std::u16string XmlQuery::NameOf(std::size_t inFrom, const std::vector<XmlTable>& inTables) const {
    // Two steps of indexing: inFrom is a place in the FROM list, and tables[inFrom] a place in
    // inTables. With tables {2, 0}, place 0 without an alias gives the name of inTables[2].
    return aliases[inFrom].empty() ? inTables[tables[inFrom]].name : aliases[inFrom];
}

std::u16string XmlQuery::Body(const std::vector<XmlTable>& inTables, bool inWithKeys) const {
    const auto qualified = [&](std::size_t inFrom, const std::u16string& inColumn) {
        return QuotedName(NameOf(inFrom, inTables)) + u"." + QuotedName(inColumn);
    };
    std::u16string sql = u"SELECT ";
    if (star) {
        sql += u"*";
    }
    for (std::size_t at = 0; at < items.size(); ++at) {
        const XmlItem& item = items[at];
        sql += at ? u", " : u"";
        sql += item.expression.empty()
                   ? qualified(item.from, inTables[tables[item.from]].columns[item.column].name)
                   : item.expression;
        if (!item.alias.empty()) {
            sql += u" AS " + QuotedName(item.alias);
        }
    }
    // The keys go last, so the drawn items keep their positions in the row and the test finds the
    // keys by counting from the end. A star already brings every k.
    if (inWithKeys && !star) {
        for (std::size_t from = 0; from < tables.size(); ++from) {
            sql += u", " + qualified(from, u"k");
        }
    }
    sql += u" FROM ";
    for (std::size_t from = 0; from < tables.size(); ++from) {
        if (from) {
            sql += u" " + joins[from - 1] + u" ";
        }
        sql += QuotedName(inTables[tables[from]].name);
        if (!aliases[from].empty()) {
            sql += u" AS " + QuotedName(aliases[from]);
        }
        // A CROSS JOIN takes no condition. For FROM items A, B, C the others give B.r = A.k at
        // from 1 and B.r = C.k at from 2, so the middle table's reference serves both joins.
        // Several rows of B may name one key of A, which gives that record of A a run of rows.
        if (from && joins[from - 1] != u"CROSS JOIN") {
            // The reference of either side names the key of the other.
            sql += from % 2 ? u" ON " + qualified(from, u"r") + u" = " + qualified(from - 1, u"k")
                            : u" ON " + qualified(from - 1, u"r") + u" = " + qualified(from, u"k");
        }
    }
    if (!where.empty()) {
        sql += u" WHERE " + where;
    }
    if (!orderBy.empty()) {
        sql += u" ORDER BY " + orderBy;
    }
    return sql;
}

std::u16string XmlQuery::RowsSql(const std::vector<XmlTable>& inTables) const {
    return Body(inTables, true);
}

std::u16string XmlQuery::XmlSql(const std::vector<XmlTable>& inTables) const {
    // The clause brings its own leading space.
    return Body(inTables, false) + clause;
}

std::u16string XmlGenerator::Literal(const TypedColumn& inType) {
    std::u16string literal = DrawLiteral(mDraw, inType, [&] {
        // The blank document, empty or of blanks, holds no value.
        if (mDraw.OneIn(8)) {
            return std::u16string(mDraw.OneIn(2) ? u"''" : u"' \t\r\n '");
        }
        // Only a document that the dialect reads: none deeper than it takes, nor a number beyond a double.
        const std::u16string text = CompactJson(mDraw.Document(2));
        return ParseJson(text) ? Quoted(text) : std::u16string(u"'[]'");
    });
    // Only free text goes on to be altered. A type with a fixed list, such as the enumeration,
    // must keep a listed value, and a bare NULL has no quotes to insert between.
    if (inType.form != ColumnForm::kString || !inType.literals.empty() || literal == u"NULL") {
        return literal;
    }
    // The quoted text NULL is a string, yet the model writes it just as it writes a missing value.
    if (mDraw.OneIn(5)) {
        // Markup, what reads as a CDATA section's end, and what reads as an escape of a name.
        static const std::vector<std::u16string> marked = {
            u"a<b&c>d", u"]]>", u"x]]>y<![CDATA[z", u"&amp;", u"_x0041_", u"\"q\" 'a'", u"NULL"};
        literal = Quoted(mDraw.Pick(marked));
    }
    if (mDraw.OneIn(10)) {
        // Half a surrogate pair, which XML cannot carry, not even as a reference.
        // Beside a quote of the literal, never between the two of an escaped one.
        literal.insert(mDraw.OneIn(2) ? 1 : literal.size() - 1, 1,
                       mDraw.OneIn(2) ? char16_t(0xD83D) : char16_t(0xDE00));
    }
    return literal;
}

std::vector<XmlTable> XmlGenerator::Tables() {
    static const std::vector<std::u16string> tableNames = {u"t", u"t ", u"t<", u"_x", u"é", u"ROW", u"t."};
    static const std::vector<std::u16string> columnNames = {
        u"v",    u"a b",  u"q'",   u"st 1",        u"_x0041_", u"é",    u"x:y",
        u"w<z&", u"xmlv", u"日本", u"a\U0001F600", u"d-",      u"NULL", u"ROW"};
    const auto& types = ColumnsOfEveryType();
    std::vector<XmlTable> tables(3);
    for (std::size_t at = 0; at < tables.size(); ++at) {
        XmlTable& table = tables[at];
        // The number keeps the three names distinct even when the same stem is drawn twice.
        table.name = mDraw.Pick(tableNames) + Number(at + 1);
        // k and r must stay at positions 0 and 1: the row loop below starts after them, and Query
        // falls back on them for sorting.
        table.columns = {{u"k", nullptr}, {u"r", nullptr}};
        const std::size_t count = 1 + mDraw.Below(4);
        // A name already taken is drawn again. The loop can end because at most four names are
        // needed and the list has fourteen, none of them k or r.
        while (table.columns.size() < 2 + count) {
            const std::u16string name = mDraw.Pick(columnNames);
            if (std::none_of(table.columns.begin(), table.columns.end(),
                             [&](const XmlColumn& inColumn) { return inColumn.name == name; })) {
                table.columns.push_back({name, mDraw.OneIn(8) ? &kEnumeration : &mDraw.Pick(types)});
            }
        }
        const std::size_t rows = mDraw.OneIn(8) ? 0 : 1 + mDraw.Below(6);
        for (std::size_t row = 0; row < rows; ++row) {
            auto& literals = table.rows.emplace_back();
            literals.push_back(Number(row + 1));
            // The reference runs from 1 to 4 whatever the row counts, so it may name a key that no
            // row has: 4 finds nothing in a table of two rows, and an outer join then fills with
            // NULL.
            literals.push_back(mDraw.OneIn(6) ? u"NULL" : Number(1 + mDraw.Below(4)));
            // Starts at 2 because k and r have no type to dereference.
            for (std::size_t column = 2; column < table.columns.size(); ++column) {
                literals.push_back(Literal(*table.columns[column].type));
            }
        }
    }
    return tables;
}

XmlQuery XmlGenerator::Query(const std::vector<XmlTable>& inTables) {
    static const std::vector<std::u16string> tableAliases = {u"a", u"x y", u"é", u"ROW", u"_x0", u"b<"};
    static const std::vector<std::u16string> columnAliases = {u"v", u"a b", u"k", u"ROW", u"1", u"é", u"r"};
    XmlQuery query;
    const std::size_t count = mDraw.OneIn(3) ? 1 : 2 + mDraw.Below(2);
    std::vector<std::size_t> order(inTables.size());
    std::iota(order.begin(), order.end(), 0);
    // Taking tables from a shuffled list of positions means that none is joined to itself. The
    // list must hold at least three, the largest count.
    std::shuffle(order.begin(), order.end(), mDraw.Random());
    for (std::size_t from = 0; from < count; ++from) {
        query.tables.push_back(order[from]);
        // The position in the suffix keeps aliases apart, as in a_0 and a_1.
        query.aliases.push_back(mDraw.OneIn(3) ? mDraw.Pick(tableAliases) + u"_" + Number(from) : u"");
        if (from) {
            query.joins.push_back(mDraw.Pick(std::vector<std::u16string>{
                u"JOIN", u"JOIN", u"LEFT JOIN", u"LEFT JOIN", u"RIGHT JOIN", u"CROSS JOIN"}));
        }
    }
    const auto qualified = [&](std::size_t inFrom, const std::u16string& inColumn) {
        return u"\"" + query.NameOf(inFrom, inTables) + u"\".\"" + inColumn + u"\"";
    };
    query.star = mDraw.OneIn(5);
    if (!query.star) {
        for (std::size_t item = 1 + mDraw.Below(6); item > 0; --item) {
            const std::size_t from = mDraw.Below(count);
            // A column or alias may be drawn twice. In the attribute form this can give one
            // element two attributes of the same name, which the test expects to be refused.
            query.items.push_back({from, mDraw.Below(inTables[query.tables[from]].columns.size()),
                                   mDraw.OneIn(5) ? mDraw.Pick(columnAliases) : u"", u""});
        }
    }
    if (!query.star && mDraw.OneIn(3)) {
        // Values that no column holds: a bound text, which no storage rewrites, with what XML cannot carry,
        // and values of no column's type.
        const std::vector<std::u16string> expressions = {
            u"?",    u"?",    u"'a' || CHR(1)", qualified(0, u"k") + u" * 2",
            u"NULL", u"''",   u"X''",           u"X'00FF'",
            u"1.5",  u"TRUE", u"'x]]>y'"};
        // At most one expression is added, at any place including the end. Its from and column
        // stay 0 because the test looks that column up before it checks for an expression, so they
        // must be valid positions.
        query.items.insert(
            query.items.begin() + static_cast<std::ptrdiff_t>(mDraw.Below(query.items.size() + 1)),
            {0, 0, mDraw.OneIn(3) ? u"" : mDraw.Pick(columnAliases), mDraw.Pick(expressions)});
        // A text is bound only if the marker was the expression picked, so binds and markers agree
        // in number.
        for (const XmlItem& item : query.items) {
            if (item.expression == u"?") {
                static const std::vector<std::u16string> uncarried = {u"\uFFFE", u"\uFFFF", u"\x01",
                                                                      std::u16string(1, char16_t(0xD83D)),
                                                                      std::u16string(1, char16_t(0xDE00))};
                std::u16string text = mDraw.Text(6);
                text.insert(mDraw.Below(text.size() + 1), mDraw.Pick(uncarried));
                query.binds.push_back(std::move(text));
            }
        }
    }
    if (mDraw.OneIn(3)) {
        // Rows where an outer join left this key NULL fail the comparison and drop out as well.
        query.where = qualified(0, u"k") + u" <= " + Number(1 + mDraw.Below(5));
    }
    if (!mDraw.OneIn(3)) {
        for (std::size_t term = 1 + mDraw.Below(3); term > 0; --term) {
            // Sorting by columns of any joined table can part the rows of one record, whose
            // element must then open again for each run.
            const std::size_t from = mDraw.Below(count);
            const auto& columns = inTables[query.tables[from]].columns;
            const XmlColumn& column = columns[mDraw.Below(columns.size())];
            // A column that cannot be sorted gives way to k or r of the same table.
            const XmlColumn& sorted = IsSortable(column.type) ? column : columns[mDraw.Below(2)];
            query.orderBy += (query.orderBy.empty() ? u"" : u", ") + qualified(from, sorted.name) +
                             (mDraw.OneIn(2) ? u" DESC" : u"");
        }
    }
    query.isAuto = mDraw.OneIn(2);
    query.elements = mDraw.OneIn(2);
    query.cdata = mDraw.OneIn(2);
    // The test builds its model from the three flags and not from this text, so both must say the
    // same. The spellings picked below differ only in the text; the flags are the same for each.
    query.clause = query.isAuto ? u" FOR XML AUTO" : u" FOR XML RAW";
    if (query.elements) {
        query.clause += mDraw.Pick(std::vector<std::u16string>{u" ELEMENTS", u", ELEMENTS", u" ELEMENT"});
    }
    if (query.cdata) {
        query.clause += mDraw.Pick(std::vector<std::u16string>{u" CDATA", u" WITH CDATA", u" USE CDATA"});
    }
    return query;
}

}  // namespace ork::test
