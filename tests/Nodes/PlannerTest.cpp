/*
 * Checks the query planner against plain evaluation over generated data. ConditionMaker draws
 * random SQL conditions from kColumns, and PlannerTest fills tables from the same list and
 * compiles a condition's text into a resolved predicate. The main test takes IsTrue, asked record
 * by record, as the truth and compares the planned query, the explained query and a scan with it,
 * on a table without indexes and on one with them. The other tests fix the order of an explain
 * report and limit what evaluation and point searches may allocate.
 */
#include <random>
#include <regex>

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExpressionText.h"
#include "ORK/prot/Nodes/Predicates/ORK_Query.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Support/AllocationCounter.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {
namespace {

using Texts = std::vector<std::string>;

struct Column {
    std::string name;
    EValueType type;
    Texts stored;
    Texts constants;  ///< As SQL, with some that the column cannot hold.
};

// RecID must stay last. It has no stored texts, so MakeTable creates no field for it, and the rows
// are filled from all entries but the last. Its constants include a deleted record (3), a number
// past the end (9999) and 4294967297, which is 2^32 + 1 and would turn into 1 if it were cut to 32
// bits.
const Column kColumns[] = {
    {"i",
     EValueType::kLong,
     {"-3", "0", "1", "2", "7"},
     {"-3", "0", "1", "1.5", "2", "'2'", "5000000000", "1/0"}},
    {"b", EValueType::kByte, {"0", "1", "44", "255"}, {"-1", "0", "44", "300", "254.5", "255"}},
    {"u",
     EValueType::kULLong,
     {"0", "5", "18446744073709551615"},
     {"-1", "5", "18446744073709551615", "1e19"}},
    {"f", EValueType::kFloat, {"0.1", "-2.5", "3"}, {"0.1", "3", "-2.5", "0"}},
    {"r", EValueType::kDouble, {"0.1", "-2.5", "3"}, {"0.1", "3", "-2.5", "'3'"}},
    {"y", EValueType::kBoolean, {"0", "1"}, {"TRUE", "FALSE", "2", "0.5"}},
    {"s",
     EValueType::kVarChar,
     {"", "a", "Ab", "ab", "abc", "é%"},
     {"''", "'a'", "'ab'", "'AB'", "'é%'", "3"}},
    {"d",
     EValueType::kDate,
     {"2024-02-29", "2024-03-01"},
     {"'2024-02-29'", "DATE '2024-03-01'", "'2024-02-29 12:00:00'", "DATETIME '2024-03-01 00:00:00'"}},
    {"RecID", EValueType::kRecID, {}, {"-1", "1", "1.5", "3", "50", "9999", "4294967297"}},
};

class ConditionMaker {
public:
    // Depth 0 goes straight to a predicate without a draw. Above that, one draw in five gives AND,
    // one OR and one NOT, while 0 and 4 end the branch early, so inDepth is a ceiling on the
    // nesting and not its exact depth.
    std::string Condition(int inDepth) {
        switch (inDepth == 0 ? 0 : mRandom() % 5) {
            case 1: return "(" + Condition(inDepth - 1) + " AND " + Condition(inDepth - 1) + ")";
            case 2: return "(" + Condition(inDepth - 1) + " OR " + Condition(inDepth - 1) + ")";
            case 3: return "(NOT (" + Condition(inDepth - 1) + "))";
            default: return Predicate(kColumns[mRandom() % std::size(kColumns)]);
        }
    }

    // Returns a reference into inTexts. A braced list is a temporary that ends with the full
    // expression, so callers copy the text or use it up within that expression. The list must not
    // be empty, since the remainder by its size would be undefined.
    const std::string& Pick(const Texts& inTexts) { return inTexts[mRandom() % inTexts.size()]; }

private:
    std::string Predicate(const Column& inColumn) {
        const std::string& name = inColumn.name;
        const std::string comparison = Pick({" = ", " <> ", " < ", " <= ", " > ", " >= "});
        const std::string negation = Pick({"", " NOT"});
        const std::string first = Pick(inColumn.constants);
        const std::string second = Pick(inColumn.constants);
        // The constants are drawn without regard to their order, so BETWEEN and the bounds of case
        // 4 may describe an empty range, such as i > 2 AND i <= -3. Cases 6, 7 and 9 ignore
        // inColumn and use fixed columns.
        switch (mRandom() % 11) {
            case 0: return first + comparison + name;
            case 1: return name + negation + " BETWEEN " + first + " AND " + second;
            case 2: return name + negation + " IN (" + first + ", " + second + ")";
            case 3: return name + " IS" + negation + " NULL";
            case 4: return "(" + name + " > " + first + " AND " + name + " <= " + second + ")";
            case 5: return "(" + name + " = " + first + " OR " + name + comparison + second + ")";
            case 6: return TextPredicate(negation);
            case 7:
                return Pick({"i + 1", "r * 2", "b", "i + 0.5", "-u"}) + comparison + Pick({"b", "r", "2"});
            case 8: return "(" + name + " IS" + negation + Pick({" TRUE)", " FALSE)", " UNKNOWN)"});
            case 9: return TextFunctionPredicate(comparison);
            default: return name + comparison + first;
        }
    }

    /// The searches that a field answers for some functions of it, and their near misses.
    std::string TextFunctionPredicate(const std::string& inComparison) {
        // LEFT(s, 3) = 'ab' is a near miss: it holds for 'ab' but not for 'abc', so it cannot be
        // answered as a search for a prefix. The OR tail has no brackets and binds more loosely
        // than an AND around it; that does no harm, because the plans are compared over the same
        // text.
        return Pick({"LEFT(s, 2) = 'ab'", "LEFT(s, 3) = 'ab'", "LEFT(s, 0) = ''", "RIGHT(s, 1) = 'b'",
                     "RIGHT(s, 2) = 'B'", "LOCATE('b', s) > 0", "LOCATE('b', s) <> 0",
                     "LOCATE('b', s, 3) > 0", "LOCATE('', s) > 0", "LOCATE('1', i) > 0", "TRIM(s) = ''",
                     "UPPER(s) = 'AB'"}) +
               Pick({"", " OR LOCATE('b', s)" + inComparison + "1"});
    }

    std::string TextPredicate(const std::string& inNegation) {
        return "s" + inNegation +
               Pick({" LIKE 'a%'", " LIKE '%b_'", " LIKE 'é!%' ESCAPE '!'", " ILIKE 'AB%'", " ILIKE '_B'",
                     " REGEX 'b$'", " REGEX '('", " BETWEEN 'a' AND 'b'", " IN ('ab', 'AB', 3)"});
    }

    // Every maker starts from the same seed, so MakeTable fills each table that it makes with the
    // same rows.
    std::mt19937 mRandom{11};
};

class PlannerTest : public DatabaseTest {
protected:
    I_TableEx& MakeTable(const String& inName, FieldFlags inFlags) {
        mDatabase->CreateTable(inName);
        I_TableEx& table = Table(inName);
        for (const Column& column : kColumns) {
            if (!column.stored.empty()) {
                table.CreateField(column.name, column.type, kFieldNullable | inFlags);
            }
        }
        ConditionMaker maker;
        for (int count = 0; count < 120; ++count) {
            Row row;
            for (const Column& column : std::span(kColumns).first(std::size(kColumns) - 1)) {
                // Two of the three entries are stored values and one is NULL, so about a third of
                // the cells are NULL.
                row.push_back(maker.Pick({maker.Pick(column.stored), maker.Pick(column.stored), "NULL"}));
            }
            AddRow(table, row);
        }
        // Deletes 3, 13 and so on up to 113, twelve records, so that plans meet gaps among the
        // RecIDs.
        for (RecID recID = 3; recID < 120; recID += 10) {
            table.DeleteRecord(recID);
        }
        return table;
    }

    // The parsed tree is a temporary that is let go once it is copied, and the Environment ends
    // with this call, so the returned predicate has to work without either.
    smart_ptr<ENode_Pred> Compile(I_TableEx& inTable, const std::string& inText) {
        Environment environment(mDatabase.get());
        environment.mTables.push_back({&inTable});
        // Resolving the copy shows that a copy is all that a statement needs.
        const auto predicate = CloneTree(*CreatePredExpr(ParseExpressionText(mDatabase.get(), inText)));
        predicate->Resolve(environment);
        return predicate;
    }
};

// A null set counts as no records, so a plan may answer with a null set or an empty one. Comparing
// the vectors checks the order of the RecIDs as well as their presence.
std::vector<RecID> ItemsOf(const smart_ptr<I_RowSet>& inSet) {
    if (!inSet) {
        return {};
    }
    const ArraySet items(*inSet);
    return std::vector<RecID>(items.begin(), items.end());
}

TEST_F(PlannerTest, AConditionSelectsTheSameRecordsWhateverThePlan) {
    I_TableEx* const tables[] = {&MakeTable("plain", kFieldNoFlags), &MakeTable("indexed", kFieldIndexed)};
    ConditionMaker maker;
    for (int round = 0; round < 1500; ++round) {
        const std::string text = maker.Condition(round % 4);
        for (I_TableEx* table : tables) {
            SCOPED_TRACE(table->get_Name().toUtf8() + ": " + text);
            const auto predicate = Compile(*table, text);
            const auto all = table->SelectAllRecords();
            std::vector<RecID> expected;
            for (const RecID recID : *all) {
                if (predicate->IsTrue(recID)) {
                    expected.push_back(recID);
                }
            }
            // Asking for a report must not change the result, hence the second call. The first
            // mismatch ends the test, and the trace names the table and the condition that led to
            // it.
            ASSERT_EQ(ItemsOf(Query(*table, *predicate).Resolve()), expected);
            ASSERT_EQ(ItemsOf(Query(*table, *predicate).Resolve(MakeRef<Node_Explain>().get())), expected);
            ASSERT_EQ(ItemsOf(ScanRecords(*predicate, *all)), expected);
        }
    }
}

TEST_F(PlannerTest, AReportShowsIndexedOperandsFirst) {
    I_TableEx& table = MakeTable("t", kFieldIndexed);
    const auto explain = MakeRef<Node_Explain>();
    Query(table, *Compile(table, "i + 1 = 3 AND b = 44")).Resolve(explain.get());

    String text;
    String_Stream stream(text);
    explain->Print(stream);
    const std::string report = text.toUtf8();
    // The condition names i + 1 = 3 first, yet the pattern wants the search of b before the scan,
    // because only b = 44 compares a bare indexed field. [^]* also crosses line ends, which a dot
    // would not.
    EXPECT_TRUE(std::regex_search(
        report,
        std::regex(R"(FOR Table \[t\]  DO resolve WHERE statement[^]*FOR Field \[b\]  DO FindValue\(44\) : )"
                   R"( USES INDEX = TRUE[^]*FOR EXPR  DO Scan of column : ROWS TO SCAN = )")))
        << report;
}

TEST_F(PlannerTest, EvaluatingARecordAllocatesNothing) {
    I_TableEx& table = MakeTable("t", kFieldNoFlags);
    const std::vector<RecID> recIDs = ItemsOf(table.SelectAllRecords());
    const char* const conditions[] = {
        "i + 1 > 3",
        "r * 2 <= 1.5 OR b = 44",
        "-i < u",
        "s = 'ab'",
        "s >= 'Ab' AND s < 'b'",
        "s LIKE 'a%'",
        "s ILIKE 'AB%'",
        "s REGEX 'b$'",
        "i IN (1, 2, 7) AND NOT (s IN ('a', 'ab'))",
        "r BETWEEN -3 AND 0.5",
        "s IS NOT NULL",
        "d = '2024-02-29' OR d > DATE '2024-03-01'",
        "LEFT(s, 1) = 'a' OR TRIM(s) = ''",
    };
    for (const char* text : conditions) {
        SCOPED_TRACE(text);
        const auto predicate = Compile(table, text);
        std::vector<RecID> matches;
        matches.reserve(recIDs.size());
        // The first round may make the buffers that later ones reuse.
        predicate->Filter(recIDs, matches);
        // Clearing keeps the capacity reserved above, so filling matches again needs no memory.
        // The counter is made only after this warm-up.
        matches.clear();

        const StAllocations allocations;
        for (const RecID recID : recIDs) {
            predicate->IsTrue(recID);
        }
        predicate->Filter(recIDs, matches);
        EXPECT_EQ(allocations.get_Count(), 0u);
    }
}

TEST_F(PlannerTest, APointSearchDoesNoWorkInProportionToTheTable) {
    constexpr int kRecords = 200'000;
    mDatabase->CreateTable("big");
    I_TableEx& table = Table("big");
    table.CreateField("id", EValueType::kLong, kFieldIndexed | kFieldUnique);
    table.CreateField("mark", EValueType::kLong);
    for (int id = 1; id <= kRecords; ++id) {
        AddRow(table, {std::to_string(id), std::to_string(id % 2)});
    }

    // A set with a bit for each record would need kRecords / 8 bytes.
    const std::size_t tableSized = kRecords / 8;
    for (const char* text :
         {"id = 5", "id = 5 AND mark = 1", "mark = 1 AND id = 9 AND NOT (mark + 1 = 3)", "RecID = 7",
          "RecID IN (5, 7, 9) AND mark = 1", "NOT (mark = 0) AND RecID = 9"}) {
        SCOPED_TRACE(text);
        const auto predicate = Compile(table, text);
        const StAllocations allocations;
        EXPECT_FALSE(ItemsOf(Query(table, *predicate).Resolve()).empty());
        // The limit is a quarter of 200,000 / 8 = 25,000 bytes, that is 6,250. Compiling happens
        // before the counter is made, and the check for a result that is not empty keeps a plan
        // from passing by finding nothing.
        EXPECT_LT(allocations.get_Bytes(), tableSized / 4);
    }
}

}  // namespace
}  // namespace ork::test
