#include <ORK/publ/Quillfern.h>

#include <iostream>

using namespace ork;

// Dumps a database as XML in UTF-8, loads the dump into a new database, and writes a line of JSON text with
// the writer that the dumps are made with.
int main() {
    QuillfernInit(64 * 1024 * 1024);
    {
        const auto sql = zsql::CreateSqlDatabase();
        const auto database = sql->get_Database();
        database->put_Location(CreateDiskLocation("stars.zdb").get());
        database->get_Exists() ? database->Open() : database->Create();
        sql->SqlExecute("CREATE OR REPLACE TABLE star (name VARCHAR(20), magnitude DOUBLE)");
        sql->SqlExecute("DELETE FROM star");
        sql->SqlExecute("INSERT INTO star VALUES ('Sirius', -1.46), ('Vega', 0.03), ('Deneb & Co', 1.25)");

        auto& source = *QueryAs<I_DatabaseEx>(database);
        source.Dump(*CreateDiskLocation("stars.xml"), EDumpFormat::kXml, EDumpData::kStructureAndRecords,
                    true, OS_Type::kUnix, "UTF-8");

        const auto copySql = zsql::CreateSqlDatabase();
        const auto copyDatabase = copySql->get_Database();
        auto* copy = QueryAs<I_DatabaseEx>(copyDatabase);
        const auto copyLocation = CreateDiskLocation("stars-copy.zdb");
        if (copy->put_Location(copyLocation.get()); copy->get_Exists()) {
            copy->Open();
            copy->Drop();
        }
        copy->LoadDump(*CreateDiskLocation("stars.xml"), copyLocation.get(), EDumpFormat::kXml, "UTF-8");
        const std::uint32_t count = copy->get_Table("star")->get_RecordCount();
        std::cout << count << " stars copied\n";
        copy->Close();

        const auto json = MakeRef<Dumper_JSON_Writer>(nullptr, true, OS_Type::kUnix);
        json->WriteAscii("{\"stars\": ");
        json->WriteUnsigned(count);
        json->WriteAscii("}");
        json->WriteNewLine();
        std::cout << json->get_Text();
    }
    QuillfernShutDown();
}
