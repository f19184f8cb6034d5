#pragma once

#include <functional>

#include "bench/Sql/Engine.h"
#include "bench/Sql/Measuring.h"

namespace bench {

enum class EStepKind {
    kLoad,    ///< Starts from no database, and leaves both tables full.
    kIndex,   ///< Adds what the later steps rely on.
    kQuery,   ///< Runs twice: on the database as it was opened, and again.
    kChange,  ///< Changes the rows that the queries read.
};

struct Step {
    const char* name;
    EStepKind kind;
    /// The most that our time may be, over SQLite's.
    double target;
    /// Does the work, with the stopwatch running for the part that counts.
    std::function<Answer(Engine&, const Data&, Stopwatch&)> run;
};

/// In the order in which they must run: those of the orders, or after UseCatalogueSteps those of the
/// catalogue.
std::span<const Step> GetSteps();

/// The catalogue's steps: as many tables as the orders would be rows, each of eleven fields with a unique
/// constraint, an index and 100 records, and the statements that list them.
void UseCatalogueSteps();
std::span<const Step> GetCatalogueSteps();

/// With an SQLite file on our side, the order steps and after them those of GetSqliteFileSteps.
void UseSqliteFileSteps();
/// What is read of an SQLite file alone: every row through a cursor that holds them, printed by the
/// shell, as JSON text, and the file converted into a native database.
std::span<const Step> GetSqliteFileSteps();
bool IsSqliteFileStep(const Step& inStep);
/// The most that the time through the kernel's SQLite objects may be over SQLite's own; NaN where there is
/// no bar.
double GetBridgeTarget(const Step& inStep);

/// The dump's steps: as many rows of one table as the orders would be, dumped as text and loaded from it.
void UseDumpSteps();
std::span<const Step> GetDumpSteps();

}  // namespace bench
