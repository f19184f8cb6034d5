#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// A value of the model: what a variable, a column or an expression holds.
struct ModelValue {
    enum class EKind : std::uint8_t { kNull, kInteger, kReal, kText };
    EKind mKind = EKind::kNull;
    std::int64_t mInteger = 0;
    double mReal = 0;
    std::string mText;
    /// Stands for a message of the engine's own, which the outcome does not compare.
    bool mIsAnyText = false;

    static ModelValue Integer(std::int64_t inValue) { return {EKind::kInteger, inValue, 0, {}, false}; }
    static ModelValue Real(double inValue) { return {EKind::kReal, 0, inValue, {}, false}; }
    static ModelValue Text(std::string inValue) { return {EKind::kText, 0, 0, std::move(inValue), false}; }
    bool IsNull() const { return mKind == EKind::kNull; }
    /// As the engine shows it; a real number with enough digits to compare.
    std::string Shown() const;
};

/// Writes, from one seed, a procedural program: a block with nested blocks, variables, loops, conditions,
/// exception sections, cursors, and calls of stored procedures and functions that the seed also writes. Then
/// runs the program on a plain model of the dialect's guide and says what the engine must give: the user
/// variables at the end, the rows that the program's last statement selects, the rows it wrote and the error
/// that escapes it.
class RoutinesGenerator {
public:
    explicit RoutinesGenerator(std::uint32_t inSeed);
    ~RoutinesGenerator();

    /// The statements that make the tables and the routines, each run on its own, in order.
    const std::vector<std::string>& Setup() const { return mSetup; }
    /// The text to run, which ends with the program's block.
    const std::string& Program() const { return mProgram; }
    /// Reads the user variables that the outcome holds.
    static const char* VariablesQuery();
    /// Reads what the program wrote, in the order of writing.
    static const char* WrittenQuery();

    struct Outcome {
        std::vector<ModelValue> mVariables;
        Rows mWritten;
        /// The rows of the program's last statement, when they are known.
        bool mHasSelected = false;
        Rows mSelected;
        /// The code of the error that escapes, 0 for none.
        std::uint32_t mError = 0;
    };
    const Outcome& Expected() const { return mOutcome; }

private:
    struct Impl;
    std::vector<std::string> mSetup;
    std::string mProgram;
    Outcome mOutcome;
};

/// The seeds to run: QUILLFERN_ROUTINE_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> RoutineSeeds();

}  // namespace ork::test
