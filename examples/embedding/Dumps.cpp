#include <ORK/publ/Quillfern.h>

#include <iostream>

using namespace ork;

namespace {

/// A new, empty database at the location, whatever was there.
smart_ptr<zsql::I_SqlDatabase> MakeEmptyDatabase(const char* inPath) {
    const auto sql = zsql::CreateSqlDatabase();
    const auto database = sql->get_Database();
    database->put_Location(CreateDiskLocation(inPath).get());
    if (database->get_Exists()) {
        database->Open();
        database->Drop();
    }
    return sql;
}

std::uint32_t CountStars(zsql::I_SqlDatabase& inSql) {
    return QueryAs<I_DatabaseEx>(inSql.get_Database())->FindTable("star")->get_RecordCount();
}

}  // namespace

// Moves a table of stars through every road out of the database and back: an XML dump and an SQL dump of the
// database, a dump of one table, delimited text from the table and from a query, and the JSON and XML text of
// a result, with the writers that the dumps are made with.
int main() {
    QuillfernInit(64 * 1024 * 1024);
    {
        const auto sql = MakeEmptyDatabase("stars.zdb");
        auto& source = *QueryAs<I_DatabaseEx>(sql->get_Database());
        source.Create();
        sql->SqlExecute("CREATE TABLE star (name VARCHAR(20), magnitude DOUBLE)");
        sql->SqlExecute("INSERT INTO star VALUES ('Sirius', -1.46), ('Vega', 0.03), ('Deneb & Co', 1.25)");
        const auto star = source.FindTable("star");

        // The whole database as XML in UTF-8, loaded into a new database.
        source.Dump(*CreateDiskLocation("stars.xml"), EDumpFormat::kXml, EDumpData::kStructureAndRecords,
                    true, OS_Type::kUnix, "UTF-8");
        const auto copySql = MakeEmptyDatabase("stars-copy.zdb");
        auto& copy = *QueryAs<I_DatabaseEx>(copySql->get_Database());
        copy.LoadDump(*CreateDiskLocation("stars.xml"), nullptr, EDumpFormat::kXml, "UTF-8");
        std::cout << CountStars(*copySql) << " stars copied\n";

        // The same as an SQL script, run against another new database.
        sql->SqlDump(*CreateDiskLocation("stars.sql"), {}, "UTF-8");
        const auto scriptSql = MakeEmptyDatabase("stars-script.zdb");
        scriptSql->LoadDump(0, *CreateDiskLocation("stars.sql"), nullptr, EDumpFormat::kSql, "UTF-8");
        std::cout << CountStars(*scriptSql) << " stars from the script\n";

        // One table's records, dumped by the database and by the table, and loaded back into the copy's
        // table, which then holds each star three times.
        const auto copyStar = copy.FindTable("star");
        source.DumpTable(*star, *CreateDiskLocation("star.xml"), EDumpFormat::kXml, EDumpData::kRecords,
                         false, OS_Type::kUnix, "");
        copy.LoadTableDump(*copyStar, *CreateDiskLocation("star.xml"), EDumpFormat::kXml, "");
        star->Dump(*CreateDiskLocation("star2.xml"), EDumpFormat::kXml, EDumpData::kRecords, false,
                   OS_Type::kUnix, "");
        copyStar->LoadDump(*CreateDiskLocation("star2.xml"), EDumpFormat::kXml, "");
        std::cout << CountStars(*copySql) << " stars after two table loads\n";
        copy.Close();

        // Delimited text: the table, and a query's rows, exported and imported again.
        const auto options = MakeProperties({MakeRef<PropertyBoolean>("HasColumnHeader", true)});
        std::cout << star->Export(kDelimitedText, *CreateDiskLocation("stars.csv"), options.get())
                  << " stars exported in "
                  << ImportAnalyse(kDelimitedText, *CreateDiskLocation("stars.csv"), nullptr) << " columns\n";
        const auto imported = star->Import(0, kDelimitedText, *CreateDiskLocation("stars.csv"), *options, 2);
        std::cout << imported->get_AsULong() << " imported with " << imported->get_Warnings()->get_Count()
                  << " warnings, then "
                  << star->Import(kDelimitedText, *CreateDiskLocation("stars.csv"), *options) << " more\n";
        const auto bright = sql->SqlSelect("SELECT name, magnitude FROM star WHERE magnitude < 0");
        std::cout << bright->Export(kDelimitedText, *CreateDiskLocation("bright.csv"), nullptr)
                  << " bright\n";
        auto noHeader = MakeProperties();
        std::cout << bright->Import(kDelimitedText, *CreateDiskLocation("bright.csv"), *noHeader)
                  << " added, " << CountStars(*sql) << " in all\n";

        // A result as the text of FOR JSON and of FOR XML RAW.
        const auto first = sql->SqlSelect("SELECT name FROM star WHERE magnitude > 1 LIMIT 1");
        const auto rows = QueryAs<I_TableEx>(first->get_Table());
        const auto json = MakeRef<Dumper_JSON_Table_To_String>(std::vector<TableOrAlias>{{star}}, rows);
        json->BuildSeparatedSchemaJSON();
        const auto xml = MakeRef<Dumper_XML_Table_To_String>(rows);
        xml->BuildRawXML();
        std::cout << json->get_Text() << '\n' << xml->get_Text();

        // The writers by themselves.
        const auto line = MakeRef<Dumper_JSON_Writer>(nullptr, true, OS_Type::kUnix);
        line->WriteAscii("{\"stars\": ");
        line->WriteUnsigned(CountStars(*sql));
        line->WriteAscii("}");
        line->WriteNewLine();
        const auto element = MakeRef<Dumper_XML_Writer>(nullptr, true, OS_Type::kUnix);
        element->WriteAscii("<stars/>");
        element->WriteNewLine();
        std::cout << line->get_Text() << element->get_Text();
        source.Close();
    }
    QuillfernShutDown();
}
