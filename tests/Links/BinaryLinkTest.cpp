/*
 * Checks links between two tables: what definitions they refuse, what survives a reopen, what
 * deletions do to the pairs, the order of partners, and the diagnosis of damage. Tests make tables
 * with a given number of records, link records by their IDs, and compare the pairs as text such as
 * "1-1 1-3", left record first. After a reopen they look tables and links up by name again,
 * because the earlier references belong to the previous database object. The last two damage
 * stored data beneath the link and read the findings in the report.
 */
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

using BinaryLinkTest = LinkTest;

TEST_F(BinaryLinkTest, RefusesBadDefinitionsAndSettings) {
    I_TableEx& a = MakeTable("a", 1);
    I_TableEx& b = MakeTable("b", 1);
    I_TableEx& temporary = *mDatabase->CreateTableEx("t", ETableKind::kTemporary);
    // A cascade needs a side with one record, and an order needs a side with many. The refused
    // definitions use the name "l" as the valid one below does, so they must not leave it taken.
    EXPECT_ERROR(ERR_LINK_WRONG_ON_DELETE_FLAG,
                 MakeBinaryLink("l", a, b, kMany, kMany, EOnDeletion::kCascade));
    EXPECT_ERROR(ERR_LINK_WITH_ORDER_CANNOT_BE_11,
                 MakeBinaryLink("l", a, b, kOne, kOne, EOnDeletion::kSetNull, ELinkKind::kBinaryWithOrder));
    EXPECT_ERROR(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, MakeBinaryLink("l", a, temporary, kOne, kOne));
    EXPECT_ERROR(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY,
                 mDatabase->CreateLink("l", ELinkKind::kBinary, MakeProperties().get()));

    I_Link& link = MakeBinaryLink("l", a, b, kMany, kMany);
    // The setters hold to the same rules as the creation, so a valid link cannot be turned into
    // one that would have been refused.
    EXPECT_ERROR(ERR_LINK_WRONG_ON_DELETE_FLAG, link.put_OnDeletion(EOnDeletion::kCascade));
    EXPECT_ERROR(ERR_LINK_WRONG_ON_UPDATE_FLAG, link.put_OnUpdate(EOnUpdate{5}));
    EXPECT_ERROR(ERR_LINK_WRONG_OWNER, link.put_Owner(&temporary));
    // Links and tables share their names: "a" is taken by a table.
    EXPECT_ERROR(ERR_LINK_NAME_NOT_UNIQUE, link.put_Name("a"));
    EXPECT_ERROR(ERR_LINK_BAD_NAME, link.put_Name("1"));
    // Table b has one record, so there is no record 2 to link.
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, link.LinkRecords({1, 2}));
}

TEST_F(BinaryLinkTest, KeepsItsSettingsAndDropsItsPairs) {
    I_Link& link = MakeBinaryLink("old", MakeTable("a", 2), MakeTable("b", 2), kOne, kMany);
    link.LinkRecords({1, 2});
    // The settings change while the link already has a pair, and the pair has to stay.
    link.put_Name("new");
    link.put_Owner(nullptr);
    link.put_OnDeletion(EOnDeletion::kCascade);
    // The same database object keeps its links while it is closed.
    mDatabase->Close();
    mDatabase->Open();
    EXPECT_EQ(Pairs(link), "1-2");
    Reopen();
    // Record 1 of b has no partner, yet its deletion is refused: the link cascades and has no
    // owner. This shows that both settings were loaded again.
    EXPECT_ERROR(ERR_LINK_WRONG_OWNER, Table("b").DeleteRecord(1));
    EXPECT_EQ(Pairs(Link("new")), "1-2");

    mDatabase->DropLink(&Link("new"));
    Reopen();
    // The new link joins the same tables in the same way, so pairs left behind by the dropped one
    // could show up here.
    EXPECT_EQ(MakeBinaryLink("again", Table("a"), Table("b"), kOne, kMany).get_Count(), 0u);
    mDatabase->DropTable(&Table("a"));
    // Dropping a table takes its links along, from the database and from the table at the other
    // end. The counts are unsigned, so a sum of 0 means that both are 0.
    EXPECT_EQ(mDatabase->get_LinkCount() + Table("b").get_LinkCount(), 0u);
}

TEST_F(BinaryLinkTest, LinksThatAreNotStoredEndWithTheSession) {
    I_TableEx& a = MakeTable("a", 2);
    for (const EStorageType type : {EStorageType::kDisk, EStorageType::kRAM}) {
        // The link joins the table to itself, so left and right are records of one table. The
        // first round makes a temporary link on disk, the second one in memory.
        const auto properties = Create_Binary_Link_Properties(a, a, kOne, kMany, EOnDeletion::kSetNull, type);
        const smart_ptr<I_Link> link = mDatabase->CreateLink(type == EStorageType::kRAM ? "ram" : "temporary",
                                                             ELinkKind::kBinary, properties.get(),
                                                             /*inTemporary=*/type == EStorageType::kDisk);
        link->LinkRecords({1, 2});
        EXPECT_EQ(Pairs(*link), "1-2");
    }
    Reopen();
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
}

TEST_F(BinaryLinkTest, EveryKindWorksInMemoryAndWhenDefinedBeforeTheDatabaseExists) {
    const auto define = [this] {
        I_TableEx& a = MakeTable("a", 0);
        I_TableEx& b = MakeTable("b", 0);
        MakeBinaryLink("pairs", a, b, kMany, kMany);
        MakePointer("pointer", a, b);
        MakeForeignKey("fk", a, b);
    };
    // Only "pairs" is linked by hand; the pointer and the foreign key get their pairs from the
    // fields of the row in b. The row in a must come first, since the row in b refers to it.
    const auto fill = [this] {
        AddRow(Table("a"), {"1"});
        AddRow(Table("b"), {"1", "1", "1"});
        Link("pairs").LinkRecords({1, 1});
    };
    const auto allPairs = [this] {
        return Pairs(Link("pairs")) + Pairs(Link("pointer")) + Pairs(Link("fk"));
    };

    mDatabase = QueryAs<I_DatabaseEx>(CreateDatabase(EStorageType::kRAM));
    mDatabase->put_Location(mFolder.LocationOf("memory").get());
    mDatabase->Create();
    define();
    fill();
    // Three times "1-1" with nothing between them, one for each link.
    EXPECT_EQ(allPairs(), "1-11-11-1");

    mDatabase = MakeDatabase("static.zdb");
    define();
    mDatabase->Create();
    fill();
    mDatabase->Close();
    // A new object defines everything again before it opens the files. The definitions must meet
    // the stored links, which is why the count is 3 and not 6.
    mDatabase = MakeDatabase("static.zdb");
    define();
    mDatabase->Open();
    EXPECT_EQ(allPairs(), "1-11-11-1");
    EXPECT_EQ(mDatabase->get_LinkCount(), 3u);
}

TEST_F(BinaryLinkTest, SurvivorsOfARefusedCascadeStayLinked) {
    I_TableEx& top = MakeTable("top", 1);
    I_TableEx& middle = MakeTable("middle", 2);
    I_TableEx& bottom = MakeTable("bottom", 1);
    I_TableEx& guard = MakeTable("guard", 1);
    I_Link& aside = MakeBinaryLink("aside", top, guard, kMany, kMany);
    I_Link& upper = MakeBinaryLink("upper", top, middle, kOne, kMany, EOnDeletion::kCascade);
    I_Link& lower = MakeBinaryLink("lower", middle, bottom, kOne, kMany, EOnDeletion::kCascade);
    // Bottom 1 is held by guard 1, so a cascade from top 1 through middle 2 is refused at its far
    // end.
    LinkAll(MakeBinaryLink("hold", bottom, guard, kOne, kOne, EOnDeletion::kRestrict), {{1, 1}});
    LinkAll(aside, {{1, 1}});
    LinkAll(upper, {{1, 1}, {1, 2}});
    LinkAll(lower, {{2, 1}});

    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, top.DeleteRecord(1));
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, top.DeleteAllRecords());
    // Middle 1 leads to nothing that is held, so it is deleted and its pair 1-1 leaves "upper".
    // Top 1, middle 2 and bottom 1 survive with the pairs between them, and top 1 keeps its pair
    // in "aside" too.
    EXPECT_EQ(Pairs(aside) + ", " + Pairs(upper) + ", " + Pairs(lower), "1-1, 1-2, 2-1");
}

TEST_F(BinaryLinkTest, FindsPartnersThatHaveNoOther) {
    I_TableEx& a = MakeTable("a", 2);
    I_TableEx& b = MakeTable("b", 2);
    I_Link& link = MakeBinaryLink("l", a, b, kMany, kMany);
    LinkAll(link, {{1, 1}, {1, 2}, {2, 2}});
    // Record 1 of a has the partners 1 and 2, but 2 is also linked to record 2 of a, so only 1 is
    // exclusive. For the same reason record 2 of a has none. From the side of b, record 2 of a has
    // no partner but b's record 2.
    EXPECT_EQ(Items(link.FindExclusivelyLinked(1, a, b)), RecIDs({1}));
    EXPECT_FALSE(link.FindExclusivelyLinked(2, a, b));
    EXPECT_EQ(Items(link.FindExclusivelyLinked(2, b, a)), RecIDs({2}));
}

TEST_F(BinaryLinkTest, ProbesAListOfManyPages) {
    constexpr RecID kCount = 6000;
    I_Link& link = MakeBinaryLink("l", MakeTable("a", kCount), MakeTable("b", 3), kMany, kMany);
    LinkAll(link, {{1, 1}, {1, 3}});
    // Links the even records, last one first, giving record 2 of b 3000 partners. The count must
    // stay even, so that the steps of two end at 0.
    for (RecID left = kCount; left > 0; left -= 2) {
        link.LinkRecords({left, 2});
    }
    for (RecID left = 1; left <= kCount; ++left) {
        // The odd records matter as much as the even ones: a probe must also say no for a record
        // that lies between two linked ones.
        ASSERT_EQ(link.IsLinked({left, 2}), left % 2 == 0) << left;
    }
    Table("b").DeleteRecord(2);
    EXPECT_EQ(Pairs(link), "1-1 1-3");
}

TEST_F(BinaryLinkTest, KeepsTheOrderGiven) {
    I_TableEx& a = MakeTable("a", 4);
    I_TableEx& b = MakeTable("b", 4);
    MakeBinaryLink("shared", a, b, kMany, kMany, EOnDeletion::kSetNull, ELinkKind::kBinaryWithOrder);
    MakeBinaryLink("owned", a, b, kMany, kOne, EOnDeletion::kSetNull, ELinkKind::kBinaryWithOrder);
    // The record ID is one of the left table for "shared" and of the right table for "owned",
    // where a record on the left has at most one partner.
    const auto set = [this](const char* inLink, RecID inRecID, const RecIDs& inLinked) {
        QueryAs<I_Link2_WithOrder>(&Link(inLink))->SetLinkedRecords(inRecID, inLinked);
    };
    set("shared", 1, {3, 1, 2});
    set("owned", 1, {2, 1});
    Reopen();
    // It comes back ordered, and is a binary link to its callers.
    EXPECT_EQ(Link("shared").get_Kind(), ELinkKind::kBinary);

    set("shared", 1, {4, 3, 1});
    // A pair linked singly goes to the end of the order. The two refused lists below must leave
    // that order as it is.
    Link("shared").LinkRecords({1, 2});
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, set("shared", 1, {5}));
    EXPECT_ERROR(ERR_LINKED_RECORDS_ALREADY_LINKED, set("shared", 1, {2, 2}));
    EXPECT_EQ(Pairs(Link("shared")), "1-4 1-3 1-1 1-2");

    // Record 1 of a already belongs to record 1 of b, so the whole list is refused, though record
    // 3 is free.
    EXPECT_ERROR(ERR_LINK_POWER_VIOLATION, set("owned", 2, {3, 1}));
    set("owned", 1, {4, 3});
    EXPECT_EQ(Items(Sides(Link("owned")).FindLinkedFromRight(1)), RecIDs({4, 3}));
    // The pairs are listed by left record, so the order given, 4 before 3, shows only when asked
    // from the right.
    EXPECT_EQ(Pairs(Link("owned")), "3-1 4-1");
    // Partners that the record keeps are no other record's to take.
    set("owned", 1, {3, 2, 4});
    EXPECT_EQ(Items(Sides(Link("owned")).FindLinkedFromRight(1)), RecIDs({3, 2, 4}));
    EXPECT_TRUE(IsSound());
}

TEST_F(BinaryLinkTest, DiagnosisNamesAnEntryThatItsMirrorLacks) {
    I_Link& link = MakeBinaryLink("l", MakeTable("a", 3), MakeTable("b", 7), kOne, kOne);
    link.LinkRecords({3, 7});
    // The link must let go of its files before the column is opened and changed beneath it.
    link.Close();
    constexpr std::uint16_t kLinkFiles = 4;
    constexpr std::uint16_t kRightColumn = 3;
    const auto column =
        CreateLogicalFile(mDatabase->get_Storage()
                              ->get_Volume(EVolumeRole::kData)
                              ->MakeFile(MakeFileIdentity(link.get_ID(), kLinkFiles, kRightColumn)));
    column->Open();
    // One entry of 4 bytes for each of the 7 records of b, so the entry of record 7 starts at 6 *
    // 4 = 24 and holds its partner, 3.
    EXPECT_EQ(column->get_Length(), 28u);
    EXPECT_EQ(column->Read_ulong(24), 3u);
    // Table a has only 3 records, so the 4 brings two findings: the columns no longer mirror each
    // other, and the partner does not exist.
    column->Write_ulong(24, 4);
    column->Close();
    link.Open();

    String report;
    EXPECT_FALSE(link.Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kLow));
    for (const char* line : {"Etalon [key,value] [3,7] differs from checked [key, value] [7,4].\n",
                             "No RecID 4 in table a for [3,4] column pair.\n"}) {
        EXPECT_NE(report.toUtf8().find(line), std::string::npos) << report.toUtf8();
    }
    EXPECT_FALSE(IsSound());
}

// Damage to a link's stored settings leaves it unloaded, with no files open; the diagnosis says so, and fails
// for nothing.
TEST_F(BinaryLinkTest, DiagnosisReportsALinkThatCouldNotBeLoaded) {
    I_Link& link = MakeBinaryLink("l", MakeTable("a", 3), MakeTable("b", 7), kOne, kOne);
    link.LinkRecords({3, 7});
    // Stores a deletion setting that the link cannot be loaded with; it takes effect at the
    // reopen, which itself must not fail.
    mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(&link),
                                            ESchemaItem::kLinkDeletionControl, u"99", /*inCountChange=*/true);
    Reopen();
    String report;
    // Starts as true, so that a diagnosis that throws before giving its answer cannot pass the
    // check for false.
    bool isSound = true;
    EXPECT_NO_THROW(isSound = mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kLow));
    EXPECT_FALSE(isSound);
    EXPECT_NE(report.toUtf8().find("Files of link l cannot be read: the link could not be loaded.\n"),
              std::string::npos)
        << report.toUtf8();
}

}  // namespace
}  // namespace ork::test
