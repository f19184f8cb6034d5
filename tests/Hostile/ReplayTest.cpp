#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime calls these on each allocation and release, as it does the fuzzer's.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*inAllocated)(const volatile void*,
                                                                             std::size_t),
                                                         void (*inFreed)(const volatile void*));
#endif

#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "tests/Hostile/FuzzTargets.h"
#include "tests/Hostile/MemoryDisk.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

class ReplayTest : public KernelTest {
protected:
    /// A kind of input that nothing has failed on yet has no folder.
    template <class Target>
    static void Replay(const std::string& inKind, Target inTarget) {
        const std::filesystem::path folder = HOSTILE_INPUTS_FOLDER "/" + inKind;
        if (!std::filesystem::exists(folder)) {
            return;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Printed first, since a relapse is likely to end the process.
            std::cout << entry.path().filename() << std::endl;
            std::ifstream file(entry.path(), std::ios::binary);
            EXPECT_NO_THROW(inTarget(std::string(std::istreambuf_iterator<char>(file), {})));
        }
    }
};

TEST_F(ReplayTest, SqlThatOnceFailed) {
    Replay("sql", RunHostileSql);
}

// As the fuzzer runs them, one after another on a database that it keeps, with a repeat to meet what the
// first run left behind.
TEST_F(ReplayTest, SqlThatOnceFailedOnADatabaseKeptBetweenInputs) {
    HostileSqlRunner runner;
    const auto run = [&](std::string_view inLines) { runner.Run(inLines); };
    Replay("sql", run);
    Replay("sql", run);
    constexpr std::string_view kObjects =
        "CREATE TABLE t (a INT PRIMARY KEY)\nCREATE TABLE u (b INT REFERENCES t)\nCREATE VIEW v AS SELECT a "
        "FROM t\n"
        "CREATE VIEW w AS SELECT a FROM v\nCREATE KEYVALUE k\nCREATE SEQUENCE s\nINSERT INTO t VALUES (1)";
    EXPECT_TRUE(runner.Run(kObjects));
    EXPECT_TRUE(runner.Run(kObjects));
    // The table of the link cannot go before the one whose calculated field counts the links.
    constexpr std::string_view kCounting =
        "CREATE TABLE land (name VARCHAR(20) UNIQUE)\n"
        "CREATE TABLE city (name VARCHAR(20), land_name VARCHAR(20) CONSTRAINT lies_in REFERENCES land "
        "(name))\n"
        "ALTER TABLE land ADD COLUMN cities LONG METHOD('count_linked(land, lies_in)')";
    EXPECT_TRUE(runner.Run(kCounting));
    EXPECT_TRUE(runner.Run(kCounting));
}

// The database that is kept holds nothing of an input for the next: neither the variables and last error
// that the process keeps, nor the engine's settings, nor the database's, built in or stored.
TEST_F(ReplayTest, AnInputOnTheDatabaseKeptLeavesNoSettingsOrVariablesBehind) {
    HostileSqlRunner runner;
    const std::string id = runner.Answer("GET PROPERTY ID OF DATABASE");
    EXPECT_TRUE(runner.Run("SET @kept = 5\nSELECT * FROM missing"));
    EXPECT_TRUE(runner.Run("SET PROPERTY WarningMode, OnChangeTypeZeroPtr, DumpSortOrder TO 1, 0, 'ByName'"));
    EXPECT_TRUE(
        runner.Run("SET PROPERTY IdentsCaseSensitive, KeyDelimiter, motto OF DATABASE TO 1, '#', 'kept'"));
    // A database made read-only refuses the others until ReadOnly itself is set back.
    EXPECT_TRUE(
        runner.Run("SET PROPERTY KeyDelimiter, motto OF DATABASE TO '#', 'kept'\n"
                   "SET PROPERTY ReadOnly OF DATABASE TO 1"));

    // The variables of the last error stay made, as if named anew.
    EXPECT_EQ(
        runner.Answer("SELECT @kept IS NULL AND @@LastErrorNumber IS NULL AND @@LastErrorMessage IS NULL AND "
                      "@@LastErrorQuery IS NULL AND @@LastException IS NULL"),
        "1");
    EXPECT_TRUE(runner.Run("SELECT * FROM missing"));
    const std::vector<std::string> outcomes =
        runner.Transcribe("SELECT @@LastErrorQuery IS NULL\nSELECT * FROM missing\nSELECT @@LastErrorQuery");
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[0], "1\t\n");
    EXPECT_TRUE(outcomes[1].starts_with("error ")) << outcomes[1];
    EXPECT_EQ(outcomes[2], "SELECT * FROM missing\t\n");
    EXPECT_EQ(runner.Answer("GET PROPERTY WarningMode"), "OFF");
    EXPECT_EQ(runner.Answer("GET PROPERTY OnChangeTypeZeroPtr"), "ON");
    EXPECT_EQ(runner.Answer("GET PROPERTY DumpSortOrder"), "None");
    EXPECT_EQ(runner.Answer("GET PROPERTY IdentsCaseSensitive OF DATABASE"), "0");
    EXPECT_EQ(runner.Answer("GET PROPERTY KeyDelimiter OF DATABASE"), ".");
    EXPECT_EQ(runner.Answer("GET PROPERTY ReadOnly OF DATABASE"), "0");
    EXPECT_EQ(runner.Answer("GET PROPERTY motto OF DATABASE"), "");
    EXPECT_EQ(runner.Answer("GET PROPERTY PropertyCount OF DATABASE"), "0");
    // Set back in place, the database is the one made first.
    EXPECT_EQ(runner.Answer("GET PROPERTY ID OF DATABASE"), id);
}

/// The blocks that the process has allocated and not freed since the count began, counted as the fuzzer
/// counts them.
std::atomic<std::int64_t> gLiveBlocks{0};

#if defined(__SANITIZE_ADDRESS__)
void CountAllocation(const volatile void*, std::size_t) {
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

void CountRelease(const volatile void*) {
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}
#endif

// The fuzzer runs an input again that leaves more blocks allocated than it found, and searches the whole heap
// for leaks when the second run does too. Once an input has made what the process makes on first use, running
// it again on the database kept leaves no more blocks than it found: a link's property in a database in
// memory, a table that a failed CREATE TABLE made and dropped, the columns of results, an error's message.
TEST_F(ReplayTest, AnInputRunAgainLeavesNoMoreBlocksAllocated) {
#if defined(__SANITIZE_ADDRESS__)
    static const bool sIsCounting =
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease) != 0;
    ASSERT_TRUE(sIsCounting);
#else
    GTEST_SKIP() << "counts blocks through the address sanitizer's hooks";
#endif
    constexpr std::string_view kInputs[] = {
        "CREATE TABLE la (id INT)\nCREATE TABLE lb (id INT)\n"
        "CREATE BINARY LINK bl ON TABLES (lb, la) AS MANY TO ONE\nSET PROPERTY label OF LINK bl TO 'owned'",
        "CREATE TABLE t (id INT, v VARCHAR(9), w INT, PRIMARY KEY (nothing))",
        "CREATE TABLE t (id INT PRIMARY KEY, v INT)\nINSERT INTO t VALUES (1, 2), (2, 3)\n"
        "SELECT v, (SELECT MAX(id) FROM t AS u WHERE u.v > t.v) FROM t GROUP BY v\nSELECT * FROM missing",
    };
    HostileSqlRunner runner;
    for (const std::string_view input : kInputs) {
        for (int warm = 0; warm < 3; ++warm) {
            EXPECT_TRUE(runner.Run(input));
        }
        const std::int64_t before = gLiveBlocks.load();
        EXPECT_TRUE(runner.Run(input));
        EXPECT_LE(gLiveBlocks.load(), before) << input;
    }
    // A result's column that the thread keeps is taken by the next result of its kind, which the runner's
    // letting go after each input would hide: that of a property's name that is no identifier too.
    for (int warm = 0; warm < 3; ++warm) {
        runner.Answer("GET PROPERTY \xd4strength, \"1st\" OF DATABASE");
    }
    const std::int64_t before = gLiveBlocks.load();
    runner.Answer("GET PROPERTY \xd4strength, \"1st\" OF DATABASE");
    EXPECT_LE(gLiveBlocks.load(), before);
}

// A database that SQL makes stays open until DROP DATABASE, and would have outlived the disk in memory that
// holds its files; the next input finds neither it nor its tables, whether the input made it new or opened it
// again.
TEST_F(ReplayTest, ADatabaseThatAnInputMadeIsGoneForTheNext) {
    const DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    HostileSqlRunner runner;
    const std::uint32_t before = manager.get_DatabaseCount();
    for (const std::string_view input : {"CREATE DATABASE other\nUSE other; CREATE TABLE t (a LONG)",
                                         "CREATE DATABASE IF NOT EXISTS other\nCREATE DATABASE made",
                                         "CREATE DATABASE other\nUSE other; SELECT * FROM t"}) {
        EXPECT_TRUE(runner.Run(input)) << input;
        EXPECT_EQ(manager.get_DatabaseCount(), before) << input;
    }
    // Its table went with it: opened again, the database has none.
    EXPECT_EQ(runner.Answer("CREATE DATABASE IF NOT EXISTS other; USE other; SELECT COUNT(*) FROM t"), "");
    EXPECT_TRUE(runner.Run(""));
    EXPECT_EQ(manager.get_DatabaseCount(), before);
    // The seeds are made each on a disk of its own, which is gone before the next input runs.
    const std::string_view lines = "CREATE DATABASE other\nUSE other; CREATE TABLE t (a LONG)";
    EXPECT_FALSE(MakePackedDatabase(lines).empty());
    MakeDump(lines);
    EXPECT_EQ(manager.get_DatabaseCount(), before);
    EXPECT_TRUE(runner.Run("CREATE TABLE t (a LONG)"));
}

// Once the tables hold more than 20,000 records, the further lines are not run, and the seeds whose own
// records would come after them are left out.
TEST_F(ReplayTest, LinesPastTheCapOnRecordsAreNotRun) {
    HostileSqlRunner runner;
    std::string lines = "CREATE TABLE t (a LONG)\nINSERT INTO t VALUES (1)\n";
    EXPECT_TRUE(runner.Run(lines + "SELECT * FROM t"));
    EXPECT_TRUE(runner.get_RanEveryLine());
    for (int doubling = 0; doubling < 15; ++doubling) {
        lines += "INSERT INTO t SELECT a FROM t\n";
    }
    // 32,768 records after the last doubling, which itself runs.
    EXPECT_TRUE(runner.Run(lines));
    EXPECT_TRUE(runner.get_RanEveryLine());
    EXPECT_TRUE(runner.Run(lines + "SELECT COUNT(*) FROM t"));
    EXPECT_FALSE(runner.get_RanEveryLine());
    EXPECT_TRUE(runner.Run("SELECT 1"));
    EXPECT_TRUE(runner.get_RanEveryLine());
    // Nor once they hold more than 128 MiB: here 16 MiB a record, four of them, which six more
    // doublings would take to 4 GiB.
    std::string texts = "CREATE TABLE t (a TEXT)\nINSERT INTO t VALUES (REPEAT('x', 8388608))\n";
    for (int doubling = 0; doubling < 2; ++doubling) {
        texts += "INSERT INTO t SELECT a FROM t\n";
    }
    EXPECT_TRUE(runner.Run(texts + "SELECT COUNT(*) FROM t"));
    EXPECT_TRUE(runner.get_RanEveryLine());
    for (int doubling = 0; doubling < 6; ++doubling) {
        texts += "INSERT INTO t SELECT a FROM t\n";
    }
    EXPECT_TRUE(runner.Run(texts));
    EXPECT_FALSE(runner.get_RanEveryLine());
}

// What the seeds are made with: each line's rows or error, on the database kept, which is emptied after.
TEST_F(ReplayTest, ATranscriptGivesEachLinesRowsOrError) {
    HostileSqlRunner runner;
    const std::vector<std::string> outcomes = runner.Transcribe(
        "CREATE TABLE t (a LONG, b VARCHAR(3))\nINSERT INTO t VALUES (1, 'x'), (2, NULL)\n"
        "SELECT a, b FROM t ORDER BY a\nSELECT * FROM missing\nSELECT SLEEP(1)");
    ASSERT_EQ(outcomes.size(), 5U);
    EXPECT_EQ(outcomes[2], "1\tx\t\n2\t\t\n");
    EXPECT_TRUE(outcomes[3].starts_with("error ")) << outcomes[3];
    EXPECT_EQ(outcomes[4], "left out");
    EXPECT_EQ(runner.Transcribe("SELECT COUNT(*) FROM t")[0].substr(0, 6), "error ");
}

// The words of the lines left out are found in any case of their ASCII letters, at either end of a line, and
// only whole: a word cut short at the line's end, or a letter of it changed, runs.
TEST_F(ReplayTest, LinesThatMayHangOrSendAMailAreLeftOutInAnyCase) {
    constexpr std::array<std::string_view, 7> kLeftOut = {
        "sLeEp(1)", "SELECT 1 WHILE", "x LOOP y", "REPEAT UNTIL 1", "__Mail", "SELECT SLEEP", "wHiLe"};
    constexpr std::array<std::string_view, 5> kRun = {"SELECT 'sleeq'", "SELECT 'loo'", "SELECT 'untl'",
                                                      "SELECT '_mail'", "SELECT 'whil"};
    HostileSqlRunner runner;
    for (const std::string_view line : kLeftOut) {
        EXPECT_EQ(runner.Transcribe(line), std::vector<std::string>{"left out"}) << line;
    }
    for (const std::string_view line : kRun) {
        EXPECT_NE(runner.Transcribe(line), std::vector<std::string>{"left out"}) << line;
    }
}

// While a runner lives, a function builds no text past 2^24 units, which a text past the engine's bound of
// 2^28 already fails with, so that one input cannot take the fuzzer's memory; the engine's own bound comes
// back after.
TEST_F(ReplayTest, ATextPastTheRunnersBoundIsNotBuilt) {
    const std::string refused = "error " + std::to_string(ERR_INSUFFICIENT_MEMORY);
    {
        HostileSqlRunner runner;
        const std::vector<std::string> outcomes = runner.Transcribe(
            "SELECT LENGTH(REPEAT('ab', 8388608))\nSELECT LENGTH(REPEAT('ab', 8388608) || 'c')\n"
            "SELECT LENGTH(REPEAT('x', 16777217))\nSELECT LENGTH(LPAD('x', 16777218, 'y'))\n"
            "CREATE TABLE t AS SELECT REPEAT('x', 123456798) AS a");
        EXPECT_EQ(outcomes, (std::vector<std::string>{"16777216\t\n", refused, refused, refused, refused}));
    }
    EXPECT_EQ(get_MaxBuiltTextLength(), kMaxResultLength);
}

// A mail would go to the server named, and wait for it as long as the statement says.
TEST_F(ReplayTest, AMailIsNotSent) {
    const auto start = std::chrono::steady_clock::now();
    HostileSqlRunner().Run(
        "__MAIL __FROM 'a' __TO 'b' __SUBJECT 's' __BODY 'x' __SMTP '128.0.0.1' __PORT 1 __TIMEOUT 5");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ReplayTest, DatabasesThatOnceFailed) {
    Replay("database", OpenHostileDatabase);
}

/// Each table with its record count and its fields' names and types, a line for each table.
std::string DescribeTables(I_Database& ioDatabase) {
    std::string description;
    for (std::uint32_t position = 1; position <= ioDatabase.get_TableCount(); ++position) {
        const smart_ptr<I_Table> table = ioDatabase.get_Table(position);
        description += table->get_Name().toUtf8() + " " + std::to_string(table->get_RecordCount()) + ":";
        for (std::uint16_t field = 1; field <= table->get_FieldCount(); ++field) {
            const smart_ptr<I_Field> column = table->get_Field(field);
            description += " " + column->get_Name().toUtf8() + "/" +
                           std::to_string(static_cast<int>(column->get_Type()));
        }
        description += "\n";
    }
    return description;
}

// The open reads the schema's settings in one batch; in this damaged file some of them cannot be read, and
// each of the others still gives its own object what it held.
TEST_F(ReplayTest, SettingsThatCannotBeReadLeaveTheOthersTheirObjects) {
    std::ifstream file(HOSTILE_INPUTS_FOLDER "/a-setting-that-cannot-be-read", std::ios::binary);
    const std::string packed(std::istreambuf_iterator<char>(file), {});
    MemoryDisk disk;
    const std::string path = std::string(MemoryDisk::kFolder) + "/damaged.zdb";
    UnpackFile(packed, disk.NewFile(path));
    const smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const smart_ptr<I_Database> database = sql->get_Database();
    database->put_Location(CreateDiskLocation(path).get());
    database->Open();
    EXPECT_EQ(DescribeTables(*database),
              "t 512: n/8 d/16\n"
              "drawn 512: r/13 die/10 wide/10 d/16 tm/17 dt/18\n");
    database->Close();
}

// A file that ends inside a block, with blank blocks and blocks that end in zeros, comes back whole; a packed
// file that is cut, or whose numbers lie, comes back as a shorter or blanker file.
TEST(PackedFileTest, UnpacksWhatWasPackedAndCutsWhatIsDamaged) {
    std::string file(5 * SparseFile::kBlockSize + 100, '\0');
    file.replace(3, 4, "head");
    file.replace(2 * SparseFile::kBlockSize + 500, 14, "across a block");
    file.back() = 'z';
    const std::string packed = PackFile(file);
    EXPECT_EQ(UnpackFile(packed), file);
    EXPECT_EQ(SparseFile::Read(packed).blocks.size(), 4U);

    const auto isPartOfFile = [&](const std::string& inCut) {
        return std::ranges::equal(inCut, file,
                                  [](char inCut, char inWhole) { return inCut == 0 || inCut == inWhole; });
    };
    for (std::size_t length = 4; length < packed.size(); ++length) {
        EXPECT_TRUE(isPartOfFile(UnpackFile(packed.substr(0, length)))) << length;
    }
    EXPECT_EQ(UnpackFile(packed.substr(0, 3)), "");
    std::string lying = packed;
    lying[9] = '\xFF';  // The first block says it is longer than a block.
    EXPECT_EQ(UnpackFile(lying), std::string(file.size(), '\0'));
    // A block stored again, as a mutation may leave it, replaces the whole of the one before, as its sparse
    // form does.
    const std::string again = packed + packed.substr(4, 4) + std::string("\x02\0\0\0", 4) + "ab";
    EXPECT_EQ(UnpackFile(again), UnpackFile(SparseFile::Read(again).Pack()));
    EXPECT_EQ(UnpackFile(again).substr(0, 8), std::string("ab\0\0\0\0\0\0", 8));
}

/// The database fuzzer's wounds as they were made on the sparse form, a copy of every block in a map.
std::string WoundSparseFile(std::string_view inPacked, std::size_t inMaxSize, unsigned inSeed,
                            MutateBytes inMutate) {
    constexpr std::size_t kWidth = 8;
    std::minstd_rand random(inSeed);
    SparseFile file = SparseFile::Read(inPacked);
    file.length = std::max<std::uint64_t>(file.length, SparseFile::kBlockSize);
    for (unsigned wounds = 1 + random() % 4; wounds > 0; --wounds) {
        auto picked = file.blocks.begin();
        std::uint32_t number = 0;
        if (file.blocks.empty()) {
            number = static_cast<std::uint32_t>(
                random() % ((file.length + SparseFile::kBlockSize - 1) / SparseFile::kBlockSize));
        } else {
            std::advance(picked, random() % file.blocks.size());
            number = picked->first;
        }
        const std::size_t start = std::size_t{number} * SparseFile::kBlockSize;
        std::string block = file.blocks.empty() ? std::string() : picked->second;
        const std::size_t used = block.size();
        block.resize(std::min<std::size_t>(SparseFile::kBlockSize, file.length - start), '\0');
        const std::size_t width = std::min(kWidth, block.size());
        const std::size_t window = std::min<std::size_t>(random() % (used + 1), block.size() - width);
        inMutate(&block[window], width, width);
        file.PutBlock(number, block);
    }
    return file.Pack().substr(0, inMaxSize);
}

unsigned gMutations = 0;

/// Writes every third window with zeros, so that blocks go as well as come.
std::size_t MutateForTest(char* ioData, std::size_t inSize, std::size_t) {
    ++gMutations;
    for (std::size_t i = 0; i < inSize; ++i) {
        ioData[i] = gMutations % 3 == 0 ? '\0' : static_cast<char>(gMutations * 7 + i);
    }
    return inSize;
}

// Chains of wounds, each on what the one before left, from packed files whole, cut, empty and with a block
// stored twice, with room for the file or less: the same bytes as the sparse form gives for the same seed.
TEST(PackedFileTest, WoundsAsTheSparseFormDoes) {
    std::string file(40 * SparseFile::kBlockSize + 100, '\0');
    std::minstd_rand random(17);
    for (int mark = 0; mark < 60; ++mark) {
        file[random() % file.size()] = static_cast<char>(1 + random() % 255);
    }
    const std::string packed = PackFile(file);
    const std::string twice = packed + packed.substr(4, 4) + std::string("\x02\0\0\0", 4) + "ab";
    for (const std::string& first : {packed, packed.substr(0, packed.size() / 2), std::string(), twice}) {
        for (const std::size_t room : {packed.size() + 600, packed.size() / 3}) {
            std::string expected = first;
            std::string wounded = first;
            for (unsigned seed = 1; seed < 200; ++seed) {
                const unsigned mutations = gMutations;
                expected = WoundSparseFile(expected, room, seed, MutateForTest);
                gMutations = mutations;
                const std::size_t size = wounded.size();
                wounded.resize(std::max(size, room));
                wounded.resize(WoundPackedFile(wounded.data(), size, room, seed, MutateForTest));
                ASSERT_EQ(wounded, expected) << seed;
            }
        }
    }
}

TEST_F(ReplayTest, JournalsThatOnceFailed) {
    Replay("journal", RecoverHostileDatabase);
}

// The journal fuzzer's seeds: a flush cut off early, midway and late leaves the journal beside the files, and
// the open that recovers from it, and what follows, meet no fault. So does an encrypted database opened with
// its key.
TEST_F(ReplayTest, FlushesCutOffAreRecoveredFromTheirJournals) {
    constexpr std::string_view kSetUp =
        "CREATE TABLE t (id LONG PRIMARY KEY, name VARCHAR(20) UNIQUE, note TEXT)\n"
        "INSERT INTO t VALUES (1, 'one', REPEAT('long ', 2000)), (2, 'two', NULL)\n";
    constexpr std::string_view kChange =
        "UPDATE t SET name = 'zwei', note = 'short' WHERE id = 2\nINSERT INTO t VALUES (3, 'three', 'x')\n";
    for (const DbMode mode : {DbMode::kDscDatBlbInd, DbMode::kDsc_Dat_Blb_Ind}) {
        for (const double cut : {0.2, 0.5, 0.8}) {
            const std::string files = MakeInterruptedDatabase({kSetUp, kChange, mode, cut > 0.5}, cut);
            EXPECT_NE(files.find(".zdb.journal"), std::string::npos) << cut;
            EXPECT_NO_THROW(RecoverHostileDatabase(files)) << cut;
        }
    }
    EXPECT_NO_THROW(OpenHostileEncryptedDatabase(MakePackedEncryptedDatabase(kSetUp)));
}

TEST_F(ReplayTest, EncryptedDatabasesThatOnceFailed) {
    Replay("encrypted", OpenHostileEncryptedDatabase);
}

TEST_F(ReplayTest, DumpsThatOnceFailed) {
    Replay("dump", LoadHostileDump);
}

// The seeds too, each a table exported with a set of options, whose request reads back as it was written.
TEST_F(ReplayTest, ImportsThatOnceFailed) {
    Replay("import", ImportHostileText);
    const std::vector<std::string> seeds = MakeImportSeeds();
    EXPECT_GE(seeds.size(), 18U);
    for (const std::string& seed : seeds) {
        std::string_view file;
        const ImportRequest request = ImportRequest::Read(seed, file);
        EXPECT_EQ(request.Line() + std::string(file), seed);
        EXPECT_NO_THROW(ImportHostileText(seed)) << request.Line();
    }
}

// The seeds too, since each makes a kind of object that the conversion must meet.
TEST_F(ReplayTest, SqliteFilesThatOnceFailed) {
    Replay("sqlite", ConvertHostileSqlite);
    Replay("../fuzzers/sqlite-seeds", ConvertHostileSqlite);
}

}  // namespace
}  // namespace ork::test
