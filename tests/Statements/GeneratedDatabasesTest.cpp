// Seeded runs of several databases in one process: made, opened, switched between, filled, changed, closed,
// cloned, dumped, backed up, restored, converted from SQLite files and dropped beside a main one, by
// statements of which some must fail, and compared after every step with a model of what each database holds
// and lists, which files exist, the messages of the results and the notifications that reach the process's
// queue.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Sql/ORK_SqliteConversion.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Statements/DatabasesGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// Works on its own copy of the text. The lambda takes an unsigned char because std::tolower is
// undefined for the negative values that a plain char can have.
std::string Lower(std::string inText) {
    std::ranges::transform(inText, inText.begin(), [](unsigned char c) { return std::tolower(c); });
    return inText;
}

/// The values of the named columns of every row.
Rows Columns(zsql::I_Cursor& ioCursor, std::initializer_list<const char*> inNames) {
    // Starts from wherever the cursor stands and reads it to its end, so a cursor can be read this
    // way only once unless it is moved back. A null becomes the text "NULL", as a string of those
    // four letters also would.
    Rows rows;
    while (ioCursor.NextRecord()) {
        Row& row = rows.emplace_back();
        for (const char* name : inNames) {
            const auto value = ReadFieldContent(*ioCursor.get_Field(name));
            row.push_back(value->get_IsNull() ? "NULL" : value->get_String().toUtf8());
        }
    }
    return rows;
}

// Sorts a copy and puts a space before each value, so {3, 1, 3} gives " 1 3 3" and no values give
// an empty text. Duplicates stay, so that a record stored twice shows up as a difference.
std::string Listed(const std::vector<std::int64_t>& inValues) {
    std::vector<std::int64_t> sorted = inValues;
    std::ranges::sort(sorted);
    std::string text;
    for (const std::int64_t value : sorted) {
        text += " " + std::to_string(value);
    }
    return text;
}

// Joins a row's columns with "=" after a leading space: the row {"a", "5", "0"} gives " a=5=0".
// Unlike the overload above it keeps the order of the rows, so a caller that compares the text
// must order them first.
std::string Listed(const Rows& inRows) {
    std::string text;
    for (const Row& row : inRows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            text += (column == 0 ? " " : "=") + row[column];
        }
    }
    return text;
}

/// A prepared statement or a cursor that the test keeps on one database across the steps.
struct Held {
    std::string mDatabase;
    std::string mTable;
    // A step fills either the statement or the cursor, and CompareHeld tells the two kinds apart
    // by whether this pointer is set.
    smart_ptr<zsql::I_SqlStatement> mStatement;
    smart_ptr<zsql::I_Cursor> mCursor;
    /// What the cursor showed when it was opened.
    std::string mRows;
    /// Whether the statement is the main database's, and reaches its database by USE.
    bool mThroughUse = false;
};

/// Whether the name is that of a backup made at some time, such as "20240105_090307".
bool IsStamped(const std::string& inName) {
    // The length is tested first, so that the index 8 is within the name.
    if (inName.size() != 15 || inName[8] != '_') {
        return false;
    }
    // Without the underscore 14 characters are left, 8 of the date and 6 of the time, and they
    // must all be digits. Whether they form a real date is not checked.
    return std::ranges::all_of(inName.substr(0, 8) + inName.substr(9),
                               [](unsigned char c) { return std::isdigit(c) != 0; });
}

/// The folder made for a seed, with the folder of its backups in it.
std::string MakeSeedFolder(const TempFolder& inFolder, std::uint32_t inSeed) {
    const std::string folder = inFolder.PathOf("seed" + std::to_string(inSeed));
    // Makes the seed's folder too, as the parent of the backup folder.
    std::filesystem::create_directories(folder + "/backups");
    return folder;
}

/// One seed's run, in a folder of its own that is the application's folder and the host's folder of
/// databases, where the databases lie, beside the host's folder of backups.
class DatabasesRun {
public:
    // The members are initialized before the body runs, so the two folders of the client context
    // are already set to this seed's when the main database is created. The application's folder
    // is set first in the body for the same reason.
    DatabasesRun(std::uint32_t inSeed, const TempFolder& inFolder)
        : mSeed(inSeed),
          mFolder(MakeSeedFolder(inFolder, inSeed)),
          mTrace(std::getenv("QUILLFERN_DATABASE_TRACE") != nullptr) {
        I_Disk_Location::SetAppLocation(CreateDiskLocation(mFolder));
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        mSql->get_Database()->put_Location(CreateDiskLocation(mFolder + "/main.zdb").get());
        mSql->get_Database()->Create();
        // Throws away what creating the main database may have queued, so that the first step is
        // compared with its own notifications only.
        Drain();
    }

    // The order matters: statements and cursors are let go before the database objects, these
    // before their databases are dropped, and the main database, which runs the drops, is closed
    // last. Only then is the folder removed.
    ~DatabasesRun() {
        mHeld.clear();
        mObjects.clear();
        for (const std::string& name : DatabasesGenerator::Names()) {
            if (name != DatabasesGenerator::kMain) {
                // An exception that left a destructor would end the whole process, so a failed
                // drop is recorded as a test failure and the remaining databases still get their
                // turn.
                try {
                    mSql->SqlExecute(String(("DROP DATABASE IF EXISTS " + name).c_str()));
                } catch (const xException& error) {
                    ADD_FAILURE() << "seed " << mSeed << ", dropping " << name << ": " << error.what();
                }
            }
        }
        // Subscriptions and queued notifications would otherwise outlive this run and be counted
        // against the first steps of the next seed, which runs in the same process.
        GetNotificationCenterRef()->UnsubscribeAll();
        Drain();
        mSql->get_Database()->Close();
        I_Disk_Location::SetAppLocation(nullptr);
        std::filesystem::remove_all(mFolder);
    }

    // Takes the steps one by one from the generator, which returns each with its expected outcome
    // and also holds the model of the state after it. Take checks the outcome and Compare the
    // state, so Compare must follow Take before the next call of Next.
    void Run(std::uint32_t inSteps) {
        DatabasesGenerator generator(mSeed, mFolder);
        // The model starts from the delimiter and separator that the main database reports, so the
        // test does not fix these defaults itself. The order of the two properties in the query is
        // the order of the arguments below.
        const Rows defaults = Query("GET PROPERTY KeyDelimiter, DateSeparator OF DATABASE");
        generator.SetDefaults(defaults.at(0).at(0), defaults.at(0).at(1));
        for (std::uint32_t step = 0; step < inSteps; ++step) {
            const DatabasesStep next = generator.Next();
            std::string differences;
            // The errors that a statement or a conversion may be expected to give are caught in
            // RunText and Convert. What arrives here comes from another kind of step, such as a
            // flush or a dump, or from the queries of Compare, and counts as a failure.
            try {
                // Stored before Compare is called, so that the differences found by Take are still
                // reported when Compare throws.
                differences = Take(next);
                differences += Compare(generator);
            } catch (const xException& error) {
                differences += "\n  the test's own reading failed: " + std::string(error.what());
            }
            if (mTrace) {
                std::cout << "step " << step << ": " << Described(next) << "\n";
            }
            if (!differences.empty()) {
                ADD_FAILURE() << "seed " << mSeed << ", step " << step << ": " << Described(next)
                              << differences;
                // After one difference the model and the databases have parted, and every later
                // step could only repeat it. The seed's run ends here, while the test goes on with
                // the next seed.
                return;
            }
        }
    }

private:
    // The text for the trace and the failure messages. A conversion of table t1 with the values 2
    // and 1 into b reads "convert an SQLite file of t1: 1 2 into b", with ", and open it" added
    // when the step also opens the database.
    static std::string Described(const DatabasesStep& inStep) {
        using enum DatabasesStep::EKind;
        switch (inStep.mKind) {
            case kText: return inStep.mSql;
            case kFlush: return "flush " + inStep.mDatabase;
            case kClose: return "close " + inStep.mDatabase;
            case kDump: return "dump " + inStep.mDatabase + " into " + inStep.mTarget;
            case kPrepare: return "prepare on " + inStep.mDatabase + ": " + inStep.mSql;
            case kPrepareUse: return "prepare on main: " + inStep.mSql;
            case kCursor: return "cursor on " + inStep.mDatabase + ": " + inStep.mSql;
            case kOwnText: return "on the closed object of " + inStep.mDatabase + ": " + inStep.mSql;
            case kConvert: {
                std::string tables;
                for (const auto& [table, rows] : inStep.mTables) {
                    tables += " " + table + ":" + Listed(rows);
                }
                return "convert an SQLite file of" + tables + " into " + inStep.mDatabase +
                       (inStep.mOpens ? ", and open it" : "");
            }
        }
        return {};
    }

    // Runs on the main database's object. Text meant for another database has to start with its
    // own USE.
    Rows Query(const std::string& inSql) { return FetchRows(*mSql->SqlSelect(String(inSql.c_str()))); }

    Rows QueryColumns(const std::string& inSql, std::initializer_list<const char*> inNames) {
        return Columns(*mSql->SqlSelect(String(inSql.c_str())), inNames);
    }

    // Asks the kernel for the database by its name and takes its SQL interface, so the calls on
    // the result bypass the main database's object.
    static smart_ptr<zsql::I_SqlDatabase> Open(const std::string& inName) {
        return QueryAs<zsql::I_SqlDatabase>(get_Database(String(inName.c_str())));
    }

    /// The main file of the database of that name, in the letter case that made it, or else in its own.
    std::string MainFile(const std::string& inName) const {
        // Only the file's name is lowered, so inName must already be in lower case: for "b" both
        // "b.zdb" and "B.ZDB" match. With no match the path below names a file that is still to be
        // made, as a conversion into a new database needs.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            if (Lower(entry.path().filename()) == inName + ".zdb") {
                return entry.path();
            }
        }
        return mFolder + "/" + inName + ".zdb";
    }

    /// Runs the step's text, collecting its outputs, and says the error that stopped it.
    std::uint32_t RunText(const DatabasesStep& inStep, std::string& outMessage,
                          std::vector<std::string>& outOutputs) {
        try {
            // A plain text runs on the main database. The other kind runs on the object kept from
            // when its database was last open, which Compare stores after a step, so that database
            // must have been open at the end of an earlier step.
            zsql::I_SqlDatabase& database =
                inStep.mKind == DatabasesStep::EKind::kText ? *mSql : *mObjects.at(inStep.mDatabase);
            // When the text fails, no result comes back and the outputs stay empty, even those
            // printed before the failing statement. Take therefore compares outputs only after a
            // success.
            const auto result = database.SqlQueryEx(String(inStep.mSql.c_str()), zsql::kCollectOutputs);
            for (const String& output : result->get_Outputs()->get_Items()) {
                outOutputs.push_back(output.toUtf8());
            }
        } catch (const xException& failure) {
            outMessage = failure.what();
            return failure.get_ErrorCode();
        }
        return ERR_OK;
    }

    /// Converts an SQLite file of the step's tables into its database, and says the error that stopped it.
    std::uint32_t Convert(const DatabasesStep& inStep, std::string& outMessage) {
        // The source is made afresh for each conversion. A file left at this path is removed
        // first, since its tables would clash with those of the script.
        const std::string file = mFolder + "/source.sqlite";
        std::filesystem::remove(file);
        const auto source = zsql::CreateSqliteDatabase(CreateDiskLocation(String(file.c_str())), 10, 50);
        source->Create();
        std::string script;
        for (const auto& [table, rows] : inStep.mTables) {
            // For t1 with 1 and 2 this gives "CREATE TABLE t1 (n INTEGER);INSERT INTO t1 VALUES
            // (1);INSERT INTO t1 VALUES (2);". A table without values is still created, so empty
            // tables are converted too.
            script += "CREATE TABLE " + table + " (n INTEGER);";
            for (const std::int64_t value : rows) {
                script += "INSERT INTO " + table + " VALUES (" + std::to_string(value) + ");";
            }
        }
        source->SqlExecute(String(script.c_str()));
        source->Close();
        // Only the conversion and the opening are inside the try. An error while the source is
        // being made is the test's own and goes up to Run instead of being compared with the
        // model's error.
        std::uint32_t error = ERR_OK;
        try {
            ConvertSQLiteToZDB(source, CreateDiskLocation(String(MainFile(inStep.mDatabase).c_str())),
                               nullptr, {});
            if (inStep.mOpens) {
                // The conversion has already written the main file, so this statement is what
                // brings the database into use in this process.
                mSql->SqlExecute(String(("CREATE DATABASE IF NOT EXISTS " + inStep.mDatabase).c_str()));
            }
        } catch (const xException& failure) {
            error = failure.get_ErrorCode();
            outMessage = failure.what();
        } catch (const String& failure) {
            // The conversion can also throw a bare String, which carries no error code. This code
            // stands for that case, so that the model can expect it like any other error.
            error = kConversionRefused;
            outMessage = failure.toUtf8();
        }
        // Reached after a success and after a caught failure alike. Removing a file that does not
        // exist is not an error here, so the log need not have been written.
        std::filesystem::remove(file);
        std::filesystem::remove(mFolder + "/Log_ConvertSQLiteToZDB.txt");
        return error;
    }

    /// Gives the backup that the step made the name that the model knows it by, so that the next one in the
    /// same second need not wait, and says where the backups differ from the model's.
    std::string NameBackup(const DatabasesStep& inStep) {
        const std::string folder = mFolder + "/backups";
        std::vector<std::string> made;
        std::string differences;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename();
            // Earlier backups have been renamed, so a stamped name can only be one made by this
            // step. This holds only as long as the names in mBackup do not themselves look like
            // stamps.
            if (IsStamped(name)) {
                made.push_back(name);
                // A restored database builds its indexes again, from the records that the backup holds.
                for (const auto& file : std::filesystem::directory_iterator(entry.path())) {
                    if (file.path().extension() == ".ind") {
                        differences +=
                            "\n  the backup holds the index volume " + file.path().filename().string();
                    }
                }
            } else if (!mBackups.contains(name)) {
                differences += "\n  the backup folder holds " + name;
            }
        }
        // The condition depends on the model: if it expects no backup, a single new folder is a
        // difference, and if it expects one, none or two are. On a difference nothing is renamed,
        // which does no harm because the run then ends.
        if (inStep.mBackup.empty() ? !made.empty() : made.size() != 1) {
            differences += "\n  " + std::to_string(made.size()) + " backups made, the model " +
                           (inStep.mBackup.empty() ? "none" : "one");
        } else if (!made.empty()) {
            std::filesystem::rename(folder + "/" + made[0], folder + "/" + inStep.mBackup);
            mBackups.insert(inStep.mBackup);
        }
        return differences;
    }

    // Takes notifications until the queue gives none, and drops them.
    void Drain() {
        while (GetLocalNotificationQueue()->TakeNotification()) {
        }
    }

    /// Does the step, and says how its outcome differs from the model's.
    std::string Take(const DatabasesStep& inStep) {
        using enum DatabasesStep::EKind;
        std::string differences;
        switch (inStep.mKind) {
            case kText:
            case kOwnText:
            case kConvert: {
                std::uint32_t error = ERR_OK;
                std::string message;
                std::vector<std::string> outputs;
                if (inStep.mKind == kConvert) {
                    error = Convert(inStep, message);
                } else {
                    error = RunText(inStep, message, outputs);
                }
                // The error codes are compared first, and the message is only shown, not compared.
                // Outputs are looked at when both sides agree on success.
                if (error != static_cast<std::uint32_t>(inStep.mError)) {
                    differences += "\n  error " + ErrorName(error) + " " + message + ", the model " +
                                   ErrorName(static_cast<std::uint32_t>(inStep.mError));
                } else if (error == ERR_OK && outputs != inStep.mOutputs) {
                    std::string actual;
                    std::string expected;
                    for (const std::string& output : outputs) {
                        actual += " " + output;
                    }
                    for (const std::string& output : inStep.mOutputs) {
                        expected += " " + output;
                    }
                    differences += "\n  printed" + actual + ", the model" + expected;
                }
                // Done for failed steps too, so that a backup left behind by a statement that
                // failed is noticed unless the model expects it.
                differences += NameBackup(inStep);
                break;
            }
            // A flush and a close go straight to the database object instead of through a
            // statement. An exception from either ends the run, as the model expects no error from
            // them.
            case kFlush: Open(inStep.mDatabase)->get_Database()->Flush(); break;
            case kClose: Open(inStep.mDatabase)->get_Database()->Close(); break;
            case kDump: {
                const auto dump = CreateDiskLocation(mFolder + "/dump.sql");
                QueryAs<I_DatabaseEx>(Open(inStep.mDatabase))
                    ->Dump(*dump, EDumpFormat::kSql, EDumpData::kStructureAndRecords, false, OS_Type::kUnix,
                           "");
                // The dump is loaded through a separate object into the target's own file. That
                // object is closed before the step ends, so the target is on disk but not held
                // open by it when the files are compared.
                const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
                const zsql::DumpResult result = target->SqlLoadDump(
                    *dump, nullptr, CreateDiskLocation(mFolder + "/" + inStep.mTarget + ".zdb").get(), "");
                target->get_Database()->Close();
                std::filesystem::remove(mFolder + "/dump.sql");
                // Statements that fail during the load are counted in the result, so the count has
                // to be tested here or a partial load would pass.
                if (result.mFailedCount != 0) {
                    differences +=
                        "\n  " + std::to_string(result.mFailedCount) + " statements of the dump failed";
                }
                break;
            }
            case kPrepare:
            case kPrepareUse: {
                Held& held = mHeld.emplace_back();
                held.mDatabase = inStep.mDatabase;
                held.mTable = inStep.mTarget;
                held.mThroughUse = inStep.mKind == kPrepareUse;
                // A statement prepared through the main database names its target with a USE in
                // its own text, while the other is prepared on the target's own object.
                // CompareHeld lets go of only the second kind when the database closes.
                held.mStatement = (held.mThroughUse ? mSql : Open(inStep.mDatabase))
                                      ->CreateSqlStatement(String(inStep.mSql.c_str()));
                break;
            }
            case kCursor: {
                Held& held = mHeld.emplace_back();
                held.mDatabase = inStep.mDatabase;
                held.mTable = inStep.mTarget;
                held.mCursor = Open(inStep.mDatabase)->SqlSelect(String(inStep.mSql.c_str()));
                held.mRows = Listed(FetchRows(*held.mCursor));
                // Reading the rows has taken the cursor to its end. These two calls put it back
                // before the first record, so that an empty read after the close comes from the
                // close and not from the cursor's position.
                held.mCursor->FirstRecord();
                held.mCursor->PrevRecord();
                break;
            }
        }
        // Runs for every kind of step and empties the queue, so that each step answers for its own
        // notifications. They are joined in the order they were queued, and a wrong order is a
        // difference as well.
        std::string queued;
        while (const auto notification = GetLocalNotificationQueue()->TakeNotification()) {
            queued += " " + notification->get_Channel().toUtf8() + ":" + notification->get_Message().toUtf8();
        }
        std::string notified;
        for (const auto& [channel, message] : inStep.mNotifications) {
            notified += " " + channel + ":" + message;
        }
        if (queued != notified) {
            differences += "\n  notified" + queued + ", the model" + notified;
        }
        return differences;
    }

    /// How what the databases hold, the files, the channels and the queue differ from the model.
    std::string Compare(const DatabasesGenerator& inGenerator) {
        std::string differences;
        // Refreshes the kept object of each open database. One that has closed keeps its last
        // object, which is what a step that runs text on a closed database's object needs.
        for (const auto& [name, database] : inGenerator.Databases()) {
            if (database.mOpen) {
                mObjects[name] = Open(name);
            }
        }
        // Appends to differences by reference and is passed on to CompareDatabase and CompareHeld,
        // so their findings end up in the same text.
        const auto differ = [&](const std::string& inWhat, const std::string& inActual,
                                const std::string& inExpected) {
            if (inActual != inExpected) {
                differences += "\n  " + inWhat + ":" + inActual + "\n  the model:" + inExpected;
            }
        };
        std::set<std::string> listed;
        for (const Row& row : QueryColumns("SHOW DATABASES", {"fld_name", "fld_table_count"})) {
            // The listed name may be a path with an extension, in any letter case: "/data/B.zdb"
            // becomes "b", the form in which the model knows it. Names that the model does not
            // know are left out of the comparison.
            const std::string name = Lower(std::filesystem::path(row[0]).stem().string());
            if (inGenerator.Databases().contains(name)) {
                listed.insert(name + "=" + row[1]);
            }
        }
        std::string openActual;
        for (const std::string& name : listed) {
            openActual += " " + name;
        }
        std::string openExpected;
        std::string filesActual;
        std::string filesExpected;
        for (const auto& [name, database] : inGenerator.Databases()) {
            if (database.mOpen) {
                // Only mTables is counted. Temporary tables and views are not part of the expected
                // count, although CompareDatabase expects them in SHOW TABLES.
                openExpected += " " + name + "=" + std::to_string(database.mTables.size());
            }
            if (database.mOnDisk) {
                filesExpected += " " + name;
            }
        }
        // A database's name is the same in any letter case, so that it has one main file, in the case that
        // made it.
        std::multiset<std::string> mainFiles;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            const std::string file = entry.path().filename();
            // Cuts at the first dot, so "B.zdb" and "B.x.ind" both belong to "b", and a name
            // without a dot is kept whole. Only the stem with ".zdb" counts as a main file, but a
            // file of any extension is reported once its database is gone.
            const std::string stem = Lower(file.substr(0, file.find('.')));
            if (Lower(file) == stem + ".zdb" && inGenerator.Databases().contains(stem)) {
                // The multiset keeps duplicates: "b.zdb" beside "B.zdb" gives " b b" against the
                // model's " b".
                mainFiles.insert(stem);
            }
            const auto database = inGenerator.Databases().find(stem);
            if (database != inGenerator.Databases().end() && !database->second.mOnDisk) {
                differences += "\n  the file " + file + " of a database that is gone is left";
            }
        }
        for (const std::string& name : mainFiles) {
            filesActual += " " + name;
        }
        differ("SHOW DATABASES", openActual, openExpected);
        differ("main files", filesActual, filesExpected);
        for (const auto& [name, database] : inGenerator.Databases()) {
            // A closed database is checked by its files alone, as the queries below would need it
            // open.
            if (database.mOpen) {
                CompareDatabase(name, database, differ);
            }
        }

        std::set<std::string> subscribed;
        for (const Row& row : QueryColumns("SHOW CHANNELS", {"fld_channels", "fld_subscribed"})) {
            if (row[1] == "1") {
                subscribed.insert(row[0]);
            }
        }
        std::string channelsActual;
        for (const std::string& channel : subscribed) {
            channelsActual += " " + channel;
        }
        std::string channelsExpected;
        for (const std::string& channel : inGenerator.Subscribed()) {
            channelsExpected += " " + channel;
        }
        differ("SHOW CHANNELS", channelsActual, channelsExpected);
        CompareHeld(inGenerator, differ);
        return differences;
    }

    // Gathers the model's tables, temporary tables and views into one map from name to listed
    // rows, which serves both for the names and for the contents. Sequences, key-value stores and
    // properties are then compared in the same way, as text.
    template <typename Differ>
    void CompareDatabase(const std::string& inName, const ModelDatabase& inDatabase, Differ& ioDiffer) {
        // Each query carries its own USE, so it does not depend on which database the main object
        // used before.
        const std::string use = "USE " + inName + "; ";
        std::string tablesActual;
        std::vector<std::string> names;
        for (const Row& row : QueryColumns(use + "SHOW TABLES", {"fld_name"})) {
            // Names with this prefix are skipped here and in SHOW TABLES FROM below, so such
            // tables do not count as differences.
            if (!row[0].starts_with("tmp_table_")) {
                tablesActual += " " + row[0];
                names.push_back(row[0]);
            }
        }
        std::map<std::string, std::string> rowsExpected;
        for (const auto& [table, rows] : inDatabase.mTables) {
            rowsExpected[table] = Listed(rows);
        }
        for (const auto& [table, rows] : inDatabase.mTemporaries) {
            rowsExpected[table] = Listed(rows);
        }
        for (const auto& [view, bound] : inDatabase.mViews) {
            std::vector<std::int64_t> rows;
            // Every view of the model is a filter over t1: with t1 holding 1, 5 and 9 and a bound
            // of 4, the view must show " 5 9". A value equal to the bound is left out. The model
            // must have t1 for as long as it has a view.
            for (const std::int64_t value : inDatabase.mTables.at("t1")) {
                if (value > bound) {
                    rows.push_back(value);
                }
            }
            rowsExpected[view] = Listed(rows);
        }
        std::string tablesExpected;
        for (const auto& [table, rows] : rowsExpected) {
            tablesExpected += " " + table;
        }
        // Gives the names the order of the map's keys, so the order in which SHOW TABLES returns
        // them does not matter.
        std::ranges::sort(names);
        tablesActual.clear();
        for (const std::string& name : names) {
            tablesActual += " " + name;
        }
        ioDiffer(inName + ": SHOW TABLES", tablesActual, tablesExpected);
        std::string fromActual;
        std::vector<std::string> fromNames;
        // Asks for the same list by the database's name, without a USE, and expects the same
        // names.
        for (const Row& row : QueryColumns("SHOW TABLES FROM " + inName, {"fld_name"})) {
            if (!row[0].starts_with("tmp_table_")) {
                fromNames.push_back(row[0]);
            }
        }
        std::ranges::sort(fromNames);
        for (const std::string& name : fromNames) {
            fromActual += " " + name;
        }
        ioDiffer(inName + ": SHOW TABLES FROM", fromActual, tablesExpected);
        for (const auto& [table, rows] : rowsExpected) {
            // A table that is not listed has already been reported. Selecting from it would throw
            // and cut the remaining comparisons short.
            if (std::ranges::find(names, table) != names.end()) {
                std::string actual;
                // The model's values were sorted as numbers by Listed, so the records must come in
                // that order too for the texts to agree.
                for (const Row& row : Query(use + "SELECT n FROM " + table + " ORDER BY n")) {
                    actual += " " + row[0];
                }
                ioDiffer(inName + "." + table, actual, rows);
            }
        }
        Rows sequences =
            QueryColumns(use + "SHOW SEQUENCES", {"fld_name", "fld_current_value", "fld_is_temporary"});
        std::ranges::sort(sequences);
        const std::string sequencesActual = Listed(sequences);
        std::string sequencesExpected;
        for (const auto& [sequence, model] : inDatabase.mSequences) {
            // A sequence s that is not temporary and whose next value is 5 gives " s=5=0",
            // matching the three columns read above. The model's next value is what
            // fld_current_value must show.
            sequencesExpected +=
                " " + sequence + "=" + std::to_string(model.mNext) + "=" + (model.mTemporary ? "1" : "0");
        }
        ioDiffer(inName + ": SHOW SEQUENCES", sequencesActual, sequencesExpected);
        Rows stores = QueryColumns(use + "SHOW KEYVALUES", {"fld_name"});
        std::ranges::sort(stores);
        std::string storesExpected;
        for (const auto& [store, model] : inDatabase.mStores) {
            storesExpected += " " + store;
        }
        ioDiffer(inName + ": SHOW KEYVALUES", Listed(stores), storesExpected);
        for (const auto& [store, model] : inDatabase.mStores) {
            std::string pairsExpected;
            for (const auto& [key, value] : model.mPairs) {
                // A structured key is a number and a text joined by this database's own delimiter:
                // with "$", the key (3, "k") holding 7 gives " 3$k=7". In other stores the text
                // alone is the key.
                pairsExpected +=
                    " " + (model.mStructured ? std::to_string(key.first) + inDatabase.mKeyDelimiter : "") +
                    key.second + "=" + std::to_string(value);
            }
            if (std::ranges::find(stores, Row{store}) != stores.end()) {
                ioDiffer(
                    inName + ": KEYVALUE " + store,
                    Listed(QueryColumns(use + "KEYVALUE " + store + " GET (ALL)", {"fld_key", "fld_value"})),
                    pairsExpected);
            }
        }
        const Rows properties = Query(use + "GET PROPERTY Note, KeyDelimiter, DateSeparator OF DATABASE");
        ioDiffer(inName + ": GET PROPERTY", Listed(properties),
                 " " + inDatabase.mNote + "=" + inDatabase.mKeyDelimiter + "=" + inDatabase.mDateSeparator);
    }

    /// The prepared statements count their table's records while their database is open; once it has closed,
    /// they and the cursors must fail, or give what they gave, and are let go.
    template <typename Differ>
    void CompareHeld(const DatabasesGenerator& inGenerator, Differ& ioDiffer) {
        for (auto held = mHeld.begin(); held != mHeld.end();) {
            // The model has to keep an entry for a dropped database, since a statement held
            // through USE can outlive it.
            const ModelDatabase& database = inGenerator.Databases().at(held->mDatabase);
            const bool open = database.mOpen;
            // The table is looked up by name at each step, so a statement must fail after its
            // table is dropped and must count again if a table of that name comes back.
            const bool tableThere = open && database.mTables.contains(held->mTable);
            if (held->mStatement) {
                std::string actual;
                try {
                    // The statement is run anew at each step, so its count must follow the changes
                    // made since it was prepared.
                    actual = Listed(FetchRows(*held->mStatement->SqlSelect()));
                } catch (const xException& error) {
                    actual = " fails";
                }
                const std::string expected =
                    tableThere ? " " + std::to_string(database.mTables.at(held->mTable).size()) : " fails";
                ioDiffer("the statement prepared on " + held->mDatabase, actual, expected);
            } else if (!open) {
                // Closing a database closes its cursors, which then have no rows, or fail.
                std::string actual;
                try {
                    actual = Listed(FetchRows(*held->mCursor));
                } catch (const xException& error) {
                }
                ioDiffer("the cursor on " + held->mDatabase + " after its close", actual, "");
            }
            // Statements and cursors of a closed database are checked once more and then erased. A
            // statement held through USE belongs to the main database, so it stays and must work
            // again once its database is reopened.
            held = open || held->mThroughUse ? std::next(held) : mHeld.erase(held);
        }
    }

    const std::uint32_t mSeed;
    const std::string mFolder;
    const bool mTrace;
    smart_ptr<zsql::I_SqlDatabase> mSql;
    std::vector<Held> mHeld;
    /// The backups made so far, by the names that the test gave their folders.
    std::set<std::string> mBackups;
    ClientContext& mContext = *GetClientContext();
    // Declared after mFolder and mContext because members are initialized in the order of their
    // declaration and this one uses both. The same holds for mDatabaseFolder.
    StValue<smart_ptr<I_Location>> mBackupFolder{mContext.mSystemBackupFolder,
                                                 CreateDiskLocation(String((mFolder + "/backups").c_str()))};
    StValue<smart_ptr<I_Location>> mDatabaseFolder{mContext.mSystemFolder,
                                                   CreateDiskLocation(String(mFolder.c_str()))};
    /// The object that each database had when it was last open.
    std::map<std::string, smart_ptr<zsql::I_SqlDatabase>> mObjects;
};

using GeneratedDatabasesTest = KernelTest;

TEST_F(GeneratedDatabasesTest, EachDatabaseHoldsWhatTheModelSays) {
    for (const std::uint32_t seed : DatabaseSeeds()) {
        // The run is destroyed at the end of each pass, before the next seed's is built, because
        // both set the application's folder and use the same notification queue.
        DatabasesRun run(seed, mFolder);
        run.Run(DatabaseSteps());
    }
}

}  // namespace
}  // namespace ork::test
