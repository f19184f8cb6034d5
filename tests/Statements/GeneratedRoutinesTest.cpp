// Seeded procedural programs, run by the engine and by a plain model of the dialect's guide, which must agree
// on the user variables at the end, the rows of the last statement, the rows written and the error that
// escapes.

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Statements/RoutinesGenerator.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// Runs each seeded program on a fresh disk database and holds the outcome against the one its
// generator computed beforehand. Run executes the setup, then the program, then two queries on the
// same connection for the variables and the written rows, and returns everything in an Actual. An
// error of the program itself is part of that outcome, while an error anywhere else in Run fails
// the seed. The test gathers all differences of a seed into one text, so a single failure shows
// them together with the statements needed to repeat it.
bool SameValue(const ModelValue& inExpected, const std::string& inActual) {
    if (inExpected.mIsAnyText) {
        return true;
    }
    // Everything but a real must match to the letter, so only reals go through the tolerance
    // below.
    if (inExpected.mKind != ModelValue::EKind::kReal) {
        return inExpected.Shown() == inActual;
    }
    // strtod turns "NULL" into 0, which would pass for an expected 0.0.
    if (inActual == "NULL") {
        return false;
    }
    const double actual = std::strtod(inActual.c_str(), nullptr);
    // The tolerance is relative above 1 and absolute below it: an expected 2000000 may be off by
    // 0.002, an expected 0.5 by 1e-9.
    return std::fabs(actual - inExpected.mReal) <= 1e-9 * std::max(1.0, std::fabs(inExpected.mReal));
}

std::string Joined(const Rows& inRows) {
    std::string text;
    for (const Row& row : inRows) {
        text += "\n   ";
        for (const std::string& value : row) {
            text += " " + value;
        }
    }
    return text.empty() ? " (none)" : text;
}

/// What the engine gave for one program.
struct Actual {
    std::uint32_t mError = 0;
    std::string mMessage;
    // Tells a statement that gave no cursor from one whose cursor had no rows.
    bool mHasSelected = false;
    Rows mSelected;
    Row mVariables;
    Rows mWritten;
};

class GeneratedRoutinesTest : public KernelTest {
protected:
    /// Runs the program of the seed on a database of its own.
    Actual Run(const RoutinesGenerator& inProgram, std::uint32_t inSeed) {
        const std::string name = "routines" + std::to_string(inSeed) + ".zdb";
        auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        auto database = QueryAs<I_DatabaseEx>(sql);
        database->put_Location(mFolder.LocationOf(name).get());
        database->Create();
        // Captures by reference, so after the reopening below it closes the second database, not
        // the first. The cursors are declared later and are therefore destroyed before this runs,
        // and the file is removed only once it is closed.
        const StOnExit close([&] {
            database->Close();
            std::filesystem::remove(mFolder.PathOf(name));
        });
        for (const std::string& statement : inProgram.Setup()) {
            sql->SqlExecute(String(statement.c_str()));
        }
        // Every other program runs on the database opened again, with the routines compiled from their stored
        // texts.
        if (inSeed % 2 == 1) {
            // The first object lets go of the file before the second one opens it.
            database->Close();
            sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
            database = QueryAs<I_DatabaseEx>(sql);
            database->put_Location(mFolder.LocationOf(name).get());
            database->Open();
        }
        Actual actual;
        try {
            if (const auto cursor = sql->SqlSelect(String(inProgram.Program().c_str()))) {
                // Set before the rows are fetched: if fetching throws, this stays true with
                // mSelected empty and the error is recorded.
                actual.mHasSelected = true;
                actual.mSelected = FetchRows(*cursor);
            }
        } catch (const xException& error) {
            actual.mError = error.get_ErrorCode();
            actual.mMessage = error.what();
        }
        // Read even after an error, so what the program did before it failed is compared too.
        const auto variables = sql->SqlSelect(RoutinesGenerator::VariablesQuery());
        const Rows rows = FetchRows(*variables);
        actual.mVariables = rows.at(0);
        const auto written = sql->SqlSelect(RoutinesGenerator::WrittenQuery());
        actual.mWritten = FetchRows(*written);
        return actual;
    }
};

TEST_F(GeneratedRoutinesTest, TheEngineRunsEachProgramAsTheModelDoes) {
    // One index reads this list, the model's variables and the row of the variables query, so all
    // three must keep the same order.
    static constexpr const char* kVariables[] = {"@o1", "@o2", "@o3", "@o4", "@tr", "@fc", "@e", "@m"};
    for (const std::uint32_t seed : RoutineSeeds()) {
        const RoutinesGenerator program(seed);
        // An empty program marks a seed whose model did not finish. The assertion ends the whole
        // test, not just this seed.
        ASSERT_FALSE(program.Program().empty()) << "seed " << seed << ": the model ran without end";
        Actual actual;
        try {
            actual = Run(program, seed);
        } catch (const xException& error) {
            ADD_FAILURE() << "seed " << seed << ": " << error.what();
            continue;
        }
        const RoutinesGenerator::Outcome& expected = program.Expected();
        std::string differences;
        // Only the codes are compared; the message is there for the reader of the failure.
        if (actual.mError != expected.mError) {
            differences += "\n  error " + ErrorName(actual.mError) + " " + actual.mMessage + ", the model " +
                           ErrorName(expected.mError);
        }
        for (std::size_t i = 0; i < expected.mVariables.size(); ++i) {
            if (!SameValue(expected.mVariables[i], actual.mVariables.at(i))) {
                differences += std::string("\n  ") + kVariables[i] + " " + actual.mVariables[i] +
                               ", the model " + expected.mVariables[i].Shown();
            }
        }
        if (actual.mWritten != expected.mWritten) {
            differences +=
                "\n  written" + Joined(actual.mWritten) + "\n  the model" + Joined(expected.mWritten);
        }
        // Checked in one direction: rows the engine selected where the model has none are not
        // counted as a difference.
        if (expected.mHasSelected && (!actual.mHasSelected || actual.mSelected != expected.mSelected)) {
            differences += "\n  selected" + (actual.mHasSelected ? Joined(actual.mSelected) : " nothing") +
                           "\n  the model" + Joined(expected.mSelected);
        }
        if (!differences.empty()) {
            std::string setup;
            for (const std::string& statement : program.Setup()) {
                setup += "\n  " + statement + ";";
            }
            ADD_FAILURE() << "seed " << seed << differences << "\nsetup:" << setup << "\nprogram:\n  "
                          << program.Program();
        }
    }
}

}  // namespace
}  // namespace ork::test
