/*
 * Exercises the schema objects a database keeps besides table data: sequences, views, stored
 * procedures, types, the lists made for a dump, and the dependencies between them. The tests work
 * on the fixture's mDatabase, and those about persistence change objects, call Reopen() and look
 * them up again by name, since what was stored is what counts there. Dependencies are recorded
 * through Depend, which links a consumer to the goods it uses; the last two tests then follow what
 * a change or a release does along those links.
 */
#include <numeric>
#include <thread>

#include "ORK/publ/Database/ORK_SchemaObjectLists.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {
namespace {

using SchemaObjectsTest = DatabaseTest;
using Numbers = std::vector<std::int64_t>;

// Lets a sequence be given bounds and a step so large that adding the step twice to 0 would
// overflow a signed 64-bit integer.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Both QueryAs results are dereferenced unchecked, so ioConsumer must support I_Consumer and
// ioGoods I_Goods. A view can stand on either side, which is how chains are built.
template <class Consumer, class Goods>
void Depend(const smart_ptr<Consumer>& ioConsumer, const smart_ptr<Goods>& ioGoods) {
    QueryAs<I_Consumer>(ioConsumer)->AddGoods(*QueryAs<I_Goods>(ioGoods));
}

// An empty array is enough for a cached tree here, because the tests ask just whether the object
// still holds one.
smart_ptr<I_Unknown> SomeTree() {
    return MakeRef<ArrayOfSimples<int>>();
}

TEST_F(SchemaObjectsTest, SequencesStepWrapAndStop) {
    // Bounds are minimum, maximum, increment and start. A cycled sequence wraps to its start, not
    // its minimum: {0, 5, 1, 3} gives 3, 4, 5 and then 3 again. Without cycling the limit itself
    // is not handed out: {1, 3, 1, 1} gives 1 and 2, and the third draw fails.
    const struct {
        SequenceBounds bounds;
        bool isCycled;
        Numbers drawn;
    } cases[] = {
        {{1, 3, 1, 1}, true, {1, 2, 3, 1, 2}},
        {{1, 3, 1, 1}, false, {1, 2}},
        {{1, 10, -3, 10}, true, {10, 7, 4, 1, 10}},
        {{0, 5, 1, 3}, true, {3, 4, 5, 3}},
        {{-kLargest, kLargest, kLargest, 0}, false, {0}},
    };
    for (const auto& test : cases) {
        const auto sequence =
            mDatabase->CreateSequence("", {.mBounds = test.bounds, .mIsCycled = test.isCycled});
        SCOPED_TRACE(sequence->get_Name());
        for (const std::int64_t expected : test.drawn) {
            EXPECT_EQ(sequence->NextValue(), expected);
            EXPECT_EQ(sequence->get_LastValue(), expected);
        }
        if (!test.isCycled) {
            EXPECT_ERROR(ERR_SEQUENCE_LIMIT_REACHED, sequence->NextValue());
        }
    }
}

TEST_F(SchemaObjectsTest, SequencesRefuseBadValues) {
    const auto create = [&](SequenceBounds inBounds) { return mDatabase->CreateSequence("s", {inBounds}); };
    // The minimum 5 above the maximum 1 is wrong here too, so this also fixes that the increment
    // is checked before the bounds.
    EXPECT_ERROR(ERR_SEQUENCE_BAD_INCREMENT_VALUE, create({5, 1, 0, 1}));
    EXPECT_ERROR(ERR_SEQUENCE_BOUNDARY_ERROR, create({5, 1, 1, 1}));
    // Equal bounds are accepted as a range of one value; it is the start 11, outside 10 to 10,
    // that is refused.
    EXPECT_ERROR(ERR_SEQUENCE_BAD_START_VALUE, create({10, 10, 1, 11}));
    // The value 4 lies within 1 to 10 but before the start 5, and is refused for that. The
    // sequence "s" itself was created and stays, which the next check needs for its name clash
    // with "S".
    EXPECT_ERROR(ERR_SEQUENCE_BAD_VALUE, create({1, 10, 1, 5})->put_CurrentValue(4));
    EXPECT_ERROR(ERR_SEQUENCE_NAME_NOT_UNIQUE, mDatabase->CreateSequence("t")->put_Name("S"));
}

TEST_F(SchemaObjectsTest, SequenceGoesOnAfterReopening) {
    const smart_ptr<I_Sequence> sequence = mDatabase->CreateSequence("old");
    sequence->Alter({.mMin = -100, .mMax = 100, .mIncrement = -5, .mStart = 50});
    sequence->put_IsCycled(true);
    sequence->put_Name("new");
    // Draws the start value 50, so that the first draw after reopening must be 50 - 5 = 45. A 50
    // there would mean that the position was lost.
    sequence->NextValue();
    // Must not reach the file: the count of 1 after reopening depends on it.
    mDatabase->CreateSequence("scratch", {.mIsTemporary = true});

    Reopen();
    ASSERT_EQ(mDatabase->get_SequenceCount(), 1u);
    I_Sequence& loaded = *mDatabase->FindSequence("new");
    EXPECT_EQ(loaded.NextValue(), 45);
    EXPECT_EQ(loaded.get_MinValue(), -100);
    EXPECT_TRUE(loaded.get_IsCycled());
}

TEST_F(SchemaObjectsTest, ThreadsDrawDistinctValues) {
    constexpr int kDraws = 2000;
    const smart_ptr<I_Sequence> sequence = mDatabase->CreateSequence("s");
    Numbers drawn(2 * kDraws);
    // Each thread fills its own half of the vector, from 0 or from kDraws, so the sequence is the
    // one object they contend for.
    const auto draw = [&](int inFirst) {
        std::generate_n(&drawn[inFirst], kDraws, [&] { return sequence->NextValue(); });
    };
    std::thread other(draw, kDraws);
    draw(0);
    other.join();

    Numbers expected(drawn.size());
    // A default sequence starts at 1 and steps by 1, so 4000 draws must sort to exactly 1 to 4000.
    // A value drawn twice or skipped breaks the equality.
    std::iota(expected.begin(), expected.end(), 1);
    std::ranges::sort(drawn);
    EXPECT_EQ(drawn, expected);
}

TEST_F(SchemaObjectsTest, ViewTextIsNormalised) {
    // Just the words before VIEW are rewritten: comments, TEMPORARY and a bare REPLACE go, and
    // CREATE is put in capitals. From VIEW onwards the text keeps its case, and neither REPLACE()
    // in the body nor "view" inside a comment may be taken for the keyword.
    const std::pair<const char*, const char*> cases[] = {
        {"create view v as select 1", "CREATE view v as select 1"},
        {"create or replace view v", "CREATE OR REPLACE view v"},
        {"  CREATE TEMPORARY VIEW v", "CREATE VIEW v"},
        {"REPLACE VIEW v", "CREATE VIEW v"},
        {"CREATE VIEW v AS SELECT REPLACE(a, 'x', 'y')", "CREATE VIEW v AS SELECT REPLACE(a, 'x', 'y')"},
        {"/* review: replace this view, ßß */ CREATE -- a view\n VIEW v", "CREATE VIEW v"},
    };
    const smart_ptr<I_View> view = mDatabase->CreateView("v", "CREATE VIEW v");
    for (const auto& [given, stored] : cases) {
        view->put_SqlText(given);
        EXPECT_EQ(view->get_SqlText(), stored);
    }
}

TEST_F(SchemaObjectsTest, ViewsProceduresAndTypesSurvive) {
    const String longText = "CREATE VIEW v AS SELECT '" + String(600, u'x') + "'";
    mDatabase->CreateView("old", longText)->put_Name("v");
    mDatabase->CreateView("scratch", "CREATE VIEW scratch", {}, nullptr, /*inTemporary=*/true);
    mDatabase->DropView(mDatabase->CreateView("dropped", "CREATE VIEW dropped"));
    const smart_ptr<I_StoredProcedure> function = mDatabase->CreateStoredProcedure("f", longText);
    // Replaces a much longer text, and its outer spaces must survive: a procedure's text is not
    // normalised as a view's is.
    function->put_SqlText(" short ");
    function->put_IsUDF(true);
    function->put_UDFResultLength(255);
    mDatabase->CreateType("colour", ETypeCategory::kEnumerated)->put_Name("shade");
    EXPECT_ERROR(ERR_TYPE_HAS_INTERNAL_CATEGORY, mDatabase->DropType(mDatabase->get_Type(1)));

    Reopen();
    ASSERT_EQ(mDatabase->get_ViewCount(), 1u);
    EXPECT_EQ(mDatabase->FindView("v")->get_SqlText(), longText);
    // IDs handed out after reopening must continue above those loaded.
    EXPECT_GT(mDatabase->CreateView("next", "CREATE VIEW next")->get_ID(),
              mDatabase->FindView("v")->get_ID());
    const I_StoredProcedure& loaded = *mDatabase->FindStoredProcedure("F");
    EXPECT_EQ(loaded.get_SqlText(), " short ");
    EXPECT_TRUE(loaded.get_IsUDF());
    EXPECT_EQ(loaded.get_UDFResultLength(), 255u);
    // The type made here comes after nine that the database has by itself, so this position shifts
    // if their number changes.
    EXPECT_EQ(mDatabase->FindType("shade"), mDatabase->get_Type(10).get());
}

TEST_F(SchemaObjectsTest, DumpListsLeaveTemporaryObjectsOutAndSortOnlyWhenAsked) {
    // Created in an order that is not alphabetical, so that creation order and sorted order can be
    // told apart.
    for (const char* name : {"b", "c", "a"}) {
        mDatabase->CreateTable(name);
        mDatabase->CreateView(String("v") + name, String("CREATE VIEW v") + name);
        mDatabase->CreateIndexStyle(String("s") + name);
    }
    mDatabase->CreateTable("scratch", ETableKind::kTemporary);
    mDatabase->CreateView("vscratch", "CREATE VIEW vscratch", {}, nullptr, /*inTemporary=*/true);
    mDatabase->CreateIndexStyle("sscratch", /*inTemporary=*/true);

    const auto names = [](const auto& inObjects) {
        std::vector<String> result;
        for (const auto* object : inObjects) {
            result.push_back(object->get_Name());
        }
        return result;
    };
    using Names = std::vector<String>;
    for (const EDumpSortOrder order : {EDumpSortOrder::kNone, EDumpSortOrder::kByName}) {
        // Changes the global setting for one pass of the loop and puts the old value back at the
        // end of the scope, so other tests do not see it.
        const StValue sortOrder(gDumpSortOrder, order);
        // The Collect functions keep creation order under both settings; the Get functions checked
        // below are the ones that heed the sort order.
        EXPECT_EQ(names(CollectUserTablesForDump(*mDatabase)), (Names{"b", "c", "a"}));
        EXPECT_EQ(names(CollectViewsForDump(*mDatabase)), (Names{"vb", "vc", "va"}));
        EXPECT_EQ(names(CollectIndexStylesForDump(*mDatabase)), (Names{"sb", "sc", "sa"}));
        const bool isSorted = order == EDumpSortOrder::kByName;
        const auto expected = [&](Names inSorted, Names inUnsorted) {
            return isSorted ? inSorted : inUnsorted;
        };
        EXPECT_EQ(names(GetUserTablesForDump(*mDatabase)), expected({"a", "b", "c"}, {"b", "c", "a"}));
        EXPECT_EQ(names(GetViewsForDump(*mDatabase)), expected({"va", "vb", "vc"}, {"vb", "vc", "va"}));
        EXPECT_EQ(names(GetIndexStylesForDump(*mDatabase)), expected({"sa", "sb", "sc"}, {"sb", "sc", "sa"}));
        EXPECT_EQ(CollectTablesForDump(*mDatabase).size(), CollectUserTablesForDump(*mDatabase).size() +
                                                               CollectSystemTablesForDump(*mDatabase).size());
        EXPECT_TRUE(GetProceduresForDump(*mDatabase).empty());
    }
}

TEST_F(SchemaObjectsTest, ChangeInvalidatesTheWholeChainOfDependants) {
    const smart_ptr<I_Table> table = mDatabase->CreateTable("t");
    const smart_ptr<I_View> view = mDatabase->CreateView("v", "CREATE VIEW v", {}, SomeTree());
    const smart_ptr<I_StoredProcedure> procedure = mDatabase->CreateStoredProcedure("p", "", SomeTree());
    Depend(view, table);
    // Repeating a dependency must not add a second consumer, hence the count of 1 below.
    Depend(view, table);
    Depend(procedure, view);
    // Makes a cycle, as a recursive procedure would; walking the dependants has to end all the
    // same.
    Depend(procedure, procedure);
    EXPECT_EQ(QueryAs<I_Goods>(table)->get_ConsumerCount(), 1u);
    EXPECT_ERROR(ERR_TABLE_IN_USE, mDatabase->DropTable(table));

    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    QueryAs<I_Goods>(table)->CheckConsumers("Alter table");
    // Detaches the warnings array again, so that later statements do not report into it.
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_FALSE(view->get_CachedTree());
    EXPECT_FALSE(procedure->get_CachedTree());
    // Two objects lose their trees, yet one warning is given, for the view that uses the table
    // directly.
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_NE(warnings->get_ItemAt(1).find(u"View v may be affected"), String::kNotFound);
    // The same drop was refused before CheckConsumers; it succeeds now because the view no longer
    // counts as a consumer of the table.
    mDatabase->DropTable(table);
}

TEST_F(SchemaObjectsTest, AutoDroppedSequenceGoesWithItsLastDependant) {
    const smart_ptr<I_Sequence> sequence = mDatabase->CreateSequence("s", {.mIsAutoDropped = true});
    const smart_ptr<I_View> first = mDatabase->CreateView("first", "CREATE VIEW first");
    const smart_ptr<I_View> second = mDatabase->CreateView("second", "CREATE VIEW second");
    Depend(first, sequence);
    Depend(second, sequence);

    QueryAs<I_Consumer>(first)->ReleaseGoods();
    mDatabase->DropView(first);
    EXPECT_TRUE(mDatabase->FindSequence("s"));
    // Releasing the last dependency is enough to drop the sequence: the second view still exists.
    // The local pointer keeps the object alive, but the database no longer finds it by name.
    QueryAs<I_Consumer>(second)->ReleaseGoods();
    EXPECT_FALSE(mDatabase->FindSequence("s"));
}

}  // namespace
}  // namespace ork::test
