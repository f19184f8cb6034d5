/*
 * Passes a connection to a registration function found in a separate library, or does nothing in
 * builds that name none.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteModules.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Platform/Machine.h"

namespace ork::zsql {

void RegisterSqliteModules([[maybe_unused]] sqlite3* inConnection) {
#ifdef QUILLFERN_SQLITE_MODULES_LIBRARY
    using Register = void(sqlite3*);
    // A lookup that succeeds is kept for all later connections.
    static Register* const sRegister =
        FindSystemFunction<Register>((FindLibraryFolder() + "/" QUILLFERN_SQLITE_MODULES_LIBRARY).c_str(),
                                     "QuillfernRegisterSqliteModules");
    sRegister(inConnection);
#endif
}

}  // namespace ork::zsql
