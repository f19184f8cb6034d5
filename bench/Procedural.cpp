// Times procedural SQL against PL/pgSQL of PostgreSQL, which runs in a private cluster of a temporary folder,
// reached by a Unix socket only and stopped at the end; the answers of both must agree. With --ours only
// Quillfern runs, also at ten times the passes, to show how the time grows.
//
//     bench_Procedural [--runs=N] [--ours] [PASSES]

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Measuring.h"
#include "tests/Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace ork;

// Ends in a slash, as the names of the programs are appended directly.
constexpr char kPgBin[] = "/usr/lib/postgresql/15/bin/";

// One measured task in both dialects. The functions build the SQL for a number of passes, and
// running it leaves its result behind, where the answer statement then reads it. Both sides must
// leave the same value, or main stops with an error.
struct Step {
    const char* name;
    const char* what;
    double target;  ///< The most that our time may be, over the peer's.
    int divisor;    ///< The passes of the step are the passes asked for over this.
    std::string (*ours)(int inPasses);
    std::string (*peer)(int inPasses);
    /// What gives the answer afterwards.
    const char* oursAnswer;
    const char* peerAnswer;
};

std::string N(int inPasses) {
    return std::to_string(inPasses);
}

// Ours leaves its result in the variable @r, the peer in the table r. For three passes "while"
// gives 1 + 2 + 3 = 6, "cursor" and "calls" give 3, and "function" gives 2 + 4 + 6 = 12.
const Step kSteps[] = {
    {"while", "WHILE setting a counter and a 64-bit sum", 0.5, 1,
     [](int n) {
         // The sum needs 64 bits: a million passes already reach 500,000,500,000.
         return "BEGIN DECLARE i INT DEFAULT 0; DECLARE s LLONG DEFAULT 0; WHILE i < " + N(n) +
                " DO SET i = i + 1; SET s = s + i; END WHILE SET @r = s; END";
     },
     [](int n) {
         // A DO block cannot return a value, so the sum goes into a table.
         return "DO $$ DECLARE i int := 0; s bigint := 0; BEGIN WHILE i < " + N(n) +
                " LOOP i := i + 1; s := s + i; END LOOP; INSERT INTO r VALUES (s); END $$";
     },
     "SELECT @r", "SELECT v FROM r"},
    {"cursor", "a cursor loop that FETCHes two columns and counts", 0.5, 1,
     [](int) {
         // The loop has no exit of its own. The FETCH past the last row raises the error that the
         // handler names, and the handler stores the count, so @r is set there and nowhere else.
         return std::string(
             "BEGIN DECLARE c CURSOR FOR SELECT a, b FROM t; DECLARE x, y INT; DECLARE s LLONG DEFAULT 0; "
             "OPEN c; LOOP FETCH NEXT FROM c INTO x, y; SET s = s + 1; END LOOP EXCEPTION WHEN "
             "ERR_CURSOR_WRONG_POSITION THEN SET @r = s; END");
     },
     [](int) {
         // The exit stands between the fetch and the count, so the fetch that finds no row is not
         // counted.
         return std::string(
             "DO $$ DECLARE c CURSOR FOR SELECT a, b FROM t; x int; y int; s bigint := 0; BEGIN OPEN c; LOOP "
             "FETCH c INTO x, y; EXIT WHEN NOT FOUND; s := s + 1; END LOOP; CLOSE c; INSERT INTO r VALUES "
             "(s); "
             "END $$");
     },
     "SELECT @r", "SELECT v FROM r"},
    {"calls", "CALLs of a procedure that adds one to its INOUT parameter", 0.5, 10,
     [](int n) {
         return "BEGIN DECLARE i, x INT DEFAULT 0; WHILE i < " + N(n) +
                " DO SET i = i + 1; CALL inc(x); END WHILE SET @r = x; END";
     },
     [](int n) {
         return "DO $$ DECLARE i int := 0; x int := 0; BEGIN WHILE i < " + N(n) +
                " LOOP i := i + 1; CALL inc(x); END LOOP; INSERT INTO r VALUES (x); END $$";
     },
     "SELECT @r", "SELECT v FROM r"},
    {"function", "SELECT SUM(twice(a)) over the stored rows", 0.5, 1,
     [](int) { return std::string("SET @r = SELECT SUM(twice(a)) FROM t"); },
     [](int) { return std::string("INSERT INTO r SELECT SUM(twice(a)) FROM t"); }, "SELECT @r",
     "SELECT v FROM r"},
};

// Takes a copy, as it sorts the samples, and needs at least one. With an even number it answers
// the upper of the two in the middle: 3 for 1, 2, 3 and 4.
double Median(std::vector<double> inSamples) {
    std::ranges::sort(inSamples);
    return inSamples[inSamples.size() / 2];
}

// Runs a program without a shell, waits for it and answers its exit code, or -1 if a signal ended
// it. The first word is looked up in PATH.
int Run(const std::vector<std::string>& inCommand) {
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        // Keeps the messages of the programs out of the table that main prints.
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::vector<char*> words;
        for (const std::string& word : inCommand) {
            // execvp asks for pointers to non-const characters but does not change them. They
            // point into inCommand, which lives until the program is replaced.
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        execvp(words[0], words.data());
        // Reached only if execvp failed. _exit leaves without flushing the output buffers copied
        // from the parent, which would otherwise print their text twice; 127 is what a shell
        // answers for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A cluster of its own in a folder, owned by the postgres user, as the server refuses to run as root.
class PostgresPeer {
public:
    /// The folder is made under /tmp, which the postgres user can reach.
    PostgresPeer() : mFolder(MakeFolder()), mData(mFolder / "data") {
        // mkdtemp gives the folder to the calling user alone, so it has to change hands before
        // initdb can write in it as postgres. A failure is let pass here, while initdb must
        // succeed.
        AsPostgres({"chown", "postgres", mFolder.string()}, false);
        AsPostgres({std::string(kPgBin) + "initdb", "-D", mData.string(), "-A", "trust", "-U", "postgres"});
        // The empty listen_addresses turns TCP off and -k puts the socket into the folder. With -w
        // the command returns once the server is ready, so the connection can follow at once.
        AsPostgres({std::string(kPgBin) + "pg_ctl", "-D", mData.string(), "-l", (mFolder / "log").string(),
                    "-o", "-c listen_addresses='' -k " + mFolder.string() + " -c fsync=off", "-w", "start"});
        // libpq takes a host that begins with a slash as the folder of a Unix socket.
        mConnection = PQconnectdb(("host=" + mFolder.string() + " dbname=postgres user=postgres").c_str());
        if (PQstatus(mConnection) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(mConnection));
        }
    }

    // The connection goes first, then the server, then its files. With -w the stop waits until the
    // server is down, so that it no longer writes into the folder being removed. Neither a failed
    // stop nor a failed removal throws, as an exception must not leave a destructor.
    ~PostgresPeer() {
        PQfinish(mConnection);
        AsPostgres({std::string(kPgBin) + "pg_ctl", "-D", mData.string(), "-m", "fast", "-w", "stop"}, false);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    void Execute(const std::string& inSql) {
        PGresult* result = PQexec(mConnection, inSql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        // Copied before PQclear, which frees the message along with the result.
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error("PostgreSQL: " + error);
        }
    }

    // Answers the first column of the first row as text. A query that fails has no rows either and
    // gives empty text, which main then meets as a different answer.
    std::string Value(const std::string& inSql) {
        PGresult* result = PQexec(mConnection, inSql.c_str());
        std::string value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return value;
    }

private:
    static fs::path MakeFolder() {
        std::string pattern = "/tmp/quillfern-bench-pg-XXXXXX";
        // mkdtemp replaces the six X in place, so the pattern holds the real path afterwards.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("no folder for PostgreSQL");
        }
        return pattern;
    }

    // Puts four words before the command to run it as postgres. A chown stays with the calling
    // user, as giving a file away takes root's rights.
    void AsPostgres(std::vector<std::string> inCommand, bool inMustSucceed = true) {
        if (inCommand.front() != "chown") {
            inCommand.insert(inCommand.begin(), {"runuser", "-u", "postgres", "--"});
        }
        if (Run(inCommand) != 0 && inMustSucceed) {
            // Word 4 is the program, after "runuser -u postgres --". A chown has only three words,
            // so it must be called with inMustSucceed false.
            throw std::runtime_error("failed: " + inCommand[4]);
        }
    }

    // Declared before mData, whose initial value is built from it.
    fs::path mFolder;
    fs::path mData;
    PGconn* mConnection = nullptr;
};

class Ours {
public:
    explicit Ours(const fs::path& inFile) {
        QuillfernInit(256 * 1024 * 1024);
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        mSql->get_Database()->put_Location(CreateDiskLocation(inFile.string()).get());
        mSql->get_Database()->Create();
    }

    ~Ours() {
        mSql->get_Database()->Close();
        // Released by hand, because a member would otherwise be released after this body, when the
        // kernel has already shut down.
        mSql = nullptr;
        QuillfernShutDown();
    }

    void Execute(const std::string& inSql) { mSql->SqlExecute(inSql); }

    // Fields are counted from 1 here. The value is turned into text to be compared with what
    // PostgreSQL sends.
    std::string Value(const std::string& inSql) {
        const auto cursor = mSql->SqlSelect(inSql);
        cursor->FirstRecord();
        return cursor->get_Field(1)->GetValue()->get_String().toUtf8();
    }

private:
    smart_ptr<zsql::I_SqlDatabase> mSql;
};

// Fills t with the pairs (1, 1) to (inRows, inRows) and makes the two routines that the steps
// call. The overload for PostgreSQL must build the same rows and routines, or the answers differ.
void Load(Ours& ioOurs, int inRows) {
    ioOurs.Execute("CREATE TABLE t (a INT, b INT)");
    ioOurs.Execute("BEGIN DECLARE i INT DEFAULT 0; WHILE i < " + N(inRows) +
                   " DO SET i = i + 1; INSERT INTO t VALUES (i, i); END WHILE END");
    ioOurs.Execute("CREATE FUNCTION twice(x INT) RETURNS INT BEGIN RETURN x * 2; END");
    ioOurs.Execute("CREATE PROCEDURE inc(INOUT x INT) BEGIN SET x = x + 1; END");
}

void Load(PostgresPeer& ioPeer, int inRows) {
    ioPeer.Execute("CREATE TABLE t (a int, b int)");
    ioPeer.Execute("INSERT INTO t SELECT g, g FROM generate_series(1, " + N(inRows) + ") g");
    ioPeer.Execute("CREATE TABLE r (v bigint)");
    ioPeer.Execute(
        "CREATE FUNCTION twice(x int) RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN x * 2; END $$");
    ioPeer.Execute("CREATE PROCEDURE inc(INOUT x int) LANGUAGE plpgsql AS $$ BEGIN x := x + 1; END $$");
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 1'000'000;
    int runs = 5;
    bool isOursOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("--runs=")) {
            runs = std::atoi(word.c_str() + 7);
        } else if (word == "--ours") {
            isOursOnly = true;
        } else if ((passes = std::atoi(word.c_str())) <= 0) {
            // A word that is no known switch is read as the passes, and atoi gives 0 for text that
            // does not begin with a number, so a mistyped switch ends here too.
            std::fputs("usage: bench_Procedural [--runs=N] [--ours] [PASSES]\n", stderr);
            return 2;
        }
    }
    try {
        const test::TempFolder folder;
        std::vector<int> scales = {passes};
        if (isOursOnly) {
            scales.push_back(passes * 10);
        }
        // One list for each step, with one median for each scale; the peer has a single median, as
        // it runs at the first scale alone.
        std::vector<std::vector<double>> ours(std::size(kSteps));
        std::vector<double> peer(std::size(kSteps));
        for (std::size_t scale = 0; scale < scales.size(); ++scale) {
            const int n = scales[scale];
            // The number is part of the folder's name, so each scale starts with a database of its
            // own.
            const fs::path file = fs::path(folder.PathOf("ours" + N(n))) / "bench.zdb";
            fs::create_directories(file.parent_path());
            Ours engine(file);
            Load(engine, n);
            for (std::size_t s = 0; s < std::size(kSteps); ++s) {
                const Step& step = kSteps[s];
                std::vector<double> samples;
                for (int run = 0; run < runs; ++run) {
                    // With a million passes and a divisor of 10, "calls" makes 100,000 calls.
                    samples.push_back(bench::SecondsOf([&] { engine.Execute(step.ours(n / step.divisor)); }));
                }
                ours[s].push_back(Median(samples));
                if (scale == 0 && !isOursOnly) {
                    const std::string answer = engine.Value(step.oursAnswer);
                    // A new cluster for each step. Starting, loading and stopping it lie outside
                    // the timed calls.
                    PostgresPeer postgres;
                    Load(postgres, n);
                    std::vector<double> peerSamples;
                    std::string peerAnswer;
                    for (int run = 0; run < runs; ++run) {
                        // Each run adds a row to r, and Value reads just the first, which could
                        // come from an earlier run if the table were not emptied.
                        postgres.Execute("TRUNCATE r");
                        peerSamples.push_back(
                            bench::SecondsOf([&] { postgres.Execute(step.peer(n / step.divisor)); }));
                        peerAnswer = postgres.Value(step.peerAnswer);
                    }
                    // Compares the answers of the last run on each side. The throw also destroys
                    // the peer, which stops its server before the message is printed.
                    if (peerAnswer != answer) {
                        throw std::runtime_error(std::string("the engines disagree on ") + step.name + ": " +
                                                 answer + " against " + peerAnswer);
                    }
                    peer[s] = Median(peerSamples);
                }
            }
        }
        std::printf("%d passes or rows (CALLs a tenth of them), medians of %d runs%s.\n\n", passes, runs,
                    isOursOnly ? "" : "; the answers agree");
        std::puts(
            isOursOnly
                ? "| step     |  ours, ms | x10, ms | growth |\n|----------|----------:|--------:|-------:|"
                : "| step     |  ours, ms | PL/pgSQL, ms | ratio | target | met |\n"
                  "|----------|----------:|-------------:|------:|-------:|-----|");
        for (std::size_t s = 0; s < std::size(kSteps); ++s) {
            const double mine = ours[s][0] * 1000;
            if (isOursOnly) {
                // The second scale has ten times the passes, so a growth near 10 means time in
                // proportion to them.
                std::printf("| %-8s | %9.0f | %7.0f | %6.1f |\n", kSteps[s].name, mine, ours[s][1] * 1000,
                            ours[s][1] / ours[s][0]);
            } else {
                // A ratio of 0.40 against a target of 0.5 prints "yes". A missed target is
                // reported in the table but does not change the exit code.
                const double ratio = ours[s][0] / peer[s];
                std::printf("| %-8s | %9.0f | %12.0f | %5.2f | %6.1f | %-3s |\n", kSteps[s].name, mine,
                            peer[s] * 1000, ratio, kSteps[s].target,
                            ratio <= kSteps[s].target ? "yes" : "no");
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_Procedural: %s\n", error.what());
        return 1;
    }
    return 0;
}
