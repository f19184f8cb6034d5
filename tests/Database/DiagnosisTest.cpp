#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableDiagnosis.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Database/People.h"
#include "tests/Support/VolumeDamage.h"

namespace ork::test {
namespace {

class DiagnosisTest : public DatabaseTest {
protected:
    DiagnosisTest() { AddPeople(CreatePeople(*mDatabase), 1, 100); }

    I_Index& IdIndex() { return *Table("people").FindField("id")->get_FldStorage()->get_Index(true); }

    smart_ptr<I_Value> Id(int inID) {
        smart_ptr<I_Value> value = CreateValue(EValueType::kLong);
        value->put_Long(inID);
        return value;
    }

    /// Every way of diagnosing must give the same verdict. Answers the report.
    String Diagnose(bool inIsSound) {
        for (const bool useThreads : {false, true}) {
            mDatabase->put_DiagnoseMTFlag(useThreads);
            EXPECT_EQ(mDatabase->Diagnose(), inIsSound) << "threads: " << useThreads;
        }
        String report;
        EXPECT_EQ(mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kVeryHigh),
                  inIsSound);
        return report;
    }

    void ExpectFinding(std::u16string_view inText) {
        const String report = Diagnose(/*inIsSound=*/false);
        EXPECT_NE(report.find(inText), String::kNotFound) << report;
        EXPECT_TRUE(report.endsWith(u"Problems found!  ( Database: )\n\n"));
    }
};

TEST_F(DiagnosisTest, SoundDatabasePasses) {
    Table("people").DeleteRecord(50);
    EXPECT_TRUE(Diagnose(/*inIsSound=*/true).endsWith(u"All right!  ( Database: )\n\n"));
    EXPECT_TRUE(mDatabase->DiagnoseToFile(mFolder.LocationOf("report.txt").get(), EVerboseLevel::kLow));
    EXPECT_NE(mFolder.ReadFile("report.txt").find("All right!  ( Table: people )"), std::string::npos);
    mDatabase->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, mDatabase->Diagnose());
}

TEST_F(DiagnosisTest, WrongRecordCountIsFoundAndRepaired) {
    Table("people").get_Storage()->SetRecCount(99);
    ExpectFinding(u"But we have RecCount = 99 and BitMap.RecCount = 100");
    mDatabase->Repair();
    Diagnose(/*inIsSound=*/true);
}

TEST_F(DiagnosisTest, IndexThatDisagreesWithTheRecordsIsFoundAndRebuilt) {
    IdIndex().DeleteRecord(*Id(7), 7);
    ExpectFinding(u"Field: id. Index record count (99) differ from field one (100).");
    IdIndex().AddToRecordCount(1);
    Reopen();
    ExpectFinding(u"Field: id. Index have 1 missing records. Reindex to fix this.\n7 \n");
    mDatabase->Reindex();
    Diagnose(/*inIsSound=*/true);

    Table("people").get_CompoundIndex(1)->AddToRecordCount(1);
    ExpectFinding(u"Compound Index: people_by_age. Index record count (101) differ from table one (100).");
}

TEST_F(DiagnosisTest, DamagedPageOfAFieldIsFound) {
    mDatabase->Close();
    std::string bytes = mFolder.ReadFile("test.dat");
    const std::size_t text =
        bytes.find(std::string("p\0e\0r\0s\0o\0n\0 \0"
                               "5\0"
                               "0\0",
                               18));
    ASSERT_NE(text, std::string::npos);
    constexpr std::size_t kPage = 4096;
    bytes.replace(text / kPage * kPage, kPage, kPage, '\x7F');
    mFolder.WriteFile("test.dat", bytes);

    Reopen();
    ExpectFinding(u"Problems found!  ( Field: name");
}

// Every statement on a table names it, so a name that no table can be given leaves it out of reach; the
// table's own checks do not read its name.
TEST_F(DiagnosisTest, ATableNameThatNoTableCanHaveIsFound) {
    mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(&Table("people")),
                                            ESchemaItem::kTableName, u"");
    Reopen();
    ExpectFinding(u"Table name \"\" is not a valid name.");
}

TEST_F(DiagnosisTest, IndexThatCannotBeReadIsReportedAndTheDiagnosisGoesOn) {
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile("test.ind");
    constexpr std::size_t kPage = 4096;
    ASSERT_GT(sound.size(), kPage);
    int unreadCount = 0;
    for (std::size_t page = 1; page < sound.size() / kPage; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::string bytes = sound;
        bytes.replace(page * kPage, kPage, kPage, '\0');
        mFolder.WriteFile("test.ind", bytes);
        mDatabase = MakeDatabase();
        try {
            mDatabase->Open();
        } catch (const xException&) {
            continue;  // The volume's own structure may be what the page held.
        }
        String report;
        EXPECT_NO_THROW(mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kHigh));
        if (report.find(u"cannot be read") != String::kNotFound) {
            ++unreadCount;
            EXPECT_TRUE(report.endsWith(u"Problems found!  ( Database: )\n\n")) << report;
            mDatabase->Reindex();
            Diagnose(/*inIsSound=*/true);
        }
        mDatabase->Close();
    }
    EXPECT_GT(unreadCount, 0);
}

/// A way in which a field's files come to be unreadable, in a table with records or without.
struct LostFiles {
    const char* name;
    void (*lose)(FldStorage& ioStorage);
    const char16_t* field;
    bool isEmpty;
};

void PrintTo(const LostFiles& inCase, std::ostream* outStream) {
    *outStream << inCase.name;
}

void CloseSegmentFile(FldStorage& ioStorage) {
    dynamic_cast<SegmentStorage&>(ioStorage).get_SegmentFile().Close();
}

void CloseDataFile(FldStorage& ioStorage) {
    ioStorage.get_DataFile().Close();
}

void ForgetFiles(FldStorage& ioStorage) {
    ioStorage.ThrowOut();
}

// As a volume that a crash and a loss, or an older copy, left without the field's file does, and a field
// whose files could not be made when its table was opened; also in a table without records, where the next
// value written and a repair need the files all the same.
constexpr LostFiles kLostFiles[] = {
    {"ClosedSegmentFile", &CloseSegmentFile, u"story", false},
    {"ClosedSegmentFileOfAnEmptyTable", &CloseSegmentFile, u"story", true},
    {"ClosedDataFile", &CloseDataFile, u"age", false},
    {"ClosedDataFileOfAnEmptyTable", &CloseDataFile, u"age", true},
    {"NoFiles", &ForgetFiles, u"story", false},
    {"NoFilesInAnEmptyTable", &ForgetFiles, u"story", true},
};

class UnreadableFilesTest : public DiagnosisTest, public testing::WithParamInterface<LostFiles> {};

TEST_P(UnreadableFilesTest, AreReportedWhileTheDiagnosisGoesOnAndRefuseTheRepair) {
    I_TableEx& people = Table("people");
    if (GetParam().isEmpty) {
        people.DeleteAllRecords();
    }
    // A record count that the repair would mend first, were it to start.
    people.get_Storage()->SetRecCount(7);
    const String field = GetParam().field;
    GetParam().lose(dynamic_cast<FldStorage&>(*people.FindField(field)->get_FldStorage()));
    ExpectFinding(u"Files of field " + field + u" cannot be read: ");
    EXPECT_NE(Diagnose(/*inIsSound=*/false).find(u"All right!  ( Table: sysItem )"), String::kNotFound);

    try {
        mDatabase->Repair();
        ADD_FAILURE() << "the repair succeeds";
    } catch (const xException& error) {
        EXPECT_EQ(error.get_ErrorCode(), ERR_DB_ERROR);
        EXPECT_NE(String(error.what()).find(u"people." + field), String::kNotFound) << error.what();
    }
    EXPECT_ERROR(ERR_DB_ERROR, RepairTable(people, /*inStorageChecked=*/false));
    EXPECT_EQ(people.get_RecordCount(), 7U);
}

INSTANTIATE_TEST_SUITE_P(Losses, UnreadableFilesTest, testing::ValuesIn(kLostFiles),
                         [](const auto& inCase) { return inCase.param.name; });

TEST_F(DiagnosisTest, UnsoundStorageIsNotRepaired) {
    mDatabase->Close();
    AddOrphanSegment(mFolder, "test.dat");
    Reopen();
    Diagnose(/*inIsSound=*/false);
    EXPECT_ERROR(ERR_DB_ERROR, mDatabase->Repair());
    EXPECT_ERROR(ERR_DB_ERROR, RepairTable(Table("people"), /*inStorageChecked=*/false));
}

TEST_F(DiagnosisTest, DamagedIndexVolumeIsLeftByTheRepairAndMadeAnewByTheReindex) {
    mDatabase->Close();
    AddOrphanSegment(mFolder, "test.ind");
    Reopen();
    ExpectFinding(u"Problems found!  ( VolumeOnFile: test.ind )");
    // The records are sound, and the index volume holds nothing that they do not say.
    Table("people").get_Storage()->SetRecCount(99);
    mDatabase->Repair();
    EXPECT_EQ(Table("people").get_RecordCount(), 100U);
    mDatabase->Reindex();
    Diagnose(/*inIsSound=*/true);
    ExpectPeople(Table("people"), 100);
    AddPeople(Table("people"), 101, 120);
    Reopen();
    Diagnose(/*inIsSound=*/true);
    ExpectPeople(Table("people"), 120);
}

}  // namespace
}  // namespace ork::test
