/*
 * Turns a database into text, so that two states of it can be compared as strings, and checks its
 * indexes against its records. DescribeContents joins the texts of the tables, the stores and the
 * links; tables and links are sorted by name, so the order in which the database lists them does
 * not matter. ExpectSound runs the diagnosis and then compares an equality search for each value
 * of an indexed field with a scan of the table.
 */
#include "tests/Durability/Contents.h"

#include <map>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// In bytes: a value of 16 is shown as it is, one of 17 as its hash. std::hash need not give the
// same number in another run of the program, so compare such texts within one run.
constexpr std::size_t kLongestShownValue = 16;

/// inName as a statement names it, so that a name that damage made into one that is not an identifier is
/// still read.
String Quoted(const String& inName) {
    // A name that holds a double quote is put between backticks instead: a"b becomes `a"b`.
    const String quote = inName.find(u'"') == String::kNotFound ? "\"" : "`";
    return quote + inName + quote;
}

// Keeps the rows in the order in which the query gives them, so the same records in another order
// make another text.
std::string DescribeRows(zsql::I_SqlDatabase& ioSql, const String& inQuery) {
    std::string text;
    for (const Row& row : FetchRows(*ioSql.SqlSelect(inQuery))) {
        for (const std::string& value : row) {
            const bool isLong = value.size() > kLongestShownValue;
            text += " " + (isLong ? "#" + std::to_string(std::hash<std::string>()(value)) : value);
        }
        text += "\n";
    }
    return text;
}

std::vector<smart_ptr<I_Table>> UserTables(I_Database& inDatabase) {
    std::vector<smart_ptr<I_Table>> tables;
    for (std::uint32_t position = 1; position <= inDatabase.get_TableCount(); ++position) {
        tables.push_back(inDatabase.get_Table(position));
    }
    std::ranges::sort(tables, {}, [](const auto& inTable) { return inTable->get_Name().toUtf8(); });
    return tables;
}

// inName goes into the statement as it stands, so callers quote it first, and may add the table
// that the store belongs to.
std::string DescribeStore(zsql::I_SqlDatabase& ioSql, const String& inName) {
    return "store " + inName.toUtf8() + "\n" + DescribeRows(ioSql, "KEYVALUE " + inName + " GET (ALL)");
}

std::string DescribeTable(zsql::I_SqlDatabase& ioSql, I_Table& inTable) {
    std::string text = "table " + inTable.get_Name().toUtf8();
    for (std::uint16_t position = 1; position <= inTable.get_FieldCount(); ++position) {
        const auto field = inTable.get_Field(position);
        text += " " + field->get_Name().toUtf8() + ":" + std::to_string(static_cast<int>(field->get_Type()));
        // A field that is both unique and indexed is shown as unique.
        text += field->get_Unique() ? ":unique" : field->get_Indexed() ? ":indexed" : "";
    }
    text += ", constraints: " +
            std::to_string(QueryAs<I_TableEx>(&inTable)->get_Constrainable().get_ConstraintCount());
    text += "\n" + DescribeRows(ioSql, "SELECT ** FROM " + Quoted(inTable.get_Name()));
    for (std::uint32_t position = 1; position <= inTable.get_KeyValueCount(); ++position) {
        text += DescribeStore(ioSql, Quoted(inTable.get_KeyValue(position)->get_Name()) + " OF TABLE " +
                                         Quoted(inTable.get_Name()));
    }
    return text;
}

// Groups the record numbers by value with one scan, then searches for each value. The lists are
// compared in order: the search sorts by RecID, so the scan has to give the records ascending too.
void ExpectSearchesAgree(zsql::I_SqlDatabase& ioSql, const String& inTable, const String& inField) {
    std::map<std::string, Rows> holders;
    const String from = " FROM " + Quoted(inTable) + " WHERE " + Quoted(inField);
    for (const Row& row :
         FetchRows(*ioSql.SqlSelect("SELECT RecID, " + Quoted(inField) + " FROM " + Quoted(inTable)))) {
        holders[row[1]].push_back({row[0]});
    }
    // A search with = finds no NULL, so those records have nothing to be compared with.
    holders.erase("NULL");
    const String search = "SELECT RecID" + from + " = ? ORDER BY 1";
    for (const auto& [value, records] : holders) {
        // The value is bound as text whatever the field's type, just as the scan gave it.
        const auto key = CreateValue(EValueType::kText);
        key->put_String(String(value));
        ASSERT_EQ(FetchRows(*ioSql.SqlSelect(search, {}, Binds({key}))), records)
            << from.toUtf8() << " = " << value;
    }
}

}  // namespace

std::string DescribeContents(zsql::I_SqlDatabase& ioSql) {
    I_Database& database = *ioSql.get_Database();
    std::string text;
    for (const auto& table : UserTables(database)) {
        text += DescribeTable(ioSql, *table);
    }
    for (const auto& store : database.get_KeyValues()) {
        text += DescribeStore(ioSql, Quoted(store->get_Name()));
    }
    std::map<std::string, std::string> links;
    for (const auto& link : database.get_Links()) {
        links["link " + link->get_Name().toUtf8()] = " " + std::to_string(link->get_Count()) + "\n";
    }
    for (const auto& [name, description] : links) {
        text += name + description;
    }
    return text;
}

void ExpectSound(zsql::I_SqlDatabase& ioSql) {
    // A failed diagnosis does not end the check, so the searches still show which fields are
    // wrong.
    EXPECT_TRUE(ioSql.get_Database()->Diagnose());
    for (const auto& table : UserTables(*ioSql.get_Database())) {
        for (std::uint16_t position = 1; position <= table->get_FieldCount(); ++position) {
            if (const auto field = table->get_Field(position); field->get_Indexed()) {
                ExpectSearchesAgree(ioSql, table->get_Name(), field->get_Name());
            }
        }
    }
}

}  // namespace ork::test
