/*
 * These tests hang callback triggers on the fixture's table and read from what the callbacks
 * record when they fire, for which records and with what old values. Attach is the common way in:
 * it checks and registers a trigger, then the tests insert, update and delete through the table
 * and compare a trace, a counter or the rows left. Some tests expect refusals instead, and one
 * closes the database from inside a trigger.
 */
#include "ORK/publ/Table/ORK_TableNames.h"
#include "tests/Tables/CallbackTrigger.h"
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

constexpr ETriggerTime kBefore = ETriggerTime::kBefore;
constexpr ETriggerTime kAfter = ETriggerTime::kAfter;
constexpr bool kEachRow = true;
constexpr bool kOnce = false;

class Triggers : public TableTest {
protected:
    // The list takes the trigger before the check, so one that is refused stays in mTriggers
    // without being registered. A body captures its test's locals by reference, so no change may
    // fire it after they are gone.
    void Attach(
        ETriggerTime inTime, TriggerEvents inEvents, bool inForEachRow,
        CallbackTrigger::Body inBody = [](RecID) {}) {
        I_Trigger& trigger =
            *mTriggers.emplace_back(MakeRef<CallbackTrigger>(inTime, inEvents, inForEachRow, inBody));
        T().CheckTriggerCanBeAdded(trigger);
        T().RegisterTrigger(trigger);
    }

    std::vector<smart_ptr<I_Trigger>> mTriggers;
};

TEST_F(Triggers, EachSlotTakesOneSuitableTrigger) {
    Attach(kAfter, kOnInsert | kOnDelete, kEachRow);
    Attach(kAfter, kOnInsert, kOnce);
    // The count goes by event, not by trigger: the first one counts for INSERT and for DELETE, the
    // second for INSERT, which makes 3. Taking the first away therefore leaves 1.
    EXPECT_EQ(T().get_TriggerCount(), 3u);
    // UPDATE is still free here, but the first trigger holds AFTER DELETE for each row, and one
    // taken event refuses the whole trigger.
    EXPECT_ERROR(ERR_TRIGGER_EXISTS, Attach(kAfter, kOnUpdate | kOnDelete, kEachRow));
    EXPECT_ERROR(ERR_TRIGGER_TIME, Attach(ETriggerTime::kInsteadOf, kOnUpdate, kEachRow));
    EXPECT_ERROR(ERR_TRIGGER_ACTION, Attach(kBefore, kOnLogOn, kEachRow));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, T().Truncate());

    T().UnregisterTrigger(*mTriggers.front());
    EXPECT_EQ(T().get_TriggerCount(), 1u);
}

TEST_F(Triggers, RenamingTheTableKeepsThemAttached) {
    int inserts = 0;
    Attach(kAfter, kOnInsert, kEachRow, [&](RecID) { ++inserts; });
    T().put_Name("Renamed");
    I_TableEx& renamed = *mDatabase->FindTable("Renamed");
    EXPECT_EQ(renamed.get_TriggerCount(), 1u);
    renamed.SetBlank();
    renamed.AddRecord();
    renamed.put_Name("T");
    AddRows({{1}});
    // One record came in under the new name and one after the old name was back.
    EXPECT_EQ(inserts, 2);
}

TEST_F(Triggers, AreDescribedInWords) {
    EXPECT_EQ(TriggerEventToText(0), "Unknown");
    EXPECT_EQ(TriggerEventToText(kOnUpdate), "Update ");
    // This function words a single event, so a combination gives an empty text;
    // TriggerEventsToText below joins the words of all that a trigger has.
    EXPECT_EQ(TriggerEventToText(kOnInsert | kOnDelete), "");
    const CallbackTrigger trigger(ETriggerTime::kInsteadOf, kOnInsert | kOnUpdate, kEachRow, {});
    EXPECT_EQ(TriggerEventsToText(trigger), "Insert Update ");
    EXPECT_EQ(TriggerTimingToText(trigger), "Instead of");
    EXPECT_EQ(TriggerTargetKindToText(trigger), "Table");

    // 0x0006 and 0x0004 share the bit 0x0004, which the message calls Update. 0x0001 and 0x0002
    // below share none and pass.
    EXPECT_ERROR_SAYING(ERR_TRIGGER_ACTION, "The trigger \"t1\" repeats the event Update or cannot have it.",
                        CheckTriggerEventOverlap(0x0006, 0x0004, "t1"));
    CheckTriggerEventOverlap(0x0001, 0x0002, "t1");
    // Bits beyond the events are no event of their own: they overlap nothing, and alone make no trigger.
    CheckTriggerEventOverlap(0x0801, 0x0800, "t1");
    EXPECT_ERROR_SAYING(ERR_TRIGGER_ACTION, "The trigger \"t1\" has no event.",
                        CheckTriggerEventOverlap(0x0800, 0, "t1"));

    EXPECT_EQ(GetPrimaryKeyFieldNames(T()), "");
    AddFieldConstraint(Field("b"), EConstraintKind::kPrimaryKey)->put_Name("key");
    EXPECT_EQ(GetPrimaryKeyName(T()), "key");
    EXPECT_EQ(GetPrimaryKeyFieldNames(T()), "b");
}

TEST_F(Triggers, StatementTriggersSurroundThoseOfTheRows) {
    std::string trace;
    Attach(kBefore, kRecordEvents, kOnce, [&](RecID) { trace += "["; });
    Attach(kBefore, kRecordEvents, kEachRow, [&](RecID inRecID) { trace += "(" + std::to_string(inRecID); });
    Attach(kAfter, kRecordEvents, kEachRow, [&](RecID inRecID) { trace += std::to_string(inRecID) + ")"; });
    Attach(kAfter, kRecordEvents, kOnce, [&](RecID) { trace += "]"; });

    AddRows(Grid(3));
    // Each row is inserted as a statement of its own, hence three pairs of brackets. The BEFORE
    // trigger gets 0, as the record has no number yet, and the AFTER trigger gets the new one:
    // (01).
    EXPECT_EQ(std::exchange(trace, ""), "[(01)][(02)][(03)]");
    UpdateAll({3, 1}, "a", 5);
    T().UpdateRecord(1);
    // The records are met in rising order although 3 was named first. UpdateRecord without a field
    // set before fires the statement triggers alone, which adds the empty pair.
    EXPECT_EQ(std::exchange(trace, ""), "[(11)(33)][]");
    T().DeleteRecord(1);
    T().DeleteAllRecords();
    EXPECT_EQ(trace, "[(11)][(22)(33)]");
}

TEST_F(Triggers, AfterTriggersSeeTheOldRow) {
    Cells oldValues;
    Attach(kAfter, kOnUpdate | kOnDelete, kEachRow,
           [&](RecID inRecID) { oldValues.push_back(CellOf(*Field("a").get_OldValue(inRecID))); });
    AddRows({{10}, {20}});
    UpdateAll({1, 2}, "a", 30);
    Update(2, "a", 40);
    T().DeleteAllRecords();
    // The two records give 10 and 20 at the first update, record 2 gives 30 at the second, and the
    // delete gives 30 and 40, still readable once the records are gone.
    EXPECT_EQ(oldValues, (Cells{10, 20, 30, 30, 40}));
}

TEST_F(Triggers, ARowTriggerThatClosesTheDatabaseFailsTheChangeOfTheRecordsAfter) {
    // The host's trigger closes the database at the first record that it fires for. The change must fail
    // rather than count records that it did not change; the disk keeps what the close committed.
    struct Case {
        ETriggerTime time;
        TriggerEvents event;
        Grid left;
    };
    const Grid rows = {{1, kNull, kNull}, {2, kNull, kNull}, {3, kNull, kNull}};
    // A BEFORE trigger closes the database ahead of the first change, so all rows stay. An AFTER
    // trigger does so when record 1 is already deleted or set to 9, and that one change is kept.
    const Case cases[] = {
        {kBefore, kOnDelete, rows},
        {kAfter, kOnDelete, {rows[1], rows[2]}},
        {kBefore, kOnUpdate, rows},
        {kAfter, kOnUpdate, {{9, kNull, kNull}, {2, kNull, kNull}, {3, kNull, kNull}}},
    };
    for (const Case& test : cases) {
        T().DeleteAllRecords();
        AddRows(rows);
        bool hasClosed = false;
        Attach(test.time, test.event, kEachRow, [&](RecID) {
            if (!std::exchange(hasClosed, true)) {
                mDatabase->Close();
            }
        });
        EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN,
                     test.event == kOnDelete ? T().DeleteAllRecords() : UpdateAll({1, 2, 3}, "a", 9));
        mDatabase->Open();
        EXPECT_EQ(ReadGrid(), test.left)
            << TriggerEventToText(test.event) << TriggerTimingToText(*mTriggers.back());
        // The body refers to hasClosed of this round, and the next round starts by deleting all
        // records, so the trigger must be gone by then.
        T().UnregisterTrigger(*mTriggers.back());
    }
}

TEST_F(Triggers, WhatABeforeTriggerAssignsIsCheckedAndStaysWithItsRecord) {
    Field("b").put_Unique(true);
    AddRows({{0, 1}, {0, 2}, {0, 3}});
    // Captured by reference: the value given to it later is what the trigger writes from then on.
    Cell assigned = 20;
    Attach(kBefore, kOnUpdate, kEachRow, [&](RecID inRecID) {
        if (inRecID == 2) {
            Set("a", 99);
            Set("b", assigned);
        }
    });

    UpdateAll({1, 2, 3}, "a", 7);
    // Only record 2 takes 99 and 20. Record 3, updated after it, still gets the statement's 7 and
    // keeps its own b.
    EXPECT_EQ(ReadGrid(), (Grid{{7, 1, kNull}, {99, 20, kNull}, {7, 3, kNull}}));
    assigned = 3;
    // Record 3 already holds 3 in b, so the trigger's value breaks the unique constraint although
    // the statement itself only sets a.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, UpdateAll({2}, "a", 8));
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
