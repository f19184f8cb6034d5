#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/Support/JsonGenerator.h"
#include "tests/Support/TypedColumns.h"

namespace ork::test {

/// A column of a drawn table; the key k and the reference r, both LONG, have no type of the list.
struct XmlColumn {
    std::u16string name;
    const TypedColumn* type = nullptr;
};

/// A drawn table: its key k numbers the rows from 1, and its reference r names a key of any other table, or
/// none, so that joins on it give runs of rows of every length.
struct XmlTable {
    std::u16string name;
    std::vector<XmlColumn> columns;
    /// The literals of each row, in the order of the columns.
    std::vector<std::vector<std::u16string>> rows;

    std::u16string CreateStatement() const;
    std::u16string InsertStatement() const;
};

/// An item of a select list: a column of one of the FROM items, or an expression when one is given, perhaps
/// under an alias.
struct XmlItem {
    std::size_t from = 0;
    std::size_t column = 0;
    std::u16string alias;
    std::u16string expression;
};

/// A query over one table or a join of two or three, and its FOR XML clause.
struct XmlQuery {
    /// The tables of the FROM list in their order, and the alias of each, empty for none.
    std::vector<std::size_t> tables;
    std::vector<std::u16string> aliases;
    /// For each table after the first, how it is joined: "JOIN", "LEFT JOIN", "RIGHT JOIN" or "CROSS JOIN".
    std::vector<std::u16string> joins;
    bool star = false;
    std::vector<XmlItem> items;
    /// The texts bound to the markers of the select list, in their order.
    std::vector<std::u16string> binds;
    std::u16string where;
    std::u16string orderBy;
    bool isAuto = false;
    bool elements = false;
    bool cdata = false;
    std::u16string clause;

    /// The query without its FOR XML clause, with the key of every table of the FROM list after the items,
    /// which tell the records of a joined row apart.
    std::u16string RowsSql(const std::vector<XmlTable>& inTables) const;
    std::u16string XmlSql(const std::vector<XmlTable>& inTables) const;
    /// The alias of a FROM item, or its table's name.
    std::u16string NameOf(std::size_t inFrom, const std::vector<XmlTable>& inTables) const;

private:
    std::u16string Body(const std::vector<XmlTable>& inTables, bool inWithKeys) const;
};

/// Draws the tables and queries of a seed of the generated FOR XML test.
class XmlGenerator {
public:
    explicit XmlGenerator(std::uint32_t inSeed) : mDraw(inSeed) {}

    /// The statements that make the types which the tables use: an enumeration.
    static std::vector<std::u16string> TypeStatements();
    /// Three tables with columns of types drawn from the list and an enumeration, under names that XML does
    /// not take among others, some names shared between the tables.
    std::vector<XmlTable> Tables();
    XmlQuery Query(const std::vector<XmlTable>& inTables);

    JsonGenerator& Draw() { return mDraw; }

private:
    std::u16string Literal(const TypedColumn& inType);

    JsonGenerator mDraw;
};

}  // namespace ork::test
