#include "tests/Hostile/FuzzTargets.h"

#include <zlib.h>

#include <algorithm>
#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "tests/Hostile/MemoryDisk.h"

namespace ork::test {
namespace {

constexpr int kMostRowsRead = 50;
constexpr std::size_t kLongestUnpackedFile = 8 * 1024 * 1024;
const std::string kDatabasePath = std::string(MemoryDisk::kFolder) + "/hostile.zdb";
const std::string kDumpPath = std::string(MemoryDisk::kFolder) + "/hostile.xml";

/// The database that hostile dumps are loaded into: unique values, texts, BLOBs and a pointer.
constexpr std::string_view kDumpVictim =
    "CREATE TABLE t (a LONG UNIQUE, b VARCHAR(20), c TEXT, d BLOB, e DOUBLE)\n"
    "INSERT INTO t VALUES (1, 'one', 'first', NULL, 1.5)\n"
    "INSERT INTO t VALUES (2, '<&>', '', NULL, NULL)\n"
    "CREATE TABLE u (x VARCHAR(5), y DATE)\n"
    "INSERT INTO u VALUES ('u', '2024-01-02')\n";

/// Answers whether the action ended without an error.
template <typename Action>
bool Attempt(Action inAction) {
    try {
        inAction();
        return true;
    } catch (const xException& error) {
        error.what();  // The message quotes the input, so making it is part of the attack.
        return false;
    }
}

void ReadRows(zsql::I_Cursor& ioCursor) {
    for (int row = 0; row < kMostRowsRead && ioCursor.NextRecord(); ++row) {
        for (std::uint16_t index = 0; index < ioCursor.get_FieldCount(); ++index) {
            Attempt([&] { ReadFieldContent(*ioCursor.get_Field(index + 1))->get_String(); });
        }
    }
}

/// To hang is the job of SLEEP.
bool MaySleep(std::string_view inSql) {
    const auto lower = [](unsigned char inByte) { return std::tolower(inByte); };
    return !std::ranges::search(inSql, std::string_view("sleep"), {}, lower).empty();
}

/// The database at kDatabasePath, all in one file.
class Victim : noncopyable {
public:
    Victim() { mDatabase->put_Location(CreateDiskLocation(kDatabasePath).get()); }
    ~Victim() {
        Attempt([this] { mDatabase->Close(); });
    }

    void Create() {
        mDatabase->put_Mode(DbMode::kDscDatBlbInd);
        mDatabase->Create();
    }

    bool Open() {
        return Attempt([this] { mDatabase->Open(); });
    }

    void Run(const String& inSql) {
        Attempt([&] {
            if (const auto cursor = mSql->SqlSelect(inSql)) {
                ReadRows(*cursor);
            }
        });
    }

    I_DatabaseEx& get_Database() const { return *QueryAs<I_DatabaseEx>(mDatabase); }

    void RunLines(std::string_view inLines) {
        std::istringstream lines{std::string(inLines)};
        for (std::string line; std::getline(lines, line);) {
            if (!MaySleep(line)) {
                Run(line);
            }
        }
    }

    /// Runs the statements for each table, with its name in the place of '@'.
    void RunOnTables(std::initializer_list<std::string_view> inStatements) {
        for (std::uint32_t position = 1; position <= mDatabase->get_TableCount(); ++position) {
            RunOn(mDatabase->get_Table(position)->get_Name(), inStatements);
        }
    }

    void RunOnStores(std::initializer_list<std::string_view> inStatements) {
        for (std::uint32_t position = 1; position <= mDatabase->get_KeyValueCount(); ++position) {
            RunOn(mDatabase->get_KeyValue(position)->get_Name(), inStatements);
        }
    }

private:
    void RunOn(const String& inName, std::initializer_list<std::string_view> inStatements) {
        for (const std::string_view statement : inStatements) {
            std::string sql;
            for (const char letter : statement) {
                sql += letter == '@' ? '"' + inName.toUtf8() + '"' : std::string(1, letter);
            }
            Run(sql);
        }
    }

    smart_ptr<zsql::I_SqlDatabase> mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
    smart_ptr<I_Database> mDatabase = mSql->get_Database();
};

void CreateDatabaseFrom(std::string_view inLines) {
    Victim victim;
    victim.Create();
    victim.RunLines(inLines);
}

/// The database's dump, or empty when it has what a dump cannot carry.
std::string DumpOf(I_DatabaseEx& ioDatabase, MemoryDisk& ioDisk) {
    const bool isDumped = Attempt([&] {
        ioDatabase.Dump(*CreateDiskLocation(kDumpPath + ".out"), EDumpFormat::kXml,
                        EDumpData::kStructureAndRecords, true, OS_Type::kUnix, "UTF-8");
    });
    return isDumped ? ioDisk.ReadFile(kDumpPath + ".out") : std::string();
}

}  // namespace

void LoadHostileDump(std::string_view inDump) {
    MemoryDisk disk;
    Victim victim;
    victim.Create();
    victim.RunLines(kDumpVictim);
    disk.WriteFile(kDumpPath, std::string(inDump));
    I_DatabaseEx& database = victim.get_Database();
    const std::string before = DumpOf(database, disk);
    const bool isLoaded =
        Attempt([&] { database.LoadDump(*CreateDiskLocation(kDumpPath), nullptr, EDumpFormat::kXml, ""); });
    if (!isLoaded && DumpOf(database, disk) != before) {
        throw std::logic_error("a load that failed changed the database");
    }
}

std::string MakeDump(std::string_view inLines) {
    MemoryDisk disk;
    Victim victim;
    victim.Create();
    victim.RunLines(kDumpVictim);
    victim.RunLines(inLines);
    return DumpOf(victim.get_Database(), disk);
}

void RunHostileSql(std::string_view inLines) {
    MemoryDisk disk;
    CreateDatabaseFrom(inLines);
    Victim().Open();
}

void OpenHostileDatabase(std::string_view inPackedFile) {
    MemoryDisk disk;
    disk.WriteFile(kDatabasePath, UnpackFile(inPackedFile));
    Victim victim;
    if (!victim.Open()) {
        return;
    }
    victim.RunOnTables({"SELECT * FROM @", "SELECT DISTINCT * FROM @ ORDER BY 1"});
    victim.RunOnStores({"KEYVALUE @ GET (ALL)"});
    victim.Run("DIAGNOSE DATABASE");
    victim.RunOnTables({"DELETE FROM @ WHERE RecID = 1", "INSERT INTO @ SELECT * FROM @ LIMIT 2"});
    victim.RunOnStores({"KEYVALUE @ UPSERT ('1' : 'one')"});
    victim.Run("COMPACT");
}

std::string MakePackedDatabase(std::string_view inLines) {
    MemoryDisk disk;
    CreateDatabaseFrom(inLines);
    return PackFile(disk.ReadFile(kDatabasePath));
}

std::string PackFile(std::string_view inFile) {
    uLongf length = compressBound(inFile.size());
    std::string packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(inFile.data()),
             inFile.size());
    packed.resize(length);
    return packed;
}

std::string UnpackFile(std::string_view inPackedFile) {
    uLongf length = kLongestUnpackedFile;
    const auto file = std::make_unique_for_overwrite<char[]>(length);
    uncompress(reinterpret_cast<Bytef*>(file.get()), &length,
               reinterpret_cast<const Bytef*>(inPackedFile.data()), inPackedFile.size());
    return {file.get(), length};
}

}  // namespace ork::test
