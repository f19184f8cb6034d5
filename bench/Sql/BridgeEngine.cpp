/*
 * Answers the benchmark's queries from a SQLite file by way of the kernel's SQLite classes, behind
 * the Engine interface. SQL text becomes a prepared statement, a cursor draws its rows, and their
 * values are added one by one to the Answer that the caller gets. The kernel starts and stops with
 * the engine object, so the database and statements it holds must be released before its
 * destructor ends. Queries give their statement back to the database after reading, while the one
 * for inserting is kept for later calls.
 */
#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Engine.h"

#include <stdexcept>

namespace bench {
namespace {

using namespace ork;

// Doubles and strings have their own way into the answer; any other type is read as a 64-bit
// integer.
void AddValue(const I_Value& inValue, Answer& ioAnswer) {
    switch (inValue.get_Type()) {
        case EValueType::kDouble: return ioAnswer.AddAmount(inValue.get_Double());
        case EValueType::kString: return ioAnswer.AddText<char16_t>(inValue.get_TextView());
        default: return ioAnswer.AddInteger(inValue.get_LLong());
    }
}

/// The same SQLite file as SqliteEngine's, through the kernel's SQLite objects and a server-side cursor.
class BridgeEngine final : public Engine {
public:
    explicit BridgeEngine(const std::filesystem::path& inFile) : mFile(inFile) {
        // The kernel has to run before the first database object is made.
        QuillfernInit(kCacheSize);
        mDatabase = zsql::CreateSqliteDatabase(CreateDiskLocation(inFile.string()), 10, 50);
        std::filesystem::exists(inFile) ? mDatabase->Open() : mDatabase->Create();
        // A negative cache_size is an amount in KiB, a positive one a number of pages. A cache of
        // 1,048,576 bytes would be asked for as -1024.
        Execute("PRAGMA cache_size = -" + std::to_string(kCacheSize / 1024));
    }

    ~BridgeEngine() override {
        // Undoes the constructor in reverse: the statement goes before its database closes, and
        // the database before the kernel shuts down. Left to the members' own destruction, both
        // would be released after the shutdown.
        mInsert.reset();
        mDatabase->Close();
        mDatabase.reset();
        QuillfernShutDown();
    }

    /// SQLite's dialect, spoken through the kernel.
    bool get_IsOurs() const override { return false; }

    void Begin() override { Execute("BEGIN"); }
    void Commit() override { Execute("COMMIT"); }

    void Execute(const std::string& inSql) override { mDatabase->SqlExecute(inSql); }

    void Insert(std::span<const Order> inOrders) override {
        // Prepared by the first call and used again by later ones, so its cost falls on that call
        // alone.
        if (!mInsert) {
            mInsert = Prepare(kInsertOrder);
        }
        InsertEach(
            inOrders,
            [&](std::uint32_t inPlace, const auto& inValue) {
                using Value = std::decay_t<decltype(inValue)>;
                // The type of the value picks the binding at compile time. What is neither a
                // 32-bit integer nor a double is taken as text.
                if constexpr (std::is_same_v<Value, std::int32_t>) {
                    mInsert->BindInt(inPlace, inValue);
                } else if constexpr (std::is_same_v<Value, double>) {
                    mInsert->BindDouble(inPlace, inValue);
                } else {
                    mInsert->BindText(inPlace, String(inValue));
                }
            },
            [&] { mInsert->SqlExecute(); });
    }

    Answer Query(const std::string& inSql) override {
        Answer answer;
        const auto statement = Prepare(inSql);
        Fetch(*statement, answer);
        mDatabase->RemoveStatement(statement);
        return answer;
    }

    Answer QueryEach(const std::string& inSql, std::span<const std::int32_t> inKeys) override {
        Answer answer;
        const auto statement = Prepare(inSql);
        // One transaction spans all keys, so the lookups do not begin and end one each.
        Begin();
        for (const std::int32_t key : inKeys) {
            // Places count from 0 here, whereas SQLite's own functions count from 1. The rows of
            // all keys go into the same answer.
            statement->BindInt(0, key);
            Fetch(*statement, answer);
        }
        Commit();
        mDatabase->RemoveStatement(statement);
        return answer;
    }

    std::filesystem::path Clone(const std::filesystem::path& inFolder) override {
        return CloneByVacuum(*this, inFolder);
    }

    /// The bridge's own backup, which makes a time-stamped folder in the one given.
    std::filesystem::path Backup(const std::filesystem::path& inFolder) override {
        mDatabase->Backup(CreateDiskLocation(inFolder.string()));
        // Takes the first entry it meets, so inFolder must be empty before the backup. The throw
        // below is reached only if nothing was made.
        for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
            return entry.path() / "bench.sqlite";
        }
        throw std::runtime_error("the backup made no folder");
    }

    void Restore(const std::filesystem::path& inBackup, const std::filesystem::path& inTarget) override {
        // Without this option copying fails if the target exists.
        std::filesystem::copy_file(inBackup, inTarget, std::filesystem::copy_options::overwrite_existing);
    }

    Answer QueryFile(const std::filesystem::path& inFile, const std::string& inSql) override {
        // A second database object, so the engine's own file stays open and untouched.
        const auto other = zsql::CreateSqliteDatabase(CreateDiskLocation(inFile.string()), 10, 50);
        other->Open();
        const auto statement = other->CreateStatement(inSql);
        statement->Prepare();
        Answer answer;
        Fetch(*statement, answer);
        other->Close();
        return answer;
    }

    Answer QueryWhole(const std::string& inSql) override {
        Answer answer;
        const auto statement = Prepare(inSql);
        const auto cursor = statement->SqlSelect(1);
        const std::uint32_t columns = cursor->get_ColumnCount();
        // Goes to the first row explicitly and then steps on, unlike Fetch, whose cursor reaches
        // its first row by NextRecord.
        for (bool isOnRow = cursor->FirstRecord(); isOnRow; isOnRow = cursor->NextRecord()) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                AddValue(*cursor->get_Value(column), answer);
            }
        }
        mDatabase->RemoveStatement(statement);
        return answer;
    }

    void PrintRows(const std::string& inSql) override {
        // A separate program prints the rows, so its start is part of the cost. The output is
        // thrown away, which leaves out the speed of a terminal.
        RunShell("'" QUILLFERN_SHELL "' " + ShellWord(mFile) + " " + ShellWord(inSql) + " > /dev/null");
    }

    void QueryAsJson(const std::string& inSql) override {
        const auto statement = Prepare(inSql);
        // The text itself is dropped; it must merely not be empty.
        if (statement->SqlSelectAsJSON().isEmpty()) {
            throw std::runtime_error("no JSON text");
        }
        mDatabase->RemoveStatement(statement);
    }

    void ConvertToNative(const std::filesystem::path& inTarget) override {
        // The conversion fills a database that exists.
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        target->get_Database()->put_Location(CreateDiskLocation(inTarget.string()).get());
        target->get_Database()->Create();
        // Closed again, as the conversion is given the location and not this object.
        target->get_Database()->Close();
        try {
            // Any result other than 0 counts as a failure, so a conversion with warnings is not
            // timed as a good one.
            if (ConvertSQLiteToZDB(mDatabase, CreateDiskLocation(inTarget.string()), nullptr, {}) != 0) {
                throw std::runtime_error("the conversion warned");
            }
        } catch (const String& message) {
            // A String is no std::exception, so it is turned into one that callers can catch as
            // such.
            throw std::runtime_error(message.toUtf8());
        }
    }

private:
    smart_ptr<zsql::I_SqliteStatement> Prepare(const std::string& inSql) {
        auto statement = mDatabase->CreateStatement(inSql);
        statement->Prepare();
        return statement;
    }

    // Reads all rows that are left and adds their values row by row, from the first column to the
    // last. The cursor starts before the first row, so NextRecord alone visits each one.
    static void Fetch(zsql::I_SqliteStatement& ioStatement, Answer& ioAnswer) {
        const auto cursor = ioStatement.SqlSelect(2);
        const std::uint32_t columns = cursor->get_ColumnCount();
        while (cursor->NextRecord()) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                AddValue(*cursor->get_Value(column), ioAnswer);
            }
        }
    }

    const std::filesystem::path mFile;
    smart_ptr<zsql::I_SqliteDatabase> mDatabase;
    smart_ptr<zsql::I_SqliteStatement> mInsert;
};

}  // namespace

std::unique_ptr<Engine> OpenBridge(const std::filesystem::path& inFile) {
    return std::make_unique<BridgeEngine>(inFile);
}

}  // namespace bench
