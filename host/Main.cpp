// quillfern-sql: runs SQL against a database file. It uses the kernel as any application would.
//
// It reads and writes through the C library's streams rather than the standard C++ ones, whose objects and
// locale every start would otherwise make before main.

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Objects/Scope.h"
#include "host/RowWriter.h"

namespace host {
namespace {

using namespace ork;

// Shown on standard error when ParseArguments answers nothing. The name patterns it lists for new
// SQLite files must agree with HasSqliteName.
constexpr char kUsage[] =
    "usage: quillfern-sql [--keep-going] [--header] [--backup-folder DIR] [--database-folder DIR] "
    "[--from-sqlite FILE] DATABASE [SQL]...\n"
    "Runs each SQL argument, or else standard input, against DATABASE, which is created if it is missing.\n"
    "An SQLite file is run through SQLite; a missing one is made when its name ends in .sqlite, .sqlite3 or "
    ".db.\n"
    "  --keep-going           go on after a failure\n"
    "  --header               print the column names before the rows\n"
    "  --backup-folder DIR    where BACKUP puts its copies and RESTORE finds them\n"
    "  --database-folder DIR  where databases, projects and SQLite databases named by BACKUP and RESTORE "
    "lie\n"
    "  --from-sqlite FILE     first convert the SQLite file FILE into DATABASE\n";

// Differs from the EXIT_FAILURE that main answers for failed SQL, which is 1 on the usual
// platforms, so a script can tell a bad command line from a failed run.
constexpr int kUsageStatus = 2;
constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;
// An SQLite file that another process writes is waited for this many times, this long each.
constexpr std::int32_t kSqliteBusyRetries = 10;
// With the 10 retries above, the pauses add up to about half a second before a busy file counts as
// a failure.
constexpr std::int32_t kSqliteBusyPauseMs = 50;

// OpenDatabase asks this for a file that does not exist yet, since it has no content to go by.
// Letter case counts: data.db matches, data.DB does not.
bool HasSqliteName(std::string_view inPath) {
    return inPath.ends_with(".sqlite") || inPath.ends_with(".sqlite3") || inPath.ends_with(".db");
}

/// Whether the text holds more than blanks, comments and semicolons.
bool HoldsStatement(std::string_view inText) {
    while (!inText.empty()) {
        if (inText.starts_with("--")) {
            const std::size_t end = inText.find('\n');
            // A comment on the last line may lack its line feed and then runs to the end of the
            // text.
            inText.remove_prefix(end == inText.npos ? inText.size() : end + 1);
        } else if (inText.starts_with("/*")) {
            const std::size_t end = inText.find("*/", 2);
            inText.remove_prefix(end == inText.npos ? inText.size() : end + 2);
        } else if (std::isspace(static_cast<unsigned char>(inText.front())) || inText.front() == ';') {
            inText.remove_prefix(1);
        } else {
            return true;
        }
    }
    return false;
}

// The views and the span point into the words given to main, which live as long as the program, so
// a copy of this struct stays valid. An empty view stands for an option that was not given.
struct Arguments {
    bool keepGoing = false;
    bool header = false;
    std::string_view backupFolder;
    std::string_view databaseFolder;
    std::string_view fromSqlite;
    std::string_view database;
    std::span<char*> texts;
};

// Options end at the first word without a leading dash, which is the database. Words after it are
// SQL even if they begin with a dash, so an SQL comment can be passed. An unknown option, or one
// without its value, gives nullopt, and main then prints the usage.
std::optional<Arguments> ParseArguments(std::span<char*> inWords) {
    Arguments arguments;
    for (; !inWords.empty() && inWords.front()[0] == '-'; inWords = inWords.subspan(1)) {
        const std::string_view option = inWords.front();
        if (option == "--keep-going") {
            arguments.keepGoing = true;
        } else if (option == "--header") {
            arguments.header = true;
        } else if ((option == "--backup-folder" || option == "--database-folder") && inWords.size() > 1 &&
                   inWords[1][0] != '\0') {
            (option == "--backup-folder" ? arguments.backupFolder : arguments.databaseFolder) = inWords[1];
            // Now the value is in front, and the loop's own step passes it. Without this, the
            // folder would be taken for the database.
            inWords = inWords.subspan(1);
        } else if (option == "--from-sqlite" && inWords.size() > 1) {
            inWords = inWords.subspan(1);
            arguments.fromSqlite = inWords.front();
        } else {
            return std::nullopt;
        }
    }
    // An empty word still has its terminating zero, so reading its first character is valid here
    // and in the loop above.
    if (inWords.empty() || inWords.front()[0] == '\0') {
        return std::nullopt;
    }
    arguments.database = inWords.front();
    arguments.texts = inWords.subspan(1);
    return arguments;
}

// Takes the message by value because it changes it: line feeds become blanks, so that an error
// stays on one line. Standard output is flushed first, so that rows written earlier come before
// the error when both streams go to one place.
void PrintError(ErrorCode inCode, std::string inMessage) {
    std::ranges::replace(inMessage, '\n', ' ');
    const ErrorCodeInfo* info = FindErrorByCode(inCode);
    std::fflush(stdout);
    std::fprintf(stderr, "error 0x%05X %s: %s\n", static_cast<unsigned>(inCode),
                 info ? info->name : "ERR_UNKNOWN", inMessage.c_str());
}

/// One run of the program, from starting the kernel to shutting it down.
class Shell {
public:
    // Starts nothing yet. The kernel is started and shut down within Run.
    explicit Shell(const Arguments& inArguments) : mArguments(inArguments) {}

    /// False when anything failed.
    bool Run() {
        Attempt([this] { OpenDatabase(); });
        // Tests mFailed and not MustStop: without an open database there is nothing to go on with,
        // even under --keep-going.
        if (!mFailed) {
            mArguments.texts.empty() ? RunStandardInput() : RunArguments();
        }
        // Runs after a failure too, and a failure of the shutdown itself also makes the run answer
        // false.
        Attempt(QuillfernShutDown);
        return !mFailed;
    }

private:
    // Runs one step and turns its exception into a printed error and mFailed. bad_alloc derives
    // from std::exception, so its handler has to stand first to keep its own code. Other types
    // pass through, which is why Convert translates the String that it may get.
    template <class Step>
    void Attempt(Step inStep) {
        try {
            inStep();
            return;
        } catch (const xException& error) {
            PrintError(error.get_ErrorCode(), error.what());
        } catch (const std::bad_alloc& error) {
            PrintError(ERR_INSUFFICIENT_MEMORY, error.what());
        } catch (const std::exception& error) {
            PrintError(ERR_INTERNAL_ERROR, error.what());
        }
        // Not reset afterwards, so a run under --keep-going that goes on to succeed still ends
        // with a failure status.
        mFailed = true;
    }

    bool MustStop() const { return mFailed && !mArguments.keepGoing; }

    void OpenDatabase() {
        QuillfernInit(kCacheSize);
        SetFolders();
        const smart_ptr<I_Disk_Location> location = CreateDiskLocation(mArguments.database);
        // An existing file is examined and its name does not matter; a missing one is judged by
        // its name.
        const bool isSqlite = location->get_Exists() ? zsql::IsSqliteDatabase(location, true)
                                                     : HasSqliteName(mArguments.database);
        // With --from-sqlite the target is a kernel database whatever its name, so this branch is
        // passed over.
        if (isSqlite && mArguments.fromSqlite.empty()) {
            // Setting mSqlite is what makes RunText choose the SQLite path. mSql stays null there,
            // and Flush then does nothing.
            mSqlite = zsql::CreateSqliteDatabase(location, kSqliteBusyRetries, kSqliteBusyPauseMs);
            location->get_Exists() ? mSqlite->Open() : mSqlite->Create();
            return;
        }
        // CREATE DATABASE makes its databases beside this one, and the logs lie there too.
        I_Disk_Location::SetAppLocation(location->get_Parent());
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = mSql->get_Database();
        database->put_Location(location.get());
        database->get_Exists() ? database->Open() : database->Create();
        if (!mArguments.fromSqlite.empty()) {
            // Convert closes the database that was just opened or created, so it has to be opened
            // again before statements run.
            Convert(location);
            database->Open();
        }
    }

    void Convert(const smart_ptr<I_Disk_Location>& inTarget) {
        // The conversion gets the target's location and not the open object, so the database is
        // closed before it is written that way.
        mSql->get_Database()->Close();
        const auto source = zsql::CreateSqliteDatabase(CreateDiskLocation(mArguments.fromSqlite),
                                                       kSqliteBusyRetries, kSqliteBusyPauseMs);
        try {
            if (const int warnings = ConvertSQLiteToZDB(source, inTarget, nullptr, {})) {
                std::printf("%d warnings: see Log_ConvertSQLiteToZDB.txt\n", warnings);
            }
        } catch (const String& message) {
            // Attempt has no handler for a plain String. As an xDBError the message is printed
            // like other failures.
            throw xDBError(ERR_DB_ERROR, message);
        }
    }

    /// Runs the text statement by statement, and prints the rows of the last one.
    void RunSqliteText(std::string_view inText) {
        String remaining{std::string(inText)};
        while (HoldsStatement(remaining.toUtf8())) {
            const auto statement = mSqlite->CreateStatement(remaining);
            // The database is open, so giving the statement back cannot fail.
            const StOnExit release([&] { mSqlite->RemoveStatement(statement); });
            statement->Prepare();
            // Read after Prepare, which finds where the first statement ends. The next turn then
            // starts with the one behind it.
            remaining = statement->get_RemainingSqlString();
            if (const auto cursor = statement->SqlSelect(2)) {
                // Whether this is the last statement depends on the remaining text, which has just
                // been updated. A trailing semicolon or comment does not count as another
                // statement.
                const bool isLast = !HoldsStatement(remaining.toUtf8());
                if (isLast && cursor->get_ColumnCount() > 0) {
                    RowWriter writer(*cursor, stdout);
                    if (mArguments.header) {
                        writer.WriteHeader();
                    }
                    writer.WriteRows();
                } else {
                    // SQLite carries a statement out when it is stepped, so one whose rows are not
                    // printed still needs this step to take effect.
                    cursor->NextRecord();
                }
            }
        }
    }

    /// Without them, BACKUP takes its TO path and RESTORE is refused, as in any host that has no folders.
    void SetFolders() const {
        // The context exists once QuillfernInit has run, so OpenDatabase calls this after it and
        // before a database is opened.
        ClientContext& context = *GetClientContext();
        if (!mArguments.backupFolder.empty()) {
            context.mSystemBackupFolder = CreateDiskLocation(mArguments.backupFolder);
        }
        if (!mArguments.databaseFolder.empty()) {
            const smart_ptr<I_Location> folder = CreateDiskLocation(mArguments.databaseFolder);
            context.mSystemFolder = folder;
            context.mSystemProjectFolder = folder;
            context.mSqliteSystemFolder = folder;
        }
    }

    void RunArguments() {
        // After a failure the loop still visits the other texts, but RunText returns at once
        // unless --keep-going was given.
        for (const char* text : mArguments.texts) {
            RunText(text);
            Flush();
        }
    }

    /// Runs each statement as soon as its last line has arrived.
    void RunStandardInput() {
        std::string pending;
        // A null buffer with capacity zero makes getline allocate one and enlarge it as needed; it
        // is freed on leaving, also through an exception.
        char* buffer = nullptr;
        std::size_t capacity = 0;
        const StOnExit release([&] { std::free(buffer); });
        // MustStop is asked before getline, so that a failed run does not wait for another line of
        // input.
        for (ssize_t length; !MustStop() && (length = ::getline(&buffer, &capacity, stdin)) > 0;) {
            std::string_view line(buffer, static_cast<std::size_t>(length));
            if (line.ends_with('\n')) {
                line.remove_suffix(1);
            }
            // The line feed was cut off and is put back, so a last line that came without one is
            // stored like the others.
            pending.append(line).push_back('\n');
            // A line without a semicolon cannot finish a statement, so the pending script is not
            // split again for it.
            if (line.find(';') != std::string_view::npos) {
                pending.erase(0, RunWholeStatements(pending));
            }
        }
        // Runs what is left at the end of input, such as a last statement without a semicolon.
        RunText(pending);
        Flush();
    }

    /// Answers how much of the script they took.
    std::size_t RunWholeStatements(std::string_view inScript) {
        std::size_t taken = 0;
        for (const std::string_view statement : zsql::SplitSqlScript(inScript)) {
            RunText(statement);
            // The statements are views into inScript, so the end of one is also an offset in it.
            // If the last ends at 12 of 20 characters, 12 are erased by the caller and 8 wait for
            // more lines.
            taken = statement.end() - inScript.begin();
        }
        return taken;
    }

    void RunText(std::string_view inText) {
        if (MustStop()) {
            return;
        }
        Attempt([&] {
            if (mSqlite) {
                RunSqliteText(inText);
            } else {
                RunQuillfernText(inText);
            }
            // RowWriter does not check its writes. Flushing after each text brings a write error
            // out here, where it belongs to the text that caused it.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                // Cleared so that under --keep-going the next text is not blamed for this error.
                std::clearerr(stdout);
                throw xStreamError(ERR_STREAM_WRITE_ERROR, "standard output");
            }
        });
    }

    /// Prints the rows of the last statement, then what PRINT wrote, a line each, to standard error.
    void RunQuillfernText(std::string_view inText) {
        const auto result = mSql->SqlQueryEx(String(inText), zsql::kCollectOutputs);
        if (const auto& cursor = result->get_AsCursor()) {
            RowWriter writer(*cursor, stdout);
            if (mArguments.header) {
                writer.WriteHeader();
            }
            writer.WriteRows();
        }
        if (const auto& outputs = result->get_Outputs()) {
            // Puts the rows ahead of the PRINT lines when both streams go to the same place.
            std::fflush(stdout);
            for (const String& line : outputs->get_Items()) {
                const std::string text = line.toUtf8();
                std::fwrite(text.data(), 1, text.size(), stderr);
                std::fputc('\n', stderr);
            }
        }
    }

    void Flush() {
        if (mSql) {
            Attempt([this] { mSql->get_Database()->Flush(); });
        }
    }

    const Arguments mArguments;
    // OpenDatabase sets at most one of these two, and the rest of the class goes by which one is
    // not null.
    smart_ptr<zsql::I_SqlDatabase> mSql;
    smart_ptr<zsql::I_SqliteDatabase> mSqlite;
    bool mFailed = false;
};

}  // namespace
}  // namespace host

int main(int inCount, char** inWords) {
    // The program's name is skipped. A count of 0 is possible, and skipping one word then would go
    // past the end of the span.
    const auto arguments = host::ParseArguments(std::span(inWords, inCount).subspan(inCount > 0 ? 1 : 0));
    if (!arguments) {
        std::fputs(host::kUsage, stderr);
        return host::kUsageStatus;
    }
    return host::Shell(*arguments).Run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
