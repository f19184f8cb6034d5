#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ORK/prot/Structure/Database/Schema/ORK_SysItemDescription.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Schema/ORK_StSchemaBulk.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "tests/Database/People.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, DictionaryIsCompleteAndMissingRowsComeBack) {
    const Rows dictionary = ReadRows(Table("sysItemDescription"));
    ASSERT_EQ(dictionary.size(), 187u);
    EXPECT_EQ(dictionary[0], (Row{"-1", "Database", "0", "0"}));
    EXPECT_EQ(dictionary[182], (Row{"-2101", "KeyValueID", "9", "21"}));
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
    EXPECT_EQ(mDatabase->get_IndexCount(), 0u);
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);

    for (RecID row = 187; row > 182; --row) {
        Table("sysItemDescription").DeleteRecord(row);
    }
    Reopen();
    EXPECT_EQ(ReadRows(Table("sysItemDescription")), dictionary);
}

// Whether the unique index of the kinds opens as it was, or is lost and must be built again from the records.
TEST_F(SchemaTest, ADictionaryWithTwoRowsOfOneKindIsRefused) {
    std::string codes;
    {
        I_TableEx& dictionary = Table("sysItemDescription");
        I_FieldEx& kind = *dictionary.get_FieldPtr("Kind");
        for (const RecID row : {RecID{1}, RecID{2}}) {
            dictionary.put_RecID(row);
            const auto code = static_cast<std::int32_t>(kind.get_Value()->get_Long());
            codes.append(reinterpret_cast<const char*>(&code), sizeof code);
        }
    }
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile(kFileName);
    for (const bool isIndexLost : {false, true}) {
        SCOPED_TRACE(isIndexLost ? "the index is lost" : "the index is kept");
        mFolder.WriteFile(kFileName, sound);
        mDatabase = MakeDatabase();
        mDatabase->Open();
        if (isIndexLost) {
            Table("sysItemDescription").get_FieldPtr("Kind")->get_FldStorage()->DropIndex();
        }
        mDatabase->Close();
        // The second row takes the first one's kind behind the back of the unique index, as damage would.
        std::string bytes = mFolder.ReadFile(kFileName);
        const std::size_t at = bytes.find(codes);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + sizeof(std::int32_t), sizeof(std::int32_t), codes.substr(0, sizeof(std::int32_t)));
        mFolder.WriteFile(kFileName, bytes);
        ExpectOpenRefusedAsDamaged();
    }
    mFolder.WriteFile(kFileName, sound);
    mDatabase = MakeDatabase();
    mDatabase->Open();
}

TEST_F(SchemaTest, ASettingOfTheDatabaseThatNoCollationTakesIsRefusedAsDamage) {
    mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(mDatabase), ESchemaItem::kStrength,
                                            u"99", /*inCountChange=*/true);
    mDatabase->Close();
    mDatabase = MakeDatabase();
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, mDatabase->Open());
}

TEST_F(SchemaTest, ASchemaThatDamageLeftUnusableIsRefusedAsDamageBeforeTheOpenWrites) {
    const auto putDatabaseSetting = [this](ESchemaItem inSetting, const char16_t* inText) {
        mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(mDatabase), inSetting, inText,
                                                /*inCountChange=*/true);
    };
    struct Case {
        const char* name;
        /// Done to the open database, then to the bytes of its closed file.
        std::function<void()> change;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        // The open would give the database a new ID, in an item whose parent is gone.
        {"the database's own item is gone",
         [&] { Table("sysItem").DeleteRecord(Schema_OnSysTables::kDatabaseItem); }, nullptr},
        // The open would add the first row again, which its code's unique index still holds.
        {"a row of the dictionary has a code that no row has, behind the back of the index", nullptr,
         [](std::string& ioBytes) {
             const std::int32_t codes[] = {-1, -2};
             const std::size_t at = ioBytes.find(std::string_view(reinterpret_cast<const char*>(codes), 8));
             ASSERT_NE(at, std::string::npos);
             const std::int32_t unknown = -999999;
             ioBytes.replace(at, sizeof unknown, reinterpret_cast<const char*>(&unknown), sizeof unknown);
         }},
        {"a stored encoding that no encoding has",
         [&] { putDatabaseSetting(ESchemaItem::kStorageEncoding, u"en_US"); }, nullptr},
        // The open could not read the column, which the load reads whole.
        {"the files of a column of the dictionary are gone",
         [&] { Table("sysItemDescription").get_FieldPtr("ColumnName")->get_FldStorage()->DeleteFiles(); },
         nullptr},
        {"the files of a column of the items are gone",
         [&] { Table("sysItem").get_FieldPtr("Value")->get_FldStorage()->DeleteFiles(); }, nullptr},
    };
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile(kFileName);
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.name);
        mFolder.WriteFile(kFileName, sound);
        mDatabase = MakeDatabase();
        mDatabase->Open();
        if (damage.change) {
            damage.change();
        }
        mDatabase->Close();
        if (damage.damage) {
            std::string damaged = mFolder.ReadFile(kFileName);
            damage.damage(damaged);
            mFolder.WriteFile(kFileName, damaged);
        }
        ExpectOpenRefusedAsDamaged();
    }
    mFolder.WriteFile(kFileName, sound);
    mDatabase = MakeDatabase();
    mDatabase->Open();
}

// Also under an older version, whose upgrade reads and writes the schema's records on a road of its own.
TEST_F(SchemaTest, AZeroedPageOfTheFileOpensOrIsRefusedAsDamageNeverAsAFaultOfTheEngine) {
    // Settings of the database and texts of the schema long enough to take pages of their own.
    AddPeople(CreatePeople(*mDatabase), 1, 20);
    QueryAs<I_Localizable>(mDatabase)->put_CollationAttribute(EColAttribute::kStrength,
                                                              EColAttributeValue::kPrimary);
    mDatabase->Close();
    for (const std::uint16_t version : {GetCurrentVersion(), std::uint16_t{0x260}}) {
        SCOPED_TRACE("version " + std::to_string(version));
        mDatabase = MakeDatabase();
        mDatabase->Open();
        int refusedCount = 0;
        ForEachPageZeroed([&] {
            StampVersion(version);
            mDatabase = MakeDatabase();
            try {
                mDatabase->Open();
                mDatabase->Close();
            } catch (const xException& error) {
                EXPECT_EQ(dynamic_cast<const xInternalError*>(&error), nullptr) << error.what();
                refusedCount += error.get_ErrorCode() == ERR_OS_FILE_NOT_QUILLFERN_DATABASE;
            }
        });
        EXPECT_GT(refusedCount, 0);
    }
}

/// The bytes of each file of the folder whose name begins with inStem, by the rest of its name, with the
/// database's identifier, stored as UTF-16, written as zeros.
std::map<std::string, std::string> FilesOf(const TempFolder& inFolder, const std::string& inStem,
                                           const String& inIdentifier) {
    std::string identifier;
    for (const char letter : inIdentifier.toUtf8()) {
        identifier += {letter, '\0'};
    }
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder.PathOf())) {
        if (const std::string name = entry.path().filename().string(); name.starts_with(inStem)) {
            std::string bytes = inFolder.ReadFile(name);
            for (std::size_t at = bytes.find(identifier); at != std::string::npos;
                 at = bytes.find(identifier)) {
                bytes.replace(at, identifier.size(), identifier.size(), '\0');
            }
            files[name.substr(inStem.size())] = std::move(bytes);
        }
    }
    return files;
}

TEST_F(SchemaTest, ANewDatabaseCopiesTheDictionaryThatAnEarlierOneWroteByteForByte) {
    // The first database of each segment size writes the rows of the dictionary, the second copies them.
    for (const std::uint32_t segmentSize : {kDefaultSegmentSize, 4096u, 1024u * 1024u}) {
        SCOPED_TRACE(segmentSize);
        SysItemDescription::ForgetKeptRows();
        std::map<std::string, std::string> files[2];
        for (const int made : {0, 1}) {
            const smart_ptr<I_DatabaseEx> database = MakeDatabase(made == 0 ? "written.zdb" : "copied.zdb");
            database->put_SegmentSize(segmentSize);
            database->Create();
            const String identifier = database->get_ID();
            database->Close();
            files[made] = FilesOf(mFolder, made == 0 ? "written" : "copied", identifier);
        }
        ASSERT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]);
        if (segmentSize == kDefaultSegmentSize) {
            EXPECT_EQ(SysItemDescription::ForgetKeptRows(), 1u);
        }

        // And the copy lives on as a written one does.
        const Rows dictionary = ReadRows(Table("sysItemDescription"));
        mDatabase->Close();
        mDatabase = MakeDatabase("copied.zdb");
        mDatabase->Open();
        EXPECT_EQ(ReadRows(Table("sysItemDescription")), dictionary);
        EXPECT_TRUE(mDatabase->Diagnose());
        const smart_ptr<I_Table> table = mDatabase->CreateTable("t");
        table->CreateField("x", EValueType::kLong, kFieldIndexed);
        AddRow(*QueryAs<I_TableEx>(table), {"7"});
        mDatabase->Close();
        mDatabase->Open();
        EXPECT_EQ(ReadRows(Table("t")), (Rows{{"7"}}));
        EXPECT_TRUE(mDatabase->Diagnose());
        mDatabase->Drop();
        MakeDatabase("written.zdb")->Drop();
        mDatabase = MakeDatabase();
        mDatabase->Open();
    }
}

TEST_F(SchemaTest, SettingsAndPropertiesSurvive) {
    const String id = mDatabase->get_ID();
    mDatabase->put_KeyDelimiter(u'\u20AC');
    mDatabase->put_IdentsCaseSensitive(true);
    const std::pair<const char*, String> properties[] = {{"empty", ""},
                                                         {"short", String(503, u'a')},
                                                         {"border", String(504, u'b')},
                                                         {"long", String(5000, u'c')}};
    for (const auto& [name, value] : properties) {
        const smart_ptr<I_Property> property = MakeStoredProperty(name);
        property->put_String(value);
        QueryAs<I_SchemaStorable>(mDatabase)->get_StoredProperties().Add(property);
    }
    QueryAs<I_SchemaStorable>(mDatabase)->Store();
    const std::uint64_t changes = mDatabase->get_SchemaChangesCounter(/*inCurrent=*/false);

    Reopen();
    EXPECT_EQ(mDatabase->get_ID(), id);
    EXPECT_EQ(mDatabase->get_KeyDelimiter(), u'\u20AC');
    EXPECT_TRUE(mDatabase->get_IdentsCaseSensitive());
    EXPECT_EQ(mDatabase->get_SchemaChangesCounter(/*inCurrent=*/false), changes);
    for (const auto& [name, value] : properties) {
        EXPECT_EQ(GetStringProperty(&QueryAs<I_SchemaStorable>(mDatabase)->get_StoredProperties(), name),
                  value);
    }
}

TEST_F(SchemaTest, StoringAnObjectCountsEachOfItsSettingsOnce) {
    auto& storable = *QueryAs<I_SchemaStorable>(mDatabase);
    const auto counts = [&] {
        return std::pair(mDatabase->get_SchemaChangesCounter(/*inCurrent=*/false),
                         mDatabase->get_SchemaChangesCounter(/*inCurrent=*/true));
    };
    const auto [storedBefore, currentBefore] = counts();
    const smart_ptr<I_Property> property = MakeStoredProperty("note");
    property->put_String("x");
    storable.get_StoredProperties().Add(property);
    storable.Store();
    const auto [stored, current] = counts();
    // The count is written once, but as if each setting written had written it.
    EXPECT_EQ(stored - storedBefore, current - currentBefore);
    EXPECT_GT(stored - storedBefore, 1u);
    Reopen();
    EXPECT_EQ(mDatabase->get_SchemaChangesCounter(/*inCurrent=*/false), stored);
}

TEST_F(SchemaTest, OpeningWritesNothingToTheSchema) {
    CreatePeople(*mDatabase);
    mDatabase->CreateSequence("s");
    mDatabase->CreateIndexStyle("style");
    mDatabase->CreateType("colour", ETypeCategory::kEnumerated);
    // The count of schema changes reaches its record at the flush.
    mDatabase->Flush();
    const Rows items = ReadRows(Table("sysItem"));
    Reopen();
    EXPECT_EQ(ReadRows(Table("sysItem")), items);
}

TEST_F(SchemaTest, DroppedTableLeavesNoItemsAndFreesItsNames) {
    const std::uint32_t items = Table("sysItem").get_RecordCount();
    const smart_ptr<I_TableEx> people = &CreatePeople(*mDatabase);
    AddPeople(*people, 1, 3);

    people->put_InScope(true);
    EXPECT_ERROR(ERR_TABLE_IN_USE, mDatabase->DropTable(people));
    people->put_InScope(false);
    EXPECT_ERROR(ERR_TABLE_IN_USE, mDatabase->DropTable(&Table("sysItem")));

    mDatabase->DropTable(people);
    EXPECT_EQ(Table("sysItem").get_RecordCount(), items);
    EXPECT_EQ(mDatabase->get_IndexCount(), 0u);
    ExpectPeople(CreatePeople(*mDatabase), 0);
    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 1u);
    EXPECT_TRUE(mDatabase->Diagnose());
}

/// Each table's name, and its fields' names with the settings that the schema holds for each, in the order of
/// the tables' names: a table may take the place of one dropped.
std::string DescribeTables(I_DatabaseEx& ioDatabase) {
    std::map<std::string, std::string> tables;
    for (std::uint32_t position = 1; position <= ioDatabase.get_TableCount(); ++position) {
        const smart_ptr<I_Table> table = ioDatabase.get_Table(position);
        std::string& description = tables[table->get_Name().toUtf8()];
        for (std::uint16_t field = 1; field <= table->get_FieldCount(); ++field) {
            const smart_ptr<I_Field> column = table->get_Field(field);
            description += " " + column->get_Name().toUtf8() + "/" +
                           std::to_string(static_cast<int>(column->get_Type())) +
                           (column->get_Indexed() ? "i" : "");
        }
    }
    std::string description;
    for (const auto& [name, fields] : tables) {
        description += name + ":" + fields + "\n";
    }
    return description;
}

// The tree of the schema's items that an open reads is changed where it lies: what a drop, an add and a
// change of the objects read make of it is what the next open reads.
TEST_F(SchemaTest, ChangesAfterAnOpenReadAsTheNextOpenReadsThem) {
    const std::uint32_t empty = Table("sysItem").get_RecordCount();
    for (const char* name : {"a", "b", "c"}) {
        const smart_ptr<I_Table> table = mDatabase->CreateTable(name);
        table->CreateField("x", EValueType::kLong, kFieldIndexed);
        table->CreateField("y", EValueType::kVarChar, kFieldNullable);
    }
    Reopen();
    mDatabase->DropTable(mDatabase->get_Table("b"));
    const smart_ptr<I_Table> a = mDatabase->get_Table("a");
    a->DropField(*a->get_Field("y"));
    a->CreateField("w", EValueType::kDouble, kFieldIndexed);
    mDatabase->get_Table("c")->get_Field("x")->put_Name("renamed");
    mDatabase->CreateTable("d")->CreateField("x", EValueType::kLong);
    const std::string changed = DescribeTables(*mDatabase);
    Reopen();
    EXPECT_EQ(DescribeTables(*mDatabase), changed);
    EXPECT_TRUE(mDatabase->Diagnose());

    // A table that has gained a field since the open goes with every item that the open read of it.
    mDatabase->get_Table("a")->CreateField("v", EValueType::kLong);
    for (const char* name : {"a", "c", "d"}) {
        mDatabase->DropTable(mDatabase->get_Table(name));
    }
    EXPECT_EQ(Table("sysItem").get_RecordCount(), empty);
    Reopen();
    EXPECT_EQ(DescribeTables(*mDatabase), "");
    EXPECT_TRUE(mDatabase->Diagnose());
}

/// Sets or, with no value, removes a table's stored property as SET PROPERTY does: a new one is stored
/// whole, one in the schema writes its text through, a removed one leaves the schema with its items.
void SetNote(I_Table& ioTable, const String& inName, const std::optional<String>& inValue) {
    I_SchemaStorable& table = *QueryAs<I_SchemaStorable>(&ioTable);
    I_PropertyContainer& properties = table.get_StoredProperties();
    smart_ptr<I_Property> property = properties.get_Property(inName);
    if (!inValue) {
        if (property) {
            table.get_Schema()->DeleteItem(*QueryAs<I_SchemaStorable>(property));
            properties.Remove(*property);
        }
        return;
    }
    if (!property) {
        property = MakeStoredProperty(inName);
        properties.Add(property);
    }
    auto* stored = QueryAs<I_SchemaStorable>(property);
    const bool isInSchema = stored->get_Schema() != nullptr;
    property->put_String(*inValue);
    if (!isInSchema) {
        stored->put_SchemaOwner(&table);
        stored->Store();
    }
}

// What is added under an item after an open is kept beside what the open read of it: properties and
// fields added, changed and removed in any order, across opens, store what they say and leave no item
// behind when their tables go.
TEST_F(SchemaTest, ItemsAddedAfterAnOpenGoAndStayWithThoseTheOpenRead) {
    const std::uint32_t empty = Table("sysItem").get_RecordCount();
    constexpr int kTables = 4;
    constexpr int kNames = 3;
    const auto tableName = [](int inTable) { return String("t" + std::to_string(inTable)); };
    const auto noteName = [](int inNote) { return String("p" + std::to_string(inNote)); };
    std::map<std::pair<int, int>, String> model;
    std::map<int, int> fields;
    for (int table = 0; table < kTables; ++table) {
        const smart_ptr<I_Table> made = mDatabase->CreateTable(tableName(table));
        made->CreateField("x", EValueType::kLong, kFieldIndexed);
        SetNote(*made, noteName(0), String("first"));
        model[{table, 0}] = "first";
    }
    const auto expectModel = [&](const char* inWhen) {
        for (int table = 0; table < kTables; ++table) {
            const smart_ptr<I_Table> found = mDatabase->get_Table(tableName(table));
            I_PropertyContainer& properties = QueryAs<I_SchemaStorable>(found)->get_StoredProperties();
            for (int note = 0; note < kNames; ++note) {
                const auto kept = model.find({table, note});
                const smart_ptr<I_Property> property = properties.get_Property(noteName(note));
                ASSERT_EQ(property != nullptr, kept != model.end())
                    << inWhen << " t" << table << " p" << note;
                if (property) {
                    EXPECT_EQ(property->get_String(), kept->second)
                        << inWhen << " t" << table << " p" << note;
                }
            }
        }
    };
    std::mt19937 random(4711);
    for (int step = 0; step < 300; ++step) {
        const int table = static_cast<int>(random() % kTables);
        const int note = static_cast<int>(random() % kNames);
        const smart_ptr<I_Table> target = mDatabase->get_Table(tableName(table));
        switch (random() % 8) {
            case 0:
                SetNote(*target, noteName(note), std::nullopt);
                model.erase({table, note});
                break;
            case 1: {
                const String field("f" + std::to_string(fields[table]++));
                target->CreateField(field, EValueType::kLong, kFieldIndexed);
                break;
            }
            case 2:
                if (fields[table] > 0) {
                    target->DropField(*target->get_Field("f" + std::to_string(--fields[table])));
                }
                break;
            case 3:
                if (step % 3 == 0) {
                    Reopen();
                    expectModel("after reopening");
                    break;
                }
                [[fallthrough]];
            default: {
                const String value("v" + std::to_string(step));
                SetNote(*target, noteName(note), value);
                model[{table, note}] = value;
            }
        }
    }
    expectModel("at the end");
    Reopen();
    expectModel("reopened at the end");
    EXPECT_TRUE(mDatabase->Diagnose());
    // One table more goes while what was added since the open lies beside its items.
    SetNote(*mDatabase->get_Table(tableName(0)), "late", String("x"));
    mDatabase->get_Table(tableName(0))->CreateField("late", EValueType::kLong);
    for (int table = 0; table < kTables; ++table) {
        mDatabase->DropTable(mDatabase->get_Table(tableName(table)));
    }
    EXPECT_EQ(Table("sysItem").get_RecordCount(), empty);
    Reopen();
    EXPECT_EQ(Table("sysItem").get_RecordCount(), empty);
    EXPECT_TRUE(mDatabase->Diagnose());
}

// The database lists its indexes in the order made; one that goes, from the front, the back or between,
// leaves the others in that order, and a close and an open list them again as before.
TEST_F(SchemaTest, IndexesThatGoLeaveTheOthersListedInOrder) {
    const auto listed = [&] {
        std::vector<std::string> names;
        for (std::uint32_t position = 1; position <= mDatabase->get_IndexCount(); ++position) {
            names.push_back(mDatabase->get_Index(position)->get_Name().toUtf8());
        }
        return names;
    };
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        mDatabase->CreateTable(name)->CreateField("x", EValueType::kLong, kFieldIndexed);
    }
    const std::vector<std::string> made = listed();
    ASSERT_EQ(made.size(), 5u);
    for (const char* table : {"c", "a", "e"}) {
        mDatabase->get_Table(table)->get_Field("x")->put_Indexed(false);
    }
    const std::vector<std::string> left = {made[1], made[3]};
    EXPECT_EQ(listed(), left);
    EXPECT_FALSE(mDatabase->get_Index(String(made[0])));
    EXPECT_EQ(mDatabase->get_Index(String(made[3]))->get_Name().toUtf8(), made[3]);
    Reopen();
    EXPECT_EQ(listed(), left);
    EXPECT_TRUE(mDatabase->Diagnose());
}

/// Whether each plain index of the table files every record under the value that the record holds.
bool IndexesHoldEveryRecord(I_TableEx& ioTable) {
    for (const smart_ptr<I_FieldEx>& field : ioTable.get_Fields()) {
        I_Index* index = field->get_Indexed() ? field->get_FldStorage()->get_Index(true) : nullptr;
        if (!index) {
            continue;
        }
        if (index->get_RecordCount() != ioTable.get_RecordCount()) {
            return false;
        }
        for (bool isOnRecord = ioTable.FirstRecord(); isOnRecord; isOnRecord = ioTable.NextRecord()) {
            if (!index->ContainsRecord(*field->get_Value(), ioTable.get_RecID())) {
                return false;
            }
        }
    }
    return true;
}

// A wide table stores its fields with the schema in bulk: the indexes of "sysItem" and the stored count of
// changes take them at the end, or at once where a deletion needs the indexes meanwhile.
TEST_F(SchemaTest, FieldsStoredInBulkReachTheSchemaIndexesAndTheCountOfChanges) {
    const auto addFields = [](I_TableEx& ioTable, int inFirst, int inLast) {
        for (int number = inFirst; number <= inLast; ++number) {
            ioTable.CreateField("f" + ToString(number), EValueType::kLong);
        }
    };
    const std::uint32_t items = Table("sysItem").get_RecordCount();
    const std::uint64_t before = mDatabase->get_SchemaChangesCounter(/*inCurrent=*/false);
    I_TableEx& plain = *mDatabase->CreateTableEx("plain");
    addFields(plain, 1, 300);
    plain.DropField(*plain.get_Field("f7"));
    addFields(plain, 301, 400);
    const std::uint64_t plainChanges = mDatabase->get_SchemaChangesCounter(false) - before;

    I_TableEx& wide = *mDatabase->CreateTableEx("wide");
    {
        const StSchemaBulk bulk(mDatabase->get_Schema());
        addFields(wide, 1, 300);
        wide.DropField(*wide.get_Field("f7"));
        addFields(wide, 301, 400);
    }
    EXPECT_EQ(mDatabase->get_SchemaChangesCounter(false) - before, 2 * plainChanges);
    EXPECT_TRUE(IndexesHoldEveryRecord(Table("sysItem")));

    {
        const StSchemaBulk bulk(mDatabase->get_Schema());
        addFields(wide, 401, 450);
        mDatabase->DropTable(&plain);
    }
    EXPECT_TRUE(IndexesHoldEveryRecord(Table("sysItem")));
    Reopen();
    EXPECT_EQ(mDatabase->FindTable("wide")->get_FieldCount(), 449);
    EXPECT_TRUE(IndexesHoldEveryRecord(Table("sysItem")));
    mDatabase->DropTable(mDatabase->FindTable("wide"));
    EXPECT_EQ(Table("sysItem").get_RecordCount(), items);
    EXPECT_TRUE(mDatabase->Diagnose());
}

// Each setting stored on its own reaches the indexes of "sysItem" at the flush, or as soon as anything
// reaches one of them: a search, a deletion's cascade, or the index being dropped.
TEST_F(SchemaTest, SettingsStoredOneByOneReachTheSchemaIndexesWhenTheyAreNextNeeded) {
    const auto note = [&](const char* inTable, const char* inName) {
        auto& storable = *QueryAs<I_SchemaStorable>(mDatabase->FindTable(inTable));
        const smart_ptr<I_Property> property = MakeStoredProperty(inName);
        property->put_String(String(inTable) + "." + inName);
        storable.get_StoredProperties().Add(property);
        storable.Store();
    };
    for (const char* name : {"a", "b", "c"}) {
        mDatabase->CreateTableEx(name)->CreateField("f", EValueType::kLong);
    }
    mDatabase->Flush();
    I_TableEx& items = Table("sysItem");
    // The last items stored, settings of c's field, which have none of their own.
    std::vector<RecID> settings;
    for (bool isOnRecord = items.FirstRecord(); isOnRecord; isOnRecord = items.NextRecord()) {
        settings.push_back(items.get_RecID());
    }

    note("a", "n1");
    note("b", "n1");
    EXPECT_TRUE(IndexesHoldEveryRecord(items));

    // The table's own roads, which SQL takes, delete and change items that the indexes hold already.
    note("a", "n0");
    items.DeleteRecord(settings.back());
    note("b", "n0");
    ASSERT_TRUE(items.put_RecID(settings.end()[-2]));
    items.get_FieldPtr("ParentPtr")
        ->get_ValueForUpdate(EUpdateMode::kForUpdate)
        ->put_ULong(QueryAs<I_SchemaStorable>(mDatabase->FindTable("b"))->get_ItemID());
    items.UpdateRecord();
    EXPECT_TRUE(IndexesHoldEveryRecord(items));

    note("a", "n2");
    items.get_FieldPtr("ParentPtr")->get_FldStorage()->DropIndex();
    note("b", "n2");
    mDatabase->Flush();
    EXPECT_TRUE(IndexesHoldEveryRecord(items));

    note("c", "n1");
    note("c", "n2");
    const std::uint32_t withC = items.get_RecordCount();
    mDatabase->DropTable(mDatabase->FindTable("c"));
    EXPECT_LT(items.get_RecordCount(), withC - 6);
    EXPECT_TRUE(IndexesHoldEveryRecord(items));
    note("a", "n3");

    Reopen();
    EXPECT_TRUE(IndexesHoldEveryRecord(Table("sysItem")));
    EXPECT_TRUE(mDatabase->Diagnose());
    for (const char* table : {"a", "b"}) {
        auto& stored = QueryAs<I_SchemaStorable>(mDatabase->FindTable(table))->get_StoredProperties();
        for (const char* name : {"n1", "n2"}) {
            EXPECT_EQ(GetStringProperty(&stored, name), String(table) + "." + name);
        }
    }
    EXPECT_EQ(GetStringProperty(&QueryAs<I_SchemaStorable>(mDatabase->FindTable("a"))->get_StoredProperties(),
                                "n3"),
              "a.n3");
    EXPECT_EQ(mDatabase->FindTable("c"), nullptr);
}

// An item comes after the settings of the item before it, which leave their texts in the table's buffer.
TEST_F(SchemaTest, AStoredPropertysItemHoldsNoTextOfItsOwn) {
    mDatabase->CreateTableEx("t")->CreateField("f", EValueType::kLong);
    I_TableEx& items = Table("sysItem");
    std::set<RecID> earlier;
    for (bool isOnRecord = items.FirstRecord(); isOnRecord; isOnRecord = items.NextRecord()) {
        earlier.insert(items.get_RecID());
    }
    auto& storable = *QueryAs<I_SchemaStorable>(mDatabase->FindTable("t"));
    for (const String& value : {String(5000, u'c'), String(u"short"), String(u"x")}) {
        const smart_ptr<I_Property> property = MakeStoredProperty("p" + ToString(value.length()));
        property->put_String(value);
        storable.get_StoredProperties().Add(property);
        storable.Store();
    }
    // Each property is its item and three settings: its name, its value and its type.
    std::size_t added = 0;
    std::size_t withText = 0;
    for (bool isOnRecord = items.FirstRecord(); isOnRecord; isOnRecord = items.NextRecord()) {
        if (!earlier.contains(items.get_RecID())) {
            ++added;
            withText +=
                !items.get_FieldPtr("Value")->get_IsNull() || !items.get_FieldPtr("TextValue")->get_IsNull();
        }
    }
    EXPECT_EQ(added, 12u);
    EXPECT_EQ(withText, 9u);
}

// A schema item's pointers are checked where it is added, also when the table's own roads have taken away
// the record that one of them would name: the item is refused with the link's error, and no item is left
// pointing at nothing.
TEST_F(SchemaTest, AnItemWhosePointerNamesARecordTakenAwayIsRefused) {
    struct Case {
        const char* what;
        std::function<void(I_SchemaStorable&)> takeAway;
    };
    const Case cases[] = {
        {"the parent's item",
         [&](I_SchemaStorable& inTable) { Table("sysItem").DeleteRecord(inTable.get_ItemID()); }},
        {"the row of the value's kind",
         [&](I_SchemaStorable&) {
             I_TableEx& dictionary = Table("sysItemDescription");
             for (bool isOnRecord = dictionary.FirstRecord(); isOnRecord;
                  isOnRecord = dictionary.NextRecord()) {
                 if (dictionary.get_FieldPtr("Kind")->get_Value()->get_Long() == -1803) {
                     dictionary.DeleteRecord(dictionary.get_RecID());
                     return;
                 }
             }
             FAIL() << "no row of the value's kind";
         }},
    };
    int round = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const String name = "t" + ToString(++round);
        mDatabase->CreateTableEx(name)->CreateField("f", EValueType::kLong);
        auto& storable = *QueryAs<I_SchemaStorable>(mDatabase->FindTable(name));
        test.takeAway(storable);
        const smart_ptr<I_Property> property = MakeStoredProperty("note");
        property->put_String(u"x");
        storable.get_StoredProperties().Add(property);
        auto& stored = *QueryAs<I_SchemaStorable>(property);
        stored.put_SchemaOwner(&storable);
        EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, stored.Store());

        I_TableEx& items = Table("sysItem");
        I_TableEx& dictionary = Table("sysItemDescription");
        std::vector<std::pair<RecID, RecID>> pointers;
        for (bool isOnRecord = items.FirstRecord(); isOnRecord; isOnRecord = items.NextRecord()) {
            pointers.emplace_back(items.get_FieldPtr("ParentPtr")->get_Value()->get_ULong(),
                                  items.get_FieldPtr("ItemDescrPtr")->get_Value()->get_ULong());
        }
        for (const auto& [parent, kind] : pointers) {
            EXPECT_TRUE(parent == 0 || items.get_RecordExists(parent)) << parent;
            EXPECT_TRUE(dictionary.get_RecordExists(kind)) << kind;
        }
        Reopen();
    }
}

// The open reads the settings ahead for its own loading only: one that the table's own roads change
// afterwards is read as it now stands.
TEST_F(SchemaTest, SettingsChangedInTheTableAfterTheOpenAreReadAsTheyStand) {
    const String id = mDatabase->get_ID();
    Reopen();
    I_TableEx& items = Table("sysItem");
    RecID item = 0;
    for (bool isOnRecord = items.FirstRecord(); isOnRecord; isOnRecord = items.NextRecord()) {
        if (items.get_FieldPtr("Value")->get_Value()->get_String() == id) {
            item = items.get_RecID();
        }
    }
    ASSERT_NE(item, 0u);
    ASSERT_TRUE(items.put_RecID(item));
    items.get_FieldPtr("Value")->get_ValueForUpdate(EUpdateMode::kForUpdate)->put_String(u"changed");
    items.UpdateRecord();
    EXPECT_EQ(mDatabase->get_Schema()->GetStringValue(*QueryAs<I_SchemaStorable>(mDatabase),
                                                      ESchemaItem::kDatabaseID),
              "changed");
}

TEST_F(SchemaTest, TablesGetIDsAndNamesByKind) {
    EXPECT_EQ(mDatabase->CreateTable("first")->get_ID(), 3);
    EXPECT_EQ(mDatabase->CreateTable("", ETableKind::kTemporary)->get_Name(), "tmp_table_1");
    EXPECT_TRUE(mDatabase->CreateTable("ram", ETableKind::kPermanent, EStorageType::kRAM)->get_IsTemporary());
    mDatabase->CreateTable("table_5");
    EXPECT_EQ(mDatabase->CreateTable("")->get_Name(), "table_55");
    mDatabase->CreateTable(String(128, u'n'));

    EXPECT_ERROR(ERR_TABLE_BAD_NAME, mDatabase->CreateTable(String(129, u'n')));
    EXPECT_ERROR(ERR_TABLE_BAD_NAME, mDatabase->CreateTable("1st"));
    EXPECT_ERROR(ERR_TABLE_NAME_NOT_UNIQUE, mDatabase->CreateTable("FIRST"));
    EXPECT_ERROR(ERR_TABLE_NAME_NOT_UNIQUE, mDatabase->CreateTable("sysItem"));

    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 4u);
    EXPECT_EQ(mDatabase->CreateTable("next")->get_ID(), 7);
}

TEST_F(SchemaTest, CaseMattersOnlyWhileIdentifiersAreCaseSensitive) {
    mDatabase->CreateTable("Orders");
    mDatabase->CreateSequence("Numbers");
    mDatabase->put_IdentsCaseSensitive(true);
    EXPECT_FALSE(mDatabase->FindTable("orders"));
    EXPECT_TRUE(mDatabase->FindSequence("numbers"));

    mDatabase->CreateTable("ORDERS");
    Reopen();
    EXPECT_EQ(mDatabase->get_TableCount(), 2u);
    EXPECT_ERROR(ERR_TABLE_NAME_NOT_UNIQUE, mDatabase->put_IdentsCaseSensitive(false));

    Table("ORDERS").put_Name("archive");
    Table("archive").CreateField("n", EValueType::kLong);
    const smart_ptr<I_Field> twin = Table("archive").CreateField("N", EValueType::kLong);
    EXPECT_ERROR(ERR_FIELD_NAME_NOT_UNIQUE, mDatabase->put_IdentsCaseSensitive(false));

    Table("archive").DropField(*twin);
    mDatabase->put_IdentsCaseSensitive(false);
    EXPECT_EQ(Table("orders").get_Name(), "Orders");
}

TEST_F(SchemaTest, EachClientHasItsOwnTablesLastRecIDAndDateFormat) {
    std::uint32_t& user = GetClientContext()->mUserID;
    for (user = 1; user <= 2; ++user) {
        mDatabase->CreateTable("#work");
        mDatabase->put_LastRecID(user * 10);
    }
    user = 1;
    EXPECT_EQ(Table("#work").get_Name(), "#work_1");
    EXPECT_EQ(mDatabase->get_LastRecID(), 10u);
    user = 2;
    EXPECT_EQ(mDatabase->get_LastRecID(), 20u);

    // The client that asked last goes, and asks again as a new one.
    OnClientDestroy(2);
    EXPECT_FALSE(mDatabase->FindTable("#work"));
    EXPECT_EQ(mDatabase->get_LastRecID(), 0u);
    user = 1;
    EXPECT_TRUE(mDatabase->FindTable("#work"));
    EXPECT_EQ(mDatabase->get_LastRecID(), 10u);
    user = 2;

    DTFormat ownFormat;
    TestClientHandler handler;
    handler.mSettings = &ownFormat;
    {
        const StValue connection(GetClientContext()->mClientHandler, &handler);
        mDatabase->put_DateSeparator(u'/');
        EXPECT_EQ(mDatabase->get_DateSeparator(), u'/');
        EXPECT_EQ(AddClientSuffix("#t"), "#t_2_1");
    }
    EXPECT_EQ(mDatabase->get_DateSeparator(), u'-');
}

TEST_F(SchemaTest, DroppingAnIndexStyleClearsOnlyTheFieldsThatUseIt) {
    const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx("t");
    for (const char* name : {"a", "b"}) {
        table->CreateField(name, EValueType::kVarChar)
            ->put_IndexStyle(mDatabase->CreateIndexStyle(name).get());
    }
    EXPECT_ERROR(ERR_INDEXPREFS_NAME_NOT_UNIQUE, mDatabase->CreateIndexStyle("a"));
    mDatabase->DropIndexStyle(mDatabase->get_IndexStyle("a"));

    Reopen();
    EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
    EXPECT_EQ(Table("t").FindField("b")->get_IndexStyle(), mDatabase->get_IndexStyle("b"));
}

TEST_F(SchemaTest, MonitoredDatabaseKeepsARowForEachStatementAndNoSecrets) {
    mDatabase->put_IsMonitored(true);
    mDatabase->AddQueryStatistic("select 'a'", 5);
    mDatabase->AddQueryStatistic("  SELECT 'A' ", 2);
    mDatabase->AddQueryStatistic("CREATE USER bob IDENTIFIED BY 'it''s \\' secret'", 1);
    mDatabase->AddQueryStatistic("SET PROPERTY EncryptionKey OF DATABASE TO 'key' -- it's new", 1);
    Reopen();

    Rows rows = ReadRows(Table(gSysStatisticTableName));
    for (Row& row : rows) {
        row.erase(row.begin());
    }
    EXPECT_EQ(rows,
              (Rows{{"select 'a'", "2", "2", "5", "7"},
                    {"CREATE USER bob IDENTIFIED BY '***'", "1", "1", "1", "1"},
                    {"SET PROPERTY EncryptionKey OF DATABASE TO '***' -- it's new", "1", "1", "1", "1"}}));

    mDatabase->put_IsMonitored(false);
    mDatabase->CreateTable(gSysStatisticTableName);
    mDatabase->put_IsMonitored(true);
    EXPECT_FALSE(mDatabase->get_IsMonitored());
}

}  // namespace
}  // namespace ork::test
