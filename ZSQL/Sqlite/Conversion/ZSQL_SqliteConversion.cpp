/*
 * Copies an SQLite database into a new database of this engine and logs the course of it.
 * DoConvertSQLiteToZDB opens both sides, creates the tables and views, copies the records and only
 * then adds checks, foreign keys and triggers. StSqliteQuery holds a statement of the source for
 * as long as its rows are read, and the quoting helpers turn names and texts into the form that
 * either dialect reads. Errors are logged and thrown on, while warnings are only counted and
 * returned.
 */
#include "ZSQL/Sqlite/Conversion/ZSQL_SqliteConversion.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {
namespace zsql {
namespace {

// Text gathers in memory up to this many bytes before it is written.
constexpr std::size_t kLogBufferSize = 64 * 1024;

}  // namespace

ConversionLog::ConversionLog(const std::string& inPath)
    : mFile(GetFileSystem().Open(inPath, EOpenMode::kCreate)) {}

ConversionLog::~ConversionLog() {
    try {
        Close();
    } catch (const xException&) {
        // A log that cannot be written must not hide the failure that is on its way out.
    }
}

ConversionLog& ConversionLog::operator<<(std::string_view inText) {
    mPending.append(inText);
    if (mPending.size() >= kLogBufferSize) {
        Flush();
    }
    return *this;
}

// The converted text is a temporary that lives until the end of the statement, by which time it
// has been appended to mPending.
ConversionLog& ConversionLog::operator<<(const String& inText) {
    return *this << std::string_view(inText.toUtf8());
}

ConversionLog& ConversionLog::operator<<(std::uint64_t inNumber) {
    return *this << std::string_view(std::to_string(inNumber));
}

// mWritten is the file offset of the next write. It moves on, and mPending is emptied, only after
// Write has returned, so a failed write can be tried again at the same place. After Close there is
// no file and nothing is written.
void ConversionLog::Flush() {
    if (mFile && !mPending.empty()) {
        mFile->Write(mPending.data(), mWritten, mPending.size());
        mWritten += mPending.size();
        mPending.clear();
    }
}

void ConversionLog::Close() {
    Flush();
    mFile.reset();
}

// No destructor runs for an object whose constructor throws, so both failures here must give the
// statement back themselves.
StSqliteQuery::StSqliteQuery(I_SqliteDatabase& ioDatabase, const String& inText, std::int32_t inLocation)
    : mDatabase(ioDatabase), mStatement(ioDatabase.CreateStatement(inText)) {
    try {
        mStatement->Prepare();
        mCursor = mStatement->SqlSelect(inLocation);
    } catch (const xException&) {
        mDatabase.RemoveStatement(mStatement);
        throw;
    }
    // Stands outside the try block, so that the statement is not removed twice.
    if (!mCursor) {
        mDatabase.RemoveStatement(mStatement);
        throw xSqliteError(ERR_SQLITE_DATABASE, inText, u"The query is empty");
    }
}

StSqliteQuery::~StSqliteQuery() {
    try {
        // A closed database is not asked to remove the statement.
        if (mDatabase.get_IsOpen()) {
            mDatabase.RemoveStatement(mStatement);
        }
    } catch (const xException&) {
        // Only a statement that is no longer registered fails here, and then there is nothing to give back.
    }
}

String StSqliteQuery::Text(std::uint32_t inColumn) const {
    return mCursor->get_Value(inColumn)->get_String();
}

bool StSqliteQuery::IsNull(std::uint32_t inColumn) const {
    return mCursor->get_Value(inColumn)->get_IsNull();
}

String DescribeError(const xException& inError) {
    String text(u"QuillfernDB returns: ErrCode: ");
    text.addULLong(inError.get_ErrorCode()).append(u", ErrStr: ").append(inError.get_ErrorString());
    return text;
}

// A quote within the name is doubled: a"b becomes "a""b".
String QuoteSqliteName(const String& inName) {
    String name(inName);
    name.replaceAll(u"\"", u"\"\"");
    return String(u"\"").append(name).append(u'"');
}

// An apostrophe is doubled: it's becomes 'it''s'.
String QuoteSqliteText(const String& inText) {
    String text(inText);
    text.replaceAll(u"'", u"''");
    return String(u"'").append(text).append(u'\'');
}

// Doubles each backslash inside single quotes, where the engine would read it as an escape: 'a\b'
// becomes 'a\\b'. The rest is copied unchanged. The variable quote holds the character that ends
// the current run, or 0 outside one; comments count as runs, so that an apostrophe in a comment
// opens no text.
String SqliteTextForEngine(const String& inSqliteText) {
    String text;
    char16_t quote = 0;
    for (int position = 0; position < inSqliteText.length(); ++position) {
        const char16_t unit = inSqliteText[position];
        text.append(unit);
        if (quote == 0) {
            if (unit == u'\'' || unit == u'"' || unit == u'`') {
                quote = unit;
            } else if (unit == u'[') {
                // A bracketed name ends with another character than it began with.
                quote = u']';
            } else if (unit == u'-' && position + 1 < inSqliteText.length() &&
                       inSqliteText[position + 1] == u'-') {
                // A line comment runs to the end of its line.
                quote = u'\n';
            } else if (unit == u'/' && position + 1 < inSqliteText.length() &&
                       inSqliteText[position + 1] == u'*') {
                text.append(u'*');
                ++position;
                quote = u'*';
            }
        } else if (quote == u'*') {
            if (unit == u'*' && position + 1 < inSqliteText.length() && inSqliteText[position + 1] == u'/') {
                text.append(u'/');
                ++position;
                quote = 0;
            }
        } else if (unit == quote) {
            // A doubled quote closes the run and opens it again at once, as it stands in SQLite's text.
            quote = 0;
        } else if (unit == u'\\' && quote == u'\'') {
            text.append(unit);
        }
    }
    return text;
}

String QuoteName(const String& inName) {
    // The dialect's quoted names have no escapes, so the quote must be one that the name does not hold.
    for (const char16_t quote : {u'"', u'`'}) {
        // A negative position means that the quote does not occur. The name a"b therefore gets
        // backquotes, and a plain name gets double quotes.
        if (inName.find(quote) < 0) {
            return String().append(quote).append(inName).append(quote);
        }
    }
    throw xZSQLException(ERR_SQL_PARSER_ERROR, inName,
                         u"A name that holds both kinds of quote cannot be quoted");
}

SqliteConversion::SqliteConversion(smart_ptr<I_SqliteDatabase> inSource, smart_ptr<I_Location> inTarget,
                                   const ComponentsConvert& inComponents, ConversionProgress inProgress)
    : mSqliteDb(std::move(inSource)),
      mLocation(std::move(inTarget)),
      mProgress(std::move(inProgress)),
      mComponents(inComponents) {}

// Needs mSqlDatabase, which DoConvertSQLiteToZDB sets before the first copying step.
void SqliteConversion::Execute(const String& inSqlText) {
    mSqlDatabase->SqlExecute(inSqlText);
}

void SqliteConversion::CloseDatabases() {
    // The error of the first Close is held back so that the source is still closed, and is thrown
    // afterwards.
    std::optional<xException> failure;
    if (mDatabase && mDatabase->get_IsOpen()) {
        try {
            mDatabase->Close();
        } catch (const xException& error) {
            failure = error;
        }
    }
    // A source that the caller had already opened stays open.
    if (mOpenedSqlite && mSqliteDb->get_IsOpen()) {
        mSqliteDb->Close();
    }
    if (failure) {
        failure->Rethrow();
    }
}

void SqliteConversion::DoConvertSQLiteToZDB() {
    // The log goes beside the target, or under a relative file name when the target has no parent
    // folder.
    const smart_ptr<I_Location> folder = mLocation->get_Parent();
    mLog =
        std::make_unique<ConversionLog>((folder ? folder->get_Child(u"Log_ConvertSQLiteToZDB.txt")->get_Path()
                                                : String(u"Log_ConvertSQLiteToZDB.txt"))
                                            .toUtf8());
    *mLog << "Convert Sqlite database to Quillfern database\n"
          << "Status:\n";
    // Whatever stops the conversion, the log says so and neither database is left open.
    const auto fail = [&](const String& inText) {
        *mLog << "Conversion not completed\n"
              << "Errors:\n"
              << inText;
        CloseDatabases();
        mLog->Close();
    };
    try {
        if (!mSqliteDb->get_IsOpen()) {
            mSqliteDb->Open();
            // Set only after Open has succeeded, since CloseDatabases goes by it.
            mOpenedSqlite = true;
        }
        mSqlDatabase = CreateSqlDatabase(EStorageType::kDisk);
        mDatabase = QueryAs<I_DatabaseEx>(mSqlDatabase->get_Database());
        mDatabase->put_Location(mLocation.get());
        mDatabase->Open();

        *mLog << "\nStep 1 - Copy Schema Objects. Notice that Checks, Triggers, FK - will be created after "
                 "copy of "
                 "records, to be faster:\n\n";
        CopySqliteTables();
        if (mComponents.mViews) {
            CopySqliteViews();
        }

        *mLog << "\n\nStep 2 - Copy Data of Tables:\n";
        if (mComponents.mRecords) {
            *mLog << "\n\tCopying records...\n";
            // The records go in before checks, foreign keys and triggers exist, so none of these
            // runs for each copied row.
            for (const smart_ptr<I_TableEx>& table : mTables) {
                CopySqliteRecords(*table);
            }
            *mLog << "\tDone\n";
        }

        *mLog << "\n\nStep 3 - Copy Constraints that affect performance of copy records:\n";
        if (mComponents.mChecks) {
            *mLog << "\n\tCopying CHECK...";
            bool found = false;
            for (const smart_ptr<I_TableEx>& table : mTables) {
                // The call stands to the left of ||, because with found first the tables after the
                // first hit would be skipped.
                found = CopySqliteTableChecks(*table) || found;
            }
            *mLog << (found ? "\n\tDone\n" : "not found\n");
        }
        if (mComponents.mForeignKeys) {
            CopySqliteForeignKeys();
        }
        if (mComponents.mTriggers) {
            CopySqliteTriggers();
        }
    } catch (const String& message) {
        fail(message);
        throw;
    } catch (const xException& error) {
        fail(DescribeError(error));
        throw;
    }
    *mLog << "Conversion completed successfully";
    if (mWarnings != 0) {
        *mLog << "\n\nWARNINGS: " << std::uint64_t{mWarnings};
    }
    CloseDatabases();
    mLog->Close();
}

}  // namespace zsql

// Both locations are needed, while a null inComponents stands for the default set of components.
// The result is the number of warnings; a failure comes as an exception.
int ConvertSQLiteToZDB(smart_ptr<zsql::I_SqliteDatabase> inSource, smart_ptr<I_Location> inTarget,
                       const ComponentsConvert* inComponents, ConversionProgress inProgress) {
    if (!inSource || !inTarget) {
        throw xDBError(ERR_DB_LOCATION);
    }
    zsql::SqliteConversion conversion(std::move(inSource), std::move(inTarget),
                                      inComponents ? *inComponents : ComponentsConvert{},
                                      std::move(inProgress));
    conversion.DoConvertSQLiteToZDB();
    return static_cast<int>(conversion.get_Warnings());
}

}  // namespace ork
