/*
 * Checks object pointers, fields that hold the RecID of a record in a target table and behave as
 * links. The tests write through rows, through the link and through the pointer's own interface,
 * then look at the rows, the link count or the diagnosis. Where a test reopens the database, it
 * looks its tables and links up again by name, so what it reads has survived the reopening.
 */
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

class ObjectPtrTest : public LinkTest {
protected:
    // The link and the pointer field are two interfaces of one object, so inLinkName must name a
    // pointer link: the result of the query is dereferenced unchecked.
    I_FldObjectPtr& Pointer(const String& inLinkName) const {
        return *QueryAs<I_FldObjectPtr>(&Link(inLinkName));
    }
};

TEST_F(ObjectPtrTest, PointsOnlyAtRecordsThatExist) {
    I_TableEx& target = MakeTable("target", 2);
    I_TableEx& owner = MakeTable("owner", 0);
    I_Link& link = MakePointer("ptr", target, owner, EOnDeletion::kDefault, kFieldNullable | kFieldUnique);
    EXPECT_EQ(link.get_OnDeletion(), EOnDeletion::kSetNull);
    AddRow(owner, {"1", "2"});
    AddRow(owner, {"2", "NULL"});
    // The target has records 1 and 2, so 3 is refused on each way in: a new row, an update and the
    // pointer itself.
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, AddRow(owner, {"3", "3"}));
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, Update(owner, 2, {"2", "3"}));
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, Pointer("ptr").put_TargetRecID(3));
    // Record 1 of the owner already points at 2 and the field is unique, so record 2 cannot.
    // Moving it to 1 below is free.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, link.LinkRecords({2, 2}));

    link.LinkRecords({1, 2});
    EXPECT_TRUE(IsSound());
    target.DeleteAllRecords();
    EXPECT_EQ(ReadRows(owner), Rows({{"1", "NULL"}, {"2", "NULL"}}));
}

// Deleting a1 takes b1, which points at it, then a2, which points at b1, then b2, which points at
// a2. b2 is the target of a1, already on its way out, so the cascade must stop there. a3 points at
// nothing and stays.
TEST_F(ObjectPtrTest, ACascadeThroughTwoTablesThatPointAtEachOtherEnds) {
    I_TableEx& a = MakeTable("a", 3);
    I_TableEx& b = MakeTable("b", 2);
    LinkAll(MakePointer("to_a", a, b, EOnDeletion::kCascade), {{1, 1}, {2, 2}});
    LinkAll(MakePointer("to_b", b, a, EOnDeletion::kCascade), {{1, 2}, {2, 1}});
    a.DeleteRecord(1);
    EXPECT_EQ(ReadRows(a), Rows({{"30", "NULL"}}));
    EXPECT_EQ(b.get_RecordCount(), 0u);
}

TEST_F(ObjectPtrTest, FollowsChangesOfItsTargetAndItsField) {
    I_TableEx& owner = MakeTable("owner", 2);
    LinkAll(MakePointer("ptr", MakeTable("first", 2), owner, EOnDeletion::kRestrict), {{1, 1}, {2, 2}});
    {
        // With the flag off the stored RecIDs outlive the change of target. Of the pointers 1 and
        // 2 just the first finds a record in the new table, hence the single pair 1-1 below.
        const StValue keepPointers(gOnChangeTypeZeroedObjectPtr, false);
        Pointer("ptr").put_Target(&MakeTable("second", 1));
    }
    Link("ptr").put_Name("renamed");
    Reopen();
    EXPECT_EQ(Table("first").get_LinkCount(), 0);
    EXPECT_EQ(Pairs(Link("renamed")), "1-1");
    // The kRestrict rule has moved to the new target along with the pointer.
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, Table("second").DeleteRecord(1));

    mDatabase->DropTable(&Table("second"));
    Reopen();
    EXPECT_FALSE(Pointer("renamed").get_Target());
    Table("owner").DeleteRecord(1);
    EXPECT_EQ(ReadRows(Table("owner")), Rows({{"20", "NULL"}}));

    // The link lives as long as the field is a pointer: converting it to a number removes the
    // link, and converting it back with a target makes one again.
    Table("owner").ConvertField(*Table("owner").get_Field("ptr"), EValueType::kLong, kFieldNullable);
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
    const auto properties = MakeProperties({MakeRef<Prop_Target>(&Table("first"))});
    Table("owner").ConvertField(*Table("owner").get_Field("ptr"), EValueType::kObjectPtr, kFieldNullable,
                                properties.get());
    Reopen();
    EXPECT_EQ(LinkTableNamesText(*mDatabase->get_Link(1)), "first owner ");
    Table("owner").DropField(*Table("owner").get_Field("ptr"));
    Reopen();
    EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
}

TEST_F(ObjectPtrTest, DiagnosisFindsADanglingPointer) {
    I_TableEx& owner = MakeTable("owner", 1);
    MakePointer("ptr", MakeTable("target", 1), owner);
    // The target has one record, so the 2 assigned here points at nothing, which IsSound must
    // notice.
    owner.AssignFieldValue(*owner.get_FieldPtr("ptr"), RecIDs{1}, *CreateValueULong(2));
    EXPECT_FALSE(IsSound());
}

// A pointer whose field's files a loss left unopened, as a crash and a removed file do: the diagnosis says
// so, and fails for nothing.
TEST_F(ObjectPtrTest, DiagnosisReportsAPointerWhoseFieldCannotBeRead) {
    I_TableEx& owner = MakeTable("owner", 1);
    MakePointer("ptr", MakeTable("target", 1), owner);
    dynamic_cast<FldStorage&>(*owner.get_FieldPtr("ptr")->get_FldStorage()).ThrowOut();
    String report;
    // Starts as true, so that the check below passes only if Diagnose itself returned false.
    bool isSound = true;
    EXPECT_NO_THROW(isSound = mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kLow));
    EXPECT_FALSE(isSound);
    EXPECT_NE(report.toUtf8().find("Files of link ptr cannot be read: "), std::string::npos)
        << report.toUtf8();
}

}  // namespace
}  // namespace ork::test
