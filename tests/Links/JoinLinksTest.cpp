/*
 * Tests links that are computed from field values rather than stored, over two small tables whose
 * last record holds NULL in "id", so that each expected list also shows what NULL does.
 */
#include <array>

#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

class JoinLinksTest : public LinkTest {
protected:
    JoinLinksTest() : mLeft(MakeTable("a", 2)), mRight(MakeTable("b", 3)) {
        AddRow(mLeft, {"NULL"});
        AddRow(mRight, {"NULL"});
    }

    LinkIdentity Identity() const {
        return {
            .database = mDatabase.get(), .id = -1, .name = "join", .registered = false, .temporary = true};
    }

    I_TableEx& mLeft;
    I_TableEx& mRight;
};

TEST_F(JoinLinksTest, APredicateLinksOnlyWhereItIsTrue) {
    // Record 2 of "a" holds 20 and passes, record 1 holds 10, and NULL is not true, so one left
    // record meets the four records of "b".
    const smart_ptr<I_Link> link =
        CreateLinkOnPredicate(Identity(), mLeft, mRight, *CompileTableExpression(mLeft, "id > 10"));
    EXPECT_EQ(Pairs(*link), "2-1 2-2 2-3 2-4");
    EXPECT_EQ(Items(link->FindLinked(1, mRight, mLeft)), RecIDs({2}));
}

TEST_F(JoinLinksTest, EqualValuesLinkThroughIndexesThatGoWithTheLink) {
    smart_ptr<I_Link> link = CreateLinkOnValues2(Identity(), std::array{mLeft.get_FieldPtr("id")},
                                                 std::array{mRight.get_FieldPtr("id")});
    link->Create();
    EXPECT_EQ(Pairs(*link), "1-1 2-2");
    // The count comes after the release, when the link's indexes must be gone.
    link.reset();
    EXPECT_EQ(mLeft.get_CompoundIndexCount() + mRight.get_CompoundIndexCount(), 0);
}

}  // namespace
}  // namespace ork::test
