/*
 * Runs the benchmark's operations on a Quillfern database through its SQL interface and its table
 * and dump interfaces. The constructor starts the library, opens or creates the file and makes the
 * insert statement that Insert keeps using. Query, QueryFile and QueryEach all hand their cursors
 * to Fetch, which feeds each value through AddValue into an Answer. Operations that load or read
 * another file make a database object of their own, so the one in mSql stays on its file.
 */
#include "ORK/publ/Quillfern.h"
#include "bench/Sql/Engine.h"

namespace bench {
namespace {

using namespace ork;

// Doubles and texts have cases of their own; every other type is read as a 64-bit integer, so a
// new type that does not fit one needs its own case.
void AddValue(const I_Value& inValue, Answer& ioAnswer) {
    switch (inValue.get_Type()) {
        case EValueType::kDouble: return ioAnswer.AddAmount(inValue.get_Double());
        case EValueType::kString:
        case EValueType::kVarChar: return ioAnswer.AddText<char16_t>(inValue.get_TextView());
        default: return ioAnswer.AddInteger(inValue.get_LLong());
    }
}

class QuillfernEngine final : public Engine {
public:
    explicit QuillfernEngine(const std::filesystem::path& inFile) {
        // The library is started with its cache size before the first database object is made.
        QuillfernInit(kCacheSize);
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto database = mSql->get_Database();
        database->put_Location(CreateDiskLocation(inFile.string()).get());
        // Used as a statement: an existing file is opened with its contents, a missing one is
        // created.
        database->get_Exists() ? database->Open() : database->Create();
        mInsert = mSql->CreateSqlStatement(kInsertOrder);
    }

    ~QuillfernEngine() override { QuillfernShutDown(); }

    bool get_IsOurs() const override { return true; }

    void Begin() override {}
    // Begin does nothing here, so the cost of bringing changes to the file falls on this Flush. A
    // timed step has to include Commit to count it.
    void Commit() override { mSql->get_Database()->Flush(); }

    void Execute(const std::string& inSql) override { mSql->SqlExecute(inSql); }

    void Insert(std::span<const Order> inOrders) override {
        InsertEach(
            inOrders,
            [&](std::uint32_t inPlace, const auto& inValue) {
                using Value = std::decay_t<decltype(inValue)>;
                // The type of the order's field picks the bind at compile time; what is neither a
                // 32-bit integer nor a double is taken as text. The place is passed on unchanged,
                // as parameters count from 0 here, while SqliteEngine adds 1.
                if constexpr (std::is_same_v<Value, std::int32_t>) {
                    mInsert->BindLong(inPlace, inValue);
                } else if constexpr (std::is_same_v<Value, double>) {
                    mInsert->BindDouble(inPlace, inValue);
                } else {
                    mInsert->BindString(inPlace, Widened(inValue));
                }
            },
            [&] { mInsert->SqlExecute(); });
    }

    Answer Query(const std::string& inSql) override {
        Answer answer;
        Fetch(*mSql->SqlSelect(inSql), answer);
        return answer;
    }

    std::filesystem::path Clone(const std::filesystem::path& inFolder) override {
        const std::filesystem::path copy = inFolder / "clone.zdb";
        mSql->SqlExecute("CLONE DATABASE TO '" + copy.string() + "'");
        return copy;
    }

    std::filesystem::path Backup(const std::filesystem::path& inFolder) override {
        mSql->SqlExecute("BACKUP DATABASE TO '" + inFolder.string() + "'");
        // BACKUP makes a folder of its own inside inFolder, and the first entry found is taken for
        // it. inFolder must therefore be empty before the call, or an older entry could be
        // returned instead.
        const std::filesystem::path stamp = std::filesystem::directory_iterator(inFolder)->path();
        return stamp / mSql->get_Database()->get_Name().toUtf8();
    }

    void Restore(const std::filesystem::path& inBackup, const std::filesystem::path& inTarget) override {
        // The host's folders, which RESTORE takes its backup and its target from.
        ClientContext& context = *GetClientContext();
        // Takes the path that Backup returned apart again. For a backup /b/stamp/bench.zdb and a
        // target /t/restored.zdb, the backup folder is /b, the system folder is /t, and the
        // statement restores "bench" from 'stamp' as "restored".
        context.mSystemBackupFolder = CreateDiskLocation(inBackup.parent_path().parent_path().string());
        context.mSystemFolder = CreateDiskLocation(inTarget.parent_path().string());
        mSql->SqlExecute("RESTORE DATABASE \"" + inBackup.stem().string() + "\" FROM '" +
                         inBackup.parent_path().filename().string() + "' AS \"" + inTarget.stem().string() +
                         "\"");
    }

    /// The XML dump in UTF-16, indented, as a host writes it.
    void DumpText(const std::filesystem::path& inFile) override {
        QueryAs<I_DatabaseEx>(mSql->get_Database())
            ->Dump(*CreateDiskLocation(inFile.string()), EDumpFormat::kXml, EDumpData::kStructureAndRecords,
                   true, OS_Type::kUnix, "");
    }

    void LoadText(const std::filesystem::path& inDump, const std::filesystem::path& inTarget) override {
        const auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const smart_ptr<I_Database> database = sql->get_Database();
        QueryAs<I_DatabaseEx>(database)->LoadDump(*CreateDiskLocation(inDump.string()),
                                                  CreateDiskLocation(inTarget.string()).get(),
                                                  EDumpFormat::kXml, "");
        // Closes the loaded database before returning, so that a later QueryFile opens the file
        // afresh.
        database->Close();
    }

    void DumpScript(const std::filesystem::path& inFile) override {
        QueryAs<I_DatabaseEx>(mSql->get_Database())
            ->Dump(*CreateDiskLocation(inFile.string()), EDumpFormat::kSql, EDumpData::kStructureAndRecords,
                   false, OS_Type::kWindows, "");
    }

    void LoadScript(const std::filesystem::path& inDump, const std::filesystem::path& inTarget) override {
        const auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        sql->SqlLoadDump(*CreateDiskLocation(inDump.string()), nullptr,
                         CreateDiskLocation(inTarget.string()).get(), "");
        sql->get_Database()->Close();
    }

    /// As a host exports a table, with the default options.
    void ExportCsv(const std::filesystem::path& inFile) override {
        Items().Export(kDelimitedText, *CreateDiskLocation(inFile.string()), nullptr);
    }

    void ImportCsv(const std::filesystem::path& inFile, const std::string& inTable) override {
        QueryAs<I_DatabaseEx>(mSql->get_Database())
            ->FindTable(String(inTable))
            ->Import(kDelimitedText, *CreateDiskLocation(inFile.string()), *MakeProperties());
    }

    std::uint64_t MakeJson(const std::filesystem::path&) override {
        const auto cursor = mSql->SqlSelect("SELECT * FROM items FOR JSON");
        cursor->FirstRecord();
        // The whole JSON is the first field of a single record; fields count from 1. The size is
        // in the units of the text view, not in UTF-8 bytes as SqliteEngine counts it.
        return cursor->get_Field(1)->GetValue()->get_TextView().size();
    }

    Answer QueryFile(const std::filesystem::path& inFile, const std::string& inSql) override {
        const auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        sql->get_Database()->put_Location(CreateDiskLocation(inFile.string()).get());
        sql->get_Database()->Open();
        Answer answer;
        Fetch(*sql->SqlSelect(inSql), answer);
        sql->get_Database()->Close();
        return answer;
    }

    Answer QueryEach(const std::string& inSql, std::span<const std::int32_t> inKeys) override {
        Answer answer;
        // Made once and run for each key, so the SQL text is not handed over again per lookup. The
        // rows of all keys add up in one answer; a key that occurs twice adds its rows twice.
        const auto statement = mSql->CreateSqlStatement(inSql);
        for (const std::int32_t key : inKeys) {
            statement->BindLong(0, key);
            Fetch(*statement->SqlSelect(), answer);
        }
        return answer;
    }

private:
    I_TableEx& Items() const { return *QueryAs<I_DatabaseEx>(mSql->get_Database())->FindTable("items"); }

    /// The text in UTF-16, in one buffer that every bind reuses: the statement copies what it binds, so the
    /// host need not make and free a String a value, as the other engine's host binds its bytes in place.
    const String& Widened(std::string_view inUtf8) {
        mText.clear();
        return mText.appendUtf8(inUtf8);
    }

    // Gets the value object of each column once, before the first record, and reads the same
    // objects again after each NextRecord. This relies on the cursor putting each record's data
    // into those objects, and saves asking for every field of every row.
    void Fetch(zsql::I_Cursor& ioCursor, Answer& ioAnswer) {
        for (std::uint16_t column = 1, count = ioCursor.get_FieldCount(); column <= count; ++column) {
            mValues.push_back(ioCursor.get_Field(column)->GetValue());
        }
        while (ioCursor.NextRecord()) {
            for (const auto& value : mValues) {
                AddValue(*value, ioAnswer);
            }
        }
        // Without this the next call would append its columns to the old ones and read values of a
        // finished cursor. The vector keeps its capacity, so later queries need not allocate it
        // again.
        mValues.clear();
    }

    smart_ptr<zsql::I_SqlDatabase> mSql;
    smart_ptr<zsql::I_SqlStatement> mInsert;
    std::vector<smart_ptr<I_Value>> mValues;
    String mText;
};

}  // namespace

std::unique_ptr<Engine> OpenQuillfern(const std::filesystem::path& inFile) {
    return std::make_unique<QuillfernEngine>(inFile);
}

}  // namespace bench
