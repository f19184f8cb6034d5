// Usage: make_seeds SQL_FOLDER DATABASE_FOLDER DUMP_FOLDER JOURNAL_FOLDER ENCRYPTED_FOLDER IMPORT_FOLDER
// CASE_FILE... Turns SQL case files into the first inputs of the fuzzers of SQL, database files, dumps and
// encrypted files, makes those of the journal's fuzzer from flushes of its own that a power cut interrupts,
// and those of the import's fuzzer from exports of tables of its own. A seed that takes its fuzzer more than
// a second is left out: the fuzzer would only report it as slow, and search nothing near it. An SQL seed is a
// few records of a file after the statements that set them up, less those that the records give the same
// without.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ranges>
#include <regex>
#include <set>
#include <span>
#include <type_traits>
#include <vector>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"
#include "tests/sql/runner/CaseFile.h"

namespace ork::test {
namespace {

constexpr std::size_t kRecordsInSeed = 5;
constexpr std::size_t kLongestSetUp = 1500;

std::string LineOf(const CaseRecord& inRecord) {
    std::string line = inRecord.sql;
    std::ranges::replace(line, '\n', ' ');
    return line + '\n';
}

/// The first of the statements that succeed, which make and fill the tables of the file, a line each.
std::vector<std::string> SetUpLinesOf(std::span<const CaseRecord> inRecords) {
    std::vector<std::string> lines;
    std::size_t length = 0;
    for (const CaseRecord& record : inRecords) {
        const bool succeeds = record.Word(0) == "statement" && record.Word(1) != "error";
        if (succeeds && length + record.sql.size() < kLongestSetUp) {
            lines.push_back(LineOf(record));
            length += lines.back().size();
        }
    }
    return lines;
}

std::string Joined(std::span<const std::string> inLines) {
    std::string joined;
    for (const std::string& line : inLines) {
        joined += line;
    }
    return joined;
}

std::string SetUpOf(std::span<const CaseRecord> inRecords) {
    return Joined(SetUpLinesOf(inRecords));
}

/// Names are compared in any letter case.
std::string Lowered(std::string inName) {
    std::ranges::transform(inName, inName.begin(),
                           [](unsigned char inLetter) { return std::tolower(inLetter); });
    return inName;
}

/// The words of the text that may name something, in small letters.
std::set<std::string> NamesIn(std::string_view inText) {
    std::set<std::string> names;
    static const std::regex kWord("[A-Za-z_][A-Za-z0-9_]*");
    for (auto word = std::cregex_iterator(inText.data(), inText.data() + inText.size(), kWord);
         word != std::cregex_iterator(); ++word) {
        names.insert(Lowered(word->str()));
    }
    return names;
}

/// The names of the objects that the statement makes, changes or reads: the words after TABLE, INTO, FROM and
/// the like.
std::set<std::string> ObjectsOf(std::string_view inStatement) {
    static const std::regex kObject(
        "\\b(?:TABLES?|INTO|UPDATE|FROM|JOIN|ON|VIEW|TRIGGER|INDEX|KEYVALUE|SEQUENCE|TYPE|LINK|"
        "PROCEDURE|FUNCTION|DATABASE|REFERENCES)\\s+(?:IF\\s+(?:NOT\\s+)?EXISTS\\s+)?\"?([A-Za-z_]\\w*)",
        std::regex::icase);
    std::set<std::string> objects;
    for (auto found =
             std::cregex_iterator(inStatement.data(), inStatement.data() + inStatement.size(), kObject);
         found != std::cregex_iterator(); ++found) {
        objects.insert(Lowered((*found)[1].str()));
    }
    return objects;
}

/// The lines of the set-up that the records may need: from the last back, each that names no object, or an
/// object that the records or a line kept name. A file's set-up makes every table of the file, and a seed
/// would make them all for records that read one or two.
std::vector<std::string> NeededSetUp(std::span<const std::string> inSetUp, std::string_view inRecords) {
    std::set<std::string> needed = NamesIn(inRecords);
    std::vector<std::string> kept;
    for (const std::string& line : std::views::reverse(inSetUp)) {
        const std::set<std::string> objects = ObjectsOf(line);
        if (objects.empty() || std::ranges::any_of(objects, [&](const std::string& inName) {
                return needed.contains(inName);
            })) {
            kept.push_back(line);
            needed.merge(NamesIn(line));
        }
    }
    std::ranges::reverse(kept);
    return kept;
}

/// Whether the records, the last inRecordCount lines of each, give the same in both seeds.
bool GiveTheSame(HostileSqlRunner& ioRunner, std::string_view inSeed, std::string_view inOther,
                 std::size_t inRecordCount) {
    const std::vector<std::string> first = ioRunner.Transcribe(inSeed);
    const std::vector<std::string> second = ioRunner.Transcribe(inOther);
    return first.size() >= inRecordCount && second.size() >= inRecordCount &&
           std::ranges::count(inSeed, '\n') == static_cast<std::ptrdiff_t>(first.size()) &&
           std::ranges::count(inOther, '\n') == static_cast<std::ptrdiff_t>(second.size()) &&
           std::ranges::equal(std::span(first).last(inRecordCount), std::span(second).last(inRecordCount));
}

constexpr std::chrono::seconds kSlowestSeed{1};

/// A target that answers a bool answers whether the seed is worth keeping.
template <class Target>
void Save(const std::filesystem::path& inFolder, const std::string& inSeed, Target inTarget) {
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_same_v<decltype(inTarget(inSeed)), bool>) {
        if (!inTarget(inSeed)) {
            std::cerr << "left out a seed of " << inFolder.filename().string()
                      << " past the cap on records\n";
            return;
        }
    } else {
        inTarget(inSeed);
    }
    if (std::chrono::steady_clock::now() - start > kSlowestSeed) {
        std::cerr << "left out a slow seed of " << inFolder.filename().string() << '\n';
        return;
    }
    std::ofstream(inFolder / std::to_string(std::hash<std::string>()(inSeed)), std::ios::binary) << inSeed;
}

/// Times the seeds as the fuzzer runs them.
void SaveSqlSeeds(std::span<const CaseRecord> inRecords, const std::filesystem::path& inFolder,
                  HostileSqlRunner& ioRunner) {
    for (std::size_t first = 0; first < inRecords.size(); first += kRecordsInSeed) {
        const std::vector<std::string> setUp = SetUpLinesOf(inRecords.first(first));
        std::string records;
        const std::size_t end = std::min(first + kRecordsInSeed, inRecords.size());
        for (std::size_t i = first; i < end; ++i) {
            records += LineOf(inRecords[i]);
        }
        std::string seed = Joined(setUp) + records;
        // Each input that the fuzzer makes of the seed runs its set-up again. The lines that the records do
        // not need go where the records then give the same rows and errors.
        if (const std::string trimmed = Joined(NeededSetUp(setUp, records)) + records;
            trimmed != seed && GiveTheSame(ioRunner, seed, trimmed, end - first)) {
            seed = trimmed;
        }
        // The records of a seed whose set-up fills its tables past the runner's cap never run, and such a
        // seed and what the fuzzer makes of it cost more than any other: one of a hundred thousand rows took
        // a third of the search's time.
        Save(inFolder, seed, [&](std::string_view inSeed) {
            ioRunner.Run(inSeed);
            return ioRunner.get_RanEveryLine();
        });
    }
}

/// The kinds of flush that the durability tests interrupt: a few small changes, a large UPDATE, an index
/// made, and a table that grows its files by half a megabyte. One statement a line. The large ones journal
/// more pages than a service page lists, and their packed files stay within a megabyte or two: the fuzzer
/// keeps its whole corpus in memory.
constexpr std::string_view kDigits =
    "CREATE TABLE d (n LONG)\nINSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)\n";
const std::string kLargeTable =
    std::string(kDigits) +
    "CREATE TABLE big (id LONG, tag LONG INDEXED, body VARCHAR(1000), note TEXT)\n"
    "INSERT INTO big SELECT a.n * 100 + b.n * 10 + c.n, b.n, RPAD('b', 100, 'y'), 'n' FROM d a CROSS JOIN d "
    "b "
    "CROSS JOIN d c\n";
const std::string kSmallTables =
    "CREATE TABLE t (id LONG PRIMARY KEY, name VARCHAR(40) UNIQUE, note TEXT, pic BLOB, born DATE)\n"
    "INSERT INTO t VALUES (1, 'one', 'first', NULL, '2024-01-02'), (2, 'two', REPEAT('long ', 2000), NULL, "
    "NULL)\n"
    "INSERT INTO t VALUES (3, 'three', NULL, NULL, '1999-12-31')\n"
    "CREATE TABLE u (x VARCHAR(5), y LONG INDEXED)\nINSERT INTO u VALUES ('u', 1), ('v', 2)\n"
    "CREATE KEYVALUE k\nKEYVALUE k INSERT ('a' : 'alpha')\n";

const InterruptedChange kInterruptedChanges[] = {
    {kSmallTables,
     "UPDATE t SET name = 'zwei', note = 'short' WHERE id = 2\nINSERT INTO t VALUES (4, 'four', 'x', NULL, "
     "NULL)\n"
     "DELETE FROM u WHERE y = 1\nKEYVALUE k UPSERT ('b' : 'beta')\nALTER TABLE u ADD COLUMN z DOUBLE\n"},
    {kLargeTable, "UPDATE big SET tag = tag + 1, body = RPAD('u', 300, 'x') WHERE id % 5 <> 0\n"},
    {kLargeTable, "CREATE INDEX by_body ON big (body)\n"},
    {kLargeTable,
     "INSERT INTO big SELECT id + 1000, tag, REPEAT(body, 3), REPEAT('note ', 40) FROM big WHERE id < 600\n"
     "DELETE FROM big WHERE id % 4 = 0\n"},
};

/// Each change in mode 1 and in mode 4, plain and encrypted, cut at a few places.
void SaveJournalSeeds(const std::filesystem::path& inFolder) {
    for (const InterruptedChange& change : kInterruptedChanges) {
        for (const DbMode mode : {DbMode::kDscDatBlbInd, DbMode::kDsc_Dat_Blb_Ind}) {
            for (const bool isEncrypted : {false, true}) {
                for (const double cut : {0.1, 0.5, 0.9}) {
                    InterruptedChange cutOne = change;
                    cutOne.mode = mode;
                    cutOne.isEncrypted = isEncrypted;
                    Save(inFolder, MakeInterruptedDatabase(cutOne, cut), RecoverHostileDatabase);
                }
            }
        }
    }
}

}  // namespace
}  // namespace ork::test

int main(int inCount, char** inArguments) {
    using namespace ork::test;
    constexpr int kFirstCaseFile = 7;
    if (inCount <= kFirstCaseFile) {
        std::cerr
            << "usage: make_seeds SQL_FOLDER DATABASE_FOLDER DUMP_FOLDER JOURNAL_FOLDER ENCRYPTED_FOLDER "
               "IMPORT_FOLDER CASE_FILE...\n";
        return EXIT_FAILURE;
    }
    ork::QuillfernInit(kFuzzCacheSize);
    auto runner = std::make_unique<HostileSqlRunner>();
    // They come from no case file, and a run over many case files starts the program several times.
    if (std::filesystem::is_empty(inArguments[4])) {
        SaveJournalSeeds(inArguments[4]);
    }
    if (std::filesystem::is_empty(inArguments[6])) {
        for (const std::string& seed : MakeImportSeeds()) {
            Save(inArguments[6], seed, ImportHostileText);
        }
    }
    for (const char* path : std::span(inArguments + kFirstCaseFile, inArguments + inCount)) {
        std::ifstream file(path);
        const std::vector<CaseRecord> records = ReadCaseFile(file);
        SaveSqlSeeds(records, inArguments[1], *runner);
        Save(inArguments[2], MakePackedDatabase(SetUpOf(records)), OpenHostileDatabase);
        Save(inArguments[5], MakePackedEncryptedDatabase(SetUpOf(records)), OpenHostileEncryptedDatabase);
        for (const bool isOfTable : {false, true}) {
            if (const std::string dump = MakeDump(SetUpOf(records), isOfTable); !dump.empty()) {
                Save(inArguments[3], dump, LoadHostileDump);
            }
        }
    }
    runner.reset();
    ork::QuillfernShutDown();
}
