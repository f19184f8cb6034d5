#pragma once

#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"

namespace ork {
class I_Location;
}

namespace ork::zsql {

class I_SqlDatabaseEx;

/// Runs the statements of an SQL dump one at a time, so that each is understood in the light of those before.
class DumpCommandRunner {
public:
    enum class EOutcome { kDone, kFailed, kEndOfScript };

    /// inScript is UTF-8, and outlives the runner.
    DumpCommandRunner(I_SqlDatabaseEx& ioDatabase, std::string_view inScript, I_Location* inBaseLocation);

    /// A statement that fails to run is logged, and the next may follow. One that cannot be parsed throws.
    EOutcome SqlExecuteDumpCommand();

private:
    PoolObjectHolder<SqlParser> mParser;
    smart_ptr<I_SqlDatabaseEx> mDatabase;  ///< Follows the dump's changes of the current database.
    smart_ptr<I_Location> mBaseLocation;
};

}  // namespace ork::zsql
