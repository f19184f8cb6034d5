#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/Statements/CopiesGenerator.h"

namespace ork::test {

/// Makes, from one seed, the procedural objects of a database and the few tables they work on: the routines
/// of a RoutinesGenerator program; procedures and functions with parameters of every mode, defaults,
/// cursors, loops, exception sections, dynamic SQL and recursion, whose texts hold quotes, `;`, `$$`,
/// comments and every kind of line end, under names that need quoting; triggers of every time, event and
/// level on a table and INSTEAD OF triggers on a view, some disabled and some calling a routine; enumeration
/// types with names in other languages; an index style; sequences part of the way through their course; and
/// stores of the database, of a table and of a link. Then says what a copy must list and do as its source.
class RoutineCopiesGenerator {
public:
    explicit RoutineCopiesGenerator(std::uint32_t inSeed);

    void Fill(zsql::I_SqlDatabase& ioSql) const;
    /// What the copy lists: its routines, triggers, types, sequences, stores, index styles and their
    /// properties.
    static std::vector<CopiesGenerator::Reading> List(zsql::I_SqlDatabase& ioSql);
    /// Runs the seed's calls and changes, which change the database, and reads what each one gives and what
    /// they leave in the tables and stores. The same on two databases that list the same must read the same.
    std::vector<CopiesGenerator::Reading> Behave(zsql::I_SqlDatabase& ioSql) const;

    /// Whether the reading is of an index style, which an SQL script leaves out.
    static bool IsOfIndexStyles(const std::string& inWhat) { return inWhat.starts_with("index style"); }
    /// Whether the reading is of the schema only, which a copy of the structure holds as well.
    static bool IsOfStructure(const std::string& inWhat) { return !inWhat.starts_with("run "); }

private:
    void MakeRoutines(std::mt19937_64& ioRandom);
    void MakeTriggers(std::mt19937_64& ioRandom);
    void MakeActions(std::mt19937_64& ioRandom);

    /// The statements of Fill, run one by one.
    std::vector<std::string> mSetup;
    /// The statements of Behave, each read on its own.
    std::vector<std::string> mActions;
    std::string mProgram;
};

/// The seeds to run: QUILLFERN_ROUTINE_COPY_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> RoutineCopySeeds();

}  // namespace ork::test
