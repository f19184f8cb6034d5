#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Statements/CopiesGenerator.h"
#include "tests/Statements/RoutineCopiesGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

std::string Joined(const Row& inRow) {
    std::string text;
    for (const std::string& value : inRow) {
        text += (text.empty() ? "" : " | ") + value;
    }
    return text;
}

/// Says where the copy's rows first part from the source's.
::testing::AssertionResult HoldsTheSame(const CopiesGenerator::Reading& inSource,
                                        const CopiesGenerator::Reading& inCopy) {
    const Rows& source = inSource.mRows;
    const Rows& copy = inCopy.mRows;
    if (source == copy) {
        return ::testing::AssertionSuccess();
    }
    std::size_t row = 0;
    while (row < source.size() && row < copy.size() && source[row] == copy[row]) {
        ++row;
    }
    auto failure = ::testing::AssertionFailure();
    failure << inSource.mWhat << ": " << source.size() << " rows, the copy " << copy.size() << "; row "
            << row;
    if (row < source.size() && row < copy.size()) {
        for (std::size_t column = 0; column < source[row].size() && column < copy[row].size(); ++column) {
            if (source[row][column] != copy[row][column]) {
                failure << ", column " << column << ":\n  source " << source[row][column].substr(0, 400)
                        << "\n  copy   " << copy[row][column].substr(0, 400);
                return failure;
            }
        }
    }
    failure << "\n  source " << (row < source.size() ? Joined(source[row]).substr(0, 600) : "(none)")
            << "\n  copy   " << (row < copy.size() ? Joined(copy[row]).substr(0, 600) : "(none)");
    return failure;
}

/// What a seed makes in a database, and what is read of a database to hold a copy against its source.
struct Generated {
    std::function<void(zsql::I_SqlDatabase&)> mFill;
    std::function<std::vector<CopiesGenerator::Reading>(zsql::I_SqlDatabase&)> mRead;
    /// Whether the reading changes what it reads: the source then stays as made, and a twin that the seed
    /// makes alike is read in its place.
    bool mIsReadingChanging = false;
};

/// A database made from one seed, in a folder of its own that is also the host's folder of databases and
/// holds that of the backups, and each way of copying it.
class GeneratedCopies {
public:
    GeneratedCopies(std::uint32_t inSeed, Generated inGenerated)
        : mSeed(inSeed), mGenerated(std::move(inGenerated)) {
        std::filesystem::create_directory(mFolder.PathOf("backups"));
        mSource = MakeAndReopen("source.zdb");
        if (!mGenerated.mIsReadingChanging) {
            mReadings = mGenerated.mRead(*mSource);
            return;
        }
        const auto twin = MakeAndReopen("twin.zdb");
        mReadings = mGenerated.mRead(*twin);
        Database(*twin).Close();
    }

    /// A database that the seed fills, opened again: what the source holds once reopened is what a copy must
    /// hold, since a foreign key, for one, takes its link's name only then.
    smart_ptr<zsql::I_SqlDatabase> MakeAndReopen(const std::string& inName) {
        auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        Database(*sql).put_Location(mFolder.LocationOf(inName).get());
        Database(*sql).Create();
        mGenerated.mFill(*sql);
        Database(*sql).Close();
        sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        Database(*sql).put_Location(mFolder.LocationOf(inName).get());
        Database(*sql).Open();
        return sql;
    }

    ~GeneratedCopies() { Database(*mSource).Close(); }

    /// A copy is a database in the folder under that name, which the work made.
    struct Copy {
        const char* mName;
        std::function<void(GeneratedCopies&, const std::string&)> mMake;
        /// Whether the copy is to hold what the reading reads; null for every reading.
        bool (*mCompares)(const std::string& inWhat) = nullptr;
    };

    void Check(const Copy& inCopy) {
        const std::string path = mFolder.PathOf(std::string(inCopy.mName) + ".zdb");
        inCopy.mMake(*this, path);
        const auto copy = zsql::CreateSqlDatabase(EStorageType::kDisk);
        Database(*copy).put_Location(CreateDiskLocation(path).get());
        Database(*copy).Open();
        EXPECT_TRUE(Database(*copy).Diagnose()) << inCopy.mName;
        const std::vector<CopiesGenerator::Reading> readings = mGenerated.mRead(*copy);
        Database(*copy).Close();
        ASSERT_EQ(readings.size(), mReadings.size());
        for (std::size_t reading = 0; reading < readings.size(); ++reading) {
            if (inCopy.mCompares && !inCopy.mCompares(mReadings[reading].mWhat)) {
                continue;
            }
            EXPECT_TRUE(HoldsTheSame(mReadings[reading], readings[reading]))
                << inCopy.mName << ", seed " << mSeed;
        }
    }

    static I_DatabaseEx& Database(zsql::I_SqlDatabase& inSql) { return *QueryAs<I_DatabaseEx>(&inSql); }

    void DumpAndLoad(const std::string& inTarget, EDumpFormat inFormat, const char* inEncoding) {
        const auto dump = mFolder.LocationOf(inFormat == EDumpFormat::kSql ? "dump.sql" : "dump.xml");
        Database(*mSource).Dump(*dump, inFormat, EDumpData::kStructureAndRecords,
                                inFormat == EDumpFormat::kXml, OS_Type::kUnix, inEncoding);
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto warnings = MakeRef<ArrayOfClasses<String>>();
        InitQueryOptions(warnings, nullptr, nullptr);
        const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
        if (inFormat == EDumpFormat::kSql) {
            const zsql::DumpResult result =
                target->SqlLoadDump(*dump, nullptr, CreateDiskLocation(inTarget).get(), "");
            EXPECT_EQ(result.mFailedCount, 0u) << "seed " << mSeed;
        } else {
            Database(*target).put_Location(CreateDiskLocation(inTarget).get());
            Database(*target).LoadDump(*dump, nullptr, inFormat, "");
        }
        for (std::uint32_t position = 1; position <= warnings->get_Count(); ++position) {
            // A script makes its stores only where they are not there yet.
            if (warnings->get_ItemAt(position).startsWith(u"Get KeyValue : No KeyValue with name")) {
                continue;
            }
            // The statement's text may be long, and its error stands at its end.
            const std::string warning = warnings->get_ItemAt(position).toUtf8();
            ADD_FAILURE() << "seed " << mSeed << " warns: " << warning.substr(0, 400)
                          << (warning.size() > 800 ? " ... " + warning.substr(warning.size() - 400) : "");
        }
        Database(*target).Close();
    }

    void LoadTables(const std::string& inTarget, EDumpFormat inFormat) {
        mSource->SqlExecute(String(("CLONE DATABASE STRUCTURE TO '" + inTarget + "'").c_str()));
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        Database(*target).put_Location(CreateDiskLocation(inTarget).get());
        Database(*target).Open();
        for (const std::string& name : CopiesGenerator::TableNames()) {
            const auto dump = mFolder.LocationOf(name + (inFormat == EDumpFormat::kSql ? ".sql" : ".xml"));
            Database(*mSource).DumpTable(*Database(*mSource).FindTable(String(name.c_str())), *dump, inFormat,
                                         EDumpData::kRecords, false, OS_Type::kUnix, "");
            Database(*target).LoadTableDump(*Database(*target).FindTable(String(name.c_str())), *dump,
                                            inFormat, "");
        }
        Database(*target).Close();
    }

    /// The script of the source's records alone, loaded into a clone of its structure. Every other seed
    /// writes the tables by their names, so that some lead to tables whose records come later.
    void LoadRecords(const std::string& inTarget) {
        mSource->SqlExecute(String(("CLONE DATABASE STRUCTURE TO '" + inTarget + "'").c_str()));
        const auto dump = mFolder.LocationOf("records.sql");
        {
            const StValue order(gDumpSortOrder, mSeed % 2 ? EDumpSortOrder::kByName : EDumpSortOrder::kNone);
            Database(*mSource).Dump(*dump, EDumpFormat::kSql, EDumpData::kRecords, false, OS_Type::kUnix, "");
        }
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        Database(*target).put_Location(CreateDiskLocation(inTarget).get());
        Database(*target).Open();
        EXPECT_EQ(target->SqlLoadDump(*dump, nullptr, nullptr, "").mFailedCount, 0u) << "seed " << mSeed;
        Database(*target).Close();
    }

    /// inHow is empty, DATA or STRUCTURE.
    void Clone(const std::string& inTarget, const std::string& inHow = "") {
        mSource->SqlExecute(String(("CLONE DATABASE " + inHow + " TO '" + inTarget + "'").c_str()));
    }

    void BackUpAndRestore(const std::string& inTarget) {
        ClientContext& context = *GetClientContext();
        const StValue<smart_ptr<I_Location>> backups(context.mSystemBackupFolder,
                                                     mFolder.LocationOf("backups"));
        const StValue<smart_ptr<I_Location>> databases(context.mSystemFolder, mFolder.LocationOf());
        mSource->SqlExecute("BACKUP DATABASE");
        const std::string backup =
            std::filesystem::directory_iterator(mFolder.PathOf("backups"))->path().filename();
        const std::string name = std::filesystem::path(inTarget).stem();
        mSource->SqlExecute(String(("RESTORE DATABASE \"source\" FROM '" + backup + "' AS " + name).c_str()));
    }

private:
    const std::uint32_t mSeed;
    const Generated mGenerated;
    const TempFolder mFolder;
    smart_ptr<zsql::I_SqlDatabase> mSource;
    std::vector<CopiesGenerator::Reading> mReadings;
};

const GeneratedCopies::Copy kCopies[] = {
    // No statement sets the properties of a store: a script leaves them out, and warns.
    {"sqldump",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.DumpAndLoad(inTarget, EDumpFormat::kSql, "");
     },
     [](const std::string& inWhat) { return !CopiesGenerator::IsOfStoreProperties(inWhat); }},
    {"xmldump",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.DumpAndLoad(inTarget, EDumpFormat::kXml, "UTF-8");
     }},
    // A table's script runs as its statements would, and the triggers of its table fire: the journal that
    // they write is not the source's.
    {"sqltables",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.LoadTables(inTarget, EDumpFormat::kSql);
     },
     [](const std::string& inWhat) {
         return CopiesGenerator::IsOfTables(inWhat) && inWhat.find("journal") == std::string::npos &&
                !inWhat.starts_with("SHOW TABLES");
     }},
    {"sqlrecords",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.LoadRecords(inTarget); }},
    // A table's XML dump names the records that its pointers and keys lead to by their RecIDs, which the load
    // of their own table numbers anew.
    {"xmltables",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.LoadTables(inTarget, EDumpFormat::kXml);
     },
     [](const std::string& inWhat) {
         return CopiesGenerator::IsOfTables(inWhat) && inWhat.find(" JOIN ") == std::string::npos &&
                !CopiesGenerator::IsOfPointersIndexValues(inWhat);
     }},
    {"clone", [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.Clone(inTarget); }},
    {"restored",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.BackUpAndRestore(inTarget); }},
};

// The procedural objects go with the database's copies only, and a copy of the structure holds no records
// for its routines and triggers to work on: it lists what its source lists.
const GeneratedCopies::Copy kCopiesOfRoutines[] = {
    {"sqldump",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.DumpAndLoad(inTarget, EDumpFormat::kSql, "");
     },
     // A script leaves the index styles out.
     [](const std::string& inWhat) { return !RoutineCopiesGenerator::IsOfIndexStyles(inWhat); }},
    {"xmldump",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) {
         ioCopies.DumpAndLoad(inTarget, EDumpFormat::kXml, "UTF-8");
     }},
    {"clone", [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.Clone(inTarget); }},
    {"clonedata",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.Clone(inTarget, "DATA"); }},
    {"clonestructure",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.Clone(inTarget, "STRUCTURE"); },
     RoutineCopiesGenerator::IsOfStructure},
    {"restored",
     [](GeneratedCopies& ioCopies, const std::string& inTarget) { ioCopies.BackUpAndRestore(inTarget); }},
};

void CheckEveryCopy(std::uint32_t inSeed, Generated inGenerated,
                    std::span<const GeneratedCopies::Copy> inCopies) {
    GeneratedCopies copies(inSeed, std::move(inGenerated));
    for (const GeneratedCopies::Copy& copy : inCopies) {
        SCOPED_TRACE(std::string(copy.mName) + ", seed " + std::to_string(inSeed));
        try {
            copies.Check(copy);
        } catch (const xException& error) {
            ADD_FAILURE() << copy.mName << ", seed " << inSeed << ": " << error.what();
        }
    }
}

using GeneratedCopiesTest = KernelTest;

TEST_F(GeneratedCopiesTest, EveryCopyHoldsWhatItsSourceHolds) {
    for (const std::uint32_t seed : CopySeeds()) {
        CheckEveryCopy(seed,
                       {[seed](zsql::I_SqlDatabase& ioSql) { CopiesGenerator(seed).Fill(ioSql); },
                        &CopiesGenerator::Read},
                       kCopies);
    }
}

TEST_F(GeneratedCopiesTest, EveryCopyListsTheRoutinesAndTriggersOfItsSourceAndRunsThemAlike) {
    for (const std::uint32_t seed : RoutineCopySeeds()) {
        const auto generator = std::make_shared<const RoutineCopiesGenerator>(seed);
        CheckEveryCopy(seed,
                       {[generator](zsql::I_SqlDatabase& ioSql) { generator->Fill(ioSql); },
                        [generator](zsql::I_SqlDatabase& ioSql) {
                            std::vector<CopiesGenerator::Reading> readings =
                                RoutineCopiesGenerator::List(ioSql);
                            for (CopiesGenerator::Reading& reading : generator->Behave(ioSql)) {
                                readings.push_back(std::move(reading));
                            }
                            return readings;
                        },
                        true},
                       kCopiesOfRoutines);
    }
}

}  // namespace
}  // namespace ork::test
