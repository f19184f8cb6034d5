#pragma once

#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Sql/ORK_I_SqlStatement.h"
#include "ZShared/Files/I_Storage.h"

namespace ork {
class I_Location;
}

namespace ork::zsql {

/// What a load of an SQL script did: the statements that ran, and those that failed or could not be parsed.
struct DumpResult {
    std::uint64_t mSuccessfulCount = 0;
    std::uint64_t mFailedCount = 0;
};

/// Where an SQL dump puts its long values: a value of more bytes than the threshold goes to the side file at
/// the location, and the script holds "$(offset,length)" in its place. Texts and binaries go there only while
/// the switch is on, BLOBs and pictures whenever there is a location.
struct BlobFileOptions {
    smart_ptr<I_Location> mLocation;
    std::uint32_t mThreshold = UINT32_MAX;
    bool mIsOn = false;
};

/// The SQL face of a database. get_Database gives the same object's face for creating, opening and closing.
///
/// A text holds any number of statements, separated by ';'. None runs unless all can be parsed; when one
/// fails, those before it stay done. Failures are exceptions.
class I_SqlDatabase : public Interface<I_SqlDatabase, 1905> {
public:
    virtual smart_ptr<I_Database> get_Database() = 0;

    /// Answers the number of records that were added, changed or deleted.
    virtual std::uint32_t SqlExecute(const String& inSqlText,
                                     const smart_ptr<BindValues>& inBinds = nullptr) = 0;
    /// The same for each of the rows, which must be of one length.
    virtual std::uint32_t SqlExecute(const String& inSqlText, const BindRows& inRows) = 0;

    /// Answers the rows of the last statement; null unless that is a query.
    virtual smart_ptr<I_Cursor> SqlSelect(const String& inSqlText, CursorOptions inCursor = {},
                                          const smart_ptr<BindValues>& inBinds = nullptr) = 0;

    /// For a text of any kind.
    virtual smart_ptr<QueryResult> SqlQuery(const String& inSqlText, CursorOptions inCursor = {},
                                            const smart_ptr<BindValues>& inBinds = nullptr) = 0;

    /// Also collects the messages that inOptions (EQueryOptions) asks for. The markers '$(offset, length)'
    /// read from the file at inBaseLocation.
    virtual smart_ptr<QueryResult> SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                              CursorOptions inCursor = {},
                                              const smart_ptr<BindValues>& inBinds = nullptr,
                                              I_Location* inBaseLocation = nullptr) = 0;

    /// The text is not looked at until it first runs.
    virtual smart_ptr<I_SqlStatement> CreateSqlStatement(const String& inSqlText) = 0;

    // The statements and cursors that are alive. Positions count from 1, and one outside the list gives null.

    virtual std::uint32_t get_SqlStatementCount() const = 0;
    virtual smart_ptr<I_SqlStatement> get_SqlStatement(std::uint32_t inPosition) const = 0;
    virtual std::uint32_t get_CursorCount() const = 0;
    virtual smart_ptr<I_Cursor> get_Cursor(std::uint32_t inPosition) const = 0;

    /// While on, a text that is run with bind values is parsed only the first time.
    /// Runs an SQL script dump, or any script, against the database statement by statement (see Loader_SQL):
    /// creates the database when it does not exist and opens it when it is closed, and lets no trigger fire
    /// meanwhile. inSideFile may be null. A statement that fails is counted, logged with its text, and the
    /// load goes on after it.
    virtual DumpResult SqlLoadDump(I_Location& inDump, I_Location* inSideFile, I_Location* inDatabaseLocation,
                                   const String& inEncoding) = 0;
    /// Runs a table's SQL script, as I_DatabaseEx::LoadTableDump does, and answers its counts, which that
    /// load, answering nothing, leaves to the warnings log: the script names its own table, and the INSERTs'
    /// triggers fire but not the UPDATEs'.
    virtual DumpResult SqlLoadTableDump(I_Location& inDump, const String& inEncoding) = 0;

    /// Writes the database's dump in the SQL format, structure and records, with its long values in a side
    /// file as inSideFile says. Both files are put in place only once whole.
    virtual void SqlDump(I_Location& inLocation, const BlobFileOptions& inSideFile,
                         const String& inEncoding) = 0;

    /// The same for a dump of the format named, answering what the load did: only a script has statements to
    /// count, so an XML dump is refused here with ERR_FEATURE_NOT_SUPPORTED (the database's own LoadDump
    /// loads it). inResultOptions is kept for the callers that pass them; the counts are always given.
    virtual DumpResult LoadDump(std::uint16_t inResultOptions, I_Location& inDump,
                                I_Location* inDatabaseLocation, EDumpFormat inFormat,
                                const String& inEncoding) = 0;

    virtual bool get_QueryPoolEnabled() const = 0;
    virtual void put_QueryPoolEnabled(bool inEnabled) = 0;
};

/// A new, closed database that runs SQL. The arguments are those of CreateDatabase.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType inStorageType = EStorageType::kDefault,
                                           bool inOwnCaches = false);

/// How many texts a new database keeps parsed, and whether it does.
inline constexpr std::uint32_t gQueryPoolSize = 20;
inline constexpr bool gEnableQueryPool = true;

}  // namespace ork::zsql
