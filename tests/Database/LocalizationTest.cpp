#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {
namespace {

using enum EColAttribute;
using enum EColAttributeValue;

class LocalizationTest : public DatabaseTest {
protected:
    LocalizationTest() {
        const smart_ptr<I_Table> table = mDatabase->CreateTable("t");
        table->CreateField("a", EValueType::kVarChar, kFieldIndexed);
        table->CreateField("b", EValueType::kVarChar, kFieldIndexed);
    }

    I_Localizable& OfDatabase() { return *QueryAs<I_Localizable>(mDatabase); }
    I_Localizable& OfTable() { return *QueryAs<I_Localizable>(&Table("t")); }
    I_Localizable& OfField(const char* inName) {
        return *QueryAs<I_Localizable>(Table("t").FindField(inName));
    }

    /// The records in the order of the field's index.
    std::vector<RecID> IndexOrder(const char* inField) {
        std::vector<RecID> order;
        const auto records =
            Table("t").FindField(inField)->get_FldStorage()->get_Index(false)->FindAsArraySet(Range());
        for (const RecID record : *records) {
            order.push_back(record);
        }
        return order;
    }

    /// The records that the field's index files under the text.
    std::vector<RecID> Found(const char* inField, std::u16string_view inText) {
        const smart_ptr<I_Value> text = CreateValueString(inText);
        std::vector<RecID> found;
        const auto records =
            Table("t").FindField(inField)->get_FldStorage()->get_Index(false)->FindAsArraySet(
                Range(true, text, text, true));
        if (records) {
            found.assign(records->begin(), records->end());
        }
        return found;
    }
};

TEST_F(LocalizationTest, SettingsAreInheritedUnlessOwnAndSurvive) {
    OfDatabase().put_LocaleName("de_DE");
    OfTable().put_LocaleName("fr_FR");
    OfField("a").put_CollationAttribute(kStrength, kSecondary);
    OfField("b").put_CollationAttribute(kNumericCollation, kOn);
    OfTable().put_CollationAttribute(kStrength, kPrimary);

    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_STREQ(OfField("a").get_LocaleName(), "fr_FR");
        EXPECT_FALSE(OfField("a").get_HasOwnLocale());
        EXPECT_EQ(OfField("a").get_CollationAttribute(kStrength), kSecondary);
        EXPECT_EQ(OfField("b").get_CollationAttribute(kStrength), kPrimary);
        EXPECT_EQ(OfDatabase().get_CollationAttribute(kStrength), kTertiary);
    }

    OfTable().put_LocaleName("");
    OfField("a").ResetCollationAttribute(kStrength);
    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_STREQ(OfField("a").get_LocaleName(), "de_DE");
        EXPECT_EQ(OfField("a").get_CollationAttribute(kStrength), kPrimary);
    }
}

TEST_F(LocalizationTest, NewLocaleReordersTheIndexesOfInheritingFields) {
    OfDatabase().put_LocaleName("de_DE");
    OfField("b").put_CollationAttribute(kNumericCollation, kOn);
    AddRow(Table("t"), {"ä", "ä"});
    AddRow(Table("t"), {"z", "z"});
    EXPECT_EQ(IndexOrder("a"), (std::vector<RecID>{1, 2}));

    OfDatabase().put_LocaleName("sv_SE");
    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_EQ(IndexOrder("a"), (std::vector<RecID>{2, 1}));
        EXPECT_EQ(IndexOrder("b"), (std::vector<RecID>{2, 1}));
    }
}

// A locale given to a field is its own even when it is the one that the field inherited, so that a later
// change of the database's passes it by.
TEST_F(LocalizationTest, OwnLocaleThatWasInheritedStaysWhenTheParentsChanges) {
    OfDatabase().put_LocaleName("de_DE");
    OfField("a").put_LocaleName("de_DE");
    AddRow(Table("t"), {"ä", "ä"});
    AddRow(Table("t"), {"z", "z"});

    OfDatabase().put_LocaleName("sv_SE");
    for (int round = 0; round < 2; ++round, Reopen()) {
        EXPECT_TRUE(OfField("a").get_HasOwnLocale());
        EXPECT_STREQ(OfField("a").get_LocaleName(), "de_DE");
        EXPECT_EQ(IndexOrder("a"), (std::vector<RecID>{1, 2}));
        EXPECT_EQ(IndexOrder("b"), (std::vector<RecID>{2, 1}));
    }
}

TEST_F(LocalizationTest, StorageEncodingChangesOnlyWhileThereAreNoRecords) {
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, OfTable().put_StorageEncoding("no such encoding"));
    OfTable().put_StorageEncoding("UTF-8");
    OfField("b").put_StorageEncoding("utf16");
    AddRow(Table("t"), {"grüße", "straße"});
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, OfTable().put_StorageEncoding("ISO-8859-1"));

    Reopen();
    EXPECT_EQ(OfField("a").get_StorageEncoding(), "UTF-8");
    EXPECT_EQ(OfField("b").get_StorageEncoding(), "UTF-16");
    EXPECT_EQ(ReadRows(Table("t")), (Rows{{"grüße", "straße"}}));
}

// The keys of an index are in the field's storage encoding, so an index made before the field took its
// encoding must take it too, whether the field or the table was given it: else it wrote its keys in the old
// one, and read them in the new one once the database was opened again.
TEST_F(LocalizationTest, NewStorageEncodingReachesTheIndexesMadeBefore) {
    for (const char* field : {"a", "b"}) {
        ASSERT_TRUE(Table("t").FindField(field)->get_FldStorage()->get_Index(true));
        EXPECT_TRUE(Found(field, u"f").empty());
    }
    OfField("a").put_StorageEncoding("UTF-8");
    OfTable().put_StorageEncoding("UTF-8");
    for (const char* text : {"é", "f", "e", "中"}) {
        AddRow(Table("t"), {text, text});
    }
    for (int round = 0; round < 2; ++round, Reopen()) {
        for (const char* field : {"a", "b"}) {
            EXPECT_EQ(IndexOrder(field), (std::vector<RecID>{3, 1, 2, 4})) << field;
            EXPECT_EQ(Found(field, u"f"), (std::vector<RecID>{2})) << field;
            EXPECT_EQ(Found(field, u"中"), (std::vector<RecID>{4})) << field;
        }
        EXPECT_TRUE(Table("t").Diagnose(nullptr, EVerboseLevel::kVeryHigh));
    }
}

}  // namespace
}  // namespace ork::test
