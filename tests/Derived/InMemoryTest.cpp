/*
 * Checks tables that hold their rows in memory, and the set operations that combine the rows of
 * two tables. Columns are filled in three ways: from ready rows of values, by writing a column's
 * own value and calling AppendCurrent once per row, or by handing over whole runs and columns.
 * Many tests fill one table the slow way and another the fast way, then require both to read the
 * same through ReadRows. Others walk a table record by record and look at the value objects that
 * the columns share with the caller.
 */
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "ORK/prot/Structure/Tables/Derived/ORK_SetOperations.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"
#include "tests/Derived/DerivedTest.h"

namespace ork::test {
namespace {

using enum EValueType;
using InMemory = DerivedTest;

TEST_F(InMemory, ValueRowsTakeTypesThatHoldThem) {
    // At 3000 characters this text is what makes the third column a kText, although the first row
    // has only one character there.
    const String longText(3000, u'x');
    const auto key = CreateValueCompound({CreateValueLLong(1), CreateValueString(u"k")});
    const ValueRow rows[] = {
        {CreateValueLLong(1), CreateValueString(u"ab"), CreateValueString(u"a"), key},
        {CreateValue(kLLong), CreateValueString(u"abcdef"), CreateValueString(longText), key}};
    // Shorter than the rows on purpose: the second name is empty, and the third and fourth columns
    // have none. Such columns are found as No_name followed by their position, counted from 1.
    const String names[] = {"n", ""};
    const smart_ptr<TableOnValues> table = MakeTableOnValues(*mDatabase, rows, names);

    // A compound value reads as its parts joined by the database's key delimiter.
    const std::string keyText = "1" + String(1, mDatabase->get_KeyDelimiter()).toUtf8() + "k";
    EXPECT_EQ(ReadRows(*table),
              (Rows{{"1", "ab", "a", keyText}, {"NULL", "abcdef", longText.toUtf8(), keyText}}));
    // The longest text in the column sets its length: "ab" has 2 characters and "abcdef" has 6.
    EXPECT_EQ(table->FindField("No_name2")->get_MaxLength(), 6u);
    EXPECT_EQ(table->FindField("No_name3")->get_Type(), kText);

    // The finished table takes no changes: adding yields record 0, and truncating throws. Record 3
    // lies past its two rows, so going there fails without an error.
    EXPECT_EQ(table->AddRecord(), 0u);
    EXPECT_FALSE(table->put_RecID(3));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, table->Truncate());
    EXPECT_FALSE(MakeTableOnValues(*mDatabase, {})->FirstRecord());
}

TEST_F(InMemory, AWalkStepsOverEveryRowEitherWayAndStopsAtTheEnds) {
    const ValueRow rows[] = {{CreateValueLLong(10)}, {CreateValueLLong(20)}, {CreateValueLLong(30)}};
    const smart_ptr<TableOnValues> table = MakeTableOnValues(*mDatabase, rows);
    // Taken once before the walk, so each move must refill this same value object and not replace
    // it.
    const I_Value& value = *table->get_Column(1).get_Value();
    enum class EMove { kFirst, kNext, kPrev, kLast, kTo2, kToNone };
    using enum EMove;
    struct Step {
        EMove move;
        bool isMoved;
        RecID recID;  ///< Where the walk stands after the move, moved or not.
        std::int64_t value;
    };
    // A step that does not move leaves the record and its value where they were; RecID 0 is no row to go to.
    constexpr Step kSteps[] = {
        {kNext, false, 0, 0},  {kFirst, true, 1, 10},   {kNext, true, 2, 20}, {kNext, true, 3, 30},
        {kNext, false, 3, 30}, {kPrev, true, 2, 20},    {kNext, true, 3, 30}, {kTo2, true, 2, 20},
        {kNext, true, 3, 30},  {kLast, true, 3, 30},    {kPrev, true, 2, 20}, {kPrev, true, 1, 10},
        {kNext, true, 2, 20},  {kToNone, false, 2, 20}, {kNext, true, 3, 30},
    };
    // The steps depend on their order, since each starts where the one before it ended. For
    // instance, kNext on record 3 fails and stays there, which is why the kPrev after it lands on
    // 2 and reads 20.
    for (std::size_t at = 0; at < std::size(kSteps); ++at) {
        const Step& step = kSteps[at];
        bool isMoved = false;
        switch (step.move) {
            case kFirst: isMoved = table->FirstRecord(); break;
            case kNext: isMoved = table->NextRecord(); break;
            case kPrev: isMoved = table->PrevRecord(); break;
            case kLast: isMoved = table->LastRecord(); break;
            case kTo2: isMoved = table->put_RecID(2); break;
            case kToNone: isMoved = table->put_RecID(0); break;
        }
        EXPECT_EQ(isMoved, step.isMoved) << "step " << at;
        EXPECT_EQ(table->get_RecID(), step.recID) << "step " << at;
        // Before the first successful move there is no current row, so the value has nothing to be
        // compared with.
        if (step.recID != 0) {
            EXPECT_EQ(value.get_LLong(), step.value) << "step " << at;
        }
    }
    EXPECT_EQ(table->get_RecordCount(), 3u);
}

TEST_F(InMemory, ColumnsWrittenThroughTheirValuesReadBackAcrossGrowth) {
    // Past the room made at first, and through several growths of the texts' bytes.
    const auto table = MakeRef<TableOnValues>(*mDatabase);
    ValueField& numbers = table->AddColumn("n", {kLLong, CreateValue(kLLong)});
    ValueField& texts = table->AddColumn("t", {kVarChar, CreateValue(kVarChar, {.maxLength = 500}), 500});
    Rows expected;
    // Lengths run from 0 to 49 and start over, so empty and long texts mix. Row 53 gets 53 % 50 =
    // 3 letters, 'a' + 53 % 26 = 'b', hence "bbb"; rows 3, 10, 17 and so on are NULL.
    for (int row = 0; row < 300; ++row) {
        const bool isNull = row % 7 == 3;
        const String text(row % 50, static_cast<char16_t>(u'a' + row % 26));
        numbers.get_Value()->put_LLong(row * 1'000'003LL);
        texts.get_Value()->put_String(text);
        // Set after the text, so that a NULL row is appended from a value that was just given a
        // text, and clearing the flag must leave the text as it is.
        texts.get_Value()->put_IsNull(isNull);
        // Appends what the value holds now as the column's next row. Both columns need one append
        // per pass, or their rows would no longer line up.
        numbers.AppendCurrent();
        texts.AppendCurrent();
        expected.push_back({std::to_string(row * 1'000'003LL), isNull ? "NULL" : text.toUtf8()});
    }
    EXPECT_EQ(ReadRows(*table), expected);
    // Reads into a value of another type than the column's, and by record ID without moving the
    // table.
    const smart_ptr<I_Value> other = CreateValue(kText);
    texts.ReadValue(300, *other);
    // Record 300 was made by row 299, which is not NULL as 299 % 7 is 5. It holds 299 % 50 = 49
    // times the letter 'a' + 13, an 'n'.
    EXPECT_EQ(other->get_String(), String(299 % 50, u'a' + 299 % 26));
}

TEST_F(InMemory, ARunOfValuesGoesInAsWritingEachThroughTheValueWould) {
    // Each column once through its value and once as a run, in two tables that must read the same.
    struct Case {
        EValueType type;
        std::uint32_t length;
    };
    const Case cases[] = {{kVarChar, 3}, {kString, 20}, {kText, 0}, {kLLong, 0}, {kDouble, 0}, {kBoolean, 0}};
    // The last text has six UTF-16 units, the third and fourth being one surrogate pair, so a
    // limit of 3 units falls in the middle of a character. The first is longer than the shortest
    // column allows.
    const std::u16string_view texts[] = {u"abcdef", u"", u"12", u"x\u00e9\U0001F600yz"};
    // Each fits the column's type, as a run's numbers must.
    const std::int64_t wide[] = {0, 1, -7, 40000};
    // Booleans get numbers of their own, because 40000 or -7 would not fit them.
    const std::int64_t truths[] = {0, 1, 1, 0};
    const auto byValues = MakeRef<TableOnValues>(*mDatabase);
    const auto byRuns = MakeRef<TableOnValues>(*mDatabase);
    for (const Case& column : cases) {
        // Called once for each column, so that the two columns never share a value object;
        // otherwise writing one would change the other.
        const auto make = [&] {
            return ColumnType{column.type, CreateValue(column.type, {.maxLength = column.length}),
                              column.length};
        };
        ValueField& one = byValues->AddColumn("c", make());
        ValueField& run = byRuns->AddColumn("c", make());
        const bool isText = column.type == kVarChar || column.type == kString || column.type == kText;
        const std::int64_t* numbers = column.type == kBoolean ? truths : wide;
        for (std::size_t row = 0; row < 4; ++row) {
            isText ? one.get_Value()->put_String(texts[row]) : one.get_Value()->put_LLong(numbers[row]);
            one.AppendCurrent();
        }
        if (isText) {
            // In two runs, so that the second goes after texts already there.
            run.AppendTexts(1, [&](std::size_t inRow) { return texts[inRow]; });
            // The function is asked for rows counted from 0 within its own run, so the second run
            // adds 1 to go on after the text already appended.
            run.AppendTexts(3, [&](std::size_t inRow) { return texts[inRow + 1]; });
        } else {
            // A run given by a function, then one given as a list.
            run.AppendIntegers(2, [&](std::size_t inRow) { return numbers[inRow]; });
            run.AppendIntegers(std::span(numbers + 2, 2));
        }
    }
    EXPECT_EQ(ReadRows(*byRuns), ReadRows(*byValues));
    // Equal tables alone would not show that a run cuts its texts: "abcdef" must have become "abc"
    // in the column of length 3.
    EXPECT_EQ(ReadRows(*byRuns)[0][0], "abc");
}

TEST_F(InMemory, AWholeColumnAndRunsOfNumbersGoInAsTheirValuesWould) {
    // Signed zeros and NaNs among the reals, and NULLs among the values that a whole column hands over.
    const double reals[] = {1.5, -0.0, std::numeric_limits<double>::quiet_NaN(), -2.25e30, 0.0, 7.0};
    // 4000000000 is above 2147483647, so it would turn negative if the run took its numbers for
    // signed 32-bit ones.
    const std::uint32_t counts[] = {0, 1, 4000000000U, 7, 12, 3};
    // The length of 40 reaches the column itself only for kVarChar; the numeric types get 0.
    const auto column = [](EValueType inType) {
        return ColumnType{inType, CreateValue(inType, {.maxLength = 40}), inType == kVarChar ? 40U : 0U};
    };
    const auto byValues = MakeRef<TableOnValues>(*mDatabase);
    const auto byRuns = MakeRef<TableOnValues>(*mDatabase);
    for (const EValueType type : {kDouble, kFloat}) {
        ValueField& one = byValues->AddColumn("r", column(type));
        for (const double real : reals) {
            one.get_Value()->put_Double(real);
            one.AppendCurrent();
        }
        ValueField& run = byRuns->AddColumn("r", column(type));
        // Split after the second number, so that the other four are appended to a column that
        // already has rows.
        run.AppendReals(std::span(reals).first(2));
        run.AppendReals(std::span(reals).subspan(2));
    }
    ValueField& counted = byValues->AddColumn("n", column(kLLong));
    for (const std::uint32_t count : counts) {
        counted.get_Value()->put_LLong(count);
        counted.AppendCurrent();
    }
    byRuns->AddColumn("n", column(kLLong)).AppendIntegers(std::span(counts));
    EXPECT_EQ(ReadRows(*byRuns), ReadRows(*byValues));
    // The zero that a value keeps has no sign, which reading it as text would not tell.
    const RecID second = 2;
    // Both outputs start with wrong contents, -1 and NULL, so a read that wrote nothing would fail
    // the check below.
    double zero = -1;
    std::uint8_t isNull = 1;
    byRuns->get_Column(1).ReadDoubles(std::span(&second, 1), std::span(&zero, 1), std::span(&isNull, 1));
    EXPECT_TRUE(zero == 0 && !std::signbit(zero) && isNull == 0);

    // Each column copied whole into columns of other types, against a copy record by record.
    const auto whole = MakeRef<TableOnValues>(*mDatabase);
    const auto byRecords = MakeRef<TableOnValues>(*mDatabase);
    // One more than the six reals, for the NULL that the loop appends to each source column. The
    // IDs then run from 1 to 7.
    std::vector<RecID> recIDs(std::size(reals) + 1);
    std::iota(recIDs.begin(), recIDs.end(), RecID{1});
    // Columns 1 and 2 hold the reals as kDouble and kFloat, column 3 the counts. Without the
    // skipped conversions this makes 3 + 3 + 4 = 10 copies in each table.
    for (std::uint16_t from = 1; from <= 3; ++from) {
        ValueField& source = byValues->get_Column(from);
        // Must come before the copies, as they take the column as it stands at that moment.
        source.AppendNull();
        for (const EValueType type : {kDouble, kFloat, kLLong, kVarChar}) {
            // A real's NaN has no integer.
            if (type == kLLong && from != 3) {
                continue;
            }
            whole->AddColumn("c", column(type)).AppendAll(source);
            byRecords->AddColumn("c", column(type)).AppendFrom(source, recIDs);
        }
    }
    const Rows rows = ReadRows(*whole);
    EXPECT_EQ(rows, ReadRows(*byRecords));
    // Stops the test here if rows are missing, because back() on an empty list is undefined.
    ASSERT_EQ(rows.size(), recIDs.size());
    EXPECT_EQ(rows.back().front(), "NULL");
}

TEST_F(InMemory, EachReadPutsTheRowIntoTheColumnsOwnValueAsItsSetterWould) {
    const auto table = MakeRef<TableOnValues>(*mDatabase);
    const EValueType types[] = {kBoolean, kLLong, kString, kText, kLong};
    std::vector<ValueField*> columns;
    for (const EValueType type : types) {
        columns.push_back(&table->AddColumn("c", {type, CreateValue(type, {.maxLength = 8}), 8}));
    }
    // A row without a text stands for NULL in each of the columns, whatever its number says.
    const struct {
        const char* boolean;
        std::int64_t number;
        const char16_t* text;
    } rows[] = {{"1", INT64_MIN, u"abcdefgh"}, {nullptr, 0, nullptr}, {"0", 5, u""}, {"1", -1, u"x\u00e9"}};
    for (const auto& row : rows) {
        for (ValueField* column : columns) {
            I_Value& value = *column->get_Value();
            const EValueType type = value.get_Type();
            if (!row.text) {
                value.put_IsNull(true);
            } else if (type == kBoolean) {
                value.put_String(String(row.boolean));
            } else if (type == kString || type == kText) {
                value.put_String(row.text);
            } else {
                // The remainder brings the number into the range of kLong: INT64_MIN % 1000 is
                // -808, and 5 and -1 stay as they are.
                value.put_LLong(type == kLong ? row.number % 1000 : row.number);
            }
            column->AppendCurrent();
        }
    }
    // A host may change what the values take between reads.
    const std::vector<std::vector<std::string>> expected = {
        {"1", std::to_string(INT64_MIN), "abcdefgh", "abcdefgh", std::to_string(INT64_MIN % 1000)},
        {"NULL", "NULL", "NULL", "NULL", "NULL"},
        {"0", "5", "", "", "5"},
        {"1", "-1", "x", String(u"x\u00e9").toUtf8(), "-1"}};
    ASSERT_TRUE(table->FirstRecord());
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        if (row == 3) {
            // The walk already stands on the last row when the limit drops to 1 character. The
            // kString column then shows "x", while the kText column beside it still shows both
            // characters. The cast throws if the value is of another class.
            dynamic_cast<Value_string&>(*columns[2]->get_Value()).put_MaxChars(1);
        }
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const I_Value& value = *columns[column]->get_Value();
            EXPECT_EQ(value.get_IsNull() ? "NULL" : value.get_String().toUtf8(), expected[row][column])
                << "row " << row << ", column " << column;
        }
        // Moves on only after the row was compared, and must report false exactly once, after the
        // last row.
        EXPECT_EQ(table->NextRecord(), row + 1 < std::size(rows));
    }
}

TEST_F(InMemory, AResultOverItShowsEachRowAsTheGeneralReadDoes) {
    const auto table = MakeRef<TableOnValues>(*mDatabase);
    const EValueType types[] = {kBoolean, kLong, kLLong, kDouble, kMoney, kString, kMedium};
    for (const EValueType type : types) {
        table->AddColumn("c", {type, CreateValue(type, {.maxLength = 8}), 8});
    }
    // The first and third rows hold the lowest and highest numbers of kLong and kMedium, the
    // second is all NULL, and the last mixes a NULL and a NaN with ordinary values.
    const char* const rows[][std::size(types)] = {
        {"1", "-2147483648", "-9223372036854775808", "-1.5e300", "12.34", "abcdefgh", "-8388608"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"0", "2147483647", "5", "0.1", "0", "", "8388607"},
        {"1", "0", nullptr, "nan", "-0.5", "xé", "7"}};
    for (const auto& row : rows) {
        for (std::uint16_t column = 1; column <= std::size(types); ++column) {
            ValueField& values = table->get_Column(column);
            const char* text = row[column - 1];
            text ? values.get_Value()->put_Utf8(text) : values.get_Value()->put_IsNull(true);
            values.AppendCurrent();
        }
    }
    const Rows all = ReadRows(*table);
    const smart_ptr<Table_Indirect> result = SelectWholeTable(*table);
    // The selection is deliberately not in record order. Record 3 is all[2], so the expected rows
    // are those at indexes 2, 0, 3 and 1.
    result->SelectRecords(SetOf({3, 1, 4, 2}));
    const Rows expected = {all[2], all[0], all[3], all[1]};
    EXPECT_EQ(ReadRows(*result), expected);
    // A table that blanks what it cannot read takes the general road.
    result->put_HasMark(true);
    EXPECT_EQ(ReadRows(*result), expected);
    result->put_HasMark(false);

    // A value that the host gave a column lasts until the next read, and a column added during the walk
    // shows its values from the next read on.
    ASSERT_TRUE(result->FirstRecord());
    // Written into the value while the walk is on record 3 and never stored. The next move reads
    // record 1 and must replace the 99 with -2147483648.
    result->get_FieldPtr(2)->get_ValueForUpdate()->put_LLong(99);
    ASSERT_TRUE(result->NextRecord());
    EXPECT_EQ(result->get_FieldPtr(2)->get_Value()->get_String().toUtf8(), all[0][1]);
    // Added while the walk is on record 1, so its first checked value is that of record 4, and the
    // column of doubles must still be read correctly beside it.
    const I_FieldEx* added = result->AddField(table->get_Column(6), "again");
    ASSERT_TRUE(result->NextRecord());
    EXPECT_EQ(added->get_Value()->get_String().toUtf8(), all[3][5]);
    EXPECT_EQ(result->get_FieldPtr(4)->get_Value()->get_String().toUtf8(), all[3][3]);
    ASSERT_TRUE(result->NextRecord());
    EXPECT_TRUE(added->get_IsNull());
    EXPECT_FALSE(result->NextRecord());
}

TEST_F(InMemory, ACopyHoldsTheValuesOfEveryKind) {
    // The ULLONG is the largest 64-bit number, which a signed copy would show as -1. The second
    // row gives each of the eight columns a NULL.
    I_TableEx& source = MakeTable(
        "t", "a BOOLEAN, b ULLONG, c FLOAT, d DATETIME, e MONEY, f TEXT, g VARBINARY(4), h VARIANT",
        {{"1", "18446744073709551615", "1.5", "2020-02-03 04:05:06", "12.34", "text", "0AFF", "any"},
         Row(8, "NULL")});
    EXPECT_EQ(ReadRows(*CopyToMemory(source)), ReadRows(source));
}

TEST_F(InMemory, SetOperationsCountEqualRows) {
    I_TableEx& first = MakeTable("a", "n LONG", {{"3"}, {"1"}, {"2"}, {"NULL"}, {"1"}, {"2"}, {"2"}});
    I_TableEx& second = MakeTable("b", "x DOUBLE", {{"4"}, {"2"}, {"NULL"}, {"2"}});
    I_TableEx& none = MakeTable("c", "x LONG", {});
    using enum ESetOperation;
    // NULLs count as equal to each other, and the LONG 2 matches the DOUBLE 2. The first table has
    // 2 three times and the second twice, so kIntersectAll keeps min(3, 2) = 2 of them and
    // kExceptAll 3 - 2 = 1. Only kUnionAll leaves the rows in the operands' order; the others come
    // sorted with NULL first.
    const std::tuple<ESetOperation, const char*, const char*> cases[] = {
        {kUnion, "NULL 1 2 3 4", "NULL 1 2 3"},
        {kUnionAll, "3 1 2 NULL 1 2 2 4 2 NULL 2", "3 1 2 NULL 1 2 2"},
        {kIntersect, "NULL 2", ""},
        {kIntersectAll, "NULL 2 2", ""},
        {kExcept, "1 3", "NULL 1 2 3"},
        {kExceptAll, "1 1 2 3", "NULL 1 1 2 2 2 3"},
    };
    for (const auto& [operation, withSecond, withNone] : cases) {
        EXPECT_EQ(Show(*CombineRecords(operation, first, second)), withSecond);
        EXPECT_EQ(Show(*CombineRecords(operation, first, none)), withNone);
        EXPECT_EQ(CombineRecords(operation, none, none)->get_RecordCount(), 0u);
    }
}

TEST_F(InMemory, ASetOperationsColumnHoldsBothOperands) {
    // The result type must hold both values. Neither LONG nor ULONG has room for -5 as well as
    // 4000000000, hence kLLong; a number next to a VARCHAR(2) needs a text longer than 2, as
    // -1234567890 takes 11 characters.
    const std::tuple<const char*, const char*, const char*, const char*, EValueType> cases[] = {
        {"LONG", "-5", "ULONG", "4000000000", kLLong},
        {"LONG", "-1234567890", "VARCHAR(2)", "ab", kVarChar},
        {"STRING(50)", "abc", "VARCHAR(2)", "ab", kVarChar},
        {"TEXT", "abc", "LONG", "1", kText},
        {"LONG", "1", "DOUBLE", "1.5", kDouble},
    };
    for (const auto& [firstType, firstValue, secondType, secondValue, expected] : cases) {
        // Each case creates both tables anew under the same names, so those of the case before
        // have to go first. On the first pass there are none yet.
        Execute("DROP TABLE IF EXISTS a; DROP TABLE IF EXISTS b");
        const auto result =
            CombineRecords(ESetOperation::kUnionAll, MakeTable("a", String("x ") + firstType, {{firstValue}}),
                           MakeTable("b", String("y ") + secondType, {{secondValue}}));
        EXPECT_EQ(ReadRows(*result), (Rows{{firstValue}, {secondValue}}));
        // The result takes its column name from the first operand.
        EXPECT_EQ(result->FindField("x")->get_Type(), expected);
    }

    // Left over from the last case, with a single LONG column. A BLOB finds no common type with
    // it, and two columns do not match its one.
    I_TableEx& one = *mDatabase->FindTable("a");
    EXPECT_ERROR(ERR_FIELD_CANT_BE_CREATED,
                 CombineRecords(ESetOperation::kUnion, one, MakeTable("c", "x BLOB", {})));
    EXPECT_ERROR(ERR_TABLE_INCONSISTENT_FIELDS_COUNT,
                 CombineRecords(ESetOperation::kUnion, one, MakeTable("d", "x LONG, y LONG", {})));
}

}  // namespace
}  // namespace ork::test
