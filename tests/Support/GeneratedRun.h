#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ork {
class I_Database;
}

namespace ork::test {

/// Holds inCompare for every table of a generated run's model, or only for the one named inName where it is
/// not empty; it stops at the first table that fails, as the run reports its first mismatch only.
template <class Table, class Compare>
bool CompareTables(const std::vector<Table>& inTables, const std::string& inName, Compare&& inCompare) {
    for (const Table& table : inTables) {
        if ((inName.empty() || table.name == inName) && !inCompare(table)) {
            return false;
        }
    }
    return true;
}

/// What the diagnosis of every file of the database's tables finds wrong, a line for each finding under its
/// table and field; empty where it finds nothing.
std::string DiagnosisFindings(I_Database& inDatabase);

/// The last statements of a generated run, which the report of a mismatch lists.
class RecentStatements {
public:
    explicit RecentStatements(std::size_t inMost) : mMost(inMost) {}

    /// Keeps inText, and forgets the oldest beyond the most that it keeps.
    void Add(std::string inText);
    /// Each statement on a line of its own, indented, the oldest first.
    std::string Lines() const;

private:
    std::size_t mMost;
    std::deque<std::string> mTexts;
};

/// Fails the test with a mismatch of a generated run: what differs, and the schema and the last statements
/// that led to it. False, for the comparison to return.
bool ReportMismatch(std::uint32_t inSeed, int inStep, const std::string& inKind, const std::string& inWhat,
                    const std::vector<std::string>& inSchema, const RecentStatements& inRecent);

}  // namespace ork::test
