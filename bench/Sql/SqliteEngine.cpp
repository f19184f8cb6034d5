/*
 * Runs the same benchmark operations on SQLite, partly through its C library and partly through
 * its command-line shell. Inserts, queries and backups use the connection or a second one made by
 * Open; dumps, CSV and printed rows go through shell commands, which open the file as a separate
 * process and so see only what is committed. Prepared statements and connections are held in
 * unique_ptrs that finalize and close them, and Check turns an SQLite status into an exception.
 */
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

#include "bench/Sql/Engine.h"

namespace bench {
namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

void AddColumn(sqlite3_stmt* inRow, int inColumn, Answer& ioAnswer) {
    switch (sqlite3_column_type(inRow, inColumn)) {
        case SQLITE_FLOAT: return ioAnswer.AddAmount(sqlite3_column_double(inRow, inColumn));
        case SQLITE_TEXT: {
            // The text is asked for before its length: sqlite3_column_text may convert the value,
            // and sqlite3_column_bytes then gives the size of the UTF-8 form.
            const unsigned char* text = sqlite3_column_text(inRow, inColumn);
            return ioAnswer.AddText(std::span(text, sqlite3_column_bytes(inRow, inColumn)));
        }
        // NULL lands here as well, and SQLite reads it as the integer 0.
        default: return ioAnswer.AddInteger(sqlite3_column_int64(inRow, inColumn));
    }
}

// SQLITE_STATIC makes SQLite keep the pointer without copying the bytes. The text must stay alive
// and unchanged until the statement has been stepped, which holds in Insert because the orders
// outlive the call.
void BindText(sqlite3_stmt* ioStatement, int inPosition, std::string_view inText) {
    sqlite3_bind_text(ioStatement, inPosition, inText.data(), static_cast<int>(inText.size()), SQLITE_STATIC);
}

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(const std::filesystem::path& inFile) : mFile(inFile) {
        sqlite3* connection = nullptr;
        const int status = sqlite3_open(inFile.c_str(), &connection);
        // SQLite usually hands out a connection even when opening fails. It is stored before the
        // check, so that Check can read the message from it and it still gets closed.
        mConnection.reset(connection);
        Check(status);
        // A negative cache_size is a size in KiB, a positive one a number of pages. A kCacheSize
        // of 64 MiB, for instance, would give -65536.
        Execute("PRAGMA cache_size = -" + std::to_string(kCacheSize / 1024));
    }

    bool get_IsOurs() const override { return false; }

    void Begin() override { Execute("BEGIN"); }
    void Commit() override { Execute("COMMIT"); }

    void Execute(const std::string& inSql) override {
        // sqlite3_exec runs every statement in the text, separated by semicolons; the set-up texts
        // of the trigger steps depend on that.
        Check(sqlite3_exec(mConnection.get(), inSql.c_str(), nullptr, nullptr, nullptr));
    }

    void Insert(std::span<const Order> inOrders) override {
        // Prepared at the first insert and not in the constructor, because SQLite looks up the
        // table while preparing, and a new file has no tables yet. Later calls reuse the
        // statement.
        if (!mInsert) {
            mInsert = Prepare(kInsertOrder);
        }
        sqlite3_stmt* insert = mInsert.get();
        InsertEach(
            inOrders,
            [&](int inPlace, const auto& inValue) {
                using Value = std::decay_t<decltype(inValue)>;
                if constexpr (std::is_same_v<Value, std::int32_t>) {
                    // SQLite counts its parameters from 1, the places given here count from 0.
                    sqlite3_bind_int(insert, inPlace + 1, inValue);
                } else if constexpr (std::is_same_v<Value, double>) {
                    sqlite3_bind_double(insert, inPlace + 1, inValue);
                } else {
                    BindText(insert, inPlace + 1, inValue);
                }
            },
            [&] {
                sqlite3_step(insert);
                // The result of the step needs no look of its own, since sqlite3_reset reports the
                // error of the last step. The reset is also what allows the next row to be bound.
                Check(sqlite3_reset(insert));
            });
    }

    Answer Query(const std::string& inSql) override {
        Answer answer;
        Fetch(Prepare(inSql).get(), answer);
        return answer;
    }

    std::filesystem::path Clone(const std::filesystem::path& inFolder) override {
        return CloneByVacuum(*this, inFolder);
    }

    /// As the shell's .backup and .restore do it.
    std::filesystem::path Backup(const std::filesystem::path& inFolder) override {
        const std::filesystem::path copy = inFolder / "backup.db";
        Copy(mConnection.get(), Open(copy).get());
        return copy;
    }

    void Restore(const std::filesystem::path& inBackup, const std::filesystem::path& inTarget) override {
        // Opening creates a missing target, and the copy replaces whatever an existing one holds.
        // Both connections are temporaries that live until the end of the statement, so until Copy
        // is done.
        Copy(Open(inBackup).get(), Open(inTarget).get());
    }

    /// The shell's .dump, from the committed file.
    void DumpText(const std::filesystem::path& inFile) override {
        RunShell(kShell + ShellWord(mFile) + " .dump > " + ShellWord(inFile));
    }

    /// The shell reading the dump into a new file.
    void LoadText(const std::filesystem::path& inDump, const std::filesystem::path& inTarget) override {
        RunShell(kShell + ShellWord(inTarget) + " < " + ShellWord(inDump));
    }

    /// The shell's csv mode, from the committed file.
    void ExportCsv(const std::filesystem::path& inFile) override {
        // The std::string is needed for the first plus, as two character arrays cannot be added.
        RunShell(kShell + std::string("-csv ") + ShellWord(mFile) + " 'SELECT * FROM items' > " +
                 ShellWord(inFile));
    }

    /// The shell's .import into the table that exists.
    void ImportCsv(const std::filesystem::path& inFile, const std::string& inTable) override {
        RunShell(kShell + ShellWord(mFile) + " \".import --csv " + inFile.string() + " " + inTable + "\"");
    }

    /// One JSON array of the rows' arrays, taken as one text.
    std::uint64_t MakeJson(const std::filesystem::path&) override {
        const Statement query =
            Prepare("SELECT json_group_array(json_array(id, name, price, day, remark)) FROM items");
        if (sqlite3_step(query.get()) != SQLITE_ROW) {
            throw std::runtime_error("no JSON");
        }
        sqlite3_column_text(query.get(), 0);
        return static_cast<std::uint64_t>(sqlite3_column_bytes(query.get(), 0));
    }

    Answer QueryFile(const std::filesystem::path& inFile, const std::string& inSql) override {
        // Declared before the statement, so that it is destroyed after it: SQLite refuses to close
        // a connection that still has an open statement.
        const Connection other = Open(inFile);
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(other.get(), inSql.c_str(), -1, &statement, nullptr));
        const Statement query(statement, sqlite3_finalize);
        Answer answer;
        Fetch(query.get(), answer);
        return answer;
    }

    void PrintRows(const std::string& inSql) override {
        RunShell(kShell + ShellWord(mFile) + " " + ShellWord(inSql) + " > /dev/null");
    }

    void QueryAsJson(const std::string& inSql) override {
        RunShell(kShell + std::string("-json ") + ShellWord(mFile) + " " + ShellWord(inSql) + " > /dev/null");
    }

    /// The road that a user has without the bridge: the shell's .dump read by our shell, which goes on past
    /// the statements of SQLite's that it does not know.
    void ConvertToNative(const std::filesystem::path& inTarget) override {
        // QUILLFERN_SHELL must be a string literal at compile time, since it is joined to its
        // neighbours by the preprocessor's rules for adjacent literals.
        const std::string command = kShell + ShellWord(mFile) +
                                    " .dump | '" QUILLFERN_SHELL "' --keep-going " + ShellWord(inTarget) +
                                    " > /dev/null 2>&1";
        // Our shell fails on the statements that it skips: the check of the target tells what came over.
        [[maybe_unused]] const int status = std::system(command.c_str());
    }

    Answer QueryEach(const std::string& inSql, std::span<const std::int32_t> inKeys) override {
        Answer answer;
        const Statement statement = Prepare(inSql);
        // One transaction spares SQLite the locking of its file for each key.
        Begin();
        for (const std::int32_t key : inKeys) {
            // Binding again is possible because Fetch resets the statement after the rows of each
            // key.
            sqlite3_bind_int(statement.get(), 1, key);
            Fetch(statement.get(), answer);
        }
        Commit();
        return answer;
    }

private:
    static constexpr char kShell[] = "sqlite3 ";

    void Check(int inStatus) const {
        if (inStatus != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(mConnection.get()));
        }
    }

    Statement Prepare(const std::string& inSql) const {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(mConnection.get(), inSql.c_str(), -1, &statement, nullptr));
        return {statement, sqlite3_finalize};
    }

    void Fetch(sqlite3_stmt* ioQuery, Answer& ioAnswer) const {
        const int columnCount = sqlite3_column_count(ioQuery);
        // The loop ends on the last row and on an error alike; the reset after it tells the two
        // apart.
        while (sqlite3_step(ioQuery) == SQLITE_ROW) {
            for (int column = 0; column < columnCount; ++column) {
                AddColumn(ioQuery, column, ioAnswer);
            }
        }
        Check(sqlite3_reset(ioQuery));
    }

    static Connection Open(const std::filesystem::path& inFile) {
        sqlite3* connection = nullptr;
        const int status = sqlite3_open(inFile.c_str(), &connection);
        Connection opened(connection, sqlite3_close);
        if (status != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(connection));
        }
        return opened;
    }

    static void Copy(sqlite3* inFrom, sqlite3* ioTo) {
        sqlite3_backup* backup = sqlite3_backup_init(ioTo, "main", inFrom, "main");
        if (!backup) {
            throw std::runtime_error(sqlite3_errmsg(ioTo));
        }
        // -1 copies all remaining pages in one call, so success is SQLITE_DONE and not SQLITE_OK.
        // The backup is finished before the status is judged, so that it is released on failure
        // too.
        const int status = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (status != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(ioTo));
        }
    }

    std::filesystem::path mFile;
    Connection mConnection{nullptr, sqlite3_close};
    // Stands after mConnection so that it is finalized first; the connection could not be closed
    // otherwise.
    Statement mInsert{nullptr, sqlite3_finalize};
};

}  // namespace

std::unique_ptr<Engine> OpenSqlite(const std::filesystem::path& inFile) {
    return std::make_unique<SqliteEngine>(inFile);
}

}  // namespace bench
