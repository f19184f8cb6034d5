/*
 * Checks how the tree parser turns the schedule of a CREATE EVENT statement into value nodes: the
 * period with its count and unit, and the start and end times. Each test parses a complete
 * statement, finds the EVERY node in its tree and walks on from there along the siblings, which
 * stand in the order count, unit, STARTS, its value, ENDS, its value. Rules of the tree parser are
 * then called directly on one of these nodes. The parser and the text must stay alive during that,
 * so one object holds both.
 */
#include <gtest/gtest.h>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZSQL/Grammar/ZSQL_SyntaxParser.h"
#include "ZSQL_TreeParser.hpp"
#include "tests/Support/ExpectError.h"

namespace ork::zsql {
namespace {

/// The first child of the statement's head that has the type, searched among the head's children.
const AstNode* ChildOfType(const AstNode* inStatement, int inType) {
    // The head is the statement's first child and must exist, since it is used without a check.
    for (const AstNode* node = inStatement->getFirstChild()->getFirstChild(); node;
         node = node->getNextSibling()) {
        if (node->getType() == inType) {
            return node;
        }
    }
    return nullptr;
}

/// The tree's texts lie in the statement's text, which lives as long as the tree.
struct Schedule {
    // Declared before the parser, so it is destroyed after it.
    std::string text;
    SyntaxParser parser;
    // Points into the parser's tree and does not own the node; null when the statement has no
    // EVERY.
    const AstNode* every = nullptr;

    explicit Schedule(std::string_view inPeriod) {
        text = "CREATE EVENT e ON SCHEDULE EVERY " + std::string(inPeriod) +
               " STARTS CURRENT_TIMESTAMP ENDS TIMESTAMP '2030-01-01 00:00:00' DO SELECT 1";
        const AstNode* statement = parser.ParseStatements(text).front().tree;
        every = ChildOfType(statement, Tok::LITERAL_every);
    }
};

TEST(StatementValues, ReadsThePeriodOfASchedule) {
    struct Case {
        const char* period;
        std::uint16_t count;
        ETimeIntervalType unit;  ///< kNone: the tree does not fit.
    };
    const Case cases[] = {
        {"3 HOUR", 3, ETimeIntervalType::kHour},
        {"1 year", 1, ETimeIntervalType::kYear},
        {"2 Month", 2, ETimeIntervalType::kMonth},
        {"0 week", 0, ETimeIntervalType::kWeek},
        {"5 day", 5, ETimeIntervalType::kDay},
        {"7 minute", 7, ETimeIntervalType::kMinute},
        {"65535 second", 65535, ETimeIntervalType::kSecond},
        {"3 Hours", 0, ETimeIntervalType::kNone},
        {"3 Fortnight", 0, ETimeIntervalType::kNone},
    };
    for (const Case& c : cases) {
        Schedule schedule(c.period);
        ASSERT_NE(schedule.every, nullptr) << c.period;
        ZSQL_TreeParser walker(nullptr);
        // The syntax parser takes words such as Hours and Fortnight as a unit, so the refusal has
        // to come from the tree parser.
        if (c.unit == ETimeIntervalType::kNone) {
            EXPECT_THROW(walker.timeInterval(schedule.every->getNextSibling()), syntax::RecognitionException)
                << c.period;
            continue;
        }
        // The rule starts at the count and reaches the unit as its next sibling.
        const smart_ptr<ENode> node = walker.timeInterval(schedule.every->getNextSibling());
        const auto* interval = dynamic_cast<const ENode_TimeInterval*>(node.get());
        ASSERT_TRUE(interval) << c.period;
        EXPECT_EQ(interval->get_IntervalValue(), c.count) << c.period;
        EXPECT_EQ(interval->get_IntervalUnit(), c.unit) << c.period;
    }
}

// 65535 passes in the table above, so the limit lies between that and this count.
TEST(StatementValues, RefusesACountBeyondSixteenBits) {
    // Cut to its low bits, a day in seconds would run every 20,864 seconds.
    Schedule schedule("86400 second");
    ZSQL_TreeParser walker(nullptr);
    EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, walker.timeInterval(schedule.every->getNextSibling()));
}

TEST(StatementValues, ReadsTheBoundsOfASchedule) {
    Schedule schedule("1 day");
    // Three steps from EVERY: over the count and the unit to STARTS.
    const AstNode* starts = schedule.every->getNextSibling()->getNextSibling()->getNextSibling();
    ASSERT_EQ(starts->getType(), Tok::LITERAL_starts);
    ZSQL_TreeParser walker(nullptr);
    EXPECT_TRUE(
        dynamic_cast<ENode_Current_TimeStamp*>(walker.timestampValue(starts->getNextSibling()).get()));
    const AstNode* ends = starts->getNextSibling()->getNextSibling();
    ASSERT_EQ(ends->getType(), Tok::LITERAL_ends);
    EXPECT_TRUE(dynamic_cast<ENode_DateTime*>(walker.timestampValue(ends->getNextSibling()).get()));
}

}  // namespace
}  // namespace ork::zsql
