/*
 * Checks the table that shows a selection of another table's records, in the selection's own order
 * and without copying the rows. The fixture stores five records and lays such a result over them;
 * tests then narrow, sort, limit, search or change the result and look at what it shows or at the
 * stored table. The main distinction to keep in mind is between a record ID of the stored table
 * and a position in the selection, because the methods do not all take the same one.
 */
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Derived/DerivedTest.h"

namespace ork::test {
namespace {

class Indirect : public DerivedTest {
protected:
    // The rows become records 1 to 5 in this order, and the record IDs in the tests rely on it.
    // The constraint allows a repeated n or s but not a repeated pair, which a later test uses to
    // make an update fail.
    I_TableEx& mBase = MakeTable("t", "n LONG, s VARCHAR(10), CONSTRAINT pair UNIQUE (n, s)",
                                 {{"3", "c"}, {"1", "b"}, {"NULL", "c"}, {"2", "a"}, {"1", "c"}});
    smart_ptr<Table_Indirect> mResult = SelectWholeTable(mBase);
};

TEST_F(Indirect, WalksItsSelectionByPosition) {
    mResult->SelectRecords(SetOf({4, 1, 2}));
    EXPECT_EQ(Show(*mResult), "2,a 3,c 1,b");
    // Show has left the walk on the last of the three records, so there is no next one and the one
    // before it is record 1, at position 2.
    EXPECT_FALSE(mResult->NextRecord());
    EXPECT_TRUE(mResult->PrevRecord());
    EXPECT_EQ(mResult->get_RecID(), 1u);
    EXPECT_EQ(mResult->get_CurrentPosition(), 2u);
    // The argument is a position, not a record ID: record 4 is selected, but there is no fourth
    // position.
    EXPECT_FALSE(mResult->put_RecID(4));

    mBase.DeleteRecord(4);
    // Position 1 still names record 4, which is gone from the stored table, so this throws instead
    // of returning false.
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, mResult->put_RecID(1));
}

TEST_F(Indirect, OverAnotherOneKeepsThatOnesOrderAndRecords) {
    mResult->SelectRecords(SetOf({4, 1, 2}));
    const smart_ptr<Table_Indirect> outer = SelectWholeTable(*mResult);
    EXPECT_EQ(Show(*outer), "2,a 3,c 1,b");
    // Records 4 and 2 are in both selections and keep the inner order. Record 3 is not in the
    // inner one and drops out.
    outer->SelectRecords(SetOf({2, 3, 4}));
    EXPECT_EQ(Show(*outer), "2,a 1,b");
}

TEST_F(Indirect, AFieldLikeAnotherShowsItsValuesUnderAPlainType) {
    I_TableEx& pets = MakeTable("pets", "name VARCHAR(8), home OBJECTPTR REFERENCES t", {{"rex", "4"}});
    const smart_ptr<Table_Indirect> result = SelectWholeTable(pets);
    const std::tuple<const char*, EValueType, std::string> cases[] = {
        {"RecID", EValueType::kULong, "1"},
        {"OID", EValueType::kLLong, ToString((std::int64_t{pets.get_ID()} << 32) | 1).toUtf8()},
        {"home", EValueType::kULong, "4"},
        {"name", EValueType::kVarChar, "rex"}};
    for (const auto& [name, type, value] : cases) {
        const smart_ptr<I_FieldEx> column = CreateFieldLike(*pets.FindField(name), *result);
        ASSERT_TRUE(column) << name;
        EXPECT_EQ(column->get_Name(), String(name));
        EXPECT_EQ(column->get_Type(), type) << name;
        const smart_ptr<I_Value> read = column->get_Value()->Clone(false);
        column->ReadValue(1, *read);
        EXPECT_EQ(read->get_String().toUtf8(), value) << name;
    }
    // A stored table makes its fields from properties.
    EXPECT_FALSE(CreateFieldLike(*pets.FindField("name"), mBase));
}

TEST_F(Indirect, LimitKeepsAWindowOfEitherKindOfSet) {
    // Each entry is limit, offset and the records left. The last one must not add the two in 32
    // bits, where UINT32_MAX + 1 would wrap to 0 and leave nothing.
    const std::tuple<std::uint32_t, std::uint32_t, RecIDs> cases[] = {
        {0, 0, {}}, {10, 0, {1, 2, 3, 4, 5}}, {2, 5, {}}, {2, 1, {2, 3}}, {UINT32_MAX, 1, {2, 3, 4, 5}}};
    for (const auto& [limit, offset, expected] : cases) {
        for (const auto& records : {mBase.SelectAllRecords(), SetOf({1, 2, 3, 4, 5})}) {
            // Selected anew for each case, since a limit cuts the selection itself.
            mResult->SelectRecords(records);
            mResult->ApplyLimit(limit, offset);
            EXPECT_EQ(ItemsOf(mResult->CopySelection()), expected) << limit << " from " << offset;
        }
    }
}

TEST_F(Indirect, SortsAndDropsRepeats) {
    // Without sort items the columns are compared from left to right, with NULL first.
    mResult->SortRecords({});
    EXPECT_EQ(Show(*mResult), "NULL,c 1,b 1,c 2,a 3,c");

    // A column named twice must not push another one out of the comparison.
    const SortItem descending{.field = nullptr, .ascending = false, .columnNumber = 1};
    // Column 1 falls and the unnamed column 2 still breaks ties upwards, so 1,b comes before 1,c
    // and both stay.
    mResult->put_Distinct({descending, descending});
    EXPECT_EQ(Show(*mResult), "3,c 2,a 1,b 1,c NULL,c");

    mResult->RemoveTrailingFields(1);
    mResult->put_Distinct();
    // With s gone, records 2 and 5 both show just 1, and record 2 is the one that stays.
    EXPECT_EQ(ItemsOf(mResult->CopySelection()), (RecIDs{3, 2, 4, 1}));
    EXPECT_EQ(mResult->FindField("s"), nullptr);
}

TEST_F(Indirect, ColumnsSearchOnlyTheSelection) {
    mResult->SelectRecords(SetOf({5, 3, 1}));
    I_FieldEx& n = *mResult->get_FieldPtr(1);
    // Record 2 holds a 1 as well but is not selected. The search for 1.5 below must not round to
    // that 1.
    EXPECT_EQ(ItemsOf(n.FindValue(*CreateValueLLong(1))), RecIDs{5});
    EXPECT_EQ(ItemsOf(n.FindValue(*CreateValueDouble(1.5))), RecIDs{});
    EXPECT_EQ(ItemsOf(n.FindRange(Range(false, nullptr, CreateValueDouble(3.5), false))), (RecIDs{1, 5}));
    EXPECT_EQ(ItemsOf(n.FindNulls()), RecIDs{3});
}

TEST_F(Indirect, OfColumnsNamedAlikeFindsTheOneNamedLast) {
    // Renamed before any search, while the map of names has none of the added columns, and after.
    I_FieldEx& third = *mResult->AddField(*mBase.FindField("n"), "x");
    I_FieldEx& fourth = *mResult->AddField(*mBase.FindField("s"), "z");
    third.put_Name("z");
    // Names are found regardless of case. The third column wins although the fourth was added
    // later, because its renaming came last.
    EXPECT_EQ(mResult->FindField("Z"), &third);
    EXPECT_EQ(mResult->FindField("x"), nullptr);
    I_FieldEx& fifth = *mResult->AddField(*mBase.FindField("n"), "z");
    EXPECT_EQ(mResult->FindField("z"), &fifth);
    fourth.put_Name("y");
    fourth.put_Name("z");
    EXPECT_EQ(mResult->FindField("z"), &fourth);
    EXPECT_EQ(mResult->FindField("n"), mResult->get_FieldPtr(1));
}

TEST_F(Indirect, ChangesGoThroughTheBaseTable) {
    mResult->AddField(*mBase.FindField("RecID"));
    mResult->SelectRecords(SetOf({4, 1}));
    mResult->SetBlank(EUpdateMode::kForAdd);
    Set(*mResult, 1, "9");
    // The new record gets the stored table's next ID, 6, and joins the end of the selection, which
    // is now 4, 1, 6.
    EXPECT_EQ(mResult->AddRecord(), 6u);
    EXPECT_EQ(mResult->get_FieldPtr(3)->get_Value()->get_ULong(), 6u);

    Set(*mResult, 2, "z");
    // Position 2 is record 1. Position 4 does not exist, so the next call throws although record 4
    // is selected.
    mResult->UpdateRecord(2);
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, mResult->UpdateRecord(4));
    Set(*mResult, 1, "7");
    // Positions again: 1 and 3 are records 4 and 6, and these are the rows that show 7.
    mResult->UpdateAllRecords(SetOf({1, 3}).get());
    EXPECT_EQ(Show(*mResult), "7,a,4 3,z,1 7,NULL,6");

    Set(*mResult, 1, "1");
    Set(*mResult, 2, "b");
    // Would make record 4 a second (1, b) beside record 2, which the unique constraint forbids.
    EXPECT_ANY_THROW(mResult->UpdateAllRecords(SetOf({1}).get()));

    // Removes record 6, after which the walk stands on record 1.
    mResult->DeleteRecord(3);
    EXPECT_EQ(mResult->get_RecID(), 1u);
    // Without a set the remaining selection, records 4 and 1, is deleted; the stored records
    // outside it stay.
    mResult->DeleteAllRecords(nullptr);
    EXPECT_EQ(mResult->get_RecordCount(), 0u);
    EXPECT_EQ(Show(mBase), "1,b NULL,c 1,c");
    EXPECT_TRUE(mBase.Diagnose(nullptr, EVerboseLevel{}));
}

TEST_F(Indirect, LargeValuesAreReadAndWrittenThroughTheColumn) {
    I_TableEx& files = MakeTable("files", "content BLOB", {{"NULL"}});
    const smart_ptr<Table_Indirect> result = SelectWholeTable(files);
    I_FldBlob& column = *QueryAs<I_FldBlob>(result->get_FieldPtr(1));
    const std::vector<std::uint8_t> written(5000, 7);
    result->FirstRecord();
    column.WriteData(written);
    // Zero stands for the current record, the one FirstRecord went to.
    result->UpdateRecord(0);

    files.FirstRecord();
    for (I_FldBlob* blob : {&column, QueryAs<I_FldBlob>(files.get_FieldPtr(1))}) {
        std::vector<std::uint8_t> read(blob->get_DataSize());
        blob->ReadData(read);
        EXPECT_EQ(read, written);
    }
    EXPECT_EQ(QueryAs<I_FldBlob>(mResult->get_FieldPtr(1)), nullptr);
}

TEST_F(Indirect, KeepsItsBaseFromBeingDroppedAndAColumnMayOutliveIt) {
    const smart_ptr<I_Field> column = mResult->get_Field(std::uint16_t{1});
    EXPECT_ERROR(ERR_TABLE_IN_USE, mDatabase->DropTable(&mBase));
    // Releases the hold on the stored table, so the same drop now succeeds. The column kept above
    // still exists, but searching it throws.
    mResult.reset();
    mDatabase->DropTable(&mBase);
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, column->FindNulls());
}

}  // namespace
}  // namespace ork::test
