// quillfern-sql: runs SQL against a database file. It uses the kernel as any application would.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "ORK/publ/Quillfern.h"
#include "host/RowWriter.h"

namespace host {
namespace {

using namespace ork;

constexpr char kUsage[] =
    "usage: quillfern-sql [--keep-going] [--header] [--backup-folder DIR] [--database-folder DIR] DATABASE "
    "[SQL]...\n"
    "Runs each SQL argument, or else standard input, against DATABASE, which is created if it is missing.\n"
    "  --keep-going           go on after a failure\n"
    "  --header               print the column names before the rows\n"
    "  --backup-folder DIR    where BACKUP puts its copies and RESTORE finds them\n"
    "  --database-folder DIR  where databases, projects and SQLite databases named by BACKUP and RESTORE "
    "lie\n";

constexpr int kUsageStatus = 2;
constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;

struct Arguments {
    bool keepGoing = false;
    bool header = false;
    std::string_view backupFolder;
    std::string_view databaseFolder;
    std::string_view database;
    std::span<char*> texts;
};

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
            inWords = inWords.subspan(1);
        } else {
            return std::nullopt;
        }
    }
    if (inWords.empty() || inWords.front()[0] == '\0') {
        return std::nullopt;
    }
    arguments.database = inWords.front();
    arguments.texts = inWords.subspan(1);
    return arguments;
}

void PrintError(ErrorCode inCode, std::string inMessage) {
    std::ranges::replace(inMessage, '\n', ' ');
    const ErrorCodeInfo* info = FindErrorByCode(inCode);
    std::cout.flush();
    std::fprintf(stderr, "error 0x%05X %s: %s\n", static_cast<unsigned>(inCode),
                 info ? info->name : "ERR_UNKNOWN", inMessage.c_str());
}

/// One run of the program, from starting the kernel to shutting it down.
class Shell {
public:
    explicit Shell(const Arguments& inArguments) : mArguments(inArguments) {}

    /// False when anything failed.
    bool Run() {
        Attempt([this] { OpenDatabase(); });
        if (!mFailed) {
            mArguments.texts.empty() ? RunStandardInput() : RunArguments();
        }
        Attempt(QuillfernShutDown);
        return !mFailed;
    }

private:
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
        mFailed = true;
    }

    bool MustStop() const { return mFailed && !mArguments.keepGoing; }

    void OpenDatabase() {
        QuillfernInit(kCacheSize);
        SetFolders();
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = mSql->get_Database();
        database->put_Location(CreateDiskLocation(mArguments.database).get());
        database->get_Exists() ? database->Open() : database->Create();
    }

    /// Without them, BACKUP takes its TO path and RESTORE is refused, as in any host that has no folders.
    void SetFolders() const {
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
        for (const char* text : mArguments.texts) {
            RunText(text);
            Flush();
        }
    }

    /// Runs each statement as soon as its last line has arrived.
    void RunStandardInput() {
        std::string pending;
        for (std::string line; !MustStop() && std::getline(std::cin, line);) {
            pending.append(line).push_back('\n');
            if (line.find(';') != std::string::npos) {
                pending.erase(0, RunWholeStatements(pending));
            }
        }
        RunText(pending);
        Flush();
    }

    /// Answers how much of the script they took.
    std::size_t RunWholeStatements(std::string_view inScript) {
        std::size_t taken = 0;
        for (const std::string_view statement : zsql::SplitSqlScript(inScript)) {
            RunText(statement);
            taken = statement.end() - inScript.begin();
        }
        return taken;
    }

    void RunText(std::string_view inText) {
        if (MustStop()) {
            return;
        }
        Attempt([&] {
            if (const auto cursor = mSql->SqlSelect(inText)) {
                RowWriter writer(*cursor, std::cout);
                if (mArguments.header) {
                    writer.WriteHeader();
                }
                writer.WriteRows();
            }
            if (!std::cout.flush()) {
                std::cout.clear();
                throw xStreamError(ERR_STREAM_WRITE_ERROR, "standard output");
            }
        });
    }

    void Flush() {
        Attempt([this] { mSql->get_Database()->Flush(); });
    }

    const Arguments mArguments;
    smart_ptr<zsql::I_SqlDatabase> mSql;
    bool mFailed = false;
};

}  // namespace
}  // namespace host

int main(int inCount, char** inWords) {
    std::ios::sync_with_stdio(false);
    const auto arguments = host::ParseArguments(std::span(inWords, inCount).subspan(inCount > 0 ? 1 : 0));
    if (!arguments) {
        std::cerr << host::kUsage;
        return host::kUsageStatus;
    }
    return host::Shell(*arguments).Run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
