/*
 * Steps through an SQL dump: a call parses the next statement against the current database, runs
 * it as a command of its own, and tells whether it worked, failed or found nothing left. Parsing
 * waits until the statement before has run, so it sees the database as that one left it.
 */
#include "ZSQL/Engine/Driver/ZSQL_DumpCommandRunner.h"

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Sql/ORK_I_SqlConnection.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlCommand.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"

namespace ork::zsql {

DumpCommandRunner::DumpCommandRunner(I_SqlDatabaseEx& ioDatabase, std::string_view inScript,
                                     I_Location* inBaseLocation)
    : mDatabase(&ioDatabase), mBaseLocation(inBaseLocation) {
    mParser->LoadScript(inScript);
}

DumpCommandRunner::EOutcome DumpCommandRunner::SqlExecuteDumpCommand() {
    // Outside the try, so a syntax error reaches the caller instead of becoming kFailed.
    const std::optional<ParsedCommand> parsed = mParser->ParseNextCommand(&mDatabase->get_DatabaseEx());
    if (!parsed) {
        return EOutcome::kEndOfScript;
    }
    const StDatabaseChanger changer(mDatabase.get());
    try {
        const SqlCall call = {.baseLocation = mBaseLocation.get(), .fromDump = true};
        QueryResult result;
        MakeRef<SqlCommand>(*mDatabase, std::make_shared<const String>(parsed->text), parsed->tree, call)
            ->Run(result);
    } catch (const xException& error) {
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                   MaskSecrets(parsed->text) + " :: " + error.get_ErrorString());
        return EOutcome::kFailed;
    }
    // Reached only after a run that did not fail. A null answer leaves mDatabase as it was.
    if (auto* current = QueryAs<I_SqlDatabaseEx>(GetLocalConnection()->get_CurrentDatabase())) {
        mDatabase = current;
    }
    return EOutcome::kDone;
}

}  // namespace ork::zsql
