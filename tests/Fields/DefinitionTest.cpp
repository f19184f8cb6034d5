/*
 * Changes the definition of fields, often with records already in them, and checks that values,
 * indexes and flags agree with the new definition or, after a refusal, with the old one. Many
 * checks run after Reopen, because only then do they show what was written to disk rather than
 * kept in memory. The second fixture puts hand-made data files in place of a field's own and runs
 * ConvertOldFiles over them.
 */
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Files/I_File.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using enum EValueType;
using DefinitionTest = FieldTest;

TEST_F(DefinitionTest, BecomingNullableKeepsTheValuesOfATableWithHoles) {
    AddField(kLong, kFieldNoFlags);
    AddValues(Row(20, "7"));
    // Records 13 to 20 remain after this, and 13 to 19 after the later delete, hence seven values.
    // The added null takes the freed number 1, and the other gaps must not be counted as nulls.
    for (RecID recID = 1; recID <= 12; ++recID) {
        T().DeleteRecord(recID);
    }
    Field().put_Nullable(true);
    T().DeleteRecord(20);
    AddValues({"NULL"});
    Reopen();
    EXPECT_EQ(ItemsOf(Field().FindNulls()), RecIDs{1});
    EXPECT_EQ(CountOf(Field().FindValue(*Text("7"))), 7u);
}

TEST_F(DefinitionTest, NullsBecomeBlankValuesUnlessThatBreaksUniqueness) {
    AddField(kVarChar, kFieldNullable | kFieldUnique);
    AddValues({"a", "NULL", "NULL"});
    // Uniqueness lets two nulls stand, but both would become the same empty text, so the change is
    // refused and the nulls stay. With one null left it goes through, and the index finds the new
    // blank value.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Field().put_Nullable(false));
    EXPECT_EQ(ReadValues(), (Row{"a", "NULL", "NULL"}));

    T().DeleteRecord(3);
    Field().put_Nullable(false);
    EXPECT_EQ(ReadValues(), (Row{"a", ""}));
    EXPECT_EQ(Field().FindSingle(*Text("")), 2u);
}

TEST_F(DefinitionTest, AFieldAddedToRecordsIsNullInAllOfThem) {
    AddField(kLong);
    AddValues(Row(11, "1"));
    for (const EValueType type : {kBoolean, kLong, kString, kVarChar, kText, kVariant}) {
        I_FieldEx& field =
            AddField(type, kFieldNullable | kFieldIndexed, {}, "g" + ToString(static_cast<int>(type)));
        EXPECT_EQ(CountOf(field.FindNulls()), 11u) << Type2String(type);
    }
}

TEST_F(DefinitionTest, ARefusedUniqueIndexLeavesTheFlagsAndTheSearches) {
    AddField(kLong, kFieldIndexed);
    AddValues({"1", "2", "1"});
    // The value 1 occurs in records 1 and 3. The plain index has to survive the failed attempt, as
    // the search for both shows.
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, Field().DoPutUnique(true));
    EXPECT_FALSE(Field().get_Unique());
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("1"))), (RecIDs{1, 3}));
}

TEST_F(DefinitionTest, AttributesSurviveReopening) {
    AddField(kLong, kFieldIndexed).put_Unique(true);
    Field().put_Unique(false);
    AddField(kVarBinary, kFieldIndexed, {}, "hashed").put_IndexHashed(true);
    // This field does not take its settings literally: it comes back nullable and without an
    // index, and the segment size of 100 is raised to 128.
    AddField(kBLOB, kFieldNoFlags, {MakeRef<Prop_SegmentSize>(100)}, "blob").put_Indexed(true);
    // A Boolean field keeps its index even when told to give it up.
    AddField(kBoolean, kFieldNoFlags, {}, "flag").put_Indexed(false);
    AddField(kDouble, kFieldNoFlags, {MakeRef<Prop_Precision>(10), MakeRef<Prop_Scale>(2)}, "real");
    FaceOf<I_FldApproximate>("real").put_Scale(gDoubleDefaultScale);
    Field("real").put_Name("renamed");
    Reopen();

    EXPECT_EQ(Field().get_Flags(), kFieldIndexed);
    EXPECT_TRUE(Field("hashed").get_FldStorage()->get_Index(true)->get_IsHashed());
    EXPECT_EQ(Field("blob").get_Flags(), kFieldNullable);
    EXPECT_EQ(FaceOf<I_FldBlob>("blob").get_SegmentSize(), 128u);
    EXPECT_TRUE(Field("flag").get_Indexed());
    EXPECT_EQ(FaceOf<I_FldApproximate>("renamed").get_Precision(), 10);
    EXPECT_EQ(FaceOf<I_FldApproximate>("renamed").get_Scale(), gDoubleDefaultScale);
}

TEST_F(DefinitionTest, AnIndexDroppedUnderUniquenessGoesWithIt) {
    // The index has to stay while uniqueness needs it, but the wish is remembered: clearing the
    // unique flag then removes both. A field that was created as indexed keeps its index at that
    // point, as AttributesSurviveReopening shows.
    AddField(kLong, kFieldUnique).put_Indexed(false);
    EXPECT_TRUE(Field().get_Indexed());
    Field().put_Unique(false);
    Reopen();
    EXPECT_EQ(Field().get_Flags(), kFieldNoFlags);
}

TEST_F(DefinitionTest, EveryDefaultSurvivesReopening) {
    // Among these are values that a stored text form could easily lose: an empty text that is not
    // null, a leading control character with an equals sign, a length of 600, and the word NULL as
    // ordinary text.
    const std::pair<EValueType, std::string> cases[] = {
        {kVarChar, ""},       {kVarChar, "\x01=tricky"}, {kVarChar, std::string(600, 'x')},
        {kText, "NULL"},      {kDouble, "0.1"},          {kDate, "2024-02-29"},
        {kVarBinary, "00FF"}, {kVariant, "12"}};
    std::vector<smart_ptr<I_Value>> defaults;
    for (const auto& [type, text] : cases) {
        I_FieldEx& field = AddField(type, kFieldNullable, {}, "f" + ToString(defaults.size()));
        field.put_DefaultValue(Text(text).get());
        defaults.push_back(field.get_DefaultValue());
    }
    AddField(kVarChar, kFieldNullable, {}, "none");
    Reopen();

    T().SetBlank();
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // SetBlank fills the record with defaults, so the field's value here is the default as it
        // was read back from disk.
        const I_Value& value = *Field("f" + ToString(i)).get_Value();
        EXPECT_FALSE(value.get_IsNull()) << i;
        EXPECT_TRUE(std::ranges::equal(value.get_Data(), defaults[i]->get_Data())) << i;
    }
    EXPECT_FALSE(Field("none").get_DefaultValue());
}

TEST_F(DefinitionTest, AReadOnlyDatabaseRefusesEverySetter) {
    AddField(kString, kFieldIndexed);
    ReopenReadOnly();
    I_FieldEx& field = Field();
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_Nullable(true));
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_IndexHashed(true));
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_DefaultValue(Text("a").get()));
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_DefaultExpression("1"));
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_MaxLength(5));
    EXPECT_ERROR(ERR_DB_READ_ONLY, field.put_Name("g"));
    EXPECT_ERROR(ERR_DB_READ_ONLY, FaceOf<I_FldString>().put_IndexByWords(true));
    EXPECT_EQ(field.get_Flags(), kFieldIndexed);
    EXPECT_FALSE(field.get_DefaultValue());
}

TEST_F(DefinitionTest, AMaximumLengthBeyondTheStorageIsRefused) {
    struct Case {
        EValueType type;
        std::uint32_t tooLong;
    };
    for (const Case& c : {Case{kVarChar, 2045}, Case{kVarBinary, 2045}, Case{kFixedBinary, 65536}}) {
        AddField(c.type, kFieldNullable, {MakeRef<Prop_MaxLen>(10)});
        AddValues({c.type == kVarChar ? "ab" : "AB"});
        EXPECT_ERROR(ERR_FIELD_MAX_LENGTH_TOO_BIG, Field().put_MaxLength(c.tooLong));
        Reopen();
        EXPECT_EQ(Field().get_MaxLength(), 10u);
        EXPECT_EQ(ReadValues(), (Row{c.type == kVarChar ? "ab" : "AB"}));
        T().DeleteAllRecords();
        T().DropField(Field());
    }
}

TEST_F(DefinitionTest, ANewMaximumLengthRebuildsAnEncryptedColumn) {
    const auto key = MakeRef<EncryptionKey>("a secret", 8);
    for (const EValueType type : {kString, kVarChar}) {
        AddField(type, kFieldNullable | kFieldUnique, {MakeRef<Prop_MaxLen>(6)});
        AddValues({"abcdef", "NULL", "abx"});
        FaceOf<I_Encryptable>().Encrypt(key.get());
        // Cut to two characters, abcdef and abx would both be ab. At four they are abcd and abx,
        // and the later increase to eight does not bring ef back.
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, Field().put_MaxLength(2));
        EXPECT_TRUE(Field().put_MaxLength(4));
        EXPECT_TRUE(Field().put_MaxLength(8));
        AddValues({"12345678"});
        Reopen();

        FaceOf<I_Encryptable>().put_EncryptionKey(key.get());
        EXPECT_EQ(ReadValues(), (Row{"abcd", "NULL", "abx", "12345678"}));
        EXPECT_EQ(Field().FindSingle(*Text("abcd")), 1u);
        T().DeleteAllRecords();
        T().DropField(Field());
    }
}

TEST_F(DefinitionTest, ValuesSurviveAChainOfTypeChanges) {
    AddField(kLong);
    AddValues({"12", "NULL", "-3"});
    for (const EValueType type : {kVarChar, kBLOB, kText, kVariant, kDouble, kShort}) {
        T().ConvertField(Field(), type, kFieldNullable);
    }
    Reopen();
    EXPECT_EQ(ReadValues(), (Row{"12", "NULL", "-3"}));
}

TEST_F(DefinitionTest, AMissingIndexFileIsRebuiltOnOpening) {
    AddField(kLong, kFieldIndexed);
    AddValues({"4", "5"});
    // The index goes from the storage while the field's definition still asks for one; opening has
    // to notice this and build it from the records.
    Field().get_FldStorage()->DropIndex();
    Reopen();
    ASSERT_TRUE(Field().get_FldStorage()->get_Index(false));
    EXPECT_EQ(Field().FindSingle(*Text("5")), 2u);
}

class OldFormatTest : public FieldTest {
protected:
    /// Gives a field with three records the data file that an older database would have.
    void MakeOldField(EValueType inType, std::uint32_t inMaxLength, const Bytes& inFile) {
        AddField(inType, kFieldNullable, {MakeRef<Prop_MaxLen>(inMaxLength)});
        AddValues({"00", "00", "NULL"});
        // Closing the storage first lets go of its data file, which is then created anew with
        // inFile as its whole contents.
        Field().get_FldStorage()->Close();
        const smart_ptr<I_File> file = T().get_Storage()->CreateFile(EFileKind::kData, Field().get_ID());
        file->Create();
        file->Write(inFile.data(), 0, inFile.size());
        file->Close();
    }

    Row Convert() {
        Field().ConvertOldFiles();
        Reopen();
        return ReadValues();
    }

    /// One large page with the texts "a" and "bc", and a third value of that length.
    static Bytes MakeOldVarCharFile(std::uint16_t inLastLength) {
        // The file is 20480 bytes long and its last 8192 form the page, starting at 12288 with the
        // texts as two-byte characters.
        constexpr std::size_t kPageEnd = 3 * 8192 - 4096;
        Bytes file(kPageEnd);
        StoreNumber<std::uint32_t>(&file[4096], 2);
        std::memcpy(&file[kPageEnd - 8192], u"abc", 6);
        // Read backwards from the end of the page: three values, starting at 0, 2 and 6, then the
        // end of the last one. With a length of 9000 that end is 9006, beyond the 8192 bytes of
        // the page.
        const std::uint16_t words[] = {static_cast<std::uint16_t>(6 + inLastLength), 6, 2, 0, 3};
        std::memcpy(&file[kPageEnd - sizeof words], words, sizeof words);
        return file;
    }
};

TEST_F(OldFormatTest, Boolean) {
    // The last two bytes are equal but read as 0 and NULL, so the null does not come from this
    // file. A byte of 2 counts as true.
    MakeOldField(kBoolean, 0, {2, 0, 0});
    EXPECT_EQ(Convert(), (Row{"1", "0", "NULL"}));
}

TEST_F(OldFormatTest, ABooleanFileShorterThanTheTableReadsFalseBeyondItsEnd) {
    MakeOldField(kBoolean, 0, {1});
    EXPECT_EQ(Convert(), (Row{"1", "0", "NULL"}));
}

TEST_F(OldFormatTest, AFixedBinaryFileLosesOnlyATrailingWord) {
    // Three slots of four bytes: a length word and two bytes of data.
    const Bytes slots = {2, 0, 0xAB, 0xCD, 1, 0, 0xEF, 0, 0, 0, 0, 0};
    struct Case {
        std::size_t extra;
        std::uint64_t length;
    };
    // Two surplus bytes are cut off, giving 12 again; one or three are left in place, as 13 and 15
    // show. The values must read the same in all four cases.
    for (const Case& c : {Case{2, 12}, Case{0, 12}, Case{3, 15}, Case{1, 13}}) {
        Bytes file = slots;
        file.resize(slots.size() + c.extra, 0x77);
        MakeOldField(kFixedBinary, 2, file);
        // The upgrade finds this file open, with the table.
        Reopen();
        EXPECT_EQ(Convert(), (Row{"ABCD", "EF", "NULL"})) << c.extra;
        EXPECT_EQ(dynamic_cast<FldStorage&>(*Field().get_FldStorage()).get_DataFile().get_Length(), c.length)
            << c.extra;
        T().DeleteAllRecords();
        T().DropField(Field());
    }
}

TEST_F(OldFormatTest, VarBinary) {
    MakeOldField(kVarBinary, 2, {2, 0, 0xAB, 0xCD, 1, 0, 0xEF, 0, 0, 0, 0, 0});
    EXPECT_EQ(Convert(), (Row{"ABCD", "EF", "NULL"}));
}

TEST_F(OldFormatTest, VarChar) {
    MakeOldField(kVarChar, 2000, MakeOldVarCharFile(0));
    EXPECT_EQ(Convert(), (Row{"a", "bc", "NULL"}));
}

TEST_F(OldFormatTest, ALengthBeyondThePageFailsTheUpgrade) {
    MakeOldField(kVarChar, 2000, MakeOldVarCharFile(9000));
    EXPECT_ERROR(ERR_INTERNAL_VARCHAR_PAGE_CORRUPTED, Field().ConvertOldFiles());
}

}  // namespace
}  // namespace ork::test
