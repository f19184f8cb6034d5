/*
 * Tests what happens to a table when its fields are added, dropped, reordered or converted, and
 * when the table is renamed. Most tests fill T first, because a change has to carry the stored
 * rows, constraints and indexes along. Refused changes must leave all of these as they were, which
 * is checked once in memory and once after reopening.
 */
#include "ORK/publ/Database/ORK_SchemaObjectLists.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

using FieldChanges = TableTest;

TEST_F(FieldChanges, PseudoFieldsHaveNamesButNoPositions) {
    EXPECT_EQ(T().get_FieldCount(), 3);
    // Positions run from 1 to 3 here; RecID and OID are reached by name or ID and are not counted.
    EXPECT_EQ(T().get_FieldPtr(0), nullptr);
    EXPECT_EQ(T().get_FieldPtr(4), nullptr);
    EXPECT_EQ(T().GetFieldByID(Field("OID").get_ID()), &Field("oid"));
    // Two rows without values are enough: the last one added stays current, so RecID reads 2.
    AddRows(Grid(2));
    EXPECT_EQ(Field("RecID").get_Value()->get_ULong(), 2u);
    EXPECT_ERROR(ERR_FIELD_CANT_BE_DROPPED, T().DropField(Field("RecID")));
}

TEST_F(FieldChanges, FieldsAreReorderedOnlyByAPermutationOfTheirIndexes) {
    const auto names = [&] {
        std::vector<String> list;
        for (const auto& field : T().get_Fields()) {
            list.push_back(field->get_Name());
        }
        return list;
    };
    // Each index goes to the field now at that place, so a later call starts from the order the
    // last one left. The first call gives a 5, b 3 and c 4, hence b, c, a.
    const auto sortBy = [&](std::vector<std::uint16_t> inIndexes) {
        for (std::size_t i = 0; i < inIndexes.size(); ++i) {
            T().get_Fields()[i]->put_ColumnIndex(inIndexes[i]);
        }
        T().get_Record()->SortFieldsByIndex();
        return names();
    };
    // RecID and OID hold the first two positions.
    EXPECT_EQ(sortBy({5, 3, 4}), (std::vector<String>{"b", "c", "a"}));
    // Only 3, 4 and 5, each used once, are accepted. These lists have a repeated 4, a 0 below the
    // range and a 6 above it.
    for (const auto& unfit : std::vector<std::vector<std::uint16_t>>{{4, 4, 3}, {0, 4, 3}, {6, 4, 3}}) {
        EXPECT_EQ(sortBy(unfit), (std::vector<String>{"b", "c", "a"}));
    }
}

TEST_F(FieldChanges, AddingAndDroppingOnAFilledTableKeepsTheOrder) {
    Field("a").put_Unique(true);
    AddRows({{1, 2, 3}, {4, 5, 6}});
    T().DropField(Field("a"));
    T().CreateField("d", EValueType::kLong, kFieldIndexed);
    // Existing rows get null in a nullable field and 0 in the others. Two nulls do not clash, so a
    // unique field can be added to a filled table only because it is nullable.
    T().CreateField("e", EValueType::kLong, kFieldNullable | kFieldUnique);
    Reopen();

    EXPECT_EQ(ReadGrid(), (Grid{{2, 3, 0, kNull}, {5, 6, 0, kNull}}));
    EXPECT_EQ(ConstraintNames(), (std::vector<String>{"U_T_e", "I_T_d"}));
    EXPECT_EQ(Find("d", 0), (RecIDs{1, 2}));

    while (T().get_FieldCount() != 0) {
        // The remaining fields move up after each drop, so position 1 is always the next to go.
        // With the last field the records go too.
        T().DropField(*T().get_FieldPtr(1));
    }
    EXPECT_EQ(T().get_RecordCount(), 0u);
}

TEST_F(FieldChanges, TemporaryFieldEndsWithTheDatabasesClose) {
    T().CreateField("scratch", EValueType::kLong, kFieldTemporary | kFieldIndexed);
    T().CreateField("d", EValueType::kLong);
    Add({1, 2, 3, 4, 5});
    mDatabase->Close();
    mDatabase->Open();
    // The 4 of scratch is gone, and d still reads its 5 although the field before it vanished. The
    // temporary field's index went with it.
    EXPECT_EQ(ReadGrid(), (Grid{{1, 2, 3, 5}}));
    EXPECT_TRUE(ConstraintNames().empty());
}

TEST_F(FieldChanges, RefusedChangesLeaveTheTableAsItWas) {
    CreateVarCharField(T(), "text", 20, kFieldNullable | kFieldUnique);
    T().CreateField("big", EValueType::kLong, kFieldIndexed);
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    Field("c").put_Indexed(true);
    AddCompoundIndex("ab", {"a", "b"}, true);
    AddCompoundIndex("ac", {"a", "c"}, false);
    AddRows({{1, 1, 1, 11, 70000}, {2, 2, 2, 12, 1}});
    const Grid rows = ReadGrid();
    const std::vector<String> constraints = ConstraintNames();

    EXPECT_ERROR(ERR_FIELD_BAD_NAME, T().CreateField("1st", EValueType::kLong));
    EXPECT_ERROR(ERR_FIELD_NAME_NOT_UNIQUE, T().CreateField("A", EValueType::kLong));
    // Without the nullable flag both stored rows would get 0, a duplicate under the unique flag.
    EXPECT_THROW(T().CreateField("zeros", EValueType::kLong, kFieldUnique), xException);
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, T().DropField(Field("a")));
    // b belongs to the unique index ab and c to the plain index ac, which is why the two refusals
    // differ.
    EXPECT_ERROR(ERR_CONSTRAINT_RESTRICT_VIOLATION, T().DropField(Field("b")));
    EXPECT_ERROR(ERR_COMPOUND_INDEX_EXISTS, T().DropField(Field("c")));
    EXPECT_ERROR(ERR_CONSTRAINT_RESTRICT_VIOLATION, T().ConvertField(Field("a"), EValueType::kDouble));
    EXPECT_ERROR(ERR_COMPOUND_INDEX_EXISTS, T().ConvertField(Field("c"), EValueType::kDouble));
    // 70000 does not fit a SHORT, whose largest value is 32767.
    EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, T().ConvertField(Field("big"), EValueType::kShort));
    // Cut to one character, the texts 11 and 12 both become 1 and clash.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION,
                 T().ConvertField(Field("text"), EValueType::kString, kFieldUnique,
                                  MakeProperties({MakeRef<Prop_MaxLen>(1)}).get()));
    EXPECT_ERROR(ERR_FIELD_CANT_BE_METHOD,
                 T().ConvertField(Field("big"), EValueType::kLong, kFieldNoFlags,
                                  MakeProperties({MakeRef<Prop_MethodSql>("a")}).get()));

    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_EQ(ReadGrid(), rows);
        EXPECT_EQ(ConstraintNames(), constraints);
        EXPECT_TRUE(IsSound());
    }
}

TEST_F(FieldChanges, ConversionKeepsNameIDPositionAndValues) {
    Field("b").put_Unique(true);
    AddRows({{1, 10}, {2, 20}, {3, kNull}, {4, 40}});
    // The gap matters: the conversion must keep record 4 under its number and not close up the
    // records.
    T().DeleteRecord(2);
    const Grid rows = ReadGrid();
    const std::uint16_t id = Field("b").get_ID();

    T().ConvertField(Field("b"), EValueType::kVarChar, kFieldNullable,
                     MakeProperties({MakeRef<Prop_MaxLen>(10)}).get());
    // The flags passed replace the old ones, so the unique constraint ended with the first
    // conversion. The index asked for here is expected to bring no named constraint.
    T().ConvertField(Field("b"), EValueType::kDouble, kFieldNullable | kFieldIndexed);
    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_EQ(Field("b").get_Type(), EValueType::kDouble);
        EXPECT_EQ(T().GetFieldByID(id), &Field("b"));
        EXPECT_EQ(ReadGrid(), rows);
        EXPECT_EQ(Find("b", 40), RecIDs{4});
        EXPECT_TRUE(ConstraintNames().empty());
    }
}

TEST_F(FieldChanges, ConversionKeepsTheEncryption) {
    const EncryptionKey key("secret", 6);
    Add({123456});
    QueryAs<I_Encryptable>(&Field("a"))->Encrypt(&key);
    T().ConvertField(Field("a"), EValueType::kLLong, kFieldNullable);
    Reopen();

    // The converted field is still encrypted, so reading fails until the key is given again.
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, T().FirstRecord());
    QueryAs<I_Encryptable>(&Field("a"))->put_EncryptionKey(&key);
    EXPECT_EQ(ReadGrid(), (Grid{{123456, kNull, kNull}}));
}

TEST_F(FieldChanges, ConversionToAnEnumerationChecksEveryValue) {
    const smart_ptr<I_Type> type = mDatabase->CreateType("colour", ETypeCategory::kEnumerated);
    QueryAs<I_Type_Enumerated>(type)->AddIdents({"red", "green"});
    const auto properties = MakeProperties({MakeRef<Prop_EnumType>(type)});
    // The names count from 1, so green is 2 and a 3 in b has no name. Nulls are no obstacle, and a
    // converts.
    AddRows({{2, 2}, {kNull, 3}});

    EXPECT_ERROR(ERR_ENUM_VALUE_INVALID,
                 T().ConvertField(Field("b"), EValueType::kEnum8, kFieldNullable, properties.get()));
    T().ConvertField(Field("a"), EValueType::kEnum8, kFieldNullable, properties.get());
    T().FirstRecord();
    EXPECT_EQ(Field("a").get_Value()->get_String(), "green");
}

TEST_F(FieldChanges, RenamedTableIsFoundAndListedByItsNewName) {
    mDatabase->CreateTable("B");
    mDatabase->CreateTable("scratch", ETableKind::kTemporary);
    EXPECT_ERROR(ERR_TABLE_BAD_NAME, T().put_Name("1"));
    // The name clashes with table B, as case does not count.
    EXPECT_ERROR(ERR_TABLE_NAME_NOT_UNIQUE, T().put_Name("b"));
    T().put_Name("C");

    const StValue order(gDumpSortOrder, EDumpSortOrder::kByName);
    // The filter keeps the temporary table out, and sorting by name puts B before C, the new name
    // of T.
    const auto stored =
        GetSortedSchemaObjects<I_TableEx>(*mDatabase, std::not_fn(&I_TableEx::get_IsTemporary));
    EXPECT_EQ(stored, (std::vector{mDatabase->FindTable("B"), mDatabase->FindTable("C")}));
    Reopen();
    EXPECT_EQ(mDatabase->FindTable("C")->get_FieldCount(), 3);
}

}  // namespace
}  // namespace ork::test
