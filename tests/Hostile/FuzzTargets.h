#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ORK/publ/Storage/ORK_StorageTypes.h"

/// What the fuzzers run, and the tests replay. The kernel must be started. Errors with a code are the right
/// answer to bad input and are swallowed; whatever else is thrown is a finding. No real file is written.
namespace ork::test {

/// Small enough to spill.
inline constexpr std::uint32_t kFuzzCacheSize = 1024 * 1024;

/// Runs each line on one new database, reads the results, and opens the database again.
void RunHostileSql(std::string_view inLines);

/// Does what RunHostileSql does but open the database again, on one database that it keeps from one input to
/// the next, and drops what each input made after it, sets back the settings of the database and of the
/// engine, and forgets the process's variables and last error: making a database for each input would take
/// most of a fuzzer's time. The disk in memory that holds the database replaces the real one while the
/// runner lives.
class HostileSqlRunner {
public:
    HostileSqlRunner();
    ~HostileSqlRunner();
    HostileSqlRunner(const HostileSqlRunner&) = delete;
    HostileSqlRunner& operator=(const HostileSqlRunner&) = delete;

    /// Answers false when something that the lines made could not be dropped, and a new database was made.
    bool Run(std::string_view inLines);
    /// Whether the last Run reached its last line: once the tables hold 20,000 records in all, or the
    /// database's files 128 MiB, the further lines are not run, since a few lines that each double a table
    /// would take minutes or gigabytes and reach no more.
    bool get_RanEveryLine() const;

    /// Runs the lines as Run does, and answers what each line gave: the values of the rows read, or the code
    /// of its error.
    std::vector<std::string> Transcribe(std::string_view inLines);

    /// The first value that the statement gives on the database kept, as text, or empty.
    std::string Answer(std::string_view inSql);

private:
    struct State;
    std::unique_ptr<State> mState;
};

/// Opens the packed file of a database, then reads, diagnoses, changes and compacts it.
void OpenHostileDatabase(std::string_view inPackedFile);

/// The packed file of the database that the lines make.
std::string MakePackedDatabase(std::string_view inLines);

/// Opens the packed file of a database encrypted with the victim's key, with that key given, and does what
/// OpenHostileDatabase does.
void OpenHostileEncryptedDatabase(std::string_view inPackedFile);

/// The packed file of the database, encrypted with the victim's key, that the lines make.
std::string MakePackedEncryptedDatabase(std::string_view inLines);

/// Writes the files of a database, its journal among them, and opens it, which recovers from the journal
/// where a flush was cut off, then does what OpenHostileDatabase does. Besides the errors with a code, a
/// std::logic_error is thrown where a file that is not the database's own was written.
void RecoverHostileDatabase(std::string_view inFiles);

/// A change whose flush a power cut interrupts: the set-up is made and flushed, then the change's lines run
/// and are flushed.
struct InterruptedChange {
    std::string_view setUp;
    std::string_view change;
    DbMode mode = DbMode::kDscDatBlbInd;
    bool isEncrypted = false;
};

/// The files, as RecoverHostileDatabase reads them, that a power cut leaves at inCut (0 to 1) of the writes
/// that the change makes, the statements' own and its flush's: every write before it whole, none after.
std::string MakeInterruptedDatabase(const InterruptedChange& inChange, double inCut);

/// Loads the bytes as an XML dump into an open database that a few statements filled, or, where the root is a
/// table's, into its table t. A load that fails must leave the database as it was: its dump after equals its
/// dump before, else a std::logic_error is thrown.
void LoadHostileDump(std::string_view inDump);

/// The XML dump, in UTF-8, of the database that the lines make, or of the last table that they make (else of
/// t); empty when it cannot be dumped.
std::string MakeDump(std::string_view inLines, bool inOfTable = false);

/// Runs the SQL script through SQLite on a new SQLite file, with small limits on its values and its work, and
/// converts the file into a new native database. A conversion may fail with an error; one that succeeds must
/// have made each table with all of its rows, else a std::logic_error is thrown.
void ConvertHostileSqlite(std::string_view inScript);

/// What an import is asked to do: the options as the table's import takes them, each absent when not set, the
/// bound on its records, and whether it goes through a cursor's import into the cursor's result table rather
/// than through the table's own.
struct ImportRequest {
    std::optional<std::string> fieldDelimiter;
    std::optional<std::string> recordDelimiter;
    std::optional<std::string> encoding;
    std::optional<bool> hasHeader;
    std::int32_t maxRecords = 0;
    bool isThroughCursor = false;

    /// The first line of an input of the import fuzzer, its end included: the fields above in their order,
    /// each after a tab but the first. A text option is empty when absent and otherwise '=' and its value in
    /// UTF-8, with a tab, a line feed, a carriage return and a backslash written as \t, \n, \r and \\; the
    /// header is empty, "=0" or "=1"; the bound is a decimal number, 0 when empty; the road is "c" for the
    /// cursor and anything else for the table. What cannot be read keeps its default.
    std::string Line() const;
    /// Reads the first line of the input, and answers the rest, which is the file.
    static ImportRequest Read(std::string_view inInput, std::string_view& outFile);
};

/// Writes the rest of the input as a file on a disk in memory and imports it, with the options of its first
/// line, into a table of a column of each type of a new database, which a unique column, a check and a
/// calculated column may make refuse a value or a record; then reads every record of the table. An import
/// may fail with an error, and may refuse values and records; the count that it answers must be the number of
/// records that the table gained, the RecIDs that it kept as many, and no file but the database's may be
/// written, else a std::logic_error is thrown.
void ImportHostileText(std::string_view inInput);

/// The import fuzzer's seeds: tables filled from a few seeds, with texts that hold delimiters, quotes,
/// backslashes, line ends, "NULL" and characters of every plane, exported with each set of options, each
/// after its request's line.
std::vector<std::string> MakeImportSeeds();

/// A file as the blocks that hold anything, each up to its last byte that is not zero: a database file is
/// mostly zeros. Its packed form is what the database fuzzer keeps; what cannot be unpacked is cut off.
struct SparseFile {
    static constexpr std::size_t kBlockSize = 512;

    std::uint64_t length = 0;
    std::map<std::uint32_t, std::string> blocks;

    static SparseFile Read(std::string_view inPackedFile);
    std::string Pack() const;
    /// Keeps the block, or drops it when it holds only zeros.
    void PutBlock(std::uint32_t inNumber, std::string_view inBytes);
};

/// Changes bytes the way libFuzzer's LLVMFuzzerMutate does: in place, at most inMaxSize of them, answering
/// how many there now are.
using MutateBytes = std::size_t (*)(char* ioData, std::size_t inSize, std::size_t inMaxSize);

/// Changes a few bytes of the packed file in ioData near bytes in use, where they lie (inserting one would
/// only shift every page), and packs it again into ioData, cut at inMaxSize; answers its new size. Each block
/// that holds anything is as likely as another, so that a short header is hit as often as a full page. The
/// file is read as SparseFile::Read reads it, but without a copy of each block, in memory kept from one call
/// to the next: the database fuzzer calls it before each input.
std::size_t WoundPackedFile(char* ioData, std::size_t inSize, std::size_t inMaxSize, unsigned inSeed,
                            MutateBytes inMutate);

/// Does what WoundPackedFile does to one of the files that RecoverHostileDatabase reads, mostly the journal;
/// half the time it then makes the journal's checksums agree with its new bytes.
std::size_t WoundFileSet(char* ioData, std::size_t inSize, std::size_t inMaxSize, unsigned inSeed,
                         MutateBytes inMutate);

std::string PackFile(std::string_view inFile);
std::string UnpackFile(std::string_view inPackedFile);
/// Unpacks into the bytes given, whose memory it reuses.
void UnpackFile(std::string_view inPackedFile, std::string& outFile);

}  // namespace ork::test
