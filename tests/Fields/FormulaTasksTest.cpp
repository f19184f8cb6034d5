/*
 * Drives the tasks that run a formula over the values of one field. UseFormula hands values to
 * ProcessRecord and counts the accepted ones towards its limit; ApplyFormula lets Modify change a
 * value and stores the result. Two recording formulas note the order of the calls, so the tests
 * can compare it with the order of the set. The rest covers ending a run early, failing in the
 * middle and the aggregate formulas, which leave their answer in get_Result.
 */
#include <latch>
#include <thread>

#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using enum EValueType;
using EState = I_Task::EState;

/// Notes the records that it is given, and accepts those whose value is at least a bound.
class Recorder final : public ConstFormula {
public:
    explicit Recorder(std::int64_t inBound = 0, std::function<void()> inOnRecord = {})
        : mBound(inBound), mOnRecord(std::move(inOnRecord)) {}

    void Reset() override {
        visited.clear();
        ++resets;
    }
    bool ProcessRecord(RecID inRecID, const I_Value& inValue) override {
        visited.push_back(inRecID);
        if (mOnRecord) {
            mOnRecord();
        }
        // A null is turned down before its number is asked for, so it never counts towards a
        // limit.
        return !inValue.get_IsNull() && inValue.get_LLong() >= mBound;
    }

    RecIDs visited;
    int resets = 0;

private:
    const std::int64_t mBound;
    const std::function<void()> mOnRecord;
};

/// Adds one to each value, noting the order and how far the task says it has got; cancels at inStopAt.
class Increment final : public ModifyFormula {
public:
    explicit Increment(RecID inStopAt = 0) : mStopAt(inStopAt) {}

    void Modify(RecID inRecID, I_Value& ioValue) override {
        visited.push_back(inRecID);
        // Taken before the current record counts as done: with four records the notes are 0, 0.25,
        // 0.5 and 0.75.
        completions.push_back(task->get_Completion());
        ioValue.put_LLong(ioValue.get_LLong() + 1);
        // Ending the run here does not undo the record in hand: in the second run below, record 5
        // still goes from 6 to 7.
        if (inRecID == mStopAt) {
            EndRun(EState::kTaskCancelled);
        }
    }

    // Must be set before Execute, since Modify reads the task's completion through it.
    const I_Task* task = nullptr;
    RecIDs visited;
    std::vector<double> completions;

private:
    const RecID mStopAt;
};

class FormulaTasks : public FieldTest {
protected:
    FormulaTasks() {
        AddField(kLong);
        // Record numbers and values agree, except for the null in record 2, so a bound of 4
        // accepts records 4, 5 and 6.
        AddValues({"1", "NULL", "3", "4", "5", "6"});
    }

    smart_ptr<I_RowSet> SetOf(RecIDs inRecIDs) { return MakeRef<ArraySet>(std::move(inRecIDs)); }
};

TEST_F(FormulaTasks, UseFormulaReadsInStorageOrderUntilTheLimit) {
    struct Case {
        RecIDs records;
        std::uint32_t limit;
        RecIDs visited;
    };
    // The limit counts accepted records, not visited ones. In the third case 1 fails the bound, 2
    // is null and 5 is accepted, which stops the run before 6.
    const Case cases[] = {
        {{6, 4, 3, 1}, kNoRecordLimit, {1, 3, 4, 6}},
        {{6, 4, 3, 1}, 0, {}},
        {{6, 2, 1, 5}, 1, {1, 2, 5}},  // 5 is the first value that reaches the bound
        {{6, 2, 1, 5}, 2, {1, 2, 5, 6}},
        {{}, kNoRecordLimit, {}},
    };
    for (const Case& test : cases) {
        const auto formula = MakeRef<Recorder>(4);
        const auto task = MakeRef<UseFormula>(Field(), *formula, SetOf(test.records).get(), test.limit);
        EXPECT_EQ(task->get_Completion(), 0.0);
        task->Execute();
        EXPECT_EQ(formula->visited, test.visited) << "limit " << test.limit;
        EXPECT_EQ(formula->resets, 1);
        EXPECT_EQ(task->get_ProcessedCount(), test.visited.size());
        EXPECT_EQ(task->get_State(), EState::kTaskDone);
        EXPECT_EQ(task->get_Name(), String(u"UseFormula"));
    }

    const auto formula = MakeRef<Recorder>();
    const auto all = MakeRef<UseFormula>(Field(), *formula, nullptr, kNoRecordLimit, u"scan");
    all->Execute();
    EXPECT_EQ(formula->visited, (RecIDs{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(all->get_Completion(), 1.0);
    EXPECT_EQ(all->get_Name(), String(u"scan"));
}

TEST_F(FormulaTasks, ApplyFormulaKeepsTheSetsOrderAndStopsWhereTheFormulaEndsTheRun) {
    const smart_ptr<I_RowSet> records = SetOf({6, 5, 4, 3});
    const auto formula = MakeRef<Increment>();
    const auto task = MakeRef<ApplyFormula>(Field(), *formula, records.get());
    formula->task = task.get();
    task->Execute();
    EXPECT_EQ(formula->visited, (RecIDs{6, 5, 4, 3}));
    EXPECT_EQ(formula->completions, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(task->get_Completion(), 1.0);
    EXPECT_EQ(task->get_State(), EState::kTaskDone);
    EXPECT_EQ(task->get_Name(), String(u"ApplyFormula"));
    EXPECT_EQ(ReadValues(), (Row{"1", "NULL", "4", "5", "6", "7"}));

    const auto stopping = MakeRef<Increment>(5);
    const auto stopped = MakeRef<ApplyFormula>(Field(), *stopping, records.get(), u"bump");
    stopping->task = stopped.get();
    stopped->Execute();
    EXPECT_EQ(stopping->visited, (RecIDs{6, 5}));
    EXPECT_EQ(stopped->get_State(), EState::kTaskCancelled);
    EXPECT_EQ(stopped->get_Name(), String(u"bump"));
    EXPECT_EQ(ReadValues(), (Row{"1", "NULL", "4", "5", "7", "8"}));

    // Nothing to change: no set, an empty one, or a calculated field.
    I_FieldEx& twice = *CreateFieldWithMethod(T(), "twice", kLong, kFieldNullable, "f * 2");
    const std::pair<I_FieldEx*, smart_ptr<I_RowSet>> idle[] = {
        {&Field(), nullptr}, {&Field(), SetOf({})}, {&twice, records}};
    for (const auto& [field, set] : idle) {
        const auto untouched = MakeRef<Increment>();
        const auto task = MakeRef<ApplyFormula>(*field, *untouched, set.get());
        task->Execute();
        EXPECT_TRUE(untouched->visited.empty());
        EXPECT_EQ(task->get_State(), EState::kTaskDone);
    }
    EXPECT_EQ(ReadValues(), (Row{"1", "NULL", "4", "5", "7", "8"}));
}

TEST_F(FormulaTasks, AnotherThreadEndsARunAfterTheCurrentRecordButCancelDoesNot) {
    std::latch reached(1);
    std::latch answered(1);
    bool isFirst = true;
    // The hook holds the run inside its first record until the main thread has changed the state,
    // so the outcome does not depend on timing. The exchange lets later records pass straight
    // through.
    const auto formula = MakeRef<Recorder>(0, [&] {
        if (std::exchange(isFirst, false)) {
            reached.count_down();
            answered.wait();
        }
    });
    const auto task = MakeRef<UseFormula>(Field(), *formula, nullptr);
    // Up to the join only EXPECT may be used: an ASSERT would leave the function with the thread
    // still joinable, and its destructor would end the program.
    std::thread runner([&] { task->Execute(); });
    reached.wait();
    task->Cancel();
    EXPECT_EQ(task->get_State(), EState::kTaskRunning);
    // Cancel leaves a running task alone, whereas a state set from outside is noticed once record
    // 1 is finished.
    task->put_State(EState::kTaskCancelled);
    answered.count_down();
    runner.join();
    EXPECT_EQ(formula->visited, RecIDs{1});
    EXPECT_EQ(task->get_State(), EState::kTaskCancelled);
}

TEST_F(FormulaTasks, AFailingRecordLeavesTheTaskRunningAndPassesTheErrorOn) {
    AddField(kLong, kFieldNullable, {}, "u");
    for (RecID recID = 1; recID <= 6; ++recID) {
        Field("u").WriteValue(recID, *CreateValueLLong(recID));
    }
    Field("u").put_Unique(true);
    // Record 2 becomes 9, then record 3 collides with it. The first change stays, the refused one
    // leaves its old value and index entry, and the state is not moved on because the exception
    // leaves Execute.
    const auto task =
        MakeRef<ApplyFormula>(Field("u"), *MakeRef<ReplaceFormula>(*Text("9")), SetOf({2, 3}).get());
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, task->Execute());
    EXPECT_EQ(task->get_State(), EState::kTaskRunning);
    EXPECT_EQ(Field("u").FindSingle(*Text("9")), 2u);
    EXPECT_EQ(Field("u").FindSingle(*Text("3")), 3u);
    EXPECT_TRUE(IsSound("u"));
}

/// The result of each aggregate formula over the values, in the text form of a value, "" for none.
struct AggregateCase {
    EValueType type;
    Row values;
    std::string sum, average, maximum, minimum;
};

// GoogleTest finds this by its name and prints the type in messages instead of the bytes of the
// struct.
void PrintTo(const AggregateCase& inCase, std::ostream* ioStream) {
    *ioStream << Type2String(inCase.type);
}

class Aggregates : public FieldTest, public ::testing::WithParamInterface<AggregateCase> {
protected:
    // Each call scans the whole table with a new formula, so no state passes from one aggregate to
    // the next. A missing result becomes an empty string.
    template <class Formula>
    std::string Result() {
        const auto formula = MakeRef<Formula>();
        MakeRef<UseFormula>(Field(), *formula, nullptr)->Execute();
        const smart_ptr<I_Value> result = formula->get_Result();
        return result ? result->get_String().toUtf8() : "";
    }
};

TEST_P(Aggregates, SkipNullsAndSuitTheirTypeToTheValues) {
    AddField(GetParam().type);
    AddValues(GetParam().values);
    EXPECT_EQ(Result<SumFormula>(), GetParam().sum);
    EXPECT_EQ(Result<AvgFormula>(), GetParam().average);
    EXPECT_EQ(Result<MaxFormula>(), GetParam().maximum);
    EXPECT_EQ(Result<MinFormula>(), GetParam().minimum);
}

// Integer averages drop the fraction: -7 over two values gives -3, and 2 over three gives 0. The
// kULLong sum wraps at 2^64, so the largest value plus 2 is 1, and the average 0. The money
// average may have more decimals than the values, as 1.625 shows.
INSTANTIATE_TEST_SUITE_P(
    Formulas, Aggregates,
    ::testing::Values(AggregateCase{kLong, {"NULL", "NULL"}, "", "", "", ""},
                      AggregateCase{kLLong, {"-3", "NULL", "-4"}, "-7", "-3", "-3", "-4"},
                      AggregateCase{kDouble, {"1", "2"}, "3", "1.5", "2", "1"},
                      AggregateCase{kMoney, {"1.25", "2"}, "3.25", "1.625", "2.00", "1.25"},
                      AggregateCase{kBoolean, {"1", "0", "1"}, "2", "0", "1", "0"},
                      AggregateCase{
                          kULLong, {"18446744073709551615", "2"}, "1", "0", "18446744073709551615", "2"},
                      // Texts cannot be summed, so the run is cancelled at the first one.
                      AggregateCase{kVarChar, {"b", "a", "c"}, "", "", "c", "a"}));

TEST_F(FormulaTasks, ExtremesKeepTheFirstRecordOfATieAndABooleanStopsOnceItCannotImprove) {
    AddField(kLong, kFieldNullable, {}, "g");
    for (const auto& [recID, value] : {std::pair{1, 2}, {3, 7}, {4, 7}, {5, 2}}) {
        Field("g").WriteValue(recID, *CreateValueLLong(value));
    }
    const auto maximum = MakeRef<MaxFormula>();
    const auto minimum = MakeRef<MinFormula>();
    MakeRef<UseFormula>(Field("g"), *maximum, nullptr)->Execute();
    MakeRef<UseFormula>(Field("g"), *minimum, nullptr)->Execute();
    // Records 3 and 4 both hold 7, and 1 and 5 both hold 2; the lower number wins because a later
    // equal value does not replace the first.
    EXPECT_EQ(maximum->get_RecID(), 3u);
    EXPECT_EQ(minimum->get_RecID(), 1u);

    // The minimum of 1, 1, 0 is final at the third record, so the fourth is not read. When the
    // first value is already 0, nothing later replaces it and the run goes on through all four.
    const std::pair<Row, std::uint32_t> booleans[] = {{{"1", "1", "0", "1"}, 3}, {{"0", "1", "0", "1"}, 4}};
    for (const auto& [values, processed] : booleans) {
        AddField(kBoolean, kFieldNullable, {}, "b");
        for (std::size_t at = 0; at < values.size(); ++at) {
            Field("b").WriteValue(static_cast<RecID>(at + 1), *Text(values[at]));
        }
        const auto least = MakeRef<MinFormula>();
        const auto task =
            MakeRef<UseFormula>(Field("b"), *least, MakeRef<ArraySet>(RecIDs{1, 2, 3, 4}).get());
        task->Execute();
        EXPECT_EQ(task->get_ProcessedCount(), processed);
        EXPECT_FALSE(least->get_Result()->get_Boolean());
        T().DropField(Field("b"));
    }
}

}  // namespace
}  // namespace ork::test
