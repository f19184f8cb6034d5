/*
 * Takes databases through creating, closing, reopening, dropping, upgrading and compacting, and
 * checks both the objects in memory and the files that are left. The tests begin with mDatabase
 * already created and open. To see what really reached the disk, most replace it with a new object
 * from MakeDatabase, which is closed until Create or Open is called, so settings and triggers of
 * the old object do not carry over. CreatePeople and AddPeople supply known records, and
 * ExpectPeople checks them later through the table and its indexes.
 */
#include <cstring>
#include <filesystem>
#include <map>

#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "tests/Database/People.h"
#include "tests/Tables/CallbackTrigger.h"

namespace ork::test {
namespace {

class LifeCycleTest : public DatabaseTest {
protected:
    // Asks the file itself through the probe, so the answer does not depend on the state of
    // mDatabase.
    std::uint16_t StoredVersion() const { return GetDatabaseVersion(*mFolder.LocationOf(kFileName)); }
};

TEST_F(LifeCycleTest, RecordsAndIndexesSurviveInEveryModeAndByteOrder) {
    for (std::uint16_t mode = 1; mode <= 8; ++mode) {
        SCOPED_TRACE(mode);
        const std::string name = "mode" + std::to_string(mode) + ".zdb";
        // Byte order alternates with the mode and is not crossed with it: modes 1, 3, 5 and 7 keep
        // the flag off, while 2, 4, 6 and 8 set it. Mode 2 thus expects "UTF-16BE" below and mode
        // 3 "UTF-16".
        const bool otherByteOrder = mode % 2 == 0;
        mDatabase = MakeDatabase(name);
        mDatabase->put_Mode(static_cast<DbMode>(mode));
        mDatabase->put_StorageFlag(otherByteOrder);
        mDatabase->Create();
        AddPeople(CreatePeople(*mDatabase), 1, 50);
        mDatabase->Close();
        // The probe must tell the mode of a closed file, before any object has opened it.
        EXPECT_EQ(GetDatabaseMode(*mFolder.LocationOf(name)), static_cast<DbMode>(mode));

        mDatabase = MakeDatabase(name);
        mDatabase->Open();
        ExpectPeople(Table("people"), 50);
        // The new object was not given the storage flag, so the encoding it reports has to come
        // from the file.
        EXPECT_EQ(QueryAs<I_Localizable>(mDatabase)->get_StorageEncoding(),
                  otherByteOrder ? "UTF-16BE" : "UTF-16");
        EXPECT_TRUE(mDatabase->Diagnose());
    }
}

TEST_F(LifeCycleTest, TablesServeAgainAfterTheSameObjectIsReopened) {
    const smart_ptr<I_TableEx> people = &CreatePeople(*mDatabase);
    AddPeople(*people, 1, 10);
    // A temporary table ends with the close, which is why one table is counted after the reopen.
    mDatabase->CreateTable("scratch", ETableKind::kTemporary);
    mDatabase->Close();
    EXPECT_FALSE(mDatabase->FindTable("people"));
    // The smart pointer keeps the table object alive over the close, but a call that needs the
    // files has to fail with an error.
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, people->AddRecord());

    mDatabase->Open();
    EXPECT_EQ(mDatabase->get_TableCount(), 1u);
    // The reopen must reuse the table object that the host still holds. A second object for the
    // same table would leave the host's pointer dead.
    EXPECT_EQ(&Table("people"), people.get());
    AddPeople(*people, 11, 20);
    ExpectPeople(*people, 20);
    // ID 21 is new, so the violation can come only from the name: "person 3" was stored before the
    // close, and the reopened unique index must still know it.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, AddRow(*people, {"21", "person 3", "3"}));
    // One index each for id and name, and the compound one on age and id.
    EXPECT_EQ(mDatabase->get_IndexCount(), 3u);
    EXPECT_TRUE(mDatabase->Diagnose());
}

TEST_F(LifeCycleTest, KeptFieldsUseTheTypesAndStylesOfTheNewOpen) {
    const smart_ptr<I_Type> type = mDatabase->CreateType("colour", ETypeCategory::kEnumerated);
    QueryAs<I_Type_Enumerated>(type)->AddIdents({"red", "green"});
    const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx("t");
    table->CreateField("c", EValueType::kEnum8, {}, MakeProperties({MakeRef<Prop_EnumType>(type)}).get());
    const smart_ptr<I_Field> text = table->CreateField("s", EValueType::kVarChar, kFieldIndexed);
    text->put_IndexStyle(mDatabase->CreateIndexStyle("style").get());
    AddRow(*table, {"green", "x"});

    mDatabase->Close();
    mDatabase->Open();
    EXPECT_EQ(ReadRows(*table), (Rows{{"green", "x"}}));
    // The type is fetched anew from the reopened database. The refusal shows that the kept field
    // counts as a user of that type.
    EXPECT_ERROR(ERR_TYPE_IN_USE, mDatabase->DropType(mDatabase->get_Type("colour")));
    // Compares pointers: the field kept from before the close must name the same style object that
    // the database now hands out.
    EXPECT_EQ(text->get_IndexStyle(), mDatabase->get_IndexStyle("style"));
}

TEST_F(LifeCycleTest, TablesDefinedOnAClosedDatabaseAreCreatedAndMatched) {
    // Describes the table on a database object that is still closed, so the same description can
    // be followed by Create, which makes it, or by Open, which matches it with what the file
    // holds.
    const auto define = [this] {
        mDatabase = MakeDatabase("static.zdb");
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx("t");
        table->CreateField("n", EValueType::kLong, kFieldUnique | kFieldIndexed);
        return table;
    };
    smart_ptr<I_TableEx> table = define();
    mDatabase->Create();
    AddRow(*table, {"1"});

    table = define();
    mDatabase->Open();
    EXPECT_EQ(ReadRows(*table), (Rows{{"1"}}));
    // The unique index must be in use on the matched table too, with the key 1 stored by the first
    // object.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, AddRow(*table, {"1"}));

    define();
    // The file has no such table, so the open cannot match the description. It has to fail as a
    // whole and leave the database closed.
    mDatabase->CreateTable("unknown");
    EXPECT_ERROR(ERR_TABLE_NOT_FOUND, mDatabase->Open());
    EXPECT_FALSE(mDatabase->get_IsOpen());
}

TEST_F(LifeCycleTest, SecondCreateStartsEmpty) {
    CreatePeople(*mDatabase);
    // Kept as a String of its own, because the database gets another ID when it is created again.
    const String firstID = mDatabase->get_ID();
    mDatabase->Drop();
    EXPECT_FALSE(mDatabase->get_Exists());

    mDatabase->Create();
    EXPECT_NE(mDatabase->get_ID(), firstID);
    EXPECT_EQ(mDatabase->get_TableCount(), 0u);
    // With no user types yet, these nine are the built-in ones, and the last of them has the ID 9.
    EXPECT_EQ(mDatabase->get_TypeCount(), 9u);
    EXPECT_EQ(mDatabase->get_Type(9)->get_ID(), 9u);
    // An empty name is allowed and makes the database generate one.
    EXPECT_EQ(mDatabase->CreateTable("")->get_Name(), "table_3");
}

TEST_F(LifeCycleTest, DatabaseInMemoryMakesNoFiles) {
    // Removes the files of the fixture's database, so that the check at the end speaks of the
    // database in memory alone.
    mDatabase->Drop();
    mDatabase = QueryAs<I_DatabaseEx>(CreateDatabase(EStorageType::kRAM));
    // Even with a usable location, storage in memory must not write there. Without one, the
    // missing file would prove little.
    mDatabase->put_Location(mFolder.LocationOf(kFileName).get());
    mDatabase->Create();
    AddPeople(CreatePeople(*mDatabase), 1, 20);
    mDatabase->Flush();
    ExpectPeople(Table("people"), 20);
    // Tables held in memory get negative IDs.
    EXPECT_LT(Table("people").get_ID(), 0);
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf(kFileName)));
}

TEST_F(LifeCycleTest, ReadOnlyDatabaseRefusesChangesAndLeavesItsFilesAlone) {
    AddPeople(CreatePeople(*mDatabase), 1, 5);
    mDatabase->Close();
    // The whole content is kept, since a change as small as one header field would already break
    // the promise of read-only.
    const std::string before = mFolder.ReadFile(kFileName);

    mDatabase = MakeDatabase();
    mDatabase->put_IsReadOnly(true);
    mDatabase->Open();
    ExpectPeople(Table("people"), 5);
    EXPECT_ERROR(ERR_DB_READ_ONLY, AddPeople(Table("people"), 6, 6));
    EXPECT_ERROR(ERR_DB_READ_ONLY, mDatabase->CreateTable("t"));
    EXPECT_ERROR(ERR_DB_READ_ONLY, mDatabase->DropTable(&Table("people")));
    EXPECT_ERROR(ERR_DB_READ_ONLY, mDatabase->CreateSequence("s"));
    EXPECT_ERROR(ERR_DB_READ_ONLY, mDatabase->put_KeyDelimiter(u'/'));

    // Temporary tables stay usable in a read-only database, index included, because their data
    // does not go into its files.
    const smart_ptr<I_TableEx> scratch = mDatabase->CreateTableEx("scratch", ETableKind::kTemporary);
    scratch->CreateField("n", EValueType::kLong, kFieldIndexed);
    AddRow(*scratch, {"1"});
    mDatabase->DropTable(scratch);
    mDatabase->Close();
    // Compared after the close, so that a write put off until then would show as well.
    EXPECT_EQ(mFolder.ReadFile(kFileName), before);
}

TEST_F(LifeCycleTest, OnlyOpenDatabasesAreRegistered) {
    EXPECT_EQ(get_Database("test"), mDatabase);
    mDatabase->Close();
    // Databases are found by name or by a number from 1. With the sole database closed, number 1
    // finds none.
    EXPECT_FALSE(get_Database(1));

    const smart_ptr<I_Database> homeless = CreateDatabase();
    EXPECT_ERROR(ERR_DB_LOCATION, homeless->Create());
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, MakeDatabase("absent.zdb")->Open());
    // Neither the failed Create nor the failed Open may leave its database registered.
    EXPECT_FALSE(get_Database(1));
}

TEST_F(LifeCycleTest, CreateRefusesAnotherExtensionOfAnExistingDatabase) {
    // "test.bak" names the data, BLOB, index and journal files of "test.zdb".
    AddPeople(CreatePeople(*mDatabase), 1, 20);
    mDatabase->Flush();
    // Takes names and contents of the folder's files, so that comparing two snapshots shows files
    // added, removed or rewritten.
    const auto filesOfTest = [this] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.PathOf(""))) {
            const std::string name = entry.path().filename().string();
            files[name] = mFolder.ReadFile(name);
        }
        return files;
    };
    const std::size_t fileCount = filesOfTest().size();
    // With a single file there would be no companions for "test.bak" to clash with, and the test
    // would show nothing.
    ASSERT_GT(fileCount, 1u);

    EXPECT_ERROR(ERR_DB_LOCATION, MakeDatabase("test.bak")->Create());
    // While the database is open just the number of files is compared; the contents are compared
    // once it is closed.
    EXPECT_EQ(filesOfTest().size(), fileCount);
    mDatabase->Close();
    const std::map<std::string, std::string> closed = filesOfTest();
    EXPECT_ERROR(ERR_DB_LOCATION, MakeDatabase("test.bak")->Create());
    EXPECT_TRUE(filesOfTest() == closed);

    // A copy of the main file beside it, as a user may keep one, would take the files of "test.zdb" for its
    // own: made again or opened, it would write over them.
    std::filesystem::copy_file(mFolder.PathOf("test.zdb"), mFolder.PathOf("test.bak"));
    // Taken after the copy, so the snapshot includes "test.bak" itself, which the refused calls
    // must not change either.
    const std::map<std::string, std::string> copied = filesOfTest();
    EXPECT_ERROR(ERR_DB_LOCATION, MakeDatabase("test.bak")->Create());
    EXPECT_ERROR(ERR_DB_LOCATION, MakeDatabase("test.bak")->Open());
    EXPECT_TRUE(filesOfTest() == copied);

    mDatabase = MakeDatabase();
    mDatabase->Open();
    ExpectPeople(Table("people"), 20);
}

TEST_F(LifeCycleTest, ShutdownTriggerEndsWithTheCloseAndCannotStopTheDestructor) {
    int fired = 0;
    bool refuses = true;
    const auto trigger = MakeRef<CallbackTrigger>(ETriggerTime::kBefore, kOnShutdown, false, [&](RecID) {
        ++fired;
        if (refuses) {
            throw xTriggerError(ERR_TRIGGER_ACTION, "refused");
        }
    });
    mDatabase->AttachDatabaseTrigger(*trigger);
    // An exception from a trigger that runs before the shutdown stops the close, and the database
    // stays open. This is the first firing.
    EXPECT_ERROR(ERR_TRIGGER_ACTION, mDatabase->Close());
    EXPECT_TRUE(mDatabase->get_IsOpen());
    refuses = false;
    mDatabase->Close();
    // Closing a closed database does not fire the trigger. The close before it was the second
    // firing and also detached the trigger, so the next open and close leave the count at 2.
    mDatabase->Close();
    mDatabase->Open();
    mDatabase->Close();
    EXPECT_EQ(fired, 2);

    mDatabase->Open();
    AddPeople(CreatePeople(*mDatabase), 1, 10);
    // Needed again, since the earlier close let go of the trigger.
    mDatabase->AttachDatabaseTrigger(*trigger);
    refuses = true;
    // Releasing the last reference closes the database from its destructor. The trigger fires and
    // throws, but the close must go through, as the people read back below show.
    mDatabase = nullptr;
    EXPECT_EQ(fired, 3);
    mDatabase = MakeDatabase();
    mDatabase->Open();
    ExpectPeople(Table("people"), 10);
}

TEST_F(LifeCycleTest, AnEventTriggerOfTheHostMayLetGoOfTheDatabase) {
    // The trigger lets go of the host's only reference while the database opens, closes, is dropped or logs a
    // client on. The database must see that through, and go when it is over.
    enum class EAction { kOpen, kClose, kDrop, kLogOn };
    const std::pair<TriggerEvents, EAction> cases[] = {
        {kOnStartUp, EAction::kOpen}, {kOnLogOn, EAction::kOpen},    {kOnShutdown, EAction::kClose},
        {kOnLogOff, EAction::kClose}, {kOnShutdown, EAction::kDrop}, {kOnLogOn, EAction::kLogOn}};
    int number = 0;
    for (const auto& [event, action] : cases) {
        const std::string name = "letting-go" + std::to_string(++number) + ".zdb";
        SCOPED_TRACE(name);
        mDatabase = MakeDatabase(name);
        mDatabase->Create();
        AddPeople(CreatePeople(*mDatabase), 1, 10);
        // For the open case the database must be closed first. The other cases need it open when
        // the trigger is attached.
        if (action == EAction::kOpen) {
            mDatabase->Close();
        }
        bool isGone = false;
        // The finalizer gets this pointer when the database object is destroyed, so isGone tells
        // the end of the object apart from the mere loss of mDatabase.
        QueryAs<I_ForeignPlugin>(mDatabase)->put_Xtra(&isGone);
        QueryAs<I_ForeignPlugin>(mDatabase)->put_Finalize(
            [](void* inIsGone) { *static_cast<bool*>(inIsGone) = true; });
        // Start-up and log-on fire after the event, shutdown and log-off before it, so the release
        // falls into the middle of the call below.
        const bool isAfter = event == kOnStartUp || event == kOnLogOn;
        const ETriggerTime time = isAfter ? ETriggerTime::kAfter : ETriggerTime::kBefore;
        // Captures by reference: the trigger clears the very pointer through which the running
        // method was called.
        const auto trigger =
            MakeRef<CallbackTrigger>(time, event, false, [&](RecID) { mDatabase = nullptr; });
        mDatabase->AttachDatabaseTrigger(*trigger);
        switch (action) {
            case EAction::kOpen: mDatabase->Open(); break;
            case EAction::kClose: mDatabase->Close(); break;
            case EAction::kDrop: mDatabase->Drop(); break;
            case EAction::kLogOn: mDatabase->FireLogOnTrigger(); break;
        }
        EXPECT_FALSE(mDatabase);
        // The object has to outlive its own call and yet be gone when the call returns, so nothing
        // may hold it any longer.
        EXPECT_TRUE(isGone);
        mDatabase = MakeDatabase(name);
        if (action == EAction::kDrop) {
            EXPECT_FALSE(mDatabase->get_Exists());
        } else {
            mDatabase->Open();
            ExpectPeople(Table("people"), 10);
        }
    }
}

TEST_F(LifeCycleTest, UnknownFormatIsRefusedAndOlderOneUpgraded) {
    AddPeople(CreatePeople(*mDatabase), 1, 5);
    mDatabase->Close();
    mDatabase = MakeDatabase();

    // The current version is 0x280, so 0x290 stands for a format newer than this code knows.
    StampVersion(0x290);
    EXPECT_ERROR(ERR_DB_VERSION, mDatabase->Open());
    EXPECT_FALSE(mDatabase->get_IsOpen());

    StampVersion(0x260);
    // A read-only open must read the older format without converting the file, so the stamp is
    // still 0x260 afterwards.
    mDatabase->put_IsReadOnly(true);
    mDatabase->Open();
    mDatabase->Close();
    EXPECT_EQ(StoredVersion(), 0x260);

    mDatabase = MakeDatabase();
    mDatabase->Open();
    ExpectPeople(Table("people"), 5);
    // The writable open upgrades the file and stores the current version in it.
    EXPECT_EQ(StoredVersion(), GetCurrentVersion());
}

// The open makes a volume whose file is missing, and one refused later leaves no such file behind.
TEST_F(LifeCycleTest, AnOpenRefusedForItsVersionLeavesNoVolumeThatItMade) {
    mDatabase->Close();
    std::filesystem::remove(mFolder.PathOf("test.blb"));
    StampVersion(0x290);
    mDatabase = MakeDatabase();
    EXPECT_ERROR(ERR_DB_VERSION, mDatabase->Open());
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("test.blb")));
}

// Damage to the header can make its version an older one. Below 0x200, which no such header ever held, the
// open refuses the file at once; from 0x200 on it upgrades, and where the files, read as the older format,
// cannot be as they stand, it refuses the file too. Either way the file stays as it was.
TEST_F(LifeCycleTest, AVersionThatDamageMadeOlderIsRefusedAsDamage) {
    // Texts longer than the format of 0x200 kept in place, and binary values, which the upgrades from it
    // and from 0x240 convert.
    I_TableEx& notes = *mDatabase->CreateTableEx("notes");
    notes.CreateFieldEx("text", EValueType::kVarChar, kFieldNullable,
                        MakeProperties({MakeRef<Prop_MaxLen>(2000)}).get());
    notes.CreateFieldEx("bytes", EValueType::kVarBinary, kFieldNullable,
                        MakeProperties({MakeRef<Prop_MaxLen>(600)}).get());
    const Row row = {std::string(1500, 'n'), std::string(1000, 'A')};
    AddRow(notes, row);
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile(kFileName);
    for (const std::uint16_t version : {0x000, 0x180, 0x200, 0x240}) {
        SCOPED_TRACE(version);
        // Each round starts from the intact file, so that one stamp does not build on another.
        mFolder.WriteFile(kFileName, sound);
        StampVersion(version);
        ExpectOpenRefusedAsDamaged();
    }
    mFolder.WriteFile(kFileName, sound);
    mDatabase = MakeDatabase();
    mDatabase->Open();
    EXPECT_EQ(ReadRows(Table("notes")), Rows{row});
}

TEST_F(LifeCycleTest, UpgradeMakesRoomForTheNinthBuiltInType) {
    // The stamp 0x270 makes the open treat the file as one from before the ninth built-in type, so
    // user types move up by one. A stored ID of 10, for example, must come back as 11.
    const std::uint32_t storedID = mDatabase->CreateType("colour", ETypeCategory::kEnumerated)->get_ID();
    mDatabase->Close();
    StampVersion(0x270);
    Reopen();
    EXPECT_EQ(mDatabase->get_Type("colour")->get_ID(), storedID + 1);
}

TEST_F(LifeCycleTest, ProbesTellFormatsApart) {
    mDatabase->put_SchemaVersion(7);
    mDatabase->Close();
    // 640 is 0x280, the format that the other tests stamp over.
    EXPECT_EQ(StoredVersion(), 640);
    EXPECT_EQ(GetSchemaVersion(*mFolder.LocationOf(kFileName)), 7);

    using namespace std::string_view_literals;
    // Both prefixes hold 400, or 0x190, in their last four bytes, once with the low byte first and
    // once with it last. The sv suffix keeps the zero bytes, at which a plain C string would end.
    for (const std::string_view prefix : {"\0\2\0\0\x90\1\0\0"sv, "\0\0\0\0\0\0\1\x90"sv}) {
        mFolder.WriteFile(kFileName, prefix);
        EXPECT_EQ(StoredVersion(), 400);
        EXPECT_ERROR(ERR_DB_VERSION, GetDatabaseMode(*mFolder.LocationOf(kFileName)));
    }
    mFolder.WriteFile(kFileName, std::string(1000, 'x'));
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, StoredVersion());
}

TEST_F(LifeCycleTest, CompoundIndexThatCannotBeOpenedIsLeftOutOfTheDatabase) {
    I_TableEx& pairs = *mDatabase->CreateTableEx("pairs");
    const smart_ptr<I_FieldEx> left = pairs.CreateFieldEx("left", EValueType::kLong);
    const smart_ptr<I_FieldEx> right = pairs.CreateFieldEx("right", EValueType::kLong);
    pairs.CreateCompoundIndex("pairs_both", std::array{left.get(), right.get()}, /*inUnique=*/false);
    AddRow(pairs, {"1", "2"});
    mDatabase->Close();

    // The compound index's record in the table of files of the volume of indexes claims a segment more
    // than the file has.
    const std::string volume = "test.ind";
    std::string bytes = mFolder.ReadFile(volume);
    // Copies the bytes into the low end of a zeroed 64-bit value, which takes a little-endian host
    // for granted.
    const auto number = [&](std::size_t inAt, std::size_t inSize) {
        std::uint64_t value = 0;
        std::memcpy(&value, &bytes[inAt], inSize);
        return value;
    };
    const std::uint64_t segmentSize = number(4, 4);
    // Segments are counted from 1 and the first begins at byte 4096. With segments of 65536 bytes,
    // segment 3 starts at 4096 + 2 * 65536 = 135168.
    const std::size_t files = 4096 + (number(16, 4) - 1) * segmentSize;
    std::size_t lengthened = 0;
    // Records take 24 bytes, and the bound admits whole ones only: a segment of 4096 bytes gives
    // 170 and leaves 16 bytes over.
    for (std::size_t record = files; record + 24 <= files + segmentSize; record += 24) {
        // The shift and mask pick bytes 20 and 21 of the record, which hold the kind of the file.
        if ((number(record + 16, 8) >> 32 & 0xFFFF) ==
            static_cast<std::uint16_t>(EFileKind::kCompoundIndex)) {
            // Bytes 4 to 7 hold the number of segments. One segment of 4096 bytes thus gets the
            // length 8192.
            const std::uint64_t length = (number(record + 4, 4) + 1) * segmentSize;
            std::memcpy(&bytes[record + 8], &length, sizeof length);
            ++lengthened;
        }
    }
    // Any other count would mean that the offsets missed the table of files, and the rest would
    // test an undamaged volume.
    ASSERT_EQ(lengthened, 1U);
    mFolder.WriteFile(volume, bytes);

    mDatabase = MakeDatabase();
    mDatabase->Open();
    // The open itself succeeds; the damaged index is missing from both the table and the database.
    EXPECT_EQ(Table("pairs").get_CompoundIndexCount(), 0);
    EXPECT_EQ(mDatabase->FindIndex("pairs_both"), nullptr);
    EXPECT_EQ(mDatabase->get_IndexCount(), 0U);
    // No index of the database may be left naming the fields that go with the table.
    mDatabase->DropTable(&Table("pairs"));
    EXPECT_EQ(mDatabase->get_IndexCount(), 0U);
}

TEST_F(LifeCycleTest, CompactShrinksTheFilesAndKeepsTheData) {
    I_TableEx& bulk = CreatePeople(*mDatabase, "bulk");
    // Enough records that dropping them leaves space worth giving back.
    AddPeople(bulk, 1, 3000);
    AddPeople(CreatePeople(*mDatabase), 1, 20);
    mDatabase->Flush();
    const std::uint64_t before = mDatabase->get_Size();
    // The reference bulk must not be used after this.
    mDatabase->DropTable(&bulk);
    mDatabase->Compact();
    EXPECT_LT(mDatabase->get_Size(), before);
    Reopen();
    ExpectPeople(Table("people"), 20);
    EXPECT_TRUE(mDatabase->Diagnose());
}

}  // namespace
}  // namespace ork::test
