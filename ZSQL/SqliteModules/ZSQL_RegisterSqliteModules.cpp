// The entry point of the library of SQLite's extension modules, which the bridge loads at its first open.

#include <sqlite3.h>

extern "C" {

// Built with SQLITE_CORE, the modules call SQLite directly and take no API table.
int sqlite3_amatch_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_closure_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_fuzzer_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_ieee_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_nextchar_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_rot_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_spellfix_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_wholenumber_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_percentile_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_totype_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3IcuInit(sqlite3*);

/// Registers every module, then ICU's functions, on the connection. A module that fails leaves the others.
__attribute__((visibility("default"))) void QuillfernRegisterSqliteModules(sqlite3* inConnection) {
    using Init = int (*)(sqlite3*, char**, const sqlite3_api_routines*);
    constexpr Init kModules[] = {
        sqlite3_amatch_init,     sqlite3_closure_init, sqlite3_fuzzer_init,   sqlite3_ieee_init,
        sqlite3_nextchar_init,   sqlite3_rot_init,     sqlite3_spellfix_init, sqlite3_wholenumber_init,
        sqlite3_percentile_init, sqlite3_totype_init,
    };
    for (const Init init : kModules) {
        init(inConnection, nullptr, nullptr);
    }
    sqlite3IcuInit(inConnection);
}
}
