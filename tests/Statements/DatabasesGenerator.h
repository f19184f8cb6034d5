#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ZShared/Errors/ErrorCodes.h"

namespace ork::test {

/// What one database of the process holds and says, as a user of the dialect's guide expects it.
struct ModelDatabase {
    struct Sequence {
        std::int64_t mIncrement = 1;
        /// What NEXTVAL gives next, which SHOW SEQUENCES lists as the current value.
        std::int64_t mNext = 1;
        bool mTemporary = false;
    };
    /// A key-value store: a plain one keyed by texts, or one keyed by a number and a text, which SQL writes
    /// with the database's key delimiter between them.
    struct Store {
        bool mStructured = false;
        bool mTemporary = false;
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> mPairs;
    };

    /// Whether its main file exists, and whether the process has it open.
    bool mOnDisk = false;
    bool mOpen = false;
    /// The values of each table's one column n, in no order.
    std::map<std::string, std::vector<std::int64_t>> mTables;
    /// Temporary tables, which live as long as the database stays open and are never copied.
    std::map<std::string, std::vector<std::int64_t>> mTemporaries;
    /// Each view reads the n of t1 greater than its bound.
    std::map<std::string, std::int64_t> mViews;
    std::map<std::string, Sequence> mSequences;
    std::map<std::string, Store> mStores;
    /// A stored property of the database, kept in its schema; GET PROPERTY reads one that was never set as
    /// an empty text, as for any other object.
    std::string mNote;
    /// A stored setting, and one that lasts as long as the database object.
    std::string mKeyDelimiter;
    std::string mDateSeparator;
    /// The tables that a cursor which the test keeps reads: they are in use, and cannot be dropped.
    std::set<std::string> mInUse;
};

/// What a conversion counts as when the target refuses one of its steps, which throws a text of its own.
inline constexpr ErrorCode kConversionRefused = ~ErrorCode{0};

/// One thing that the test does, and what must come of it.
struct DatabasesStep {
    enum class EKind : std::uint8_t {
        kText,        ///< mSql runs on the main database, its outputs collected.
        kFlush,       ///< Flushes the open database mDatabase through the object model.
        kClose,       ///< Closes the open database mDatabase through the object model.
        kDump,        ///< Dumps mDatabase in SQL and loads the script into the new database mTarget.
        kPrepare,     ///< Prepares mSql on mDatabase's own object, and keeps it.
        kCursor,      ///< Opens a cursor of mSql on mDatabase's own object, and keeps it.
        kPrepareUse,  ///< Prepares mSql, which reaches mDatabase by USE, on the main database, and keeps it.
        kOwnText,     ///< Runs mSql on the object that mDatabase had when it was last open, now closed.
        kConvert,     ///< Converts an SQLite file of the tables mTables into the native database mDatabase,
                      ///< and opens it when mOpens says so.
    };
    EKind mKind = EKind::kText;
    std::string mSql;
    std::string mDatabase;
    std::string mTarget;
    ErrorCode mError = ERR_OK;
    /// The name that the test gives the folder of the backup that the text makes, if it makes one.
    std::string mBackup;
    /// The tables of the SQLite file to convert, and the values of their one column n.
    std::map<std::string, std::vector<std::int64_t>> mTables;
    bool mOpens = false;
    /// The messages of the result, when the text succeeds.
    std::vector<std::string> mOutputs;
    /// The notifications that reach the process's queue, in order: channel and message.
    std::vector<std::pair<std::string, std::string>> mNotifications;
};

/// Draws, from one seed, statements that make, open, switch between, fill, change, clone, dump and drop
/// several databases beside a main one, and keeps a model of what each must then hold.
class DatabasesGenerator {
public:
    /// inFolder is the folder of the databases, absolute, in which the main one is named kMain.
    DatabasesGenerator(std::uint32_t inSeed, std::string inFolder);

    static constexpr char kMain[] = "main";
    /// The names that the steps give databases, the main one's first.
    static const std::vector<std::string>& Names();

    DatabasesStep Next();

    const std::map<std::string, ModelDatabase>& Databases() const { return mDatabases; }
    const std::set<std::string>& Subscribed() const { return mSubscribed; }
    /// The settings of a database that nothing has changed.
    void SetDefaults(std::string inKeyDelimiter, std::string inDateSeparator);

private:
    DatabasesStep Draw();
    /// A text of statements starting on the main database; its model runs until the first that fails.
    DatabasesStep MakeText();
    /// Adds one statement to the text, and runs it on the model unless an earlier one failed.
    void AddStatement(DatabasesStep& ioStep, std::string& ioCurrent, ModelDatabase& ioDatabase);
    void Apply(DatabasesStep& ioStep, const std::string& inSql, ErrorCode inError);
    std::string CreateDatabase(DatabasesStep& ioStep);
    std::string DropDatabase(DatabasesStep& ioStep, const std::string& inCurrent);
    std::string Clone(DatabasesStep& ioStep, const ModelDatabase& inSource);
    /// A backup of the database of the text, or of one by name, open or closed; one a text at most.
    std::string Backup(DatabasesStep& ioStep, const std::string& inCurrent);
    /// A restore of one of the backups made so far, under its database's name or another, and now and then
    /// the opening of what it restored.
    std::string Restore(DatabasesStep& ioStep);
    DatabasesStep Convert();
    void AddStoreStatement(DatabasesStep& ioStep, ModelDatabase& ioDatabase);
    /// Drops the temporary objects, which live only as long as the database is open.
    static void DropTemporaries(ModelDatabase& ioDatabase);
    /// Gives the step ERR_DB_LOCATION for a name that leads out of the folder, and says whether it did.
    static bool RefusesName(DatabasesStep& ioStep, bool inBad);
    void Copy(const ModelDatabase& inSource, ModelDatabase& outTarget) const;
    void Forget(ModelDatabase& ioDatabase) const;
    std::string OpenName();
    std::string AnyName();
    /// The name as a statement writes it: the database's own, or now and then in another letter case, which
    /// names the same database.
    std::string Spelled(const std::string& inName);
    /// The same, or now and then as the name of its main file, which names the same database.
    std::string FileNamed(const std::string& inName);
    std::string Quoted(const std::string& inName);
    std::string Value() { return std::to_string(static_cast<int>(mRandom() % 41) - 20); }
    bool Chance(int inPercent) { return static_cast<int>(mRandom() % 100) < inPercent; }
    template <typename T>
    const T& Pick(const std::vector<T>& inFrom) {
        return inFrom[mRandom() % inFrom.size()];
    }

    std::mt19937 mRandom;
    std::string mFolder;
    std::map<std::string, ModelDatabase> mDatabases;
    std::set<std::string> mSubscribed;
    /// Each backup by the name that the test gives its folder: the database it copied and what it held.
    std::map<std::string, std::pair<std::string, ModelDatabase>> mBackups;
    /// The databases that have been open at some time, whose last object the test keeps.
    std::set<std::string> mOpenedOnce;
    std::string mDefaultKeyDelimiter;
    std::string mDefaultDateSeparator;
    std::uint32_t mMessages = 0;
    /// Whether a statement of the text being made has failed, so that the rest does not run.
    bool mFailed = false;
    /// Whether the text being made has dropped the database it runs on, so that its other statements fail.
    bool mCurrentGone = false;
};

/// The seeds to run: QUILLFERN_DATABASE_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> DatabaseSeeds();
/// The steps of a seed: QUILLFERN_DATABASE_STEPS=N, 60 otherwise.
std::uint32_t DatabaseSteps();

}  // namespace ork::test
