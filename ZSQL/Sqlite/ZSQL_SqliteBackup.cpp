#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

void SqliteDatabase::Backup(smart_ptr<I_Location> /*inFolder*/) {
    CheckOpen();
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SQLite backup");
}

}  // namespace ork::zsql
