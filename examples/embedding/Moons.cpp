#include <ORK/publ/Quillfern.h>

#include <iostream>

using namespace ork;

// Reads the rows of a query on an SQLite file, then converts the file into a native database.
int main() {
    QuillfernInit(64 * 1024 * 1024);
    {
        const auto sqlite = zsql::CreateSqliteDatabase(CreateDiskLocation("moons.sqlite"), 10, 50);
        sqlite->Create();
        sqlite->SqlExecute(
            "CREATE TABLE moon (name TEXT, planet TEXT); "
            "INSERT INTO moon VALUES ('Moon', 'Earth'), ('Phobos', 'Mars'), ('Deimos', 'Mars')");

        const auto query = sqlite->CreateStatement("SELECT name FROM moon WHERE planet = ? ORDER BY name");
        query->Prepare();
        query->BindText(0, u"Mars");
        const auto cursor = query->SqlSelect(2);
        while (cursor->NextRecord()) {
            std::cout << cursor->get_Value(0)->get_String() << '\n';
        }
        sqlite->RemoveStatement(query);

        // The conversion opens the target, which must exist, and copies into it what it does not hold yet.
        const auto sql = zsql::CreateSqlDatabase();
        const auto database = sql->get_Database();
        database->put_Location(CreateDiskLocation("moons.zdb").get());
        if (database->get_Exists()) {
            database->Open();
            database->Drop();
        }
        database->Create();
        database->Close();
        try {
            std::cout << ConvertSQLiteToZDB(sqlite, CreateDiskLocation("moons.zdb"), nullptr, {})
                      << " warnings\n";
        } catch (const String& message) {
            std::cerr << message << '\n';
            return 1;
        }
    }
    QuillfernShutDown();
}
