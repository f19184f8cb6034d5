/*
 * Fills links of different kinds from one another and checks that the pairs of records come
 * through unchanged, and that links which do not fit are refused. Pairs are compared as text, the
 * RecID of the left table before that of the right. A many-to-many link is also split through a
 * table in between and joined again.
 */
#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

class ConversionTest : public LinkTest {
protected:
    I_TableEx& mA = MakeTable("a", 2);
    I_TableEx& mB = MakeTable("b", 3);
};

TEST_F(ConversionTest, CarriesPairsThroughEveryKindOfLink) {
    I_Link& keys = MakeForeignKey("keys", mA, mB, EOnDeletion::kRestrict, EOnUpdate::kRestrict);
    LinkAll(keys, {{1, 3}, {2, 1}, {2, 2}});
    const auto number = mB.CreateField("number", EValueType::kULong, kFieldNullable | kFieldIndexed);
    I_Link& numbers = *mDatabase->CreateLink(
        "numbers", ELinkKind::kOnValues, Create_ForeignKey_Properties(*mA.get_Field("RecID"), *number).get());
    I_Link& sameKeys = MakeForeignKey("same_keys", mA, mB);
    I_Link& binary = MakeBinaryLink("binary", mA, mB, kOne, kMany);
    I_Link& pointer = MakePointer("pointer", mA, mB);
    I_Link& fromFields = MakePointer("from_fields", mA, mB);

    Sides(sameKeys).ConvertFromLink(keys);
    Sides(numbers).ConvertFromLink(keys);
    Sides(binary).ConvertFromLink(numbers);
    Sides(pointer).ConvertFromLink(binary);
    // This one has no link as its source. It matches the values of a.id with those in b.keys, so
    // it needs what LinkAll stored there.
    QueryAs<I_FldObjectPtr>(&fromFields)
        ->BuildFromKeyFields(*mA.get_FieldPtr("id"), *mB.get_FieldPtr("keys"));
    for (I_Link* link : {&sameKeys, &numbers, &binary, &pointer, &fromFields}) {
        EXPECT_EQ(Pairs(*link), "1-3 2-1 2-2") << link->get_Name().toUtf8();
    }
    EXPECT_TRUE(IsSound());

    EXPECT_ERROR(ERR_LINK_CONVERT, Sides(keys).ConvertFromLink(keys));
    // binary has held pairs since the conversion above.
    EXPECT_ERROR(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, Sides(binary).ConvertFromLink(keys));
    // The same two tables in the opposite order do not match.
    I_Link& reversed = MakeBinaryLink("reversed", mB, mA, kMany, kOne);
    EXPECT_ERROR(ERR_LINK_CONVERT_DIFFERENT_TABLES, Sides(reversed).ConvertFromLink(keys));
    EXPECT_ERROR(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, Sides(keys).ConvertFromLink(reversed));
}

TEST_F(ConversionTest, AForeignKeyFilledFromPairsGetsRecIDsForKeys) {
    I_Link& binary = MakeBinaryLink("binary", mA, mB, kOne, kMany);
    LinkAll(binary, {{2, 1}, {1, 3}});
    Sides(MakeForeignKey("fk", mA, mB)).ConvertFromLink(binary);
    // The key field takes RecIDs too: ids 10 and 20 become 1 and 2. Pair 2-1 then puts 2 into the
    // first record of b, and the second, which has no partner, gets NULL.
    EXPECT_EQ(ReadRows(mA), Rows({{"1"}, {"2"}}));
    EXPECT_EQ(ReadRows(mB), Rows({{"10", "2"}, {"20", "NULL"}, {"30", "1"}}));
    EXPECT_TRUE(IsSound());
}

TEST_F(ConversionTest, SplitsAndJoinsLinksGivenInEitherOrder) {
    I_Link& whole = MakeBinaryLink("whole", mA, mB, kMany, kMany);
    LinkAll(whole, {{1, 2}, {1, 3}, {2, 3}});
    I_TableEx& middle = MakeTable("middle", 0);
    I_Link& fromA = MakePointer("from_a", mA, middle);
    I_Link& fromB = MakeBinaryLink("from_b", mB, middle, kOne, kMany);
    I_Link& stray = MakeBinaryLink("stray", MakeTable("c", 0), middle, kOne, kMany);
    EXPECT_ERROR(ERR_LINK_CONVERT_DIFFERENT_TABLES, Sides(whole).SplitIntoLinkPair(stray, fromB));

    // The empty middle table gets one record for each pair: 1-2, 1-3 and 2-3 become its records 1,
    // 2 and 3.
    Sides(whole).SplitIntoLinkPair(fromB, fromA);
    EXPECT_EQ(Pairs(fromA), "1-1 1-2 2-3");
    EXPECT_EQ(Pairs(fromB), "2-1 3-2 3-3");

    // A second way between two records gives no second pair.
    fromB.LinkRecords({2, AddRow(middle, {"NULL", "1"})});
    I_Link& joined = MakeBinaryLink("joined", mB, mA, kMany, kMany);
    Sides(joined).ConvertFromLinkPair(fromA, fromB);
    EXPECT_EQ(Pairs(joined), "2-1 3-1 3-2");
    // stray is one-to-many, and a join of two links may need many on both sides.
    EXPECT_ERROR(ERR_LINK_CONVERT_TARGET_MUSTBE_MM, Sides(stray).ConvertFromLinkPair(fromA, fromB));
}

}  // namespace
}  // namespace ork::test
