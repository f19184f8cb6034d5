/*
 * Checks joins described as pairs of operands, where each pair has a link or none, and a join
 * type. The fixture makes three small tables and links them on equal values; tests vary the order
 * of pairs, the sides, the records of an operand and the kind of link, then compare the joined
 * rows as text. Operands are shared by pointer, so a change to one shows in each pair that uses
 * it.
 */
#include "ORK/prot/Structure/Tables/Joins/ORK_LinkWalkTable.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "tests/Derived/DerivedTest.h"

namespace ork::test {
namespace {

using enum EJoinType;

class JoinPairs : public DerivedTest {
protected:
    static smart_ptr<JoinOperand> AllOf(I_TableEx& inTable, const String& inAlias = {}) {
        return MakeRef<JoinOperand>(TableOrAlias{&inTable, inAlias}, inTable.SelectAllRecords());
    }

    /// Links the last field of the second operand to the first field of the first.
    JoinPair On(const smart_ptr<JoinOperand>& inLeft, EJoinType inType,
                const smart_ptr<JoinOperand>& inRight) {
        const LinkIdentity identity{mDatabase.get(), mDatabase->get_NextLinkID(true), "L", false, true};
        I_FieldEx& key = *inLeft->mTable.table->get_Fields().front();
        return {inLeft, inRight,
                CreateLinkOnValues(identity, key, *inRight->mTable.table->get_Fields().back()), inType};
    }

    const smart_ptr<JoinOperand> mA = AllOf(MakeTable("a", "k LONG", {{"1"}, {"2"}, {"3"}}));
    const smart_ptr<JoinOperand> mB = AllOf(MakeTable("b", "k LONG", {{"3"}, {"2"}}));
    const smart_ptr<JoinOperand> mC = AllOf(MakeTable("c", "k LONG", {{"3"}, {"4"}}));
};

TEST_F(JoinPairs, PairsComeInAnyOrderAndColumnsInTheCallers) {
    // The inner join leaves 2 and 3, and the second pair keeps each row of c: 3 finds its match, 4
    // gets NULLs.
    const JoinPair chain[] = {On(mA, kInnerJoin, mB), On(mC, kLeftOuterJoin, mB)};
    EXPECT_EQ(Show(*Join(chain)), "3,3,3 NULL,NULL,4");
    const smart_ptr<JoinOperand> order[] = {mC, mA, mB};
    EXPECT_EQ(Show(*Join(chain, {.tables = order})), "3,3,3 4,NULL,NULL");

    // The last pair meets two tables that are already joined, so it only filters. After the second
    // pair b and c are 3 beside any of a's 1, 2 and 3, and a = c leaves one row.
    const JoinPair cycle[] = {{mA, mB, nullptr, kCrossJoin}, On(mB, kInnerJoin, mC), On(mA, kInnerJoin, mC)};
    EXPECT_EQ(Show(*Join(cycle)), "3,3,3");

    // Under its alias the same table counts as another operand, so the two pairs have none in
    // common.
    const JoinPair apart[] = {On(mA, kInnerJoin, mB), On(mC, kInnerJoin, AllOf(*mA->mTable.table, "x"))};
    EXPECT_ERROR(ERR_LINK_TABLES_NOT_LINKED, Join(apart));
}

TEST_F(JoinPairs, AnOuterJoinKeepsWhatItsOwnConditionLeftOut) {
    mA->mRecords = SetOf({2});
    EXPECT_EQ(Show(*Join(On(mA, kLeftOuterJoin, mB))), "2,2");
    // Marks the narrowed records as a result of the join's own condition. Records 1 and 3 then
    // return with NULLs instead of being left out.
    mA->mIsRestricted = true;
    EXPECT_EQ(Show(*Join(On(mA, kLeftOuterJoin, mB))), "2,2 1,NULL 3,NULL");
}

TEST_F(JoinPairs, ParentsStayParentsWhicheverSideLeads) {
    I_TableEx& tree = MakeTable("tree", "id LONG, parent LONG", {{"1", "NULL"}, {"2", "1"}, {"3", "2"}});
    const JoinPair pair = On(AllOf(tree, "parent"), kInnerJoin, AllOf(tree, "child"));
    // Only child 2 remains, whose parent is 1. Reversing the pair swaps the columns but not who is
    // the parent.
    pair.right->mRecords = SetOf({2});
    EXPECT_EQ(Show(*Join(pair)), "1,NULL,2,1");
    EXPECT_EQ(Show(*Join(pair.Reversed())), "2,1,1,NULL");
    EXPECT_EQ(pair.BuildExplainString(), "[parent] INNER JOIN [child] ON [L]");
}

TEST_F(JoinPairs, StoredPairsAreFollowedFromEitherSide) {
    const auto properties = Create_Binary_Link_Properties(*mA->mTable.table, *mC->mTable.table,
                                                          ELinkType::kMany, ELinkType::kMany);
    const smart_ptr<I_Link> link = mDatabase->CreateLink("pairs", ELinkKind::kBinary, properties.get());
    // Takes record IDs, not values: record 2 of c holds 4, so both stored pairs lead to 4.
    link->LinkRecords({1, 2});
    link->LinkRecords({3, 2});
    EXPECT_EQ(Show(*Join({mA, mC, link, kInnerJoin})), "1,4 3,4");
    EXPECT_EQ(Show(*Join({mC, mA, link, kFullOuterJoin})), "3,NULL 4,1 4,3 NULL,2");

    // The cross join makes all six rows first, and the link then keeps the two that are stored as
    // pairs.
    const JoinPair cycle[] = {{mA, mC, nullptr, kCrossJoin}, {mC, mA, link, kInnerJoin}};
    EXPECT_EQ(Show(*Join(cycle)), "1,4 3,4");
}

TEST_F(JoinPairs, AWalkShowsTheRecordsThatItReaches) {
    I_TableEx& tree = MakeTable("tree", "id LONG, parent LONG", {{"1", "NULL"}, {"2", "1"}, {"3", "2"}});
    const smart_ptr<I_Link> link = On(AllOf(tree), kInnerJoin, AllOf(tree)).link;
    // Record 1 leads to 2 and 3, and record 2 leads to 3 again. A record reached from two starts
    // is shown twice.
    EXPECT_EQ(Show(*MakeLinkWalkTable(*link, ELinkWalkKind::kDescendants, *SetOf({1, 2}), {})),
              "2,1 3,2 3,2");
}

}  // namespace
}  // namespace ork::test
