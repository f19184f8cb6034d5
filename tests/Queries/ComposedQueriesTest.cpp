#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_ViewMaterialization.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestTrigger.h"

namespace ork::test {
namespace {

class ComposedQueriesTest : public SqlTest {
protected:
    ComposedQueriesTest() {
        Execute(
            "CREATE TABLE a (id INT); INSERT INTO a VALUES (1), (2), (3);"
            "CREATE TABLE b (id INT, y INT); INSERT INTO b VALUES (1, 10), (2, 20);"
            "CREATE TEMPORARY VIEW v AS SELECT * FROM b");
    }

    /// Makes the view w over b, whose updates the trigger does instead.
    I_View& MakeViewWithInsteadTrigger(I_Trigger& ioTrigger) {
        Execute("CREATE VIEW w AS SELECT * FROM b");
        I_View& view = *mDatabase->FindView("w");
        view.CheckInsteadOfTrigger(ioTrigger);
        view.AddInsteadOfTrigger(ioTrigger);
        return view;
    }

    /// A text that runs with bind values stays prepared. No number binds NULL.
    Rows QueryWith(const String& inSql, std::optional<std::int32_t> inNumber) {
        const smart_ptr<I_Value> value = CreateValue(EValueType::kLong, {.nullable = true});
        inNumber ? value->put_Long(*inNumber) : value->put_IsNull(true);
        return Query(inSql, Binds({value}));
    }
};

TEST_F(ComposedQueriesTest, EachExecutionSeesThePresentDataAndBindValues) {
    const char* const counts[] = {
        "SELECT COUNT(*) FROM a JOIN b ON a.id = b.id AND a.id + y > ?",
        "SELECT COUNT(y) FROM a LEFT JOIN b ON a.id = b.id AND y > ?",
        "SELECT COUNT(*) FROM a, (SELECT * FROM b WHERE y > ?) AS d WHERE a.id = d.id",
        "SELECT COUNT(*) FROM a JOIN v USING (id) WHERE y > ?",
        "WITH w AS (SELECT * FROM b WHERE y > ?) SELECT COUNT(*) FROM a JOIN w USING (id)",
        "SELECT COUNT(*) FROM (SELECT id FROM a INTERSECT SELECT id FROM b WHERE y > ?) AS d",
    };
    for (const char* sql : counts) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(QueryWith(sql, 5), (Rows{{"2"}}));
        EXPECT_EQ(QueryWith(sql, 15), (Rows{{"1"}}));
        Execute("INSERT INTO b VALUES (3, 30)");
        EXPECT_EQ(QueryWith(sql, 15), (Rows{{"2"}}));
        Execute("DELETE FROM b WHERE id = 3");
    }
    Execute("DROP VIEW v; DROP TABLE a; DROP TABLE b");
}

TEST_F(ComposedQueriesTest, NullBindValueFindsTheUnmatchedRowsOfAnOuterJoin) {
    const String sql = "SELECT a.id FROM a LEFT JOIN b ON a.id = b.id WHERE y = ?";
    EXPECT_EQ(QueryWith(sql, 20), (Rows{{"2"}}));
    EXPECT_EQ(QueryWith(sql, std::nullopt), (Rows{{"3"}}));
}

TEST_F(ComposedQueriesTest, PreparedQueryFollowsAnAlteredView) {
    const String sql = "SELECT y FROM v WHERE id = ?";
    EXPECT_EQ(QueryWith(sql, 1), (Rows{{"10"}}));
    Execute("ALTER VIEW v AS SELECT id, -y AS y FROM b");
    EXPECT_EQ(QueryWith(sql, 1), (Rows{{"-10"}}));
}

TEST_F(ComposedQueriesTest, LazilyCompiledViewsAreCheckedAtFirstUse) {
    const StValue lazy(gLazySQLCompilation, true);
    Execute("CREATE VIEW p AS SELECT * FROM q; CREATE VIEW q AS SELECT * FROM a UNION SELECT * FROM p");
    EXPECT_ERROR(ERR_SQL_SEMANTIC_ERROR, Query("SELECT * FROM p"));

    for (int level = 0; level < 100; ++level) {
        Execute("CREATE VIEW deep" + ToString(level) + " AS SELECT * FROM deep" + ToString(level + 1));
    }
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Query("SELECT * FROM deep0"));
}

TEST_F(ComposedQueriesTest, ViewRefillsItsTableForDataStatements) {
    Execute("CREATE VIEW w AS SELECT RecID, y, CONCAT('y', y) AS word FROM b");
    zsql::SqlEnvironment environment(*QueryAs<zsql::I_SqlDatabaseEx>(mSql), String());
    const auto materialize = [&](bool inStructureOnly) {
        return MaterializeViewIntoTmpTable(environment, *mDatabase->FindView("w"), inStructureOnly, nullptr);
    };
    const smart_ptr<I_TableEx> table = materialize(false);
    EXPECT_EQ(ReadRows(*table), (Rows{{"1", "10", "y10"}, {"2", "20", "y20"}}));

    Execute("DELETE FROM b WHERE id = 1");
    EXPECT_EQ(materialize(false), table);
    EXPECT_EQ(ReadRows(*table), (Rows{{"2", "20", "y20"}}));
    EXPECT_EQ(materialize(true)->get_RecordCount(), 0u);
}

/// An INSTEAD OF UPDATE trigger of a view whose body fails at a chosen record of the view's rows.
class FailingUpdateTrigger final : public RefCounted<TestTrigger, Goods_Imp> {
public:
    explicit FailingUpdateTrigger(RecID inFailingRecord) : mFailingRecord(inFailingRecord) {}

    std::uint32_t mFiredCount = 0;

    void Fire(RecID inRecID, bool inPrepare) override {
        if (inPrepare) {
            return;
        }
        ++mFiredCount;
        if (inRecID == mFailingRecord) {
            throw xTriggerError(ERR_TRIGGER_ACTION, "instead", "UPDATE");
        }
    }
    ETriggerTime get_ActionTime() const override { return mTime; }
    void put_ActionTimeInMemory(ETriggerTime inTime) override { mTime = inTime; }
    TriggerEvents get_Events() const override { return kOnUpdate; }
    bool get_ForEachRow() const override { return true; }
    ETriggerObject get_ObjectType() const override { return ETriggerObject::kView; }
    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kTrigger; }
    String get_Description() const override { return "trigger 'instead'"; }

private:
    RecID mFailingRecord;
    ETriggerTime mTime = ETriggerTime::kInsteadOf;
};

TEST_F(ComposedQueriesTest, AFailedStatementThroughAViewLeavesNoTriggerOnItsRows) {
    const auto trigger = MakeRef<FailingUpdateTrigger>(2);
    I_View& view = MakeViewWithInsteadTrigger(*trigger);

    EXPECT_ERROR(ERR_TRIGGER_ACTION, Execute("UPDATE w SET y = 0"));
    EXPECT_EQ(trigger->get_ActionTime(), ETriggerTime::kInsteadOf);
    zsql::SqlEnvironment environment(*QueryAs<zsql::I_SqlDatabaseEx>(mSql), String());
    EXPECT_EQ(MaterializeViewIntoTmpTable(environment, view, true, nullptr)->get_TriggerCount(), 0u);

    trigger->mFiredCount = 0;
    Execute("UPDATE w SET y = 0 WHERE id = 1");
    EXPECT_EQ(trigger->mFiredCount, 1u);
    EXPECT_EQ(trigger->get_ActionTime(), ETriggerTime::kInsteadOf);
    view.RemoveInsteadOfTrigger(*trigger);
}

TEST_F(ComposedQueriesTest, APreparedStatementThroughAViewFindsTheRowsOfEachRun) {
    const auto trigger = MakeRef<FailingUpdateTrigger>(0);
    I_View& view = MakeViewWithInsteadTrigger(*trigger);
    for (const auto& [id, fired] : {std::pair{1, 1u}, {3, 0u}, {2, 1u}, {2, 1u}, {1, 1u}}) {
        trigger->mFiredCount = 0;
        Execute("UPDATE w SET y = 0 WHERE id = ? OR id = ? + 10",
                Binds({CreateValueLLong(id), CreateValueLLong(id)}));
        EXPECT_EQ(trigger->mFiredCount, fired) << id;
    }
    view.RemoveInsteadOfTrigger(*trigger);
}

}  // namespace
}  // namespace ork::test
