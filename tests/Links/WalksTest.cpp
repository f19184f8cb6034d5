/*
 * Checks walks along a link from a table to itself: up to ancestors, down to descendants and
 * across to brothers. Each test gives Check the pairs of a graph and a list of walks, and Check
 * runs every walk in two forms. One form answers the records and the other the steps with their
 * levels, where a record may occur once for each way that leads to it. The graphs are a tree, one
 * with two ways to a record, and one with cycles.
 */
#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

using enum ELinkWalkKind;
constexpr std::uint32_t kAll = LinkWalk::kAllLevels;

class WalksTest : public LinkTest {
protected:
    struct Case {
        ELinkWalkKind kind;
        RecID start;
        // The cases show its parts in order: the depth, whether just the records at that depth
        // count, and whether the start is included, at level 0. With kAll and the second part set,
        // the last level reached counts.
        LinkWalk walk;
        RecIDs records;
        /// "record@level" for each step of the form that joins use.
        std::string steps;
    };

    // Makes the tables and the link by fixed names, so a test can call it once. The pairs are
    // (parent, child), with RecIDs from 1 to 9.
    void Check(std::initializer_list<RecordPair> inPairs, std::initializer_list<Case> inCases) {
        I_TableEx& table = MakeTable("node", 9);
        I_Link& link = MakeBinaryLink("tree", table, table, kMany, kMany);
        LinkAll(link, inPairs);
        for (const Case& walk : inCases) {
            SCOPED_TRACE(&walk - inCases.begin());
            EXPECT_EQ(Items(Find(Sides(link), walk)), walk.records);
            EXPECT_EQ(Steps(Sides(link), walk), walk.steps);
        }
    }

    static smart_ptr<I_RowSet> Find(I_Link2& inLink, const Case& inCase) {
        // A kind without a case of its own is walked as descendants.
        switch (inCase.kind) {
            case kAncestors: return inLink.FindAncestors(inCase.start, inCase.walk);
            case kBrothers: return inLink.FindBrothers(inCase.start, inCase.walk);
            default: return inLink.FindDescendants(inCase.start, inCase.walk);
        }
    }

    static std::string Steps(I_Link2Ex& inLink, const Case& inCase) {
        std::vector<WalkStep> steps;
        inLink.AppendWalk(inCase.kind, inCase.start, inCase.walk, steps);
        std::string text;
        for (const auto& [record, level] : steps) {
            text += (text.empty() ? "" : " ") + std::to_string(record) + "@" + std::to_string(level);
        }
        return text;
    }
};

TEST_F(WalksTest, WalksATree) {
    // The level of a brother is the number of steps up to the shared ancestor: 4 and 5 meet at 2,
    // one up, while 4 and 6 meet at 1, two up.
    Check({{1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {4, 7}},
          {
              {kAncestors, 7, {kAll}, {4, 2, 1}, "4@1 2@2 1@3"},
              {kAncestors, 7, {2, true, true}, {2, 7}, "2@2 7@0"},
              {kAncestors, 7, {4, true}, {}, ""},
              {kAncestors, 7, {kAll, true}, {1}, "1@3"},
              {kAncestors, 1, {kAll, true}, {}, ""},
              {kDescendants, 1, {2}, {2, 3, 4, 5, 6}, "2@1 3@1 4@2 5@2 6@2"},
              {kDescendants, 1, {0, false, true}, {1}, "1@0"},
              {kBrothers, 4, {1}, {5}, "5@1"},
              {kBrothers, 4, {kAll, false, true}, {4, 5, 6}, "5@1 6@2 4@0"},
              {kBrothers, 4, {2, true}, {6}, "6@2"},
              {kBrothers, 4, {3, true}, {}, ""},
              {kBrothers, 7, {kAll}, {}, ""},
          });
    // Both starts lead to 1, yet it is answered once.
    EXPECT_EQ(Items(Sides(Link("tree")).FindAncestors(ArraySet(RecIDs{5, 6}), {})), RecIDs({2, 1, 3}));
    I_Link& flat = MakeBinaryLink("flat", Table("node"), MakeTable("other", 0), kOne, kMany);
    EXPECT_ERROR(ERR_LINK_MUST_BE_RECURSIVE, Sides(flat).FindDescendants(1, {}));
}

TEST_F(WalksTest, TwoWaysToARecordAreNoCycle) {
    // Record 3 is a child of 1 and also of 2, so it has steps at levels 1 and 2, and so 4 has them
    // at 2 and 3.
    Check({{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {
                                                {kDescendants, 1, {kAll}, {2, 3, 4}, "2@1 3@1 3@2 4@2 4@3"},
                                                {kDescendants, 1, {kAll, true}, {4}, "4@3"},
                                            });
}

TEST_F(WalksTest, AWalkOverACycleEnds) {
    // The walk of all levels comes back to 1 at level 3 and does not go round again. Asked for
    // level 4 alone, it does pass the start: 1, 2, 3, 1, 2.
    Check({{1, 2}, {2, 3}, {3, 1}, {3, 4}, {5, 5}},
          {
              {kDescendants, 1, {kAll}, {2, 3, 1, 4}, "2@1 3@2 1@3 4@3"},
              {kDescendants, 1, {4, true}, {2}, "2@4"},
              {kAncestors, 4, {kAll, true}, {1}, "1@3"},
              {kAncestors, 5, {kAll}, {5}, "5@1"},
              {kBrothers, 4, {kAll}, {1}, "1@1"},
          });
}

}  // namespace
}  // namespace ork::test
