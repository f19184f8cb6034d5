#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/SeededDraws.h"

namespace ork::test {

/// The numeric types that the plain column `a` of the generated rules test takes, with the range it holds.
struct RuleNumberType {
    std::string name;
    double least;
    double greatest;
    bool isInteger;
    double lowEdge;  // the least and greatest numbers that the generator draws near
    double highEdge;
};

/// The definition of the table `t` of the generated rules test: a key `id`, stored columns `a` (a number),
/// `s` (a text) and `f` (a Boolean) with their defaults, NOT NULL and checks; calculated columns `c1` over
/// `a`, `c2` over `c1` and `cs` over `s`; `dm`, whose default is an expression; `ser`, a serial; `ai`, which
/// shows the RecID; the indexes over them; and a sequence `q`.
struct RulesSchema {
    RuleNumberType aType;
    std::optional<double> aDefault;
    bool aNotNull = false;
    std::optional<double> aBelow;  // CHECK (a < aBelow)

    unsigned sWidth = 8;
    std::optional<std::string> sDefault;
    bool sNotNull = false;
    bool sCheck = false;  // CHECK (s <> 'bad')

    std::optional<bool> fDefault;
    bool fNotNull = false;

    bool c1IsProduct = false;  // a * c1Factor, else a + c1Factor
    std::int64_t c1Factor = 1;
    bool c1NotNull = false;
    bool c2NotNull = false;
    bool csNotNull = false;
    std::optional<double> c2Above;  // CHECK (c2 > c2Above), on the table

    std::int64_t dmDefault = 0;  // DEFAULT METHOD('...') that gives this number
    std::string dmExpression;

    bool serIs64 = false;

    // 0 none, 1 INDEX, 2 UNIQUE
    int c1Index = 0;
    int c2Index = 0;
    int csIndex = 0;
    int serIndex = 0;
    int aIndex = 0;

    std::int64_t qIncrement = 1;
    std::int64_t qMin = 1;
    std::int64_t qMax = 100;
    std::int64_t qStart = 1;
    bool qCycle = false;
};

/// Draws the schema and the values of the generated rules test from a seed: numbers mostly small, now and
/// then at and beyond the edges of the column's type and around the bounds of the checks; texts around the
/// width of their column and the text that a check refuses.
class RulesGenerator : public SeededDraws {
public:
    using SeededDraws::SeededDraws;

    RulesSchema DrawSchema();

    /// A number for `a`, or NULL.
    std::optional<double> Number(const RulesSchema& inSchema);
    /// A text for `s`, or NULL.
    std::optional<std::string> Text(const RulesSchema& inSchema);

    std::int64_t Between(std::int64_t inLeast, std::int64_t inGreatest) {
        return inLeast +
               static_cast<std::int64_t>(mRandom() % static_cast<std::uint64_t>(inGreatest - inLeast + 1));
    }
};

}  // namespace ork::test
