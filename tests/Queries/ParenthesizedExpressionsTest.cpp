/*
 * Random integer expressions and conditions over one table are run by our engine and by SQLite,
 * and the rows must agree. The writer builds text bottom-up: each piece carries the strength of
 * its outermost operator, and the piece around it adds parentheses by comparing that strength with
 * what the place needs. A wrong strength would therefore change a query's meaning for both engines
 * alike, and the test would still pass. One random sequence supplies the records first and then
 * the queries.
 */
#include <random>

#include "ZShared/Errors/Exception.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

namespace ork::test {
namespace {

constexpr int kQueriesPerSeed = 200;
constexpr int kRowCount = 40;

/// Makes up conditions and integer expressions and writes them with only the parentheses that their meaning
/// needs, and now and then more, so that operands begin in parentheses and go on past them, on either side of
/// an operator, as bounds and as the tested value.
class ExpressionWriter {
public:
    explicit ExpressionWriter(std::uint32_t inSeed) : mRandom(inSeed) {}

    /// Text and how tightly its outermost operator binds.
    struct Term {
        std::string text;
        // Higher binds tighter. It describes the text as it stands, without the parentheses that
        // Wrap may add.
        int strength;
    };

    std::string Records() {
        std::string text = "INSERT INTO t (a, b, c) VALUES ";
        for (int row = 0; row < kRowCount; ++row) {
            text += row == 0 ? "(" : ", (";
            for (int column = 0; column < 3; ++column) {
                // Values run from -3 to 17, so they often tie and meet the small constants of the
                // conditions.
                text += (column == 0 ? "" : ", ") +
                        (OneIn(8) ? std::string("NULL") : std::to_string(Below(21) - 3));
            }
            text += ")";
        }
        return text;
    }

    Term Value(int inDepth = 0) {
        // Past depth 3 only operands are drawn, which ends the recursion.
        switch (inDepth > 3 ? 0 : Below(9)) {
            case 0:
            case 1:
            case 2: return Operand();
            case 3:
            case 4: return Binary(Pick({" + ", " - "}), kSum, inDepth);
            case 5:
            case 6: {
                // One factor at a time keeps the products far from 64 bits.
                const Term left = Value(inDepth + 1);
                return {Wrap(left, kProduct) + " * " + Wrap(Operand(), kProduct + 1), kProduct};
            }
            case 7: {
                const Term tested = Value(inDepth + 1);
                return {"CASE WHEN " + Condition(inDepth + 1).text + " THEN " + tested.text + " ELSE " +
                            Value(inDepth + 1).text + " END",
                        kOperand};
            }
            // A minus under a minus must get parentheses: "--" would begin an SQL comment.
            default: return {"-" + Wrap(Value(inDepth + 1), kSign + 1), kSign};
        }
    }

    Term Condition(int inDepth = 0) {
        // Deeper than 2 only the comparisons remain, as the other cases call Condition again.
        switch (inDepth > 2 ? Below(3) : Below(6)) {
            case 0:
                return {Side(inDepth) + Pick({" < ", " = ", " >= ", " <> "}) + Side(inDepth), kComparison};
            case 1:
                return {Side(inDepth) + Pick({" ", " NOT "}) + "BETWEEN " + Side(inDepth) + " AND " +
                            Side(inDepth),
                        kComparison};
            case 2:
                return {Side(inDepth) + Pick({" IN (1, 4, 9)", " IS NULL", " NOT IN (0, 2)"}), kComparison};
            // NOT binds looser than a comparison, so NOT t.a = 1 needs no parentheses, while AND,
            // OR or another NOT beneath it does.
            case 3: return {"NOT " + Wrap(Condition(inDepth + 1), kComparison), kNot};
            case 4: return Logical(" AND ", kAnd, inDepth);
            default: return Logical(" OR ", kOr, inDepth);
        }
    }

    bool OneIn(int inCount) { return Below(inCount) == 0; }

private:
    // How tightly each operator binds, from the loosest.
    static constexpr int kOr = 1, kAnd = 2, kNot = 3, kComparison = 4, kSum = 5, kProduct = 6, kSign = 7,
                         kOperand = 8;

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    std::string Pick(std::initializer_list<const char*> inChoices) {
        return *(inChoices.begin() + Below(static_cast<int>(inChoices.size())));
    }

    Term Operand() {
        switch (Below(6)) {
            case 0: return {std::to_string(Below(12)), kOperand};
            // Brings its own parentheses, and is NULL where no row matches.
            case 1: return {"(SELECT MAX(u.b) FROM t u WHERE u.a < t.c)", kOperand};
            default: return {Pick({"t.a", "t.b", "t.c"}), kOperand};
        }
    }

    /// In parentheses when it binds looser than its place needs, and sometimes when it does not.
    std::string Wrap(const Term& inTerm, int inNeeded) {
        // The sum t.a + t.b (5) as a factor (6) becomes (t.a + t.b) * t.c.
        return inTerm.strength < inNeeded || OneIn(4) ? "(" + inTerm.text + ")" : inTerm.text;
    }

    /// The operators are left-associative: the right operand must bind tighter.
    Term Binary(const std::string& inOperator, int inStrength, int inDepth) {
        const Term left = Value(inDepth + 1);
        // With t.b - t.c on the right, 5 is below the 6 needed, giving t.a - (t.b - t.c); on the
        // left it stays bare.
        return {Wrap(left, inStrength) + inOperator + Wrap(Value(inDepth + 1), inStrength + 1), inStrength};
    }

    Term Logical(const std::string& inOperator, int inStrength, int inDepth) {
        const Term left = Condition(inDepth + 1);
        return {Wrap(left, inStrength) + inOperator + Wrap(Condition(inDepth + 1), inStrength + 1),
                inStrength};
    }

    // Value never gives less than kSum, so parentheses here come only by chance, and a bound's
    // text cannot swallow the AND of its BETWEEN.
    std::string Side(int inDepth) { return Wrap(Value(inDepth + 1), kSum); }

    std::mt19937 mRandom;
};

class ParenthesizedExpressionsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(ParenthesizedExpressionsTest, GiveTheRowsOfSqlite) {
    ExpressionWriter writer(GetParam());
    SqliteOracle oracle;
    const std::string schema = "CREATE TABLE t (a INTEGER, b INTEGER, c INTEGER);";
    // Drawn once and kept: a second call would give the other engine different rows.
    const std::string records = writer.Records();
    oracle.Run(schema + records);
    Execute(schema + records);

    for (int count = 0; count < kQueriesPerSeed; ++count) {
        const std::string query = "SELECT " + writer.Value().text + ", " + writer.Value().text + " FROM t" +
                                  (writer.OneIn(5) ? "" : " WHERE " + writer.Condition().text);
        SCOPED_TRACE(query);
        const Rows expected = NormalizedRows(oracle.Run(query), false);
        // An error of ours fails this query alone, and the loop goes on to the next.
        try {
            EXPECT_EQ(NormalizedRows(Query(query), false), expected);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParenthesizedExpressionsTest,
                         testing::ValuesIn(Seeds("QUILLFERN_PARENTHESES_SEEDS", 1, 4)), SeedName);

}  // namespace
}  // namespace ork::test
