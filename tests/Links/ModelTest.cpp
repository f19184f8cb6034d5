// Random linking, unlinking, adding and deleting, on each kind of link, against a set of pairs.

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "tests/Links/LinkTest.h"

namespace ork::test {
namespace {

// leftType tells how many left partners a right record may have, and rightType how many right
// partners a left record may have, as LinkPair reads them: in OneToMany a right record takes one
// left partner.
struct Shape {
    const char* name;
    ELinkKind kind;
    ELinkType leftType;
    ELinkType rightType;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Shape& inShape, std::ostream* ioStream) {
    *ioStream << inShape.name;
}

// The types of ObjectPtr and ForeignKey are not passed to the calls that make those links; the
// model needs them to know that a right record holds one reference.
constexpr Shape kShapes[] = {
    {"OneToOne", ELinkKind::kBinary, kOne, kOne},
    {"OneToMany", ELinkKind::kBinary, kOne, kMany},
    {"ManyToOne", ELinkKind::kBinary, kMany, kOne},
    {"ManyToMany", ELinkKind::kBinary, kMany, kMany},
    {"OrderedOneToMany", ELinkKind::kBinaryWithOrder, kOne, kMany},
    {"OrderedManyToMany", ELinkKind::kBinaryWithOrder, kMany, kMany},
    {"ObjectPtr", ELinkKind::kObjectPtr, kOne, kMany},
    {"ForeignKey", ELinkKind::kOnValues, kOne, kMany},
};

// The sides index a Pair and mRecords, and 1 - side gives the other one, so they must stay 0 and
// 1.
constexpr int kLeft = 0;
constexpr int kRight = 1;
using Pair = std::array<RecID, 2>;

class ModelTest : public LinkTest, public testing::WithParamInterface<Shape> {
protected:
    // mRandom and mLastKey carry on from one run to the next, so a run does not repeat the steps
    // of the one before. The loop stops after a failure, since later steps would build on a model
    // that no longer fits.
    void Run(EOnDeletion inRule, bool inIsOneTable, int inOwner) {
        SCOPED_TRACE(testing::Message() << "rule " << static_cast<int>(inRule) << ", one table "
                                        << inIsOneTable << ", owner " << inOwner);
        Begin(inRule, inIsOneTable, inOwner);
        for (int step = 1; step <= 300 && !HasFailure(); ++step) {
            TakeStep();
            // Step 150 is also a multiple of 30, so the comparison right after this reads the
            // reopened database.
            if (step == 150) {
                Reopen();
            }
            if (step % 30 == 0) {
                Compare();
            }
        }
        EXPECT_TRUE(IsSound());
    }

    bool IsBinary() const {
        return GetParam().kind != ELinkKind::kObjectPtr && GetParam().kind != ELinkKind::kOnValues;
    }
    bool IsManyToMany() const { return GetParam().leftType == kMany && GetParam().rightType == kMany; }

private:
    void Begin(EOnDeletion inRule, bool inIsOneTable, int inOwner) {
        mDatabase->DropTable(mDatabase->FindTable("right"));
        mDatabase->DropTable(mDatabase->FindTable("left"));
        mRule = inRule;
        mIsOneTable = inIsOneTable;
        mOwner = inOwner;
        mRecords = {};
        mPairs.clear();

        I_TableEx& left = MakeTable("left", 0);
        I_TableEx& right = inIsOneTable ? left : MakeTable("right", 0);
        const Shape& shape = GetParam();
        if (IsBinary()) {
            MakeBinaryLink("link", left, right, shape.leftType, shape.rightType, inRule, shape.kind)
                .put_Owner(&TableOf(inOwner));
        } else if (shape.kind == ELinkKind::kObjectPtr) {
            // The left table is the one pointed at and the right one gets the field, so the left
            // RecID of a pair is the target.
            MakePointer("link", left, right, inRule);
        } else {
            MakeForeignKey("link", left, right, inRule);
        }
    }

    I_TableEx& TableOf(int inSide) const { return Table(inSide == kLeft || mIsOneTable ? "left" : "right"); }
    // With one table both sides share the set at kLeft, and the one at kRight stays empty.
    std::set<RecID>& RecordsOf(int inSide) { return mRecords[mIsOneTable ? kLeft : inSide]; }

    // The set must not be empty, as a remainder by 0 is undefined. TakeStep sees to it: it adds a
    // row while either side has none and looks at mPairs before it picks a pair.
    template <class Item>
    Item Pick(const std::set<Item>& inItems) {
        return *std::next(inItems.begin(), mRandom() % inItems.size());
    }

    // mPairs is sorted, so the partners come out in ascending order for either side, which Compare
    // relies on.
    RecIDs PartnersOf(int inSide, RecID inRecID) const {
        RecIDs partners;
        for (const Pair& pair : mPairs) {
            if (pair[inSide] == inRecID) {
                partners.push_back(pair[1 - inSide]);
            }
        }
        return partners;
    }

    // Of 100 throws, 30 add a row, 45 link, 7 unlink, 17 delete one record and 1 empties a table.
    // With no pair to unlink, those 7 delete a record instead.
    void TakeStep() {
        const int side = mRandom() % 2;
        const unsigned dice = mRandom() % 100;
        if (dice < 30 || RecordsOf(kLeft).empty() || RecordsOf(kRight).empty()) {
            RecordsOf(side).insert(AddRow(TableOf(side), {std::to_string(++mLastKey)}));
        } else if (dice < 75) {
            LinkPair({Pick(RecordsOf(kLeft)), Pick(RecordsOf(kRight))});
        } else if (dice < 82 && !mPairs.empty()) {
            const Pair pair = Pick(mPairs);
            Link("link").UnlinkRecords({pair[kLeft], pair[kRight]});
            mPairs.erase(pair);
        } else if (dice < 99) {
            const RecID recID = Pick(RecordsOf(side));
            Delete(side, {recID}, [&] { TableOf(side).DeleteRecord(recID); });
        } else {
            Delete(side, RecordsOf(side), [&] { TableOf(side).DeleteAllRecords(); });
        }
    }

    // Works out the expected outcome from the pairs before it touches the database. A repeated
    // pair is tested before a full side, because in a OneToOne link it is both and must give the
    // first error. For a pointer with (1, 5) held, linking (2, 5) finds the side full but
    // succeeds: (1, 5) goes and (2, 5) comes in.
    void LinkPair(Pair inPair) {
        const auto link = [&] { Link("link").LinkRecords({inPair[kLeft], inPair[kRight]}); };
        const bool isFull = (GetParam().rightType == kOne && !PartnersOf(kLeft, inPair[kLeft]).empty()) ||
                            (GetParam().leftType == kOne && !PartnersOf(kRight, inPair[kRight]).empty());
        if (mPairs.contains(inPair)) {
            EXPECT_ERROR(ERR_LINKED_RECORDS_ALREADY_LINKED, link());
        } else if (isFull && IsBinary()) {
            EXPECT_ERROR(ERR_LINK_POWER_VIOLATION, link());
        } else {
            link();
            // A pointer is simply redirected.
            std::erase_if(mPairs,
                          [&](const Pair& inOld) { return isFull && inOld[kRight] == inPair[kRight]; });
            mPairs.insert(inPair);
        }
    }

    /// The partners that the rule protects or takes along when the record is deleted.
    RecIDs DependentsOf(int inSide, RecID inRecID) const {
        // Between two tables the rule acts from the owner's side; deleting a record of the other
        // side just drops its pairs.
        if (!mIsOneTable) {
            return inSide == mOwner ? PartnersOf(inSide, inRecID) : RecIDs();
        }
        // In one table inSide does not matter: the record is taken as the end of type kOne, so
        // ManyToOne looks up its left partners. In ManyToMany either end counts, so the partners
        // of both directions are joined.
        RecIDs dependents = PartnersOf(GetParam().leftType == kOne ? kLeft : kRight, inRecID);
        if (IsManyToMany()) {
            std::ranges::copy(PartnersOf(kLeft, inRecID), std::back_inserter(dependents));
        }
        // A row whose foreign key names itself does not hold itself. For the other kinds such a
        // pair counts, so kRestrict refuses the delete.
        if (GetParam().kind == ELinkKind::kOnValues) {
            std::erase(dependents, inRecID);
        }
        return dependents;
    }

    // inRecords must be a copy: TakeStep passes the very set that Forget erases from while the
    // loop below runs.
    template <class Action>
    void Delete(int inSide, std::set<RecID> inRecords, Action inDelete) {
        const auto isHeld = [&](RecID inRecID) { return !DependentsOf(inSide, inRecID).empty(); };
        // One held record refuses the whole delete and leaves the model as it was, even if its
        // partner is among the records to go. kDefault is modelled like kSetNull: the delete
        // succeeds and the pairs vanish.
        if (mRule == EOnDeletion::kRestrict && std::ranges::any_of(inRecords, isHeld)) {
            EXPECT_THROW(inDelete(), xException);
            return;
        }
        inDelete();
        for (const RecID recID : inRecords) {
            Forget(inSide, recID);
        }
    }

    void Forget(int inSide, RecID inRecID) {
        // The dependents must be read before the pairs go, or a cascade would find none. Erasing
        // the pairs before the recursion also ends it on a cycle: with (1, 2) and (2, 1) in one
        // table, forgetting 1 removes both, so 2 has no dependents left.
        const RecIDs dependents = mRule == EOnDeletion::kCascade ? DependentsOf(inSide, inRecID) : RecIDs();
        RecordsOf(inSide).erase(inRecID);
        std::erase_if(mPairs, [&](const Pair& inPair) {
            return inPair[inSide] == inRecID || (mIsOneTable && inPair[1 - inSide] == inRecID);
        });
        for (const RecID dependent : dependents) {
            Forget(1 - inSide, dependent);
        }
    }

    void Compare() {
        I_Link& link = Link("link");
        EXPECT_EQ(link.get_Count(), mPairs.size());
        for (const int side : {kLeft, kRight}) {
            const I_TableEx& from = TableOf(side);
            const I_TableEx& to = TableOf(1 - side);
            // In one table from and to are the same, so the direction alone tells the two ends
            // apart.
            const auto direction =
                side == kLeft ? ERecursionDirection::kToChild : ERecursionDirection::kToParent;
            ASSERT_EQ(Items(from.SelectAllRecords()), RecIDs(RecordsOf(side).begin(), RecordsOf(side).end()));
            std::set<RecID> all;
            for (const RecID recID : RecordsOf(side)) {
                RecIDs found = Items(link.FindLinked(recID, from, to, direction));
                // The partners are compared as a set, so the order that an ordered link keeps is
                // not checked here.
                std::ranges::sort(found);
                EXPECT_EQ(found, PartnersOf(side, recID));
                EXPECT_EQ(link.CountLinked(recID, from, to, direction), found.size());
                all.insert(found.begin(), found.end());
            }
            EXPECT_EQ(Items(link.FindAllLinked(from, to, direction)), RecIDs(all.begin(), all.end()));
        }
    }

    std::mt19937 mRandom{2024};
    EOnDeletion mRule = EOnDeletion::kSetNull;
    bool mIsOneTable = false;
    int mOwner = kLeft;
    int mLastKey = 0;
    std::array<std::set<RecID>, 2> mRecords;
    std::set<Pair> mPairs;
};

TEST_P(ModelTest, AgreesWithASetOfPairs) {
    using enum EOnDeletion;
    // A rule gets three runs on a binary shape and two on the others: 12 in all for OneToOne, 8
    // for ObjectPtr, and 9 for ManyToMany, which skips kCascade.
    for (const EOnDeletion rule : {kSetNull, kCascade, kRestrict, kDefault}) {
        if (rule == kCascade && IsManyToMany()) {
            continue;
        }
        Run(rule, /*inIsOneTable=*/false, kLeft);
        Run(rule, /*inIsOneTable=*/true, kLeft);
        if (IsBinary()) {
            Run(rule, /*inIsOneTable=*/false, kRight);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModelTest, testing::ValuesIn(kShapes));

}  // namespace
}  // namespace ork::test
