/*
 * Opens planets.zdb or creates it on the first run, replaces its one table, fills that through a
 * prepared statement and prints the planets that have moons, Earth and Mars.
 */
#include <ORK/publ/Quillfern.h>

#include <iostream>

using namespace ork;

int main() {
    QuillfernInit(64 * 1024 * 1024);
    const auto sql = zsql::CreateSqlDatabase();
    const auto database = sql->get_Database();
    database->put_Location(CreateDiskLocation("planets.zdb").get());
    database->get_Exists() ? database->Open() : database->Create();

    sql->SqlExecute("CREATE OR REPLACE TABLE planet (name VARCHAR(20), moons INTEGER)");
    const auto insert = sql->CreateSqlStatement("INSERT INTO planet VALUES (?, ?)");
    // Naming std::pair once fixes the element type for the other two lists. Parameters count from
    // 0.
    for (const auto& [name, moons] : {std::pair{u"Venus", 0}, {u"Earth", 1}, {u"Mars", 2}}) {
        insert->BindString(0, name);
        insert->BindLong(1, moons);
        insert->SqlExecute();
    }
    database->Flush();

    const auto cursor = sql->SqlSelect("SELECT name FROM planet WHERE moons > 0 ORDER BY name");
    while (cursor->NextRecord()) {
        std::cout << cursor->get_Field("name")->GetValue()->get_String() << '\n';
    }

    database->Close();
    QuillfernShutDown();
}
