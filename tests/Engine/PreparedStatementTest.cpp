#include <functional>
#include <random>
#include <span>

#include "ZShared/Objects/ForeignPlugin.h"
#include "tests/Support/SqlTest.h"
#include "tests/Tables/CallbackTrigger.h"

namespace ork::test {
namespace {

using namespace zsql;

constexpr char kCreateTable[] = "CREATE TABLE t (id INTEGER PRIMARY KEY, amount DOUBLE, name VARCHAR(40))";

class PreparedStatementTest : public SqlTest {
protected:
    PreparedStatementTest() { Execute(kCreateTable); }

    /// A database of the same table that prepares every statement afresh.
    smart_ptr<I_SqlDatabase> CreateAfresh() const {
        auto afresh = CreateSqlDatabase(EStorageType::kRAM);
        afresh->get_Database()->put_Location(mFolder.LocationOf("afresh.zdb").get());
        afresh->get_Database()->Create();
        afresh->put_QueryPoolEnabled(false);
        afresh->SqlExecute(kCreateTable);
        return afresh;
    }

    /// A database in the file inName with a table p and a table c whose records cascade from those of p,
    /// three of each. inKind comes before TABLE, as "TEMPORARY " does.
    smart_ptr<I_SqlDatabase> CreateParentAndChild(EStorageType inStorage, const std::string& inName,
                                                  const String& inKind = {}) const {
        const auto sql = CreateSqlDatabase(inStorage);
        sql->get_Database()->put_Location(mFolder.LocationOf(inName).get());
        sql->get_Database()->Create();
        sql->SqlExecute("CREATE " + inKind + "TABLE p (id INTEGER PRIMARY KEY)");
        sql->SqlExecute("CREATE " + inKind +
                        "TABLE c (id INTEGER INDEXED, p INTEGER, "
                        "FOREIGN KEY (p) REFERENCES p (id) ON DELETE CASCADE)");
        sql->SqlExecute("INSERT INTO p VALUES (1), (2), (3); INSERT INTO c VALUES (1, 1), (2, 2), (3, 3)");
        return sql;
    }
};

/// Runs inText, and expects it to fail with inError. A text that ends with a marker runs as a prepared
/// statement with a batch of two rows, 4 and 5.
void ExpectRunFails(I_SqlDatabase& ioSql, std::string_view inText, ErrorCode inError,
                    const std::string& inLabel) {
    const String text{std::string(inText)};
    if (inText.ends_with("(?)")) {
        const auto insert = ioSql.CreateSqlStatement(text);
        insert->BindLong(0, 4);
        insert->AddBindingRow();
        insert->BindLong(0, 5);
        EXPECT_ERROR(inError, insert->SqlExecute()) << inLabel;
    } else {
        EXPECT_ERROR(inError, ioSql.SqlExecute(text)) << inLabel;
    }
}

/// A host's row trigger that does something at the first record that it fires for, and counts the records
/// that it fires for after that. On inserts, a trigger of the whole insert, which each VALUES row fires,
/// counts too once the first has acted.
class ActingAtFirstRecord {
public:
    ActingAtFirstRecord(I_TableEx& ioTable, ETriggerTime inTime, TriggerEvents inEvent,
                        std::function<void()> inAct)
        : mAct(std::move(inAct)) {
        mOnRecord = MakeRef<CallbackTrigger>(inTime, inEvent, true, [this](RecID) {
            if (std::exchange(mHasActed, true)) {
                ++mFiredAfter;
            } else {
                mAct();
            }
        });
        ioTable.CheckTriggerCanBeAdded(*mOnRecord);
        ioTable.RegisterTrigger(*mOnRecord);
        if (inEvent == kOnInsert) {
            mOnStatement = MakeRef<CallbackTrigger>(ETriggerTime::kBefore, kOnInsert, false,
                                                    [this](RecID) { mFiredAfter += mHasActed; });
            ioTable.CheckTriggerCanBeAdded(*mOnStatement);
            ioTable.RegisterTrigger(*mOnStatement);
        }
    }
    ActingAtFirstRecord(const ActingAtFirstRecord&) = delete;
    ActingAtFirstRecord& operator=(const ActingAtFirstRecord&) = delete;

    bool get_HasActed() const { return mHasActed; }
    int get_FiredAfter() const { return mFiredAfter; }

private:
    std::function<void()> mAct;
    bool mHasActed = false;
    int mFiredAfter = 0;
    smart_ptr<CallbackTrigger> mOnRecord;
    smart_ptr<CallbackTrigger> mOnStatement;
};

/// A statement on the tables of CreateParentAndChild whose row trigger on c ends the table at its first
/// record, with what a close leaves of c and the error that it ends the statement with, and whether a drop
/// of c ends it too.
struct EndingCase {
    ETriggerTime time;
    TriggerEvents event;
    const char* text;
    Rows leftAfterClose;
    ErrorCode closeError = ERR_OS_FILE_NOT_OPEN;
    bool isEndedByDrop = true;
};

const Rows kAllOfC = {{"1"}, {"2"}, {"3"}};
const Rows kWithFour = {{"1"}, {"2"}, {"3"}, {"4"}};
const EndingCase kEndingCases[] = {
    {ETriggerTime::kBefore, kOnInsert, "INSERT INTO c (id) VALUES (?)", kAllOfC},
    {ETriggerTime::kAfter, kOnInsert, "INSERT INTO c (id) VALUES (?)", kWithFour, ERR_FEATURE_NOT_SUPPORTED},
    {ETriggerTime::kBefore, kOnInsert, "INSERT INTO c (id) VALUES (4), (5)", kAllOfC},
    {ETriggerTime::kAfter, kOnInsert, "INSERT INTO c (id) VALUES (4), (5)", kWithFour},
    {ETriggerTime::kAfter, kOnInsert, "INSERT INTO c (id) SELECT id + 3 FROM c", kWithFour},
    {ETriggerTime::kBefore, kOnUpdate, "UPDATE c SET id = id + 10", kAllOfC},
    {ETriggerTime::kAfter, kOnUpdate, "UPDATE c SET id = id + 10", {{"11"}, {"2"}, {"3"}}},
    {ETriggerTime::kAfter, kOnUpdate, "UPDATE c SET id = id + 10 WHERE id < 3", {{"11"}, {"2"}, {"3"}}},
    {ETriggerTime::kBefore, kOnDelete, "DELETE FROM c", kAllOfC},
    {ETriggerTime::kAfter, kOnDelete, "DELETE FROM c WHERE id > 1", {{"1"}, {"3"}}},
    {ETriggerTime::kAfter, kOnDelete, "DELETE FROM c", {{"2"}, {"3"}}},
    {ETriggerTime::kBefore, kOnDelete, "DELETE FROM p", kAllOfC},
    {ETriggerTime::kAfter, kOnDelete, "DELETE FROM p", {{"2"}, {"3"}}},
    // Once c is gone, the deletion of p's next record has no link left to follow, and goes on.
    {ETriggerTime::kAfter,
     kOnDelete,
     "DELETE FROM p WHERE id > 1",
     {{"1"}, {"3"}},
     ERR_OS_FILE_NOT_OPEN,
     false},
};

/// Puts inId in the id field of the table's record, as an insert or an update through it does.
void PutId(I_Table& ioTable, std::int64_t inId) {
    ioTable.get_Field(u"id")->put_Value(*CreateValueLLong(inId));
}

/// Makes the table's record a new one with id inId, as an insert through it starts.
void BlankWithId(I_Table& ioTable, std::int64_t inId) {
    ioTable.SetBlank();
    PutId(ioTable, inId);
}

/// A change of a record of c that the host makes through a table, with the rows it leaves. A change by one of
/// the inner layers of a change, which a host may call itself between its own statement triggers, goes
/// through the database's table alone.
struct ChangeThrough {
    const char* name;
    TriggerEvents event;
    void (*change)(I_Table& ioTable);
    Rows changed;
    bool isInnerLayer = false;
};

TEST_F(PreparedStatementTest, EachValueKeepsItsTypeAndPosition) {
    const auto select = mSql->CreateSqlStatement("SELECT ?, ?");
    const auto fetch = [&] { return FetchRows(*select->SqlSelect()).at(0); };
    select->BindString(1, u"b");
    EXPECT_ERROR(ERR_IMPROPER_BINDING_PARAM, fetch());
    select->BindLong(0, -1);
    EXPECT_EQ(fetch(), (Row{"-1", "b"}));
    select->BindDouble(0, 2.5);
    select->BindString(1, u"a longer text");
    EXPECT_EQ(fetch(), (Row{"2.5", "a longer text"}));
    select->BindNull(0);
    select->BindString(1, u"");
    EXPECT_EQ(fetch(), (Row{"NULL", ""}));
    select->BindULLong(0, UINT64_MAX);
    select->BindBinary(1, "\x01\x00", 2);
    EXPECT_EQ(fetch(), (Row{"18446744073709551615", "0100"}));
    EXPECT_ERROR(ERR_IMPROPER_BINDING_PARAM_POSITION, select->BindLong(UINT32_MAX, 0));
}

TEST_F(PreparedStatementTest, BatchRunsEachRowWithItsOwnValues) {
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t VALUES (?, ?, ?)");
    insert->BindRow(Binds({CreateValueLLong(1), CreateValueLLong(3), CreateValueString(u"a")}));
    insert->AddBindingRow();
    insert->BindLong(0, 2);
    insert->BindDouble(1, 0.5);
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, insert->SqlQuery());
    EXPECT_EQ(insert->SqlExecute(), 2U);

    const auto row = Binds({CreateValueLLong(3), CreateValue(EValueType::kLong), CreateValueString(u"long")});
    insert->put_Bindings(MakeRef<BindRows>(BindRows{row, Binds({CreateValueLLong(4)})}));
    EXPECT_ERROR(ERR_TOO_FEW_VALUES, insert->SqlExecute());
    insert->put_Bindings(MakeRef<BindRows>());
    EXPECT_EQ(insert->SqlExecute(), 0U);
    EXPECT_EQ(Query("SELECT * FROM t"), (Rows{{"1", "3", "a"}, {"2", "0.5", "a"}, {"3", "NULL", "long"}}));
}

TEST_F(PreparedStatementTest, OpenCursorsKeepTheValuesTheyRanWith) {
    Execute("INSERT INTO t (id) VALUES (1), (2)");
    const auto select = mSql->CreateSqlStatement("SELECT id * ? FROM t");
    std::vector<smart_ptr<I_Cursor>> cursors;
    for (int factor = 0; factor < 4; ++factor) {
        select->BindLong(0, factor);
        cursors.push_back(select->SqlSelect());
    }
    for (int factor = 0; factor < 4; ++factor) {
        EXPECT_EQ(FetchRows(*cursors[factor]),
                  (Rows{{std::to_string(factor)}, {std::to_string(2 * factor)}}));
    }
}

TEST_F(PreparedStatementTest, FollowsTheSchemaAndPinsNoTable) {
    const auto select = mSql->CreateSqlStatement("SELECT * FROM t WHERE id = ?");
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t (id) VALUES (1)");
    select->BindLong(0, 1);
    for (const char* create : {"CREATE TABLE t (id INTEGER)", "CREATE TEMPORARY TABLE t (id INTEGER)",
                               "CREATE TABLE t (id DOUBLE)"}) {
        Execute("DROP TABLE t");
        EXPECT_THROW(select->SqlSelect(), xException);
        Execute(create);
        insert->SqlExecute();
        EXPECT_EQ(FetchRows(*select->SqlSelect()), (Rows{{"1"}})) << create;
    }
    Execute("ALTER TABLE t ADD other INTEGER");
    EXPECT_EQ(FetchRows(*select->SqlSelect()), (Rows{{"1", "NULL"}}));
}

TEST_F(PreparedStatementTest, ClosingTheDatabaseInvalidatesIt) {
    const auto select = mSql->CreateSqlStatement("SELECT * FROM t");
    mSql->CreateSqlStatement("let go at once");
    select->SqlSelect();
    EXPECT_EQ(mSql->get_SqlStatementCount(), 1U);
    EXPECT_EQ(mSql->get_SqlStatement(1), select);
    EXPECT_FALSE(mSql->get_SqlStatement(0) || mSql->get_SqlStatement(2));

    Reopen();
    EXPECT_FALSE(select->get_SqlDatabase());
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, select->SqlExecute());
}

/// What a host can see of a result besides its rows: the table's name, and for each column its name,
/// description, tag, whether its value may be NULL, and that value.
std::vector<std::string> SeeColumns(I_Cursor& inCursor) {
    std::vector<std::string> seen{inCursor.get_Name().toUtf8()};
    for (std::uint16_t position = 1; position <= inCursor.get_FieldCount(); ++position) {
        const smart_ptr<I_FieldEx> field = QueryAs<I_FieldEx>(inCursor.get_Field(position));
        const I_Value& value = *field->get_Value();
        seen.push_back(field->get_Name().toUtf8() + "/" + field->get_DescriptionText().toUtf8() + "/" +
                       std::to_string(field->get_Tag()) + "/" + (value.get_IsNullable() ? "nullable" : "") +
                       "/" + (value.get_IsNull() ? "NULL" : value.get_String().toUtf8()));
    }
    return seen;
}

TEST_F(PreparedStatementTest, ARunShowsNothingThatTheHostDidToAnEarlierResult) {
    Execute("INSERT INTO t VALUES (1, 1.5, 'a'), (2, 2.5, 'b')");
    const char* const text = "SELECT id, name FROM t WHERE id = ?";
    const auto seeAfresh = [&](int inID) {
        const auto statement = mSql->CreateSqlStatement(text);
        statement->BindLong(0, inID);
        return SeeColumns(*statement->SqlSelect());
    };
    using Touch = std::function<void(I_Cursor&)>;
    const Touch touches[] = {
        [](I_Cursor&) {},
        [](I_Cursor& ioCursor) { ioCursor.get_Field(1)->put_Name(u"other"); },
        [](I_Cursor& ioCursor) { QueryAs<I_FieldEx>(ioCursor.get_Field(2))->put_DescriptionText(u"d"); },
        [](I_Cursor& ioCursor) { QueryAs<I_FieldEx>(ioCursor.get_Field(2))->put_Tag(7); },
        [](I_Cursor& ioCursor) {
            QueryAs<I_FieldEx>(ioCursor.get_Field(1))->get_Value()->put_IsNullable(false);
        },
        [](I_Cursor& ioCursor) { ioCursor.get_Field(2)->GetValueForUpdate()->put_String(u"changed"); },
        [](I_Cursor& ioCursor) { QueryAs<I_ForeignPlugin>(ioCursor.get_Field(1))->put_Xtra(&ioCursor); },
        [](I_Cursor& ioCursor) { ioCursor.get_Table()->put_Name(u"renamed"); },
        [](I_Cursor& ioCursor) { ioCursor.put_Name(u"renamed"); },
    };
    const auto select = mSql->CreateSqlStatement(text);
    for (std::size_t index = 0; index < std::size(touches); ++index) {
        for (const int id : {1, 2, 3}) {
            select->BindLong(0, 1);
            touches[index](*select->SqlSelect());
            select->BindLong(0, id);
            EXPECT_EQ(SeeColumns(*select->SqlSelect()), seeAfresh(id)) << "touch " << index << ", id " << id;
        }
    }

    // What the host still holds of a run stays as that run left it.
    select->BindLong(0, 1);
    const smart_ptr<I_Field> name = select->SqlSelect()->get_Field(2);
    const smart_ptr<I_Value> value = name->GetValue();
    select->BindLong(0, 2);
    EXPECT_EQ(FetchRows(*select->SqlSelect()), (Rows{{"2", "b"}}));
    select->BindLong(0, 2);
    EXPECT_EQ(FetchRows(*select->SqlSelect()), (Rows{{"2", "b"}}));
    EXPECT_EQ(value->get_String(), u"a");
    EXPECT_EQ(name->GetValue(), value);
}

/// What a statement gave: its rows, its count or its error.
template <class Run>
Rows OutcomeOf(Run inRun) {
    try {
        const smart_ptr<QueryResult> result = inRun();
        return result->get_AsCursor() ? FetchRows(*result->get_AsCursor())
                                      : Rows{{std::to_string(result->get_AsULong())}};
    } catch (const xException& error) {
        return {{"error", std::to_string(error.get_ErrorCode())}};
    }
}

/// Runs texts picked at random, each with the values that inMakeBinds gives for its step, through inSql's
/// kept statements and through a database that prepares every statement afresh, and asserts the same outcome.
void ExpectRunsAgainAsAfresh(I_SqlDatabase& inSql, const smart_ptr<I_SqlDatabase>& inAfresh,
                             std::span<const char* const> inTexts, std::uint32_t inSeed,
                             const std::function<smart_ptr<BindValues>(std::mt19937&, int)>& inMakeBinds) {
    std::mt19937 random(inSeed);
    for (int step = 0; step < 1500; ++step) {
        const char* text = inTexts[random() % inTexts.size()];
        const auto binds = inMakeBinds(random, step);
        ASSERT_EQ(OutcomeOf([&] { return inSql.SqlQuery(text, {}, binds); }),
                  OutcomeOf([&] { return inAfresh->SqlQuery(text, {}, binds); }))
            << "step " << step << ": " << text;
    }
}

TEST_F(PreparedStatementTest, RunningAgainEqualsRunningAfresh) {
    const char* const texts[] = {
        "INSERT INTO t VALUES (:1, :2, :3)",
        "INSERT INTO t (id, name) VALUES (:1 + 1, 'x'), (:1 + 2, :3)",
        "UPDATE t SET amount = amount + :2, name = :3 WHERE id > :1",
        "UPDATE t SET amount = :2 WHERE name = :3",
        "DELETE FROM t WHERE id = :1 OR amount = :2",
        "SELECT *, :3, id + :2 FROM t WHERE id = :1",
        "SELECT id FROM t WHERE amount BETWEEN :2 AND :1 AND name <> :3 ORDER BY id DESC LIMIT 3",
        "SELECT DISTINCT name FROM t WHERE id IN (:1, :2, 3) OR name LIKE :3",
        "SELECT COUNT(*), SUM(:2), MAX(id) FROM t WHERE id < :1 OR :3 IS NULL",
        "SELECT name, COUNT(*) FROM t GROUP BY name HAVING SUM(id) > :1",
        // Conditions whose search plan is kept, and must follow its bind values, NULL among them.
        "SELECT id, name FROM t WHERE id = :2 OR amount = :2 OR :3 = name OR amount < :1",
        "SELECT id FROM t WHERE id > :2 AND id <= :1 AND NOT name IS NULL",
        "SELECT id FROM t WHERE amount NOT BETWEEN :1 AND :2 OR id <> :1 AND name = :3",
        "SELECT id, amount FROM t WHERE id = :4",
        "SELECT id FROM t WHERE amount >= :4 AND id < :1",
        // Searches by the key, whose kept plan the runs after the first need not renew.
        "SELECT name, amount FROM t WHERE :1 = id",
        "UPDATE t SET name = :3 WHERE id = :1 * 2 - 7",
    };
    ExpectRunsAgainAsAfresh(*mSql, CreateAfresh(), texts, 1, [](std::mt19937& random, int) {
        const auto binds = Binds({CreateValueLLong(random() % 30), CreateValueDouble(random() % 20),
                                  CreateValueString(String(random() % 4, u'a')),
                                  CreateValueString(String(std::to_string(random() % 30)))});
        if (random() % 4 == 0) {
            binds->get_Items()[1 + random() % 3]->put_IsNull(true);
        }
        return binds;
    });
    EXPECT_GT(Query("SELECT * FROM t").size(), 5U);
}

TEST_F(PreparedStatementTest, InsertTakesTheValuesBoundForEachRun) {
    // The host rebinds the same objects, changes their types and lengths, and has rows refused.
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t VALUES (?, ?, ?)");
    const auto afresh = CreateAfresh();

    std::mt19937 random(2);
    for (int step = 0; step < 400; ++step) {
        const std::int32_t id = static_cast<std::int32_t>(random() % 300);
        const String name(random() % 45, static_cast<char16_t>(u'a' + step % 26));
        smart_ptr<I_Value> amount = CreateValueDouble(random() % 50);
        switch (random() % 5) {
            case 0: insert->BindNull(1), amount->put_IsNull(true); break;
            case 1: insert->BindLong(1, 7), amount = CreateValueLLong(7); break;
            default: insert->BindDouble(1, amount->get_Double());
        }
        insert->BindLong(0, id);
        insert->BindString(2, name);
        const auto binds = Binds({CreateValueLLong(id), amount, CreateValueString(name)});
        const auto run = [&] {
            auto result = MakeRef<QueryResult>();
            result->put_AsULong(insert->SqlExecute());
            return result;
        };
        ASSERT_EQ(OutcomeOf(run),
                  OutcomeOf([&] { return afresh->SqlQuery("INSERT INTO t VALUES (:1, :2, :3)", {}, binds); }))
            << "step " << step;
    }
    const char* all = "SELECT * FROM t ORDER BY id";
    EXPECT_EQ(Query(all), FetchRows(*afresh->SqlSelect(all)));
    EXPECT_GT(Query(all).size(), 100U);
}

TEST_F(PreparedStatementTest, InsertFollowsTheIndexesAndConstraintsMadeBetweenRuns) {
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t (id, amount, name) VALUES (?, 1.5, ?)");
    const auto run = [&](std::int64_t inID, const char16_t* inName) {
        insert->BindLong(0, inID);
        insert->BindString(1, inName);
        return insert->SqlExecute();
    };
    run(1, u"a");
    Execute("CREATE UNIQUE INDEX byName ON t (name)");
    run(2, u"b");
    EXPECT_EQ(Query("SELECT id FROM t WHERE name = 'b'"), (Rows{{"2"}}));
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, run(3, u"b"));
    Execute("DROP INDEX byName ON t");
    run(3, u"b");
    Execute("ALTER TABLE t ADD CHECK (id < 10)");
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, run(10, u"c"));
    Execute("ALTER TABLE t ADD twice INTEGER METHOD('id * 2')");
    run(4, u"d");
    EXPECT_EQ(Query("SELECT id, name, twice FROM t ORDER BY id"),
              (Rows{{"1", "a", "2"}, {"2", "b", "4"}, {"3", "b", "6"}, {"4", "d", "8"}}));
}

TEST_F(PreparedStatementTest, RunsTakeTheValuesHoweverTheyWereBound) {
    // The statement's own row and rows that the host shares with it take turns, values change type, length
    // and limit in place, and the host changes its row behind the statement's back.
    const auto afresh = CreateAfresh();
    for (const char* text : {"SELECT ?, ?", "INSERT INTO t (id, name) VALUES (?, ?)"}) {
        const auto statement = mSql->CreateSqlStatement(text);
        smart_ptr<BindValues> shared;         // The host's row, which the statement binds in.
        std::vector<smart_ptr<I_Value>> own;  // What the statement's own row holds otherwise.
        std::mt19937 random(3);
        for (int step = 0; step < 800; ++step) {
            const std::uint32_t position = random() % 2;
            const std::int32_t number = static_cast<std::int32_t>(random() % 40);
            const String letters(static_cast<int>(random() % 12), static_cast<char16_t>(u'a' + step % 26));
            smart_ptr<I_Value> bound;
            const auto bind = [&](EValueType inType, const auto& inPut) {
                bound = CreateValue(inType);
                inPut(*bound);
            };
            switch (random() % 10) {
                case 0:
                    statement->BindLong(position, number);
                    bind(EValueType::kLong, [&](I_Value& ioValue) { ioValue.put_LLong(number); });
                    break;
                case 1:
                    statement->BindDouble(position, number / 4.0);
                    bind(EValueType::kDouble, [&](I_Value& ioValue) { ioValue.put_Double(number / 4.0); });
                    break;
                case 2:
                    statement->BindString(position, letters);
                    bind(EValueType::kString, [&](I_Value& ioValue) { ioValue.put_String(letters); });
                    break;
                case 3:
                    statement->BindNull(position);
                    bound = position < own.size() && own[position] ? own[position]->Clone(false)
                                                                   : CreateValue(EValueType::kString);
                    bound->put_IsNullable(true);
                    bound->put_IsNull(true);
                    break;
                case 4:
                    bound = CreateValue(EValueType::kString, {.maxLength = 3});
                    bound->put_String(letters);
                    statement->BindValue(position, bound);
                    break;
                case 5:
                    shared = Binds({CreateValueLLong(number), CreateValueString(letters)});
                    statement->put_Bindings(MakeRef<BindRows>(BindRows{shared}));
                    break;
                case 6:
                    if (shared) {
                        shared->get_Items()[position] = position == 0 ? CreateValueDouble(number / 4.0)
                                                                      : CreateValueString(letters + letters);
                    }
                    break;
                case 7:
                    statement->ClearBindings();
                    shared = nullptr;
                    own.clear();
                    if (random() % 2 == 0) {
                        break;
                    }
                    [[fallthrough]];
                case 8: {
                    // Into no rows, the row itself; else its values.
                    const auto row = Binds({CreateValueString(letters), CreateValueLLong(number)});
                    statement->BindRow(row);
                    if (!shared && own.empty()) {
                        shared = row;
                    } else if (!shared) {
                        own.resize(std::max<std::size_t>(own.size(), 2));
                        std::ranges::copy(row->get_Items(), own.begin());
                    }
                    break;
                }
                default: break;
            }
            if (bound && !shared) {
                own.resize(std::max<std::size_t>(own.size(), position + 1));
                own[position] = bound;
            }
            smart_ptr<BindValues> expected = shared;
            if (!shared && !own.empty()) {
                expected = MakeRef<BindValues>();
                for (const smart_ptr<I_Value>& value : own) {
                    expected->AddItem(value ? value->Clone() : nullptr);
                }
            }
            ASSERT_EQ(OutcomeOf([&] { return statement->SqlQuery(); }),
                      OutcomeOf([&] { return afresh->SqlQuery(text, {}, expected); }))
                << "step " << step << ": " << text;
        }
    }
    const char* all = "SELECT * FROM t ORDER BY id";
    EXPECT_EQ(Query(all), FetchRows(*afresh->SqlSelect(all)));
    EXPECT_GT(Query(all).size(), 10U);
}

// A statement takes its last run's cursor again for the next run once the host has let go of it. The host
// must not be able to tell: each release lets go of the cursor's listing, locks and rows at once, the host's
// data on it ends with it, and a cursor that the host requeried or still holds is none that a run takes.
TEST_F(PreparedStatementTest, ACursorTakenAgainForTheNextRunIsAsANewOne) {
    Execute("INSERT INTO t VALUES (1, 1.5, 'a'), (2, 2.5, 'b')");
    const String text = "SELECT id, name FROM t WHERE id = ?";
    const auto select = mSql->CreateSqlStatement(text);
    const auto run = [&](int inID, ELockType inLocks = ELockType::kReadOnly) {
        select->BindLong(0, inID);
        return select->SqlSelect({.lockType = inLocks});
    };
    const auto isLocked = [&] { return mDatabase->FindTable("t")->HasLockedRecords(); };
    const auto readAnother = [&](int inID) {
        return mSql->SqlSelect("SELECT * FROM t WHERE id = " + std::to_string(inID),
                               {.lockType = ELockType::kReadOnly});
    };

    for (const int id : {1, 2, 1}) {
        auto cursor = run(id, ELockType::kReadWrite);
        EXPECT_EQ(mSql->get_CursorCount(), 1U);
        EXPECT_ERROR(ERR_TABLE_RECORD_LOCKED, readAnother(id));
        EXPECT_EQ(FetchRows(*cursor), (Rows{{std::to_string(id), id == 1 ? "a" : "b"}}));
        cursor.reset();
        EXPECT_EQ(mSql->get_CursorCount(), 0U);
        EXPECT_FALSE(isLocked());
        EXPECT_TRUE(readAnother(id));
    }

    // The host's data and its finalizer.
    int finalized = 0;
    {
        const auto cursor = run(1);
        auto& plugin = *QueryAs<I_ForeignPlugin>(cursor);
        plugin.put_Xtra(&finalized);
        plugin.put_Finalize([](void* inXtra) { ++*static_cast<int*>(inXtra); });
    }
    EXPECT_EQ(finalized, 1);
    for (int again = 0; again < 2; ++again) {
        const auto cursor = run(2);
        EXPECT_FALSE(QueryAs<I_ForeignPlugin>(cursor)->get_Xtra());
        EXPECT_EQ(FetchRows(*cursor), (Rows{{"2", "b"}}));
    }
    EXPECT_EQ(finalized, 1);

    // A cursor that the host ran another text in, and left with an error.
    {
        const auto cursor = run(1);
        EXPECT_EQ(cursor->Requery("SELECT name FROM t WHERE id = 2"), 0U);
        EXPECT_EQ(cursor->Execute(), 0U);
        EXPECT_EQ(FetchRows(*cursor), (Rows{{"b"}}));
        EXPECT_EQ(cursor->Requery("SELECT FROM"), ERR_SQL_PARSER_ERROR);
    }
    {
        const auto cursor = run(1);
        EXPECT_EQ(cursor->get_QueryText(), text);
        EXPECT_EQ(cursor->get_ErrorCode(), 0U);
        EXPECT_EQ(FetchRows(*cursor), (Rows{{"1", "a"}}));
    }

    // Cursors still held while the statement runs again, let go of in either order, one of them after its
    // statement is gone.
    auto other = mSql->CreateSqlStatement(text);
    other->BindLong(0, 2);
    auto first = run(1);
    auto second = run(2);
    auto third = other->SqlSelect();
    EXPECT_EQ(mSql->get_CursorCount(), 3U);
    other = nullptr;
    first.reset();
    auto fourth = run(2);
    EXPECT_EQ(FetchRows(*second), (Rows{{"2", "b"}}));
    EXPECT_EQ(FetchRows(*fourth), (Rows{{"2", "b"}}));
    second.reset();
    EXPECT_EQ(FetchRows(*third), (Rows{{"2", "b"}}));
    third.reset();
    EXPECT_EQ(mSql->get_CursorCount(), 1U);

    // The database closed under a cursor held and one let go of.
    Reopen();
    EXPECT_FALSE(fourth->NextRecord() || fourth->get_Field(1));
    fourth.reset();
    EXPECT_EQ(mSql->get_CursorCount(), 0U);
}

TEST_F(PreparedStatementTest, ResultsStillHeldKeepTheirRowsThroughLaterRuns) {
    // Later runs of a kept plan refill the value searched for and the set found, but not those that a
    // result still holds.
    for (int id = 1; id <= 50; ++id) {
        Execute("INSERT INTO t VALUES (" + std::to_string(id) + ", 0, 'n" + std::to_string(id % 5) + "')");
    }
    const auto rowsOf = [](I_Cursor& ioCursor) {
        Rows rows;
        for (bool isOn = ioCursor.FirstRecord(); isOn; isOn = ioCursor.NextRecord()) {
            Row& row = rows.emplace_back();
            for (std::uint16_t index = 1; index <= ioCursor.get_FieldCount(); ++index) {
                row.push_back(ReadFieldContent(*ioCursor.get_Field(index))->get_String().toUtf8());
            }
        }
        return rows;
    };
    const auto select = mSql->CreateSqlStatement("SELECT id, name FROM t WHERE id = ?");
    std::vector<std::pair<smart_ptr<I_Cursor>, Rows>> held;
    for (int step = 0; step < 30; ++step) {
        const int id = 1 + step * 17 % 60;
        const Rows expected = Query("SELECT id, name FROM t WHERE id + 0 = " + std::to_string(id));
        select->BindLong(0, id);
        held.emplace_back(select->SqlSelect(), expected);
        held.emplace_back(
            mSql->SqlSelect("SELECT id, name FROM t WHERE id = :1", {}, Binds({CreateValueLLong(id)})),
            expected);
        if (step % 3 == 0) {
            held.erase(held.begin());
        }
        for (const auto& [cursor, rows] : held) {
            ASSERT_EQ(rowsOf(*cursor), rows) << "step " << step;
        }
    }
}

TEST_F(PreparedStatementTest, TheFirstMoveShowsWhatWasWrittenAfterTheResultWasMade) {
    // A result shows its first record as soon as it is made, and its first move reads it again. Each write
    // lands between the two, on pages that the rows written before it left dirty, and the move must show
    // it, on disk and in memory alike.
    struct Write {
        const char* label;
        std::function<void(I_SqlDatabase&, I_Cursor&)> run;
        Rows expected;
    };
    const auto execute = [](const char* inSql) {
        return [=](I_SqlDatabase& ioSql, I_Cursor&) { ioSql.SqlExecute(inSql); };
    };
    const Write writes[] = {
        {"nothing", [](I_SqlDatabase&, I_Cursor&) {}, {{"1.5", "name1"}}},
        {"a text of the same length",
         execute("UPDATE t SET name = 'nbme1' WHERE id = 1"),
         {{"1.5", "nbme1"}}},
        {"a longer text",
         execute("UPDATE t SET name = 'a longer name' WHERE id = 1"),
         {{"1.5", "a longer name"}}},
        {"NULL", execute("UPDATE t SET name = NULL WHERE id = 1"), {{"1.5", "NULL"}}},
        {"a number", execute("UPDATE t SET amount = 7 WHERE id = 1"), {{"7", "name1"}}},
        {"a column at a time", execute("UPDATE t SET amount = amount * 2"), {{"3", "name1"}}},
        {"through a prepared statement",
         [](I_SqlDatabase& ioSql, I_Cursor&) {
             const auto update = ioSql.CreateSqlStatement("UPDATE t SET name = ? WHERE id = 1");
             update->BindString(0, u"nbme1");
             update->SqlExecute();
         },
         {{"1.5", "nbme1"}}},
        {"through the table",
         [](I_SqlDatabase& ioSql, I_Cursor&) {
             I_TableEx& table = *QueryAs<I_DatabaseEx>(ioSql.get_Database())->FindTable("t");
             ASSERT_TRUE(table.put_RecID(1));
             table.get_Field(u"name")->put_Value(*CreateValueString(u"nbme1"));
             table.UpdateRecord(1);
         },
         {{"1.5", "nbme1"}}},
        {"a record deleted and another added",
         execute("DELETE FROM t WHERE id = 1; INSERT INTO t VALUES (1, 9, 'other')"),
         {{"9", "other"}}},
        {"a column that the host changed",
         [](I_SqlDatabase&, I_Cursor& ioCursor) {
             ioCursor.get_Field(2)->put_Value(*CreateValueString(u"host"));
         },
         {{"1.5", "name1"}}},
    };
    for (const EStorageType storage : {EStorageType::kDisk, EStorageType::kRAM}) {
        for (const Write& write : writes) {
            const auto sql = CreateSqlDatabase(storage);
            sql->get_Database()->put_Location(mFolder.LocationOf("first-move.zdb").get());
            sql->get_Database()->Create();
            sql->SqlExecute(kCreateTable);
            const auto insert = sql->CreateSqlStatement("INSERT INTO t VALUES (?, ?, ?)");
            for (int id = 1; id <= 20; ++id) {
                insert->BindLong(0, id);
                insert->BindDouble(1, 1.5 * id);
                insert->BindString(2, String("name" + std::to_string(id)));
                insert->SqlExecute();
            }
            const auto select = sql->CreateSqlStatement("SELECT amount, name FROM t WHERE id = ?");
            select->BindLong(0, 1);
            // The runs before keep the result table for the one that counts.
            FetchRows(*select->SqlSelect());
            const smart_ptr<I_Cursor> cursor = select->SqlSelect();
            write.run(*sql, *cursor);
            Rows shown;
            try {
                shown = FetchRows(*cursor);
            } catch (const xException& error) {
                shown = {{"error", std::to_string(error.get_ErrorCode())}};
            }
            EXPECT_EQ(shown, write.expected)
                << write.label << (storage == EStorageType::kRAM ? ", in memory" : "");
            sql->get_Database()->Drop();
        }
    }
}

TEST_F(PreparedStatementTest, RunningAgainEqualsRunningAfreshAsTypesAndSchemaChange) {
    // A kept search plan and a kept comparer must follow a marker that is bound with another type,
    // sub-queries that read the changing table, and columns or indexes that change between runs.
    const char* const texts[] = {
        "SELECT id, name FROM t WHERE id = :1",
        "SELECT id FROM t WHERE amount >= :1 AND id < 20",
        "SELECT id FROM t WHERE name = :1 OR id = :1",
        "SELECT id FROM t WHERE id BETWEEN :1 AND 25",
        "INSERT INTO t VALUES (:2, :1, 'z')",
        "SELECT id FROM t WHERE id IN (SELECT id FROM t WHERE amount > :1)",
        "SELECT id FROM t WHERE EXISTS (SELECT * FROM t AS s WHERE s.id = t.id + 1 AND s.amount < :1)",
        "SELECT id, (SELECT MAX(id) FROM t AS s WHERE s.id < t.id AND s.amount <> :1) FROM t WHERE id < 9",
        "SELECT id FROM t WHERE id = (SELECT MIN(id) FROM t WHERE amount >= :1)",
        "DELETE FROM t WHERE id = :2 - 3",
        "UPDATE t SET amount = amount + 1 WHERE id = :2 - 5",
        "SELECT id FROM t WHERE name = 'z' AND id > :1 ORDER BY id LIMIT 2",
        "ALTER TABLE t MODIFY amount VARCHAR(6)",
        "ALTER TABLE t MODIFY amount DOUBLE",
        "ALTER TABLE t MODIFY amount INTEGER",
        "CREATE INDEX byAmount ON t (amount)",
        "DROP INDEX byAmount ON t",
        "ALTER TABLE t MODIFY name INTEGER",
        "ALTER TABLE t MODIFY name VARCHAR(40)",
    };
    ExpectRunsAgainAsAfresh(*mSql, CreateAfresh(), texts, 3, [](std::mt19937& random, int step) {
        smart_ptr<I_Value> one;
        switch (random() % 5) {
            case 0: one = CreateValueLLong(random() % 30); break;
            case 1: one = CreateValueDouble((random() % 60) / 2.0); break;
            case 2: one = CreateValueString(String(std::to_string(random() % 30))); break;
            case 3: one = CreateValueString(String(random() % 3, u'a')); break;
            default: one = CreateValueLLong(0), one->put_IsNull(true);
        }
        return Binds({one, CreateValueLLong(100 + step)});
    });
}

TEST_F(PreparedStatementTest, AHostThatChangesTheBindingsOrClosesTheDatabaseDuringARunLeavesItSound) {
    // A trigger of the host changes what the running batch works on: its rows, or the whole database.
    std::function<void()> onInsert = [] {};
    const auto trigger =
        MakeRef<CallbackTrigger>(ETriggerTime::kAfter, kOnInsert, true, [&](RecID) { onInsert(); });
    I_TableEx& table = *mDatabase->FindTable("t");
    table.CheckTriggerCanBeAdded(*trigger);
    table.RegisterTrigger(*trigger);
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t (id, name) VALUES (?, ?)");
    const auto bindBatch = [&](int inFirst) {
        insert->ClearBindings();
        for (int id = inFirst; id < inFirst + 3; ++id) {
            if (id > inFirst) {
                insert->AddBindingRow();
            }
            insert->BindLong(0, id);
            insert->BindString(1, u"batch");
        }
    };

    // The batch runs on with the rows that it started with.
    bindBatch(1);
    onInsert = [&] { insert->ClearBindings(); };
    EXPECT_EQ(insert->SqlExecute(), 3U);
    bindBatch(11);
    onInsert = [&] { insert->put_Bindings(MakeRef<BindRows>(BindRows{Binds({CreateValueLLong(99)})})); };
    EXPECT_EQ(insert->SqlExecute(), 3U);
    onInsert = [] {};
    EXPECT_ERROR(ERR_TOO_FEW_BINDING_PARAM, insert->SqlExecute());

    // Rows added meanwhile wait for the next run.
    bindBatch(21);
    onInsert = [&] {
        for (int row = 0; row < 8; ++row) {
            insert->AddBindingRow();
        }
    };
    EXPECT_EQ(insert->SqlExecute(), 3U);
    onInsert = [] {};
    EXPECT_EQ(Query("SELECT id FROM t"),
              (Rows{{"1"}, {"2"}, {"3"}, {"11"}, {"12"}, {"13"}, {"21"}, {"22"}, {"23"}}));

    bindBatch(31);
    bool isClosed = false;
    onInsert = [&] {
        if (!std::exchange(isClosed, true)) {
            mDatabase->Close();
        }
    };
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, insert->SqlExecute());
    EXPECT_FALSE(insert->get_SqlDatabase());
}

TEST_F(PreparedStatementTest, AHostThatClosesTheDatabaseFromARowTriggerEndsTheStatementAtTheNextRecord) {
    // The host's trigger on c closes the database at the first record that it fires for, while a cursor of c
    // is open. The statement must fail at its next record and change no record after the close, whether the
    // tables are on disk, temporary or in a database in memory, whose tables the close lets go of. The
    // prepared INSERT runs a batch of two rows, and c's records follow those of p.
    enum class EWhere { kDisk, kTemporary, kMemory };
    struct Setting {
        EWhere where;
        bool reopens;  ///< The trigger opens the database again at once, which makes its tables anew.
    };
    const Setting settings[] = {{EWhere::kDisk, false},
                                {EWhere::kTemporary, false},
                                {EWhere::kMemory, false},
                                {EWhere::kTemporary, true},
                                {EWhere::kMemory, true}};
    int number = 0;
    for (const auto [where, reopens] : settings) {
        for (const EndingCase& test : kEndingCases) {
            const auto sql =
                CreateParentAndChild(where == EWhere::kMemory ? EStorageType::kRAM : EStorageType::kDisk,
                                     "closing" + std::to_string(++number) + ".zdb",
                                     where == EWhere::kTemporary ? "TEMPORARY " : "");
            const auto database = QueryAs<I_DatabaseEx>(sql);
            const auto reading = sql->SqlSelect("SELECT id FROM c WHERE id > 1", {}, nullptr);

            const ActingAtFirstRecord closing(*database->FindTable("c"), test.time, test.event, [&] {
                database->Close();
                if (reopens) {
                    database->Open();
                }
            });
            const std::string text = test.text;
            const std::string label = text +
                                      (where == EWhere::kDisk        ? " on disk"
                                       : where == EWhere::kTemporary ? " on temporary tables"
                                                                     : " in memory") +
                                      (reopens ? ", opened again" : "");
            ExpectRunFails(*sql, text, test.closeError, label);
            EXPECT_EQ(closing.get_FiredAfter(), 0) << label;
            EXPECT_FALSE(reading->NextRecord()) << label;
            if (where == EWhere::kDisk) {
                database->Open();
                EXPECT_EQ(FetchRows(*sql->SqlSelect("SELECT id FROM c", {}, nullptr)), test.leftAfterClose)
                    << label;
            }
        }
    }
}

TEST_F(PreparedStatementTest, AHostThatLetsGoOfTheDatabaseFromARowTriggerLeavesItToTheRunUntilTheRunEnds) {
    // The host's trigger on c, at the first record that it fires for, closes the database or not, and then
    // lets go of all that the host holds: the database, and the statement, cursor or table through which the
    // host changes c. The run must end as it does after a close, or go on as if nothing had happened, read
    // nothing freed, and leave the database to be torn down once it is over.
    struct HostHold {
        smart_ptr<I_SqlDatabase> sql{};
        smart_ptr<I_DatabaseEx> database{};
        smart_ptr<I_SqlStatement> statement{};
        smart_ptr<I_Cursor> cursor{};
        smart_ptr<I_TableEx> table{};
    };
    struct Road {
        std::string name;
        std::function<void(HostHold&)> change;
        ETriggerTime time;
        TriggerEvents event;
        ErrorCode closeError;  ///< 0: the change is whole before the close.
        Rows leftAfterClose;
    };
    std::vector<Road> roads;
    for (const EndingCase& test : kEndingCases) {
        const String text(test.text);
        const bool isBatch = std::string_view(test.text).ends_with("(?)");
        roads.push_back({std::string(test.text) + ", prepared",
                         [text, isBatch](HostHold& ioHost) {
                             ioHost.statement = ioHost.sql->CreateSqlStatement(text);
                             if (isBatch) {
                                 ioHost.statement->BindLong(0, 4);
                                 ioHost.statement->AddBindingRow();
                                 ioHost.statement->BindLong(0, 5);
                             }
                             ioHost.statement->SqlExecute();
                         },
                         test.time, test.event, test.closeError, test.leftAfterClose});
        roads.push_back(
            {std::string(test.text) + ", as text",
             [text, isBatch](HostHold& ioHost) {
                 if (isBatch) {
                     ioHost.sql->SqlExecute(
                         text, BindRows{Binds({CreateValueLLong(4)}), Binds({CreateValueLLong(5)})});
                 } else {
                     ioHost.sql->SqlExecute(text, nullptr);
                 }
             },
             test.time, test.event,
             // Each row runs the text anew, and the second finds the database closed.
             isBatch && test.time == ETriggerTime::kAfter ? ERR_OS_FILE_NOT_OPEN : test.closeError,
             test.leftAfterClose});
    }
    const ChangeThrough recordChanges[] = {
        {"an insert", kOnInsert,
         [](I_Table& ioTable) {
             BlankWithId(ioTable, 4);
             ioTable.AddRecord();
         },
         kWithFour},
        {"an update",
         kOnUpdate,
         [](I_Table& ioTable) {
             PutId(ioTable, 11);
             ioTable.UpdateRecord();
         },
         {{"11"}, {"2"}, {"3"}}},
        {"a deletion", kOnDelete, [](I_Table& ioTable) { ioTable.DeleteRecord(); }, {{"2"}, {"3"}}},
        {"an insert without statement triggers", kOnInsert,
         [](I_Table& ioTable) {
             BlankWithId(ioTable, 4);
             QueryAs<I_TableEx>(&ioTable)->AddRecord_Notified();
         },
         kWithFour, true},
        {"an update without statement triggers",
         kOnUpdate,
         [](I_Table& ioTable) {
             PutId(ioTable, 11);
             QueryAs<I_TableEx>(&ioTable)->UpdateRecord_Notified(0);
         },
         {{"11"}, {"2"}, {"3"}},
         true},
        {"an update of one field",
         kOnUpdate,
         [](I_Table& ioTable) {
             const smart_ptr<I_FieldEx> field = QueryAs<I_FieldEx>(ioTable.get_Field(u"id"));
             field->put_Value(*CreateValueLLong(11));
             QueryAs<I_TableEx>(&ioTable)->UpdateRecordField(*field);
         },
         {{"11"}, {"2"}, {"3"}},
         true},
    };
    for (const auto& [what, event, change, changed, isInnerLayer] : recordChanges) {
        for (const ETriggerTime time : {ETriggerTime::kBefore, ETriggerTime::kAfter}) {
            const bool isBefore = time == ETriggerTime::kBefore;
            const ErrorCode error = isBefore ? ERR_OS_FILE_NOT_OPEN : 0;
            const Rows& left = isBefore ? kAllOfC : changed;
            const std::string name = std::string(what) + (isBefore ? " before" : " after");
            roads.push_back({name + " by the table",
                             [change](HostHold& ioHost) {
                                 ioHost.table = ioHost.database->FindTable("c");
                                 ioHost.table->FirstRecord();
                                 change(*ioHost.table);
                             },
                             time, event, error, left});
            if (isInnerLayer) {
                continue;
            }
            roads.push_back({name + " by a cursor",
                             [change](HostHold& ioHost) {
                                 ioHost.cursor = ioHost.sql->SqlSelect("SELECT * FROM c",
                                                                       {.lockType = ELockType::kReadWrite});
                                 change(*ioHost.cursor);
                             },
                             time, event, error, left});
            roads.push_back({name + " by the table of a cursor",
                             [change](HostHold& ioHost) {
                                 ioHost.cursor = ioHost.sql->SqlSelect("SELECT * FROM c",
                                                                       {.lockType = ELockType::kReadWrite});
                                 ioHost.table = QueryAs<I_TableEx>(ioHost.cursor->get_Table());
                                 change(*ioHost.table);
                             },
                             time, event, error, left});
        }
    }

    const auto readC = [](I_SqlDatabase& ioSql) {
        return FetchRows(*ioSql.SqlSelect("SELECT id FROM c", {}, nullptr));
    };
    // A database in memory differs only in what a close lets go of.
    const std::pair<EStorageType, bool> settings[] = {
        {EStorageType::kDisk, true}, {EStorageType::kRAM, true}, {EStorageType::kDisk, false}};
    int number = 0;
    for (const auto& [storage, closes] : settings) {
        for (const Road& road : roads) {
            const std::string file = "releasing" + std::to_string(++number) + ".zdb";
            const std::string label = road.name +
                                      (storage == EStorageType::kDisk ? " on disk" : " in memory") +
                                      (closes ? ", closed" : "");
            HostHold host{.sql = CreateParentAndChild(storage, file)};
            host.database = QueryAs<I_DatabaseEx>(host.sql);
            bool isGone = false;
            bool wasGoneInTrigger = false;
            {
                const auto plugin = QueryAs<I_ForeignPlugin>(host.sql);
                plugin->put_Xtra(&isGone);
                plugin->put_Finalize([](void* inIsGone) { *static_cast<bool*>(inIsGone) = true; });
            }
            const ActingAtFirstRecord lettingGo(*host.database->FindTable("c"), road.time, road.event, [&] {
                if (closes) {
                    host.database->Close();
                }
                host = {};
                wasGoneInTrigger = isGone;
            });

            if (closes && road.closeError != 0) {
                EXPECT_ERROR(road.closeError, road.change(host)) << label;
            } else {
                EXPECT_NO_THROW(road.change(host)) << label;
            }
            EXPECT_TRUE(lettingGo.get_HasActed()) << label;
            EXPECT_FALSE(wasGoneInTrigger) << label;
            EXPECT_TRUE(isGone) << label;
            if (closes) {
                EXPECT_EQ(lettingGo.get_FiredAfter(), 0) << label;
            }
            if (storage != EStorageType::kDisk) {
                continue;
            }
            const auto again = CreateSqlDatabase(EStorageType::kDisk);
            again->get_Database()->put_Location(mFolder.LocationOf(file).get());
            again->get_Database()->Open();
            if (closes) {
                EXPECT_EQ(readC(*again), road.leftAfterClose) << label;
            } else {
                HostHold unhindered{.sql = CreateParentAndChild(EStorageType::kRAM, "unhindered.zdb")};
                unhindered.database = QueryAs<I_DatabaseEx>(unhindered.sql);
                road.change(unhindered);
                EXPECT_EQ(readC(*again), readC(*unhindered.sql)) << label;
            }
        }
    }
}

TEST_F(PreparedStatementTest, BetweenRunsTheHostAloneHoldsTheDatabase) {
    // A run holds the database only while it lasts: the statement, cursor and table that the host keeps
    // after changing records through each must neither keep the database nor its file open.
    auto sql = CreateParentAndChild(EStorageType::kDisk, "between.zdb");
    bool isGone = false;
    {
        const auto plugin = QueryAs<I_ForeignPlugin>(sql);
        plugin->put_Xtra(&isGone);
        plugin->put_Finalize([](void* inIsGone) { *static_cast<bool*>(inIsGone) = true; });
    }
    const auto insert = sql->CreateSqlStatement("INSERT INTO c (id) VALUES (?)");
    insert->BindLong(0, 4);
    insert->SqlExecute();
    sql->SqlExecute("UPDATE c SET p = 1 WHERE id = 4");
    const auto cursor = sql->SqlSelect("SELECT * FROM c", {.lockType = ELockType::kReadWrite});
    cursor->FirstRecord();
    cursor->get_Field(u"id")->put_Value(*CreateValueLLong(11));
    cursor->UpdateRecord();
    const smart_ptr<I_TableEx> table = QueryAs<I_DatabaseEx>(sql)->FindTable("c");
    table->LastRecord();
    table->DeleteRecord();

    sql = nullptr;
    EXPECT_TRUE(isGone);
    EXPECT_FALSE(insert->get_SqlDatabase());
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, insert->SqlExecute());
    EXPECT_EQ(cursor->get_Table(), nullptr);
    // A detached cursor has no rows left to change, and does nothing.
    EXPECT_NO_THROW(cursor->DeleteRecord());
    EXPECT_ANY_THROW(table->DeleteRecord());

    const auto again = CreateSqlDatabase(EStorageType::kDisk);
    again->get_Database()->put_Location(mFolder.LocationOf("between.zdb").get());
    again->get_Database()->Open();
    EXPECT_EQ(FetchRows(*again->SqlSelect("SELECT id FROM c", {}, nullptr)), (Rows{{"11"}, {"2"}, {"3"}}));
}

TEST_F(PreparedStatementTest, AHostThatDropsTheTableFromARowTriggerEndsTheStatementAtTheNextRecord) {
    // The host's trigger on c drops c at the first record that it fires for. The statement must fail at its
    // next record with the error of a table that no longer exists, and report no change that it did not make.
    int number = 0;
    for (const EStorageType storage : {EStorageType::kDisk, EStorageType::kRAM}) {
        for (const EndingCase& test : kEndingCases) {
            const auto sql = CreateParentAndChild(storage, "dropping" + std::to_string(++number) + ".zdb");
            const auto database = QueryAs<I_DatabaseEx>(sql);

            const smart_ptr<I_TableEx> table = database->FindTable("c");
            const ActingAtFirstRecord dropping(*table, test.time, test.event,
                                               [&] { database->DropTable(table); });
            const std::string label =
                std::string(test.text) + (storage == EStorageType::kDisk ? " on disk" : " in memory");
            if (test.isEndedByDrop) {
                ExpectRunFails(*sql, test.text, ERR_TABLE_NOT_FOUND, label);
            } else {
                sql->SqlExecute(test.text);
            }
            EXPECT_TRUE(dropping.get_HasActed()) << label;
            EXPECT_EQ(dropping.get_FiredAfter(), 0) << label;
            EXPECT_EQ(database->FindTable("c"), nullptr) << label;
            EXPECT_EQ(FetchRows(*sql->SqlSelect("SELECT id FROM p", {}, nullptr)),
                      test.isEndedByDrop ? kAllOfC : Rows{{"1"}})
                << label;
        }
    }
}

TEST_F(PreparedStatementTest, AHostThatDropsTheIndexAStatementFollowsFromARowTriggerLeavesTheRunSound) {
    // The host's trigger takes the index off c.id at the first record, while the statement works through the
    // records that the index found. The run goes on over those records and changes each of them once.
    struct Case {
        TriggerEvents event;
        const char* text;
        Rows left;
    };
    const Case cases[] = {
        {kOnUpdate, "UPDATE c SET id = id + 10 WHERE id < 3", {{"3"}, {"11"}, {"12"}}},
        {kOnUpdate, "UPDATE c SET p = 7 WHERE id > 1", {{"1"}, {"2"}, {"3"}}},
        {kOnDelete, "DELETE FROM c WHERE id > 1", {{"1"}}},
        {kOnInsert, "INSERT INTO c (id) VALUES (4), (5)", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
    };
    int number = 0;
    for (const EStorageType storage : {EStorageType::kDisk, EStorageType::kRAM}) {
        for (const Case& test : cases) {
            const auto sql = CreateSqlDatabase(storage);
            const auto database = QueryAs<I_DatabaseEx>(sql);
            database->put_Location(
                mFolder.LocationOf("unindexing" + std::to_string(++number) + ".zdb").get());
            database->Create();
            sql->SqlExecute("CREATE TABLE c (id INTEGER INDEXED, p INTEGER)");
            sql->SqlExecute("INSERT INTO c VALUES (1, 1), (2, 2), (3, 3)");
            I_TableEx& table = *database->FindTable("c");
            const ActingAtFirstRecord unindexing(table, ETriggerTime::kAfter, test.event,
                                                 [&] { table.get_Field(u"id")->put_Indexed(false); });
            const std::string label =
                std::string(test.text) + (storage == EStorageType::kDisk ? " on disk" : " in memory");
            sql->SqlExecute(test.text);
            EXPECT_TRUE(unindexing.get_HasActed()) << label;
            EXPECT_EQ(FetchRows(*sql->SqlSelect("SELECT id FROM c ORDER BY id", {}, nullptr)), test.left)
                << label;
        }
    }
}

TEST_F(PreparedStatementTest, AHostThatEmptiesTheRowsItSharedDuringARunLeavesTheRunItsValues) {
    // A trigger of the host, fired before each statement adds its rows, empties the rows that the host gave
    // the statement, or the row itself: the run goes on with the values it started with.
    std::function<void()> onInsert = [] {};
    const auto trigger = MakeRef<CallbackTrigger>(ETriggerTime::kBefore, kOnInsert, false,
                                                  [&](RecID) { std::exchange(onInsert, [] {})(); });
    I_TableEx& table = *mDatabase->FindTable("t");
    table.CheckTriggerCanBeAdded(*trigger);
    table.RegisterTrigger(*trigger);
    const auto runShared = [&](I_SqlStatement& ioStatement, std::int64_t inID, const char16_t* inName,
                               bool inEmptiesRow) {
        // Only the list holds the row, and only the host and the statement hold the list.
        auto rows = MakeRef<BindRows>(BindRows{Binds({CreateValueLLong(inID), CreateValueString(inName)})});
        ioStatement.put_Bindings(rows);
        BindValues* row = rows->get_ItemAt(1).get();
        onInsert = [&, row] { inEmptiesRow ? row->Clear() : rows->Clear(); };
        return ioStatement.SqlExecute();
    };

    // Read where the host's row lies, once the statement runs again.
    const auto insert = mSql->CreateSqlStatement("INSERT INTO t (id, name) VALUES (?, ?)");
    EXPECT_EQ(runShared(*insert, 1, u"a", false), 1U);
    EXPECT_EQ(runShared(*insert, 2, u"b", false), 1U);
    EXPECT_EQ(runShared(*insert, 3, u"c", true), 1U);
    // Read again by the statement after the one that emptied them.
    const auto twice = mSql->CreateSqlStatement(
        "INSERT INTO t (id, name) VALUES (:1, :2); INSERT INTO t (id, name) VALUES (:1 + 100, :2)");
    EXPECT_EQ(runShared(*twice, 4, u"d", false), 2U);
    EXPECT_EQ(runShared(*twice, 5, u"e", false), 2U);

    // Rows given with the text: those emptied out meanwhile are not run.
    const auto rows = MakeRef<BindRows>(BindRows{Binds({CreateValueLLong(6), CreateValueString(u"f")}),
                                                 Binds({CreateValueLLong(7), CreateValueString(u"g")})});
    onInsert = [&] { rows->Clear(); };
    EXPECT_EQ(mSql->SqlExecute("INSERT INTO t (id, name) VALUES (?, ?)", *rows), 1U);
    EXPECT_EQ(Query("SELECT id, name FROM t ORDER BY id"), (Rows{{"1", "a"},
                                                                 {"2", "b"},
                                                                 {"3", "c"},
                                                                 {"4", "d"},
                                                                 {"5", "e"},
                                                                 {"6", "f"},
                                                                 {"104", "d"},
                                                                 {"105", "e"}}));
}

}  // namespace
}  // namespace ork::test
