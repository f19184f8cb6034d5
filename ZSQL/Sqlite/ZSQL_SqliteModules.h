#pragma once

struct sqlite3;

namespace ork::zsql {

/// Registers SQLite's extension modules (amatch, closure, fuzzer, ieee754, nextchar, rot13, spellfix,
/// wholenumber, percentile, totype) and ICU's functions on a new connection. They are built from SQLite's
/// own sources into a library of their own, loaded at the first open; a build without them registers none.
void RegisterSqliteModules(sqlite3* inConnection);

}  // namespace ork::zsql
