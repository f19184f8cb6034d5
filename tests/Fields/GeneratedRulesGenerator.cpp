/*
 * Draws from one seeded random stream the table definition and the column values that the
 * generated rules test gives both to the engine and to its model. DrawSchema comes first, and
 * Number and Text take its result to aim at that schema's type edges, check bound and text width.
 * Since the draws share the stream's state, adding, dropping or reordering one changes what a seed
 * yields after it.
 */
#include "tests/Fields/GeneratedRulesGenerator.h"

namespace ork::test {
namespace {

const std::vector<RuleNumberType>& NumberTypes() {
    static const std::vector<RuleNumberType> types = {
        {"SHORT", -32768, 32767, true, -32768, 32767},
        {"USHORT", 0, 65535, true, 0, 65535},
        {"LONG", -2147483648.0, 2147483647.0, true, -2147483648.0, 2147483647.0},
        // Far from the edges of 64 bits, so that the calculated columns stay exact.
        {"LLONG", -9.2e18, 9.2e18, true, -1e15, 1e15},
        {"DOUBLE", -1e300, 1e300, false, -1e15, 1e15},
    };
    return types;
}

struct DefaultExpression {
    const char* text;
    std::int64_t value;
};

// Each written as a METHOD text, so with its quotes doubled.
constexpr DefaultExpression kDefaultExpressions[] = {
    {"6 * 7", 42},
    {"LENGTH(''abcd'') + 1", 5},
    {"ABS(-9) - 20", -11},
};

}  // namespace

RulesSchema RulesGenerator::DrawSchema() {
    RulesSchema schema;
    schema.aType = NumberTypes()[Below(NumberTypes().size())];
    // An unsigned column must not get a negative default: USHORT draws from 0 to 40, the others
    // from -20.
    const std::int64_t least = schema.aType.least < 0 ? -20 : 0;
    if (OneIn(2)) {
        schema.aDefault = static_cast<double>(Between(least, 40));
    }
    schema.aNotNull = OneIn(3);
    if (OneIn(2)) {
        schema.aBelow = static_cast<double>(Between(10, 60));
    }

    constexpr unsigned kWidths[] = {3, 5, 8, 20};
    schema.sWidth = kWidths[Below(std::size(kWidths))];
    if (OneIn(2)) {
        // The prefix never exceeds the column, so the default is stored uncut: width 3 allows at
        // most "dfl".
        schema.sDefault = std::string("dflt").substr(0, Between(1, std::min<std::int64_t>(schema.sWidth, 4)));
    }
    schema.sNotNull = OneIn(3);
    schema.sCheck = OneIn(3);

    if (OneIn(2)) {
        schema.fDefault = OneIn(2);
    }
    schema.fNotNull = OneIn(3);

    schema.c1IsProduct = OneIn(3);
    schema.c1Factor = schema.c1IsProduct ? Between(-3, 3) : Between(-5, 5);
    schema.c1NotNull = OneIn(3);
    schema.c2NotNull = OneIn(3);
    schema.csNotNull = OneIn(4);
    if (OneIn(2)) {
        schema.c2Above = static_cast<double>(Between(-150, -30));
    }

    const DefaultExpression& expression = kDefaultExpressions[Below(std::size(kDefaultExpressions))];
    schema.dmExpression = expression.text;
    schema.dmDefault = expression.value;
    schema.serIs64 = OneIn(2);

    schema.aIndex = static_cast<int>(Below(3));
    schema.c1Index = static_cast<int>(Below(3));
    schema.c2Index = static_cast<int>(Below(3));
    schema.csIndex = static_cast<int>(Below(3));
    schema.serIndex = static_cast<int>(Below(3));

    do {
        schema.qIncrement = Between(-3, 3);
    } while (schema.qIncrement == 0);
    // These ranges keep qMin below qMax, so the start drawn between them is valid.
    schema.qMin = Between(-20, 0);
    schema.qMax = Between(5, 30);
    schema.qStart = Between(schema.qMin, schema.qMax);
    schema.qCycle = OneIn(2);
    return schema;
}

std::optional<double> RulesGenerator::Number(const RulesSchema& inSchema) {
    if (OneIn(8)) {
        return std::nullopt;
    }
    const RuleNumberType& type = inSchema.aType;
    if (OneIn(10)) {
        // For SHORT the outer two, -32769 and 32768, are refused; for LLONG and DOUBLE all four
        // still fit the type.
        const double edges[] = {type.lowEdge - 1, type.lowEdge, type.highEdge, type.highEdge + 1};
        return edges[Below(4)];
    }
    if (inSchema.aBelow && OneIn(4)) {
        // With a bound of 40 this gives 39, which passes the check, or 40 or 41, which fail it.
        return *inSchema.aBelow + static_cast<double>(Between(-1, 1));
    }
    double number = static_cast<double>(Between(-30, 70));
    if (!type.isInteger && OneIn(2)) {
        number += 0.5;
    }
    return number;
}

std::optional<std::string> RulesGenerator::Text(const RulesSchema& inSchema) {
    if (OneIn(8)) {
        return std::nullopt;
    }
    if (OneIn(6)) {
        // In a column of width 3 "badly" is cut to "bad" and then fails the check; wider columns
        // keep it whole.
        return OneIn(2) ? "bad" : "badly";
    }
    std::string text;
    // Up to three characters too long, to exercise the cut; length 0 gives an empty text, not
    // NULL.
    const std::int64_t length = Between(0, inSchema.sWidth + 3);
    for (std::int64_t index = 0; index < length; ++index) {
        text += static_cast<char>('a' + Below(6));
    }
    return text;
}

}  // namespace ork::test
