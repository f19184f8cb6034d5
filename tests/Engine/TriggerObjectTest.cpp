/*
 * Checks that what a trigger is made of survives in the database file, and that a file holding
 * impossible trigger settings is refused. Most tests create triggers through SQL, call Reopen() so
 * that the objects are built again from the file, and compare the trigger's getters, the positions
 * on its table or view and the raw schema settings. Reopen() is thus the step that separates
 * stored state from state in memory. Because it replaces the open objects, triggers and tables are
 * looked up again after it.
 */
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// The stored form of a trigger and the hook through which the kernel makes one. The triggers are made
/// without compiling their bodies, so that what is stored is seen apart from how it runs.
class TriggerObjectTest : public SqlTest {
protected:
    // Each test starts with a table and a view, since INSTEAD OF triggers here go on a view and
    // the others on a table or the database.
    TriggerObjectTest() { Execute("CREATE TABLE t (a INT, b INT); CREATE VIEW v AS SELECT a FROM t"); }

    smart_ptr<I_Trigger> Find(const String& inName) const {
        return smart_ptr<I_Trigger>(mDatabase->FindTrigger(inName));
    }

    /// The setting as stored in the schema, or nothing.
    std::optional<String> Stored(I_Trigger& inTrigger, ESchemaItem inSetting) const {
        // Reads the schema item itself and not the trigger's getter, so a test can tell a stored
        // setting from the one in force. An item that was never written comes back as an empty
        // optional.
        const auto* storable = QueryAs<I_SchemaStorable>(&inTrigger);
        return storable->get_Schema()->FindValue(*storable, inSetting);
    }

    // As a member it is initialised before the constructor's body, so the setting already holds
    // for the first statement of the fixture.
    StValue<bool> mLazy{gLazySQLCompilation, true};
};

TEST_F(TriggerObjectTest, KeepsItsItemsAndPositionsOverAReopen) {
    Execute("CREATE TRIGGER row_trg AFTER INSERT OR UPDATE OF b ON t FOR EACH ROW BEGIN END");
    Execute("CREATE TRIGGER stmt_trg BEFORE DELETE ON t FOR EACH STATEMENT BEGIN END");
    Execute("CREATE TRIGGER view_trg INSTEAD OF INSERT ON v FOR EACH ROW BEGIN END");
    Execute("CREATE TRIGGER db_trg AFTER LOGON ON DATABASE BEGIN END");
    // Disabling through SQL is stored, unlike put_IsActive() in a later test: the item must read
    // "0" and the triggers must still be off after the reopen.
    Execute("ALTER TRIGGER stmt_trg DISABLE; ALTER TRIGGER db_trg DISABLE");

    // Run once before and once after the reopen with the same expectations. Everything is looked
    // up inside, so no pointer outlives its database. A failing ASSERT leaves only the lambda, and
    // the test goes on.
    const auto check = [&](const std::string& inWhen) {
        SCOPED_TRACE(inWhen);
        const auto table = QueryAs<I_TableEx>(mDatabase->get_Table("t"));
        const auto rowTrigger = Find("row_trg");
        ASSERT_TRUE(rowTrigger);
        // A position is an event, a time and row (true) or statement (false). One trigger for
        // INSERT OR UPDATE fills two positions, so both lookups must give the same object.
        EXPECT_EQ(table->get_Trigger(kOnInsert, ETriggerTime::kAfter, true), rowTrigger.get());
        EXPECT_EQ(table->get_Trigger(kOnUpdate, ETriggerTime::kAfter, true), rowTrigger.get());
        EXPECT_EQ(rowTrigger->get_Events(), kOnInsert | kOnUpdate);
        EXPECT_EQ(rowTrigger->get_ObjectType(), ETriggerObject::kTable);
        EXPECT_TRUE(rowTrigger->get_IsEnabled());
        EXPECT_EQ(rowTrigger->get_SqlText(),
                  "CREATE TRIGGER row_trg AFTER INSERT OR UPDATE OF b ON t FOR EACH ROW BEGIN END");
        EXPECT_EQ(Stored(*rowTrigger, ESchemaItem::kTriggerObjectType), String("1"));

        const auto statementTrigger = Find("stmt_trg");
        EXPECT_EQ(table->get_Trigger(kOnDelete, ETriggerTime::kBefore, false), statementTrigger.get());
        EXPECT_FALSE(statementTrigger->get_IsEnabled());
        EXPECT_EQ(Stored(*statementTrigger, ESchemaItem::kTriggerIsEnable), String("0"));

        const auto viewTrigger = Find("view_trg");
        EXPECT_EQ(mDatabase->get_View("v")->get_InsteadOfTrigger(kOnInsert), viewTrigger.get());
        EXPECT_EQ(viewTrigger->get_ObjectType(), ETriggerObject::kView);

        const auto databaseTrigger = Find("db_trg");
        EXPECT_EQ(databaseTrigger->get_ObjectType(), ETriggerObject::kDatabase);
        EXPECT_EQ(databaseTrigger->get_ActionTime(), ETriggerTime::kAfter);
        // A trigger on the database stores neither an object type nor an object, whereas the
        // table's trigger stores "1" as its type.
        EXPECT_FALSE(Stored(*databaseTrigger, ESchemaItem::kTriggerObjectType));
        EXPECT_FALSE(Stored(*databaseTrigger, ESchemaItem::kTriggerObject));
    };
    check("as made");
    Reopen();
    check("after a reopen");
    // The log-on trigger is back in its position: another one is refused.
    EXPECT_ERROR(ERR_TRIGGER_EXISTS, Execute("CREATE TRIGGER db2 AFTER LOGON ON DATABASE BEGIN END"));
}

// A trigger's stored time, events and object come back as they were made, and a CREATE TRIGGER checks them
// against what it is on; what no statement could have made is damage, which no firing may take for a trigger.
TEST_F(TriggerObjectTest, AStoredTriggerThatNoStatementMakesRefusesTheOpenAsDamage) {
    Execute("CREATE TABLE audit (a INT)");
    Execute("CREATE TRIGGER t_au AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (OLD.a); END");
    Execute("CREATE TRIGGER v_ii INSTEAD OF INSERT ON v FOR EACH ROW BEGIN END");
    Execute("CREATE TRIGGER db_up AFTER STARTUP ON DATABASE BEGIN END");
    struct Case {
        const char* name;
        const char* trigger;
        ESchemaItem setting;
        std::int64_t value;
    };
    // Each case overwrites one setting of a trigger that was valid when made, so the refusal can
    // come only from that value or from how it fits the untouched settings. Time 1, for example,
    // is valid for a table's trigger but not for v_ii, which is on a view.
    const Case cases[] = {
        // A table's trigger that would run at the start, with its OLD, and at events that nothing fires.
        {"a table's events with those of the database and of DDL", "t_au", ESchemaItem::kTriggerEvents,
         kOnInsert | kOnDelete | kOnUpdate | kOnStartUp | kOnLogOn | kOnDdlAlter | kOnDdlCreate},
        {"a table's trigger of no events", "t_au", ESchemaItem::kTriggerEvents, 0},
        {"a table's trigger of no time", "t_au", ESchemaItem::kTriggerTime, 0},
        {"a table's trigger instead of its events", "t_au", ESchemaItem::kTriggerTime, 3},
        {"an object of a kind that no trigger is on", "t_au", ESchemaItem::kTriggerObjectType, 7},
        {"a view's trigger before its event", "v_ii", ESchemaItem::kTriggerTime, 1},
        {"a start-up trigger on a record's events too", "db_up", ESchemaItem::kTriggerEvents,
         kOnStartUp | kOnInsert},
        {"a start-up trigger before the start", "db_up", ESchemaItem::kTriggerTime, 1},
    };
    // Closed before the file is read, so that the copy holds the finished state that every case
    // starts from.
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile("test.zdb");
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.name);
        // The case before left its damaged file behind, so the sound bytes must be back before the
        // database can be opened again.
        mFolder.WriteFile("test.zdb", sound);
        Reopen();
        const auto* storable = QueryAs<I_SchemaStorable>(Find(damage.trigger));
        ASSERT_TRUE(storable);
        // Writes straight to the schema, past the checks that CREATE TRIGGER would make.
        storable->get_Schema()->PutIntValue(*storable, damage.setting, damage.value);
        mDatabase->Close();
        const std::string damaged = mFolder.ReadFile("test.zdb");
        EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, Reopen());
        // Compared with == inside EXPECT_TRUE, so a failure does not print two whole database
        // files.
        EXPECT_TRUE(mFolder.ReadFile("test.zdb") == damaged) << "the refused open wrote to the file";
    }
    // The counterpart to the cases: the same file without the changed setting opens, and t_au has
    // its one event.
    mFolder.WriteFile("test.zdb", sound);
    Reopen();
    EXPECT_EQ(Find("t_au")->get_Events(), kOnUpdate);
}

// The rename replaces the table's name within the stored text, together with the blanks around it:
// "ON   t   FOR" becomes "ON "t2" FOR", while the three blanks before AFTER stay. Each é is one
// unit of the text but two bytes in UTF-8, so an offset counted in bytes would land two places too
// far.
TEST_F(TriggerObjectTest, FollowsANewNameOfItsTableAtTheLexersPositions) {
    // Characters outside ASCII before ON take more bytes in UTF-8 than units in the text.
    Execute(u"CREATE TRIGGER \"tr\u00e9\u00e9\"   AFTER DELETE ON   t   FOR EACH ROW BEGIN END");
    Execute("ALTER TABLE t RENAME AS t2");
    const auto trigger = Find(u"tr\u00e9\u00e9");
    const String expected(
        u"CREATE TRIGGER \"tr\u00e9\u00e9\"   AFTER DELETE ON \"t2\" FOR EACH ROW BEGIN END");
    EXPECT_EQ(trigger->get_SqlText(), expected);
    Reopen();
    EXPECT_EQ(Find(u"tr\u00e9\u00e9")->get_SqlText(), expected);
    EXPECT_EQ(Find(u"tr\u00e9\u00e9")->get_Table()->get_Name(), "t2");
}

TEST_F(TriggerObjectTest, KeepsATextOfAnyLength) {
    // The schema keeps a text from 504 characters on in its long column.
    std::vector<std::pair<String, String>> made;
    // 503 is the last length below the limit and 504 the first at it. Each trigger has an event of
    // its own, because two AFTER row triggers for one event on t would claim the same position.
    for (const auto& [length, event] : {std::pair{503u, "INSERT"}, {504u, "UPDATE"}, {5000u, "DELETE"}}) {
        const std::string head =
            "CREATE TRIGGER g" + std::to_string(length) + " AFTER " + event + " ON t FOR EACH ROW BEGIN /*";
        const std::string tail = "*/ END";
        // The padding sits in a block comment, so the body stays empty at any length. For 503 the
        // head has 59 characters and the tail 6, which leaves 438 times 'x'.
        const String text(head + std::string(length - head.size() - tail.size(), 'x') + tail);
        ASSERT_EQ(text.length(), length);
        Execute(text);
        made.emplace_back("g" + ToString(length), text);
    }
    Reopen();
    for (const auto& [name, text] : made) {
        EXPECT_EQ(Find(name)->get_SqlText(), text) << name.toUtf8();
    }
}

// put_Name() refuses a name that another trigger has, and accepts its own name in other case
// without changing the spelling. put_IsActive() switches only the open object: get_IsEnabled()
// turns false while the stored item remains "1".
TEST_F(TriggerObjectTest, RenamesAndSwitchesWithoutTouchingWhatIsStored) {
    Execute("CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW BEGIN END");
    Execute("CREATE TRIGGER h AFTER DELETE ON t FOR EACH ROW BEGIN END");
    const auto trigger = Find("g");
    EXPECT_ERROR(ERR_TRIGGER_NAME_NOT_UNIQUE, trigger->put_Name("h"));
    trigger->put_Name("G");  // the same name where case does not matter
    EXPECT_EQ(trigger->get_Name(), "g");

    trigger->put_IsActive(false);
    EXPECT_FALSE(trigger->get_IsEnabled());
    EXPECT_EQ(Stored(*trigger, ESchemaItem::kTriggerIsEnable), String("1"));
    trigger->put_IsActive(true);
    EXPECT_TRUE(trigger->get_IsEnabled());
}

TEST_F(TriggerObjectTest, ARefusedReplacementLeavesTheOldTrigger) {
    Execute("CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW BEGIN END");
    Execute("CREATE TRIGGER h AFTER UPDATE ON t FOR EACH ROW BEGIN END");
    // The new g would take h's position.
    EXPECT_ERROR(ERR_TRIGGER_EXISTS,
                 Execute("CREATE OR REPLACE TRIGGER g AFTER UPDATE ON t FOR EACH ROW BEGIN END"));
    // Reading the file again shows that the failed statement left no half-done replacement there:
    // g is still present, in its INSERT position and with its old text.
    Reopen();
    const auto table = QueryAs<I_TableEx>(mDatabase->get_Table("t"));
    ASSERT_TRUE(Find("g"));
    EXPECT_EQ(table->get_Trigger(kOnInsert, ETriggerTime::kAfter, true), Find("g").get());
    EXPECT_EQ(Find("g")->get_SqlText(), "CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW BEGIN END");
}

TEST_F(TriggerObjectTest, ADatabaseWithoutSqlMakesNone) {
    const auto plain = CreateDatabase(EStorageType::kRAM);
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, pCreateTriggerFactory(*QueryAs<I_DatabaseEx>(plain), 1, "g"));
    // The same call on the fixture's database gives a factory, so the refusal above depends on the
    // database and not on the call.
    EXPECT_TRUE(pCreateTriggerFactory(*mDatabase, 99, "g"));
}

}  // namespace
}  // namespace ork::test
