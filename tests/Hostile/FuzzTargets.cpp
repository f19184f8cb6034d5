#include "tests/Hostile/FuzzTargets.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournalFormat.h"
#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Sql/ORK_SqliteConversion.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlFailure.h"
#include "ZSQL/Engine/ZSQL_ScratchTable.h"
#include "ZSQL/Engine/ZSQL_SqlDatabase.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Managers/DatabaseManager.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Strings/CaselessSearch.h"
#include "tests/Hostile/MemoryDisk.h"

namespace ork::test {
namespace {

constexpr int kMostRowsRead = 50;
/// Past this many records in all, the input's further lines are not run: a few lines that each double a table
/// would take the fuzzer's time for minutes and reach no more of the code.
constexpr std::uint64_t kMostRecords = 20'000;
/// Or past this many bytes in the tables: a few lines that each double a table of long texts would take
/// gigabytes.
constexpr std::uint64_t kLargestDatabase = 128 << 20;
constexpr std::size_t kLongestUnpackedFile = 8 * 1024 * 1024;
const std::string kDatabasePath = std::string(MemoryDisk::kFolder) + "/hostile.zdb";
const std::string kDumpPath = std::string(MemoryDisk::kFolder) + "/hostile.xml";
/// The key of an encrypted victim.
constexpr std::string_view kVictimKey = "hostile secret";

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

/// Reads the first rows, and writes their values into outValues when it is given.
void ReadRows(zsql::I_Cursor& ioCursor, std::string* outValues = nullptr) {
    for (int row = 0; row < kMostRowsRead && ioCursor.NextRecord(); ++row) {
        for (std::uint16_t index = 0; index < ioCursor.get_FieldCount(); ++index) {
            const bool isRead = Attempt([&] {
                const String value = ReadFieldContent(*ioCursor.get_Field(index + 1))->get_String();
                if (outValues) {
                    *outValues += value.toUtf8() + '\t';
                }
            });
            if (outValues && !isRead) {
                *outValues += "unread\t";
            }
        }
        if (outValues) {
            *outValues += '\n';
        }
    }
}

/// The process keeps the variables that an input set and its last error, which the next input would find, and
/// which the fuzzer's search for leaks would take for memory that the input lost; and so are the thread's
/// spare column memory and the columns of results kept for the next results, which another input would have
/// filled or emptied.
void ForgetVariablesAndLastError() {
    ForgetGlobalVariables();
    zsql::ForgetLastErrors();
    // The columns let go of leave their memory to the thread's spare memory, which goes after them.
    if (zsql::SpareColumns* const spares = zsql::SpareColumns::OfThisThread()) {
        spares->LetGo();
    }
    ValueField::GiveBackSpares();
}

/// To hang is the job of SLEEP, and of a procedural loop whose condition never changes; to reach another
/// machine, and wait for it as long as the statement says, is the job of __MAIL. Every line is searched, so
/// the words are sought in one pass over it, each where its first letter stands, ignoring the case of ASCII
/// letters as ContainsCaseless does.
bool IsLeftOut(std::string_view inSql) {
    const auto lower = [](char inLetter) {
        return inLetter >= 'A' && inLetter <= 'Z' ? static_cast<char>(inLetter - 'A' + 'a') : inLetter;
    };
    for (std::size_t at = 0; at < inSql.size(); ++at) {
        std::string_view rest;
        // A small letter differs from its capital in one bit alone.
        switch (inSql[at] | 0x20) {
            case 's': rest = "leep"; break;
            case 'w': rest = "hile"; break;
            case 'l': rest = "oop"; break;
            case 'u': rest = "ntil"; break;
            case '_' | 0x20:
                if (inSql[at] != '_') {
                    continue;
                }
                rest = "_mail";
                break;
            default: continue;
        }
        if (inSql.size() - at > rest.size()) {
            std::size_t matched = 0;
            while (matched < rest.size() && lower(inSql[at + 1 + matched]) == rest[matched]) {
                ++matched;
            }
            if (matched == rest.size()) {
                return true;
            }
        }
    }
    return false;
}

/// A property's value as SHOW PROPERTIES writes it, and whether it is a stored one.
struct Setting {
    std::string value;
    bool isStored = false;

    bool operator==(const Setting&) const = default;
};
using Settings = std::map<std::string, Setting>;

/// A literal that sets the value back: a switch reads as ON or OFF, and is set by a number.
std::string ValueLiteral(const std::string& inValue) {
    if (inValue == "ON" || inValue == "OFF") {
        return inValue == "ON" ? "1" : "0";
    }
    std::string literal = "'";
    for (const char letter : inValue) {
        literal += letter == '\'' ? "''" : std::string(1, letter);
    }
    return literal + '\'';
}

/// The database at kDatabasePath, all in one file; one in memory keeps no journal and writes no file.
class Victim : noncopyable {
public:
    /// An encrypted victim has its data and its structure encrypted with one key, given before it is made or
    /// opened.
    explicit Victim(EStorageType inStorage = EStorageType::kDisk, bool inIsEncrypted = false)
        : mSql(zsql::CreateSqlDatabase(inStorage)),
          mSqlDatabase(dynamic_cast<zsql::SqlDatabase&>(*mSql)),
          mDatabase(mSql->get_Database()) {
        mDatabase->put_Location(CreateDiskLocation(kDatabasePath).get());
        if (inIsEncrypted) {
            const auto key = MakeRef<EncryptionKey>(kVictimKey.data(), kVictimKey.size());
            QueryAs<I_Encryptable>(mDatabase)->put_EncryptionKey(key.get());
            QueryAs<I_Encryptable>(mDatabase)->put_StructureEncryptionKey(key.get());
        }
    }
    ~Victim() {
        Attempt([this] { mDatabase->Close(); });
    }

    void Create(DbMode inMode = DbMode::kDscDatBlbInd) {
        mDatabase->put_Mode(inMode);
        mDatabase->Create();
    }

    bool Open() {
        return Attempt([this] { mDatabase->Open(); });
    }

    bool IsOpen() const { return mDatabase->get_IsOpen(); }

    /// A line is run as SqlSelect runs it, but most lines of a fuzzer's input fail, and their errors come
    /// back without the throw to the host, which costs more under the sanitizers than many a statement.
    void Run(const String& inSql) {
        Attempt([&] {
            zsql::SqlFailure failure;
            if (const auto cursor = mSqlDatabase.SqlSelectOrFailure(inSql, failure)) {
                ReadRows(*cursor);
            }
            if (failure) {
                failure.get_Error().what();  // As Attempt makes the message of what is thrown.
            }
        });
    }

    /// Runs the statement as Run does, and answers the rows read or the code of its error.
    std::string Transcribe(const String& inSql) {
        std::string outcome;
        try {
            zsql::SqlFailure failure;
            if (const auto cursor = mSqlDatabase.SqlSelectOrFailure(inSql, failure)) {
                ReadRows(*cursor, &outcome);
            }
            if (failure) {
                outcome = "error " + std::to_string(failure.get_Error().get_ErrorCode());
            }
        } catch (const xException& error) {
            outcome = "error " + std::to_string(error.get_ErrorCode());
        }
        return outcome;
    }

    I_DatabaseEx& get_Database() const { return *QueryAs<I_DatabaseEx>(mDatabase); }
    smart_ptr<zsql::I_Cursor> Select(const String& inSql) { return mSql->SqlSelect(inSql); }
    bool Is(const I_Database* inDatabase) const { return inDatabase == mDatabase.get(); }

    std::string Answer(std::string_view inSql) {
        std::string answer;
        Attempt([&] {
            const auto cursor = mSql->SqlSelect(String(inSql));
            if (cursor && cursor->NextRecord()) {
                answer = ReadFieldContent(*cursor->get_Field(1))->get_String().toUtf8();
            }
        });
        return answer;
    }

    /// What SHOW PROPERTIES gives of the target ("" for the engine's own) that can be set: the built-in
    /// properties that are not read-only, and the stored ones, by name.
    Settings ReadSettings(std::string_view inTarget) {
        Settings settings;
        Attempt([&] {
            const auto cursor = mSql->SqlSelect(String("SHOW PROPERTIES") + String(inTarget));
            const auto text = [&](std::uint16_t inColumn) {
                return ReadFieldContent(*cursor->get_Field(inColumn))->get_String().toUtf8();
            };
            while (cursor && cursor->NextRecord()) {
                if (text(4) != "1") {
                    settings[text(1)] = {text(2), text(3) != "1"};
                }
            }
        });
        return settings;
    }

    /// Sets the target's properties back to the settings, and answers whether they now are so.
    bool RestoreSettings(std::string_view inTarget, const Settings& inSettings) {
        const Settings now = ReadSettings(inTarget);
        if (now == inSettings) {
            return true;
        }
        std::vector<std::pair<std::string, std::string>> changes;
        for (const auto& [name, setting] : now) {
            if (setting.isStored && !inSettings.contains(name)) {
                changes.emplace_back(name, "NULL");
            }
        }
        for (const auto& [name, setting] : inSettings) {
            if (const auto found = now.find(name); found == now.end() || found->second != setting) {
                changes.emplace_back(name, ValueLiteral(setting.value));
            }
        }
        // An input that set properties had set a dozen on average, each of which took a statement of its
        // own; one statement sets them all.
        Set(inTarget, changes);
        if (ReadSettings(inTarget) == inSettings) {
            return true;
        }
        // A value refused stops the statement before the properties that follow it, so each goes alone; and
        // a database made read-only refuses the others until ReadOnly is set back, so they go again.
        for (int round = 0; round < 2; ++round) {
            for (const auto& change : changes) {
                Set(inTarget, {&change, 1});
            }
            if (ReadSettings(inTarget) == inSettings) {
                return true;
            }
        }
        return false;
    }

    /// Answers false when the cap on records or on the database's size left lines unrun. With outOutcomes,
    /// each line's outcome goes there, as Transcribe answers it.
    bool RunLines(std::string_view inLines, std::vector<std::string>* outOutcomes = nullptr) {
        // Line by line as getline reads them, without copying the input and each line first.
        for (std::string_view rest = inLines; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (IsPastTheCaps()) {
                return false;
            }
            if (IsLeftOut(line)) {
                if (outOutcomes) {
                    outOutcomes->emplace_back("left out");
                }
            } else {
                // The text of each line goes in the room of the one before: a block for each line, freed as
                // the next was made, had been one in seventy of an input's blocks.
                mLine.clear();
                mLine.appendUtf8(line);
                if (outOutcomes) {
                    outOutcomes->push_back(Transcribe(mLine));
                } else {
                    Run(mLine);
                }
            }
        }
        return true;
    }

    /// Whether the tables hold more records, or more bytes, than the lines of an input may make.
    bool IsPastTheCaps() const {
        std::uint64_t records = 0;
        std::uint64_t bytes = 0;
        for (std::uint32_t position = 1; IsOpen() && position <= mDatabase->get_TableCount(); ++position) {
            const smart_ptr<I_Table> table = mDatabase->get_Table(position);
            records += table->get_RecordCount();
            bytes += table->get_Size();
        }
        return records > kMostRecords || bytes > kLargestDatabase;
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
    /// Sets each named property of the target to its literal, in one statement.
    void Set(std::string_view inTarget, std::span<const std::pair<std::string, std::string>> inChanges) {
        std::string names;
        std::string values;
        for (const auto& [name, literal] : inChanges) {
            names += (names.empty() ? "\"" : ", \"") + name + '"';
            values += (values.empty() ? "" : ", ") + literal;
        }
        Run(String("SET PROPERTY " + names + std::string(inTarget) + " TO " + values));
    }

    void RunOn(const String& inName, std::initializer_list<std::string_view> inStatements) {
        for (const std::string_view statement : inStatements) {
            std::string sql;
            for (const char letter : statement) {
                sql += letter == '@' ? '"' + inName.toUtf8() + '"' : std::string(1, letter);
            }
            Run(sql);
        }
    }

    smart_ptr<zsql::I_SqlDatabase> mSql;
    zsql::SqlDatabase& mSqlDatabase;
    smart_ptr<I_Database> mDatabase;
    String mLine;
};

/// CREATE DATABASE keeps the database that it made or opened open until DROP DATABASE or the kernel's end,
/// where the next input would find it, and where its files would outlive the disk in memory that holds them.
/// Each but the victim's own, from the last position down to inKept, is closed and its files deleted as DROP
/// DATABASE does; answers whether none is left.
bool DropOtherDatabases(const Victim& inVictim, std::uint32_t inKept = 0) {
    DatabaseManager& manager = *DatabaseManager::get_DatabaseManager();
    std::uint32_t others = 0;
    for (std::uint32_t position = manager.get_DatabaseCount(); position > inKept; --position) {
        const smart_ptr<I_Database> database = QueryAs<I_Database>(manager.get_Database(position));
        if (!database || inVictim.Is(database.get())) {
            continue;
        }
        Attempt([&] {
            database->Close();
            database->Drop();
        });
        manager.ReleaseDatabase(database.get());
        others += database->get_IsOpen() ? 1 : 0;
    }
    return others == 0;
}

/// The databases open before the lines, a kept victim's among them, live on other disks.
std::uint32_t CountDatabases() {
    return DatabaseManager::get_DatabaseManager()->get_DatabaseCount();
}

void CreateDatabaseFrom(std::string_view inLines) {
    Victim victim;
    victim.Create();
    const std::uint32_t before = CountDatabases();
    victim.RunLines(inLines);
    DropOtherDatabases(victim, before);
}

/// The database's dump, or empty when it has what a dump cannot carry.
std::string DumpOf(I_DatabaseEx& ioDatabase, MemoryDisk& ioDisk) {
    const bool isDumped = Attempt([&] {
        ioDatabase.Dump(*CreateDiskLocation(kDumpPath + ".out"), EDumpFormat::kXml,
                        EDumpData::kStructureAndRecords, true, OS_Type::kUnix, "UTF-8");
    });
    return isDumped ? ioDisk.ReadFile(kDumpPath + ".out") : std::string();
}

/// Drops the objects from the last position down to inKept, and answers whether all of them went. One may be
/// in use by another that comes before it, a view by a view or a table by the calculated field of an earlier
/// table that counts its links, so those left go again in a later round.
template <class Count, class Get, class Drop>
bool DropAll(Count inCount, Get inGet, Drop inDrop, std::uint32_t inKept = 0) {
    for (std::uint32_t left = inCount(), before = left + 1; left > inKept && left < before;
         left = inCount()) {
        before = left;
        for (std::uint32_t position = left; position > inKept; --position) {
            Attempt([&] { inDrop(inGet(position)); });
        }
    }
    return inCount() == inKept;
}

/// A database in memory kept from one input to the next. What an input makes is dropped after it, and the
/// settings that it changed are set back, so that the next one starts from an empty database as it would
/// alone; when something cannot be dropped or set back, or the input closed the database, a new one is made.
/// The database's files and the order of its records are not set back: an input that fails only after
/// others is repeated with them.
class SharedVictim : noncopyable {
public:
    SharedVictim() {
        MakeNew();
        mEngineSettings = mVictim->ReadSettings("");
    }

    bool Run(std::string_view inLines, std::vector<std::string>* outOutcomes = nullptr) {
        mRanEveryLine = mVictim->RunLines(inLines, outOutcomes);
        const bool isAlone = DropOtherDatabases(*mVictim);
        // A variable may hold on to what is to be dropped.
        ForgetVariablesAndLastError();
        const bool isKept = SetBack(inLines) && isAlone;
        if (!isKept) {
            MakeNew();
        }
        // The schema keeps the index entries of the items made since it was last searched until it is
        // searched again or flushed: a CREATE TABLE that failed after its table was made, say.
        Attempt([this] { mVictim->get_Database().Flush(); });
        // Setting back runs statements of its own, which may fail.
        ForgetVariablesAndLastError();
        return isKept;
    }

    std::string Answer(std::string_view inSql) { return mVictim->Answer(inSql); }

    bool get_RanEveryLine() const { return mRanEveryLine; }

private:
    static constexpr std::string_view kOfDatabase = " OF DATABASE";

    /// Answers whether the database is as it was before the lines.
    bool SetBack(std::string_view inLines) {
        // Only properties change the database's settings and the engine's, which the next input would
        // otherwise find as this one left them.
        if (ContainsCaseless(inLines, "propert") && ContainsCaseless(inLines, "set")) {
            mVictim->RestoreSettings("", mEngineSettings);
            if (mVictim->IsOpen() && !mVictim->RestoreSettings(kOfDatabase, mDatabaseSettings)) {
                return false;
            }
        }
        return mVictim->IsOpen() && DropObjects();
    }

    void MakeNew() {
        mVictim.reset();
        mDisk.Clear();
        mVictim = std::make_unique<Victim>(EStorageType::kRAM);
        mVictim->Create();
        mDatabaseSettings = mVictim->ReadSettings(kOfDatabase);
        mFirstTables = mVictim->get_Database().get_TableCount();
        mFirstTypes = mVictim->get_Database().get_TypeCount();
    }

    bool DropObjects() {
        I_DatabaseEx& base = mVictim->get_Database();
        bool isEmpty =
            DropAll([&] { return base.get_TriggerCount(); }, [&](auto i) { return base.get_Trigger(i); },
                    [&](auto item) { base.DropTrigger(item); });
        isEmpty &= DropAll([&] { return base.get_ViewCount(); }, [&](auto i) { return base.get_View(i); },
                           [&](auto item) { base.DropView(item); });
        isEmpty &= DropAll([&] { return base.get_StoredProcedureCount(); },
                           [&](auto i) { return base.get_StoredProcedure(i); },
                           [&](auto item) { base.DropStoredProcedure(item); });
        isEmpty &= DropAll([&] { return base.get_LinkCount(); }, [&](auto i) { return base.get_Link(i); },
                           [&](auto item) { base.DropLink(item); });
        isEmpty &=
            DropAll([&] { return base.get_KeyValueCount(); }, [&](auto i) { return base.get_KeyValue(i); },
                    [&](auto item) { base.DropKeyValue(item); });
        isEmpty &= DropAll([&] { return base.get_TableCount(); }, [&](auto i) { return base.get_Table(i); },
                           [&](auto item) { base.DropTable(item); }, mFirstTables);
        isEmpty &=
            DropAll([&] { return base.get_SequenceCount(); }, [&](auto i) { return base.get_Sequence(i); },
                    [&](auto item) { base.DropSequence(item); });
        isEmpty &= DropAll([&] { return base.get_TypeCount(); }, [&](auto i) { return base.get_Type(i); },
                           [&](auto item) { base.DropType(item); }, mFirstTypes);
        isEmpty &= DropAll([&] { return base.get_IndexStyleCount(); },
                           [&](auto i) { return base.get_IndexStyle(i); },
                           [&](auto item) { base.DropIndexStyle(item); });
        return isEmpty;
    }

    MemoryDisk mDisk;
    std::unique_ptr<Victim> mVictim;
    Settings mEngineSettings;
    Settings mDatabaseSettings;
    std::uint32_t mFirstTables = 0;
    std::uint32_t mFirstTypes = 0;
    bool mRanEveryLine = true;
};

}  // namespace

void LoadHostileDump(std::string_view inDump) {
    MemoryDisk disk;
    Victim victim;
    victim.Create();
    victim.RunLines(kDumpVictim);
    disk.WriteFile(kDumpPath, inDump);
    I_DatabaseEx& database = victim.get_Database();
    const std::string before = DumpOf(database, disk);
    // A table's dump goes into the table t, which it may extend with fields, constraints and indexes.
    const std::size_t table = inDump.find("<BaseObject>");
    const bool isTableDump = table != std::string_view::npos && table < inDump.find("<Database>");
    const bool isLoaded = Attempt([&] {
        if (isTableDump) {
            database.LoadTableDump(*database.FindTable("t"), *CreateDiskLocation(kDumpPath),
                                   EDumpFormat::kXml, "");
        } else {
            database.LoadDump(*CreateDiskLocation(kDumpPath), nullptr, EDumpFormat::kXml, "");
        }
    });
    if (!isLoaded && DumpOf(database, disk) != before) {
        throw std::logic_error("a load that failed changed the database");
    }
    ForgetVariablesAndLastError();
}

std::string MakeDump(std::string_view inLines, bool inOfTable) {
    MemoryDisk disk;
    Victim victim;
    victim.Create();
    victim.RunLines(kDumpVictim);
    I_DatabaseEx& database = victim.get_Database();
    const std::uint32_t tables = database.get_TableCount();
    const std::uint32_t before = CountDatabases();
    victim.RunLines(inLines);
    DropOtherDatabases(victim, before);
    if (!inOfTable) {
        return DumpOf(database, disk);
    }
    I_Table* table = database.get_TableCount() > tables ? database.get_Table(database.get_TableCount()).get()
                                                        : database.FindTable("t");
    const bool isDumped =
        table && Attempt([&] {
            database.DumpTable(*table, *CreateDiskLocation(kDumpPath), EDumpFormat::kXml,
                               EDumpData::kStructureAndRecords, true, OS_Type::kUnix, "UTF-8");
        });
    return isDumped ? disk.ReadFile(kDumpPath) : std::string();
}

/// The longest text that a function may build while a runner lives, in UTF-16 units: 32 MiB. A text function
/// may otherwise build 2^28 units, 512 MiB, and a statement that reads such a text through a new table holds
/// a few copies of it at once; with the memory that the address checker's allocator keeps freed, one such
/// input passed the fuzzer's limit of memory. Longer texts fail with the code that a text past the engine's
/// own bound gets. Values longer than the 16 MiB that a field keeps the room of are still made.
constexpr std::uint64_t kLongestBuiltText = 1 << 24;

/// Sets the bound for its life.
class BuiltTextBound : noncopyable {
public:
    explicit BuiltTextBound(std::uint64_t inLength) : mBefore(get_MaxBuiltTextLength()) {
        put_MaxBuiltTextLength(inLength);
    }
    ~BuiltTextBound() { put_MaxBuiltTextLength(mBefore); }

private:
    std::uint64_t mBefore;
};

struct HostileSqlRunner::State {
    BuiltTextBound bound{kLongestBuiltText};
    SharedVictim victim;
};

HostileSqlRunner::HostileSqlRunner() : mState(std::make_unique<State>()) {}
HostileSqlRunner::~HostileSqlRunner() = default;

bool HostileSqlRunner::Run(std::string_view inLines) {
    return mState->victim.Run(inLines);
}

std::vector<std::string> HostileSqlRunner::Transcribe(std::string_view inLines) {
    std::vector<std::string> outcomes;
    mState->victim.Run(inLines, &outcomes);
    return outcomes;
}

bool HostileSqlRunner::get_RanEveryLine() const {
    return mState->victim.get_RanEveryLine();
}

std::string HostileSqlRunner::Answer(std::string_view inSql) {
    return mState->victim.Answer(inSql);
}

void RunHostileSql(std::string_view inLines) {
    MemoryDisk disk;
    CreateDatabaseFrom(inLines);
    Victim().Open();
}

namespace {

/// Reads, diagnoses, changes and compacts the open victim.
void Attack(Victim& ioVictim) {
    // The journal is not what is under attack, and copying each page into it before a change costs most.
    Attempt([&] { ioVictim.get_Database().put_Journaled(false); });
    // A pick of the first record by the first field reaches as many edges as a DISTINCT sort of every field,
    // for a tenth less of each input's time; DIAGNOSE reads every value in any case.
    ioVictim.RunOnTables({"SELECT * FROM @", "SELECT * FROM @ ORDER BY 1 LIMIT 1"});
    ioVictim.RunOnStores({"KEYVALUE @ GET (ALL)"});
    ioVictim.Run("DIAGNOSE DATABASE");
    ioVictim.RunOnTables({"DELETE FROM @ WHERE RecID = 1", "INSERT INTO @ SELECT * FROM @ LIMIT 2"});
    ioVictim.RunOnStores({"KEYVALUE @ UPSERT ('1' : 'one')"});
    ioVictim.Run("COMPACT");
    ForgetVariablesAndLastError();
}

void OpenAndAttack(std::string_view inPackedFile, bool inIsEncrypted) {
    MemoryDisk disk;
    UnpackFile(inPackedFile, disk.NewFile(kDatabasePath));
    Victim victim(EStorageType::kDisk, inIsEncrypted);
    if (victim.Open()) {
        Attack(victim);
    }
}

std::string MakePacked(std::string_view inLines, bool inIsEncrypted) {
    MemoryDisk disk;
    {
        Victim victim(EStorageType::kDisk, inIsEncrypted);
        victim.Create();
        const std::uint32_t before = CountDatabases();
        victim.RunLines(inLines);
        DropOtherDatabases(victim, before);
    }
    return PackFile(disk.ReadFile(kDatabasePath));
}

// The files of a database, for the journal's fuzzer: a byte that is 1 where the database is encrypted with
// the victim's key, then for each file the length of the end of its name after "hostile" (a byte), that end,
// the length of its packed form (four bytes, least significant first) and the packed form. What cannot be
// read is cut off, and so is a file whose name is not a plain end of the victim's own.

const std::string kVictimStem = std::string(MemoryDisk::kFolder) + "/hostile";
constexpr std::size_t kLongestSuffix = 16;

struct FileSet {
    bool isEncrypted = false;
    /// The end of each name, and the packed file.
    std::vector<std::pair<std::string, std::string>> files;

    static FileSet Read(std::string_view inBytes) {
        FileSet set;
        if (inBytes.empty()) {
            return set;
        }
        set.isEncrypted = inBytes.front() == 1;
        for (std::size_t at = 1; at < inBytes.size();) {
            const std::size_t suffixLength = static_cast<unsigned char>(inBytes[at++]);
            if (suffixLength > kLongestSuffix || inBytes.size() - at < suffixLength + 4) {
                break;
            }
            std::string suffix(inBytes.substr(at, suffixLength));
            at += suffixLength;
            std::uint32_t length = 0;
            for (int byte = 0; byte < 4; ++byte) {
                length |= std::uint32_t{static_cast<unsigned char>(inBytes[at++])} << (8 * byte);
            }
            const bool isPlain = std::ranges::all_of(suffix, [](char inLetter) {
                return inLetter == '.' || (inLetter >= 'a' && inLetter <= 'z');
            });
            if (!isPlain || suffix.find("..") != std::string::npos) {
                break;
            }
            const std::string_view packed = inBytes.substr(at, length);
            at += packed.size();
            set.files.emplace_back(std::move(suffix), packed);
        }
        return set;
    }

    std::string Write() const {
        std::string bytes(1, isEncrypted ? '\1' : '\0');
        for (const auto& [suffix, packed] : files) {
            bytes += static_cast<char>(suffix.size());
            bytes += suffix;
            for (int byte = 0; byte < 4; ++byte) {
                bytes += static_cast<char>(packed.size() >> (8 * byte) & 0xFF);
            }
            bytes += packed;
        }
        return bytes;
    }
};

bool IsJournal(const std::string& inSuffix) {
    return inSuffix.ends_with(".journal");
}

/// Makes each entry's image checksum and each service page's checksum right again, where a mutation changed
/// what they cover: the recovery then takes what the mutation wrote for sound, and must still stay within its
/// files.
void SealJournal(std::string& ioJournal) {
    for (std::size_t offset = kPageSize; offset + kPageSize <= ioJournal.size(); offset += kPageSize) {
        if (ioJournal[offset] != 's') {
            continue;
        }
        JournalBlock block;
        ioJournal.copy(reinterpret_cast<char*>(block.data()), kPageSize, offset);
        RollbackJournalServicePage page = RollbackJournalServicePage::Load(block, false);
        for (RBJ_PageDesc& entry : page.entries) {
            if (entry.kind == RBJ_PageDesc::EKind::kPageImage && entry.journalOffset % kPageSize == 0 &&
                entry.journalOffset < ioJournal.size() - kPageSize + 1) {
                entry.checksum = CRC32(ioJournal.data() + entry.journalOffset, kPageSize);
            }
        }
        block = page.Store(false);
        ioJournal.replace(offset, kPageSize, reinterpret_cast<const char*>(block.data()), kPageSize);
    }
}

/// The victim's files as a power cut leaves them inCut writes after the change's first, where the change
/// makes them; answers in outWrites how many writes the change made, whose count differs a little from one
/// run to the next, since the kernel's threads write too. With no cut, no file.
FileSet CutChange(const InterruptedChange& inChange, std::optional<std::uint64_t> inCut,
                  std::uint64_t& outWrites) {
    MemoryDisk disk;
    {
        Victim victim(EStorageType::kDisk, inChange.isEncrypted);
        victim.Create(inChange.mode);
        victim.RunLines(inChange.setUp);
        Attempt([&] { victim.get_Database().Flush(); });
        const std::uint64_t start = disk.get_WriteCount();
        if (inCut) {
            disk.CutAtWrite(start + 1 + *inCut);
        }
        victim.RunLines(inChange.change);
        Attempt([&] { victim.get_Database().Flush(); });
        outWrites = disk.get_WriteCount() - start;
    }
    FileSet set;
    set.isEncrypted = inChange.isEncrypted;
    for (const auto& [path, bytes] : disk.get_FilesAtCut()) {
        if (path.starts_with(kVictimStem)) {
            set.files.emplace_back(path.substr(kVictimStem.size()), PackFile(bytes));
        }
    }
    return set;
}

/// Whether the path is one of the victim's own files, its volume of temporary files in the temporary folder,
/// or the report that DIAGNOSE writes beside them.
bool IsVictimsOwn(const std::string& inPath) {
    const std::filesystem::path path(inPath);
    return inPath.starts_with(kVictimStem) ||
           inPath == std::string(MemoryDisk::kFolder) + "/Diagnose_report.txt" ||
           (path.parent_path() == std::filesystem::temp_directory_path() &&
            path.filename().string().ends_with("_hostile.tmp"));
}

}  // namespace

void OpenHostileDatabase(std::string_view inPackedFile) {
    OpenAndAttack(inPackedFile, false);
}

std::string MakePackedDatabase(std::string_view inLines) {
    return MakePacked(inLines, false);
}

void OpenHostileEncryptedDatabase(std::string_view inPackedFile) {
    OpenAndAttack(inPackedFile, true);
}

std::string MakePackedEncryptedDatabase(std::string_view inLines) {
    return MakePacked(inLines, true);
}

void RecoverHostileDatabase(std::string_view inFiles) {
    MemoryDisk disk;
    const FileSet set = FileSet::Read(inFiles);
    for (const auto& [suffix, packed] : set.files) {
        UnpackFile(packed, disk.NewFile(kVictimStem + suffix));
    }
    const std::set<std::string> given = disk.get_WrittenPaths();
    {
        Victim victim(EStorageType::kDisk, set.isEncrypted);
        if (victim.Open()) {
            Attack(victim);
        }
    }
    for (const std::string& path : disk.get_WrittenPaths()) {
        if (!given.contains(path) && !IsVictimsOwn(path)) {
            throw std::logic_error("the recovery wrote " + path + ", which is not the database's own");
        }
    }
}

std::string MakeInterruptedDatabase(const InterruptedChange& inChange, double inCut) {
    std::uint64_t writes = 0;
    CutChange(inChange, std::nullopt, writes);
    const auto cut = static_cast<std::uint64_t>(inCut * static_cast<double>(writes));
    return CutChange(inChange, std::min(cut, writes - 1), writes).Write();
}

std::size_t WoundFileSet(char* ioData, std::size_t inSize, std::size_t inMaxSize, unsigned inSeed,
                         MutateBytes inMutate) {
    FileSet set = FileSet::Read({ioData, inSize});
    if (set.files.empty()) {
        return inSize;
    }
    std::minstd_rand random(inSeed);
    // Mostly the journal, which the other fuzzers never reach; sometimes the volumes that it writes into.
    std::size_t picked = random() % set.files.size();
    const auto journal =
        std::ranges::find_if(set.files, [](const auto& inFile) { return IsJournal(inFile.first); });
    if (journal != set.files.end() && random() % 4 != 0) {
        picked = static_cast<std::size_t>(journal - set.files.begin());
    }
    std::string& packed = set.files[picked].second;
    const std::size_t others = set.Write().size() - packed.size();
    const std::size_t room = inMaxSize > others ? inMaxSize - others : 0;
    const std::size_t size = packed.size();
    packed.resize(std::max(size, room));
    packed.resize(WoundPackedFile(packed.data(), size, room, static_cast<unsigned>(random()), inMutate));
    // Half the time the checksums are made to agree with what the mutation wrote.
    if (IsJournal(set.files[picked].first) && random() % 2 == 0) {
        std::string file = UnpackFile(packed);
        SealJournal(file);
        packed = PackFile(file);
    }
    return set.Write().copy(ioData, inMaxSize);
}

namespace {

/// Each value, and so each row, of the SQLite file is at most this many bytes long: longer than the texts
/// that a VARCHAR field takes, short enough for an input to stay quick.
constexpr int kLongestSqliteValue = 10'000;
/// A script stops after this many of SQLite's steps, thousands of them: a recursive query never ends.
constexpr int kMostSqliteSteps = 300;
/// A script that grows the file past this many pages fails with SQLITE_FULL.
constexpr int kMostSqlitePages = 4096;

/// The SQLite file that a script makes, in the system's folder of temporary files, since SQLite writes it
/// through its own calls and not through the disk in memory. Each process has its own.
const std::string& HostileSqlitePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("quillfern-hostile-" + std::to_string(std::random_device()()) + ".sqlite"))
            .string();
    return path;
}

void RemoveSqliteFiles(const std::string& inPath) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::remove((inPath + suffix).c_str());
    }
}

/// Refuses what would reach beyond the one file or lift the bounds on the script's work.
int GuardSqliteScript(void*, int inAction, const char* inFirst, const char* inSecond, const char*,
                      const char*) {
    if (inAction == SQLITE_ATTACH || inAction == SQLITE_DETACH) {
        return SQLITE_DENY;
    }
    // A pragma with a value has it in the second text.
    if (inAction == SQLITE_PRAGMA && inSecond && inFirst) {
        for (const char* pragma : {"max_page_count", "mmap_size", "temp_store_directory",
                                   "data_store_directory", "soft_heap_limit", "hard_heap_limit"}) {
            if (sqlite3_stricmp(inFirst, pragma) == 0) {
                return SQLITE_DENY;
            }
        }
    }
    return SQLITE_OK;
}

int CountSqliteSteps(void* ioSteps) {
    return ++*static_cast<int*>(ioSteps) > kMostSqliteSteps;
}

/// An open connection to the SQLite file, closed when it goes.
class StSqliteConnection : noncopyable {
public:
    explicit StSqliteConnection(const std::string& inPath) {
        if (sqlite3_open_v2(inPath.c_str(), &mConnection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(mConnection);
            mConnection = nullptr;
        }
    }
    ~StSqliteConnection() { sqlite3_close(mConnection); }

    sqlite3* get() const { return mConnection; }

    /// The first column of the first row, or nothing when the query fails.
    std::optional<std::int64_t> Answer(const std::string& inQuery) const {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::int64_t> answer;
        if (sqlite3_prepare_v2(mConnection, inQuery.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            answer = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return answer;
    }

    std::vector<std::string> TableNames() const {
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(mConnection, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                               &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (name && !std::string_view(name).starts_with("sqlite_")) {
                    names.emplace_back(name);
                }
            }
        }
        sqlite3_finalize(statement);
        return names;
    }

private:
    sqlite3* mConnection = nullptr;
};

/// Runs the script on a new SQLite file at inPath, with SQLite's limits kept small; answers false when the
/// file could not be made.
bool MakeHostileSqlite(const std::string& inPath, std::string_view inScript) {
    const StSqliteConnection connection(inPath);
    sqlite3* database = connection.get();
    if (!database) {
        return false;
    }
    for (const auto& [limit, value] :
         {std::pair{SQLITE_LIMIT_LENGTH, kLongestSqliteValue}, std::pair{SQLITE_LIMIT_SQL_LENGTH, 1 << 16},
          std::pair{SQLITE_LIMIT_COLUMN, 100}, std::pair{SQLITE_LIMIT_EXPR_DEPTH, 100},
          std::pair{SQLITE_LIMIT_COMPOUND_SELECT, 20}, std::pair{SQLITE_LIMIT_VDBE_OP, 20'000},
          std::pair{SQLITE_LIMIT_FUNCTION_ARG, 20}, std::pair{SQLITE_LIMIT_ATTACHED, 0},
          std::pair{SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100}, std::pair{SQLITE_LIMIT_TRIGGER_DEPTH, 10},
          std::pair{SQLITE_LIMIT_WORKER_THREADS, 0}}) {
        sqlite3_limit(database, limit, value);
    }
    sqlite3_exec(database, ("PRAGMA max_page_count = " + std::to_string(kMostSqlitePages)).c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_set_authorizer(database, GuardSqliteScript, nullptr);
    int steps = 0;
    sqlite3_progress_handler(database, 1000, CountSqliteSteps, &steps);
    sqlite3_exec(database, std::string(inScript).c_str(), nullptr, nullptr, nullptr);
    return true;
}

/// A conversion that succeeded made each table of the SQLite file, with all of its rows.
void CheckConvertedRows(const std::string& inSqlitePath) {
    Victim victim;
    if (!victim.Open()) {
        throw std::logic_error("the database that a conversion made cannot be opened");
    }
    const StSqliteConnection source(inSqlitePath);
    for (const std::string& name : source.TableNames()) {
        const I_TableEx* table = victim.get_Database().FindTable(String(name));
        std::string quoted = name;
        for (std::size_t position = 0; (position = quoted.find('"', position)) != std::string::npos;
             position += 2) {
            quoted.insert(position, 1, '"');
        }
        const std::optional<std::int64_t> rows = source.Answer("SELECT count(*) FROM \"" + quoted + "\"");
        if (!table || (rows && *rows != table->get_RecordCount())) {
            throw std::logic_error("a conversion that succeeded left out the table or rows of " + name);
        }
    }
}

}  // namespace

void ConvertHostileSqlite(std::string_view inScript) {
    const std::string& path = HostileSqlitePath();
    RemoveSqliteFiles(path);
    if (!MakeHostileSqlite(path, inScript)) {
        return;
    }
    {
        MemoryDisk disk;
        Victim().Create();
        const smart_ptr<zsql::I_SqliteDatabase> source =
            zsql::CreateSqliteDatabase(CreateDiskLocation(String(path)), 0, 0);
        bool isConverted = false;
        try {
            isConverted =
                Attempt([&] { ConvertSQLiteToZDB(source, CreateDiskLocation(kDatabasePath), nullptr, {}); });
        } catch (const String& message) {
            message.toUtf8();  // A refusal of the converter's own, with a text that quotes the file.
        }
        if (isConverted) {
            CheckConvertedRows(path);
        }
        ForgetVariablesAndLastError();
    }
    RemoveSqliteFiles(path);
}

// The packed form: the file's length, then for each block that holds anything its number, the length of its
// bytes up to the last that is not zero, and those bytes; all numbers are four bytes, least significant
// first.
namespace {

void AppendNumber(std::string& ioPacked, std::uint32_t inNumber) {
    for (int byte = 0; byte < 4; ++byte) {
        ioPacked += static_cast<char>(inNumber >> (8 * byte) & 0xFF);
    }
}

/// The packed form of a file of that length with those blocks, each a number and its bytes, in order.
template <class Blocks>
void AppendBlocks(std::string& ioPacked, std::uint64_t inLength, const Blocks& inBlocks) {
    AppendNumber(ioPacked, static_cast<std::uint32_t>(inLength));
    for (const auto& [number, bytes] : inBlocks) {
        AppendNumber(ioPacked, number);
        AppendNumber(ioPacked, static_cast<std::uint32_t>(bytes.size()));
        ioPacked += bytes;
    }
}

/// Reads a number at ioPosition and moves past it, or answers false where the bytes end.
bool ReadNumber(std::string_view inPacked, std::size_t& ioPosition, std::uint32_t& outNumber) {
    if (inPacked.size() - ioPosition < 4) {
        return false;
    }
    outNumber = 0;
    for (int byte = 0; byte < 4; ++byte) {
        outNumber |= std::uint32_t{static_cast<unsigned char>(inPacked[ioPosition++])} << (8 * byte);
    }
    return true;
}

/// Walks the blocks of a packed file in the order stored, each cut to the file's length; the length itself is
/// cut to the longest file unpacked.
class PackedBlocks {
public:
    explicit PackedBlocks(std::string_view inPackedFile) : mPacked(inPackedFile) {
        std::uint32_t stored = 0;
        length =
            ReadNumber(mPacked, mPosition, stored) ? std::min<std::size_t>(stored, kLongestUnpackedFile) : 0;
    }

    std::uint64_t length = 0;

    /// The next block's bytes, or nothing past the last whole block.
    std::optional<std::string_view> Next(std::uint32_t& outNumber) {
        std::uint32_t used = 0;
        if (length == 0 || !ReadNumber(mPacked, mPosition, outNumber) ||
            !ReadNumber(mPacked, mPosition, used)) {
            return std::nullopt;
        }
        const std::size_t start = std::size_t{outNumber} * SparseFile::kBlockSize;
        if (used > SparseFile::kBlockSize || start >= length) {
            return std::nullopt;
        }
        const std::string_view bytes = mPacked.substr(mPosition, used);
        mPosition += bytes.size();
        return bytes.substr(0, length - start);
    }

private:
    std::string_view mPacked;
    std::size_t mPosition = 0;
};

std::string_view TrimZeros(std::string_view inBytes) {
    return inBytes.substr(0, inBytes.find_last_not_of('\0') + 1);
}

}  // namespace

void SparseFile::PutBlock(std::uint32_t inNumber, std::string_view inBytes) {
    const std::string_view used = TrimZeros(inBytes);
    if (used.empty()) {
        blocks.erase(inNumber);
    } else {
        blocks[inNumber] = used;
    }
}

SparseFile SparseFile::Read(std::string_view inPackedFile) {
    SparseFile file;
    PackedBlocks packed(inPackedFile);
    file.length = packed.length;
    for (std::uint32_t number = 0; const std::optional<std::string_view> bytes = packed.Next(number);) {
        file.PutBlock(number, *bytes);
    }
    return file;
}

std::string SparseFile::Pack() const {
    std::string packed;
    AppendBlocks(packed, length, blocks);
    return packed;
}

std::string PackFile(std::string_view inFile) {
    static const std::string kBlankBlock(SparseFile::kBlockSize, '\0');
    SparseFile file;
    file.length = std::min(inFile.size(), kLongestUnpackedFile);
    for (std::size_t start = 0; start < file.length; start += SparseFile::kBlockSize) {
        const std::string_view block = inFile.substr(start, SparseFile::kBlockSize);
        if (block != std::string_view(kBlankBlock).substr(0, block.size())) {
            file.PutBlock(static_cast<std::uint32_t>(start / SparseFile::kBlockSize), block);
        }
    }
    return file.Pack();
}

void UnpackFile(std::string_view inPackedFile, std::string& outFile) {
    // Straight into the file, without the map of blocks that each took blocks of the heap: a block stored
    // again replaces the whole of the one before.
    PackedBlocks packed(inPackedFile);
    outFile.assign(packed.length, '\0');
    for (std::uint32_t number = 0; const std::optional<std::string_view> bytes = packed.Next(number);) {
        const std::size_t start = std::size_t{number} * SparseFile::kBlockSize;
        std::fill_n(outFile.data() + start,
                    std::min<std::size_t>(SparseFile::kBlockSize, packed.length - start), '\0');
        bytes->copy(outFile.data() + start, bytes->size());
    }
}

namespace {

constexpr std::size_t kWoundWidth = 8;
constexpr unsigned kMostWounds = 4;

struct PackedBlock {
    std::uint32_t number = 0;
    std::string_view bytes;
};

/// What a mutation works in, kept for the next one: the blocks as views into the packed file or into the few
/// blocks changed, in the order of their numbers, and the file packed again.
struct WoundScratch {
    std::uint64_t length = 0;
    std::vector<PackedBlock> blocks;
    std::array<std::string, kMostWounds> wounded;
    std::string packed;

    /// As SparseFile::Read: a block stored again replaces the one before, and one of zeros only is none.
    void Read(std::string_view inPackedFile) {
        PackedBlocks packedBlocks(inPackedFile);
        length = packedBlocks.length;
        blocks.clear();
        for (std::uint32_t number = 0;
             const std::optional<std::string_view> bytes = packedBlocks.Next(number);) {
            blocks.push_back({number, TrimZeros(*bytes)});
        }
        const auto isOutOfOrder = [](const PackedBlock& inFirst, const PackedBlock& inNext) {
            return inFirst.number >= inNext.number;
        };
        // What the fuzzer packed is in order; only a file cut or made otherwise needs the sort.
        if (std::ranges::adjacent_find(blocks, isOutOfOrder) != blocks.end()) {
            std::ranges::stable_sort(blocks, {}, &PackedBlock::number);
        }
        auto kept = blocks.begin();
        for (auto block = blocks.begin(); block != blocks.end(); ++block) {
            const auto next = std::next(block);
            if ((next == blocks.end() || next->number != block->number) && !block->bytes.empty()) {
                *kept++ = *block;
            }
        }
        blocks.erase(kept, blocks.end());
    }

    void Wound(unsigned inWound, std::minstd_rand& ioRandom, MutateBytes inMutate) {
        const std::uint64_t blockCount = (length + SparseFile::kBlockSize - 1) / SparseFile::kBlockSize;
        const bool isNew = blocks.empty();
        const std::size_t picked = isNew ? 0 : ioRandom() % blocks.size();
        const std::uint32_t number =
            isNew ? static_cast<std::uint32_t>(ioRandom() % blockCount) : blocks[picked].number;
        const std::size_t start = std::size_t{number} * SparseFile::kBlockSize;
        std::string& block = wounded[inWound];
        block.assign(isNew ? std::string_view() : blocks[picked].bytes);
        const std::size_t used = block.size();
        block.resize(std::min<std::size_t>(SparseFile::kBlockSize, length - start), '\0');
        const std::size_t width = std::min(kWoundWidth, block.size());
        const std::size_t window = std::min<std::size_t>(ioRandom() % (used + 1), block.size() - width);
        inMutate(&block[window], width, width);
        const std::string_view bytes = TrimZeros(block);
        if (isNew) {
            if (!bytes.empty()) {
                blocks.push_back({number, bytes});
            }
        } else if (bytes.empty()) {
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(picked));
        } else {
            blocks[picked].bytes = bytes;
        }
    }

    std::string_view Pack() {
        packed.clear();
        AppendBlocks(packed, length, blocks);
        return packed;
    }
};

}  // namespace

std::size_t WoundPackedFile(char* ioData, std::size_t inSize, std::size_t inMaxSize, unsigned inSeed,
                            MutateBytes inMutate) {
    thread_local WoundScratch tScratch;
    std::minstd_rand random(inSeed);
    tScratch.Read({ioData, inSize});
    tScratch.length = std::max<std::uint64_t>(tScratch.length, SparseFile::kBlockSize);
    for (unsigned wound = 0, wounds = 1 + random() % kMostWounds; wound < wounds; ++wound) {
        tScratch.Wound(wound, random, inMutate);
    }
    return tScratch.Pack().copy(ioData, inMaxSize);
}

std::string UnpackFile(std::string_view inPackedFile) {
    std::string file;
    UnpackFile(inPackedFile, file);
    return file;
}

namespace {

const std::string kImportPath = std::string(MemoryDisk::kFolder) + "/hostile.csv";

/// The table that text is imported into: a column of each type, in the order of the values of a line, and
/// a unique column, a check and a calculated column, which refuse a record or a value.
constexpr std::string_view kImportVictim =
    "CREATE TYPE colour AS ENUM8('red', 'green', 'blue')\n"
    "CREATE TABLE t (b8 BYTE, i16 SHORT, u16 USHORT, i24 MEDIUM, u24 UMEDIUM, i32 LONG UNIQUE, u32 ULONG, "
    "i64 LLONG, u64 ULLONG, f32 FLOAT, f64 DOUBLE, dc DECIMAL(18, 4), mn MONEY, bo BOOLEAN, da DATE, ti "
    "TIME, "
    "dt DATETIME, ts TIMESTAMP, vc VARCHAR(20) INDEXED, st STRING(30), tx TEXT, js JSON, bl BLOB, pc "
    "PICTURE, "
    "vb VARBINARY(16), fb FIXEDBINARY(8), en colour, ar LONG ARRAY[3], va VARIANT, s32 SERIAL32, s64 "
    "SERIAL64, "
    "up OBJECTPTR REFERENCES t, nn LONG NOT NULL, twice LLONG METHOD('i32 * 2'))\n"
    "ALTER TABLE t ADD CONSTRAINT small CHECK (nn < 1000000)\n";

/// The units that an option's value writes otherwise, and how.
constexpr std::pair<char, char> kEscapes[] = {{'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}, {'\\', '\\'}};

std::string Escaped(std::string_view inValue) {
    std::string escaped;
    for (const char unit : inValue) {
        const auto found = std::ranges::find(kEscapes, unit, &std::pair<char, char>::first);
        escaped += found == std::end(kEscapes) ? std::string(1, unit) : std::string{'\\', found->second};
    }
    return escaped;
}

std::string Unescaped(std::string_view inValue) {
    std::string value;
    for (std::size_t at = 0; at < inValue.size(); ++at) {
        if (inValue[at] == '\\' && at + 1 < inValue.size()) {
            const auto found = std::ranges::find(kEscapes, inValue[at + 1], &std::pair<char, char>::second);
            if (found != std::end(kEscapes)) {
                value += found->first;
                ++at;
                continue;
            }
        }
        value += inValue[at];
    }
    return value;
}

std::optional<std::string> OptionOf(std::string_view inField) {
    if (!inField.starts_with('=')) {
        return std::nullopt;
    }
    return Unescaped(inField.substr(1));
}

smart_ptr<I_PropertyContainer> OptionsOf(const ImportRequest& inRequest) {
    const smart_ptr<I_PropertyContainer> options = MakeProperties();
    for (const auto& [name, value] : {std::pair{"FieldDelimiter", &inRequest.fieldDelimiter},
                                      std::pair{"RecordDelimiter", &inRequest.recordDelimiter},
                                      std::pair{"Encoding", &inRequest.encoding}}) {
        if (*value) {
            options->Add(MakeRef<PropertyString>(name, String(std::string_view(**value))));
        }
    }
    if (inRequest.hasHeader) {
        options->Add(MakeRef<PropertyBoolean>("HasColumnHeader", *inRequest.hasHeader));
    }
    return options;
}

/// Reads every value of every row that the cursor gives, and answers the number of rows.
std::uint64_t ReadEveryRow(zsql::I_Cursor& ioCursor) {
    std::uint64_t rows = 0;
    while (ioCursor.NextRecord()) {
        ++rows;
        for (std::uint16_t index = 1; index <= ioCursor.get_FieldCount(); ++index) {
            Attempt([&] { ReadFieldContent(*ioCursor.get_Field(index))->get_String().toUtf8(); });
        }
    }
    return rows;
}

void RequireCount(std::uint64_t inAnswered, std::uint64_t inBefore, std::uint64_t inAfter,
                  const ImportRequest& inRequest) {
    if (inAfter < inBefore || inAnswered != inAfter - inBefore) {
        throw std::logic_error("an import answered " + std::to_string(inAnswered) +
                               " records where the table went from " + std::to_string(inBefore) + " to " +
                               std::to_string(inAfter));
    }
    if (inRequest.maxRecords > 0 && inAnswered > static_cast<std::uint64_t>(inRequest.maxRecords)) {
        throw std::logic_error("an import added more records than its bound");
    }
}

/// Through the table's import, which answers the records and the warnings.
void ImportIntoTable(Victim& ioVictim, const ImportRequest& inRequest) {
    I_TableEx& table = *ioVictim.get_Database().FindTable("t");
    const std::uint64_t before = table.get_RecordCount();
    const smart_ptr<I_PropertyContainer> options = OptionsOf(inRequest);
    smart_ptr<ImportResult> result;
    const bool isImported = Attempt([&] {
        result =
            table.Import(0, kDelimitedText, *CreateDiskLocation(kImportPath), *options, inRequest.maxRecords);
    });
    if (isImported) {
        RequireCount(result->get_AsULong(), before, table.get_RecordCount(), inRequest);
        for (std::uint32_t item = 1; item <= result->get_Warnings()->get_Count(); ++item) {
            result->get_Warnings()->get_ItemAt(item).toUtf8();
        }
    }
}

/// Through the import of a cursor, into the table of its rows, which is then read through the cursor.
void ImportThroughCursor(Victim& ioVictim, const ImportRequest& inRequest) {
    smart_ptr<zsql::I_Cursor> cursor;
    if (!Attempt([&] { cursor = ioVictim.Select("SELECT * FROM t ORDER BY i32"); }) || !cursor) {
        return;
    }
    const smart_ptr<I_Table> rows = cursor->get_Table();
    const std::uint64_t before = rows->get_RecordCount();
    const smart_ptr<I_PropertyContainer> options = OptionsOf(inRequest);
    std::uint32_t count = 0;
    if (Attempt([&] {
            count = cursor->Import(kDelimitedText, *CreateDiskLocation(kImportPath), *options,
                                   inRequest.maxRecords);
        })) {
        RequireCount(count, before, rows->get_RecordCount(), inRequest);
    }
    Attempt([&] { ReadEveryRow(*cursor); });
}

}  // namespace

std::string ImportRequest::Line() const {
    const auto text = [](const std::optional<std::string>& inValue) {
        return inValue ? "=" + Escaped(*inValue) : std::string();
    };
    return text(fieldDelimiter) + '\t' + text(recordDelimiter) + '\t' + text(encoding) + '\t' +
           (hasHeader ? (*hasHeader ? "=1" : "=0") : "") + '\t' + std::to_string(maxRecords) + '\t' +
           (isThroughCursor ? "c" : "t") + '\n';
}

ImportRequest ImportRequest::Read(std::string_view inInput, std::string_view& outFile) {
    const std::size_t end = inInput.find('\n');
    const std::string_view line = inInput.substr(0, end);
    outFile = end == std::string_view::npos ? std::string_view() : inInput.substr(end + 1);
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    ImportRequest request;
    request.fieldDelimiter = OptionOf(fields[0]);
    request.recordDelimiter = OptionOf(fields[1]);
    request.encoding = OptionOf(fields[2]);
    if (fields[3].starts_with('=')) {
        request.hasHeader = fields[3] == "=1";
    }
    std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), request.maxRecords);
    request.isThroughCursor = fields[5] == "c";
    return request;
}

void ImportHostileText(std::string_view inInput) {
    std::string_view file;
    const ImportRequest request = ImportRequest::Read(inInput, file);
    MemoryDisk disk;
    disk.WriteFile(kImportPath, file);
    {
        // A refused value warns in the import's result in any case; the log file that the warning would go
        // to as well would be opened on this disk, and outlive it.
        const StWarningsMuter muter;
        Victim victim;
        victim.Create();
        victim.RunLines(kImportVictim);
        Attempt([&] {
            ImportAnalyse(kDelimitedText, *CreateDiskLocation(kImportPath), OptionsOf(request).get());
        });
        if (request.isThroughCursor) {
            ImportThroughCursor(victim, request);
        } else {
            ImportIntoTable(victim, request);
        }
        const smart_ptr<zsql::I_Cursor> cursor = victim.Select("SELECT * FROM t");
        const std::uint64_t rows = ReadEveryRow(*cursor);
        if (rows != victim.get_Database().FindTable("t")->get_RecordCount()) {
            throw std::logic_error("the table gave " + std::to_string(rows) + " rows of " +
                                   std::to_string(victim.get_Database().FindTable("t")->get_RecordCount()) +
                                   " records");
        }
        ForgetVariablesAndLastError();
    }
    for (const std::string& path : disk.get_WrittenPaths()) {
        if (path != kImportPath && !IsVictimsOwn(path)) {
            throw std::logic_error("the import wrote " + path + ", which is not the database's own");
        }
    }
}

namespace {

/// A value of each column of the table that text is imported into, as an SQL literal, drawn from a few that
/// are awkward for delimited text; NULL now and then.
class ImportSeedValues {
public:
    explicit ImportSeedValues(unsigned inSeed) : mRandom(inSeed) {}

    std::string Row() {
        std::string row;
        for (const auto& choices : kColumns) {
            row += (row.empty() ? "" : ", ") + (mRandom() % 8 == 0 ? std::string("NULL") : Pick(choices));
        }
        return row;
    }

private:
    std::string Pick(const std::vector<std::string>& inChoices) {
        return inChoices[mRandom() % inChoices.size()];
    }

    /// Texts with delimiters, quotes, a backslash before a quote, each line end, NULL, and a character of
    /// each plane in use.
    static inline const std::vector<std::string> kTexts = {
        "'plain'",      "''",
        "'NULL'",       "'a,b;c'",
        "'say \"hi\"'", "'back\\\"slash'",
        "'ends in \\'", "'cr\rlf\ncrlf\r\n'",
        "'tab\tpipe|'", "'\u00e9\u4e2d\U0001F600\U00020000\U000E0041\U0010FFFD'",
        "'\"\"'",       "'it''s'"};
    static inline const std::vector<std::vector<std::string>> kColumns = {
        {"0", "255", "7"},
        {"-32768", "32767", "0"},
        {"0", "65535"},
        {"-8388608", "8388607"},
        {"0", "16777215"},
        {"1", "2", "3", "-2147483648", "2147483647"},
        {"0", "4294967295"},
        {"-9223372036854775808", "9223372036854775807"},
        {"0", "18446744073709551615"},
        {"1.5", "-3.25e10", "0"},
        {"0.1", "-1e300", "2.5e-300"},
        {"12.3456", "-0.0001"},
        {"12.5", "-1"},
        {"TRUE", "FALSE"},
        {"'2024-02-29'", "'1999-12-31'"},
        {"'23:59:59'", "'00:00:00'"},
        {"'2024-02-29 12:34:56'"},
        {"'1970-01-01 00:00:00'"},
        kTexts,
        kTexts,
        kTexts,
        {"'{\"a\": [1, \"b,c\"]}'", "'null'"},
        {"'bytes'", "'a,\"b'"},
        {"NULL"},
        {"'ab'", "'x\"y'"},
        {"'12345678'"},
        {"'red'", "'blue'"},
        {"NULL"},
        {"1", "'text, with \"quotes\"'", "2.5"},
        {"NULL"},
        {"NULL"},
        {"NULL"},
        {"0", "5", "-7"},
    };

    std::minstd_rand mRandom;
};

}  // namespace

std::vector<std::string> MakeImportSeeds() {
    const std::vector<ImportRequest> requests = {
        {},
        {",", "\r\n", std::nullopt, false, 0, false},
        {";", "", "UTF-16", true, 0, false},
        {"|", "\r", "UTF-16BE", std::nullopt, 3, false},
        {"\t", "|\n", "ISO-8859-1", true, 0, true},
        {"::", "\r\n", "UTF-8", false, 2, true},
        {".", std::nullopt, "UTF-32", std::nullopt, -1, false},
    };
    std::vector<std::string> seeds;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        MemoryDisk disk;
        Victim victim;
        victim.Create();
        victim.RunLines(kImportVictim);
        ImportSeedValues values(seed);
        for (int row = 0; row < 6; ++row) {
            victim.Run(
                String("INSERT INTO t (b8, i16, u16, i24, u24, i32, u32, i64, u64, f32, f64, dc, mn, bo, da, "
                       "ti, dt, ts, vc, st, tx, js, bl, pc, vb, fb, en, ar, va, s32, s64, up, nn) VALUES (" +
                       values.Row() + ")"));
        }
        I_TableEx& table = *victim.get_Database().FindTable("t");
        for (const ImportRequest& request : requests) {
            // An encoding that lacks a character fails the export, which leaves no file.
            if (Attempt([&] {
                    table.Export(kDelimitedText, *CreateDiskLocation(kImportPath), OptionsOf(request).get());
                })) {
                seeds.push_back(request.Line() + disk.ReadFile(kImportPath));
            }
        }
    }
    return seeds;
}

}  // namespace ork::test
