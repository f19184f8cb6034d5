/*
 * Gathers what a failing generated run has to show: a bounded log of its recent statements, the
 * findings picked out of the database's diagnosis report, and the failure message itself.
 * ReportMismatch takes the log as RecentStatements::Lines gives it, so the statements have to be
 * added as they run, before the comparison that may fail.
 */
#include "tests/Support/GeneratedRun.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork::test {

void RecentStatements::Add(std::string inText) {
    mTexts.push_back(std::move(inText));
    // One text comes in with each call, so dropping one is enough to keep the bound; with a most
    // of 0 the log stays empty.
    if (mTexts.size() > mMost) {
        mTexts.pop_front();
    }
}

std::string RecentStatements::Lines() const {
    std::string lines;
    for (const std::string& text : mTexts) {
        lines += "\n  " + text;
    }
    return lines;
}

std::string DiagnosisFindings(I_Database& inDatabase) {
    String report;
    inDatabase.Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kHigh);
    std::istringstream lines(report.toUtf8());
    std::string found;
    std::string table;
    std::string field;
    bool isAfterStars = false;
    for (std::string line; std::getline(lines, line);) {
        // The line between two of stars names the object checked: a table, a link or a store.
        const bool isHeading = isAfterStars && !line.starts_with("****");
        // The flag changes only after isHeading has read it, since that needs to know about the
        // line before.
        isAfterStars = line.starts_with("****");
        if (isHeading) {
            table = line;
            field.clear();
        } else if (line.find("> Field:") != std::string::npos) {
            field = line;
        } else if (!line.empty() && line.find("OK") == std::string::npos &&
                   line.find("All right") == std::string::npos && line.find("> ") == std::string::npos &&
                   !line.starts_with("****") && !line.starts_with("Database:")) {
            found += "\n" + table + " " + field + ": " + line;
            // Once printed, both names are cleared, so further findings under the same field
            // follow without them.
            table.clear();
            field.clear();
        }
    }
    return found;
}

bool ReportMismatch(std::uint32_t inSeed, int inStep, const std::string& inKind, const std::string& inWhat,
                    const std::vector<std::string>& inSchema, const RecentStatements& inRecent) {
    std::ostringstream message;
    message << "MISMATCH seed " << inSeed << " step " << inStep << " [" << inKind << "] " << inWhat
            << "\nschema:";
    for (const std::string& statement : inSchema) {
        message << "\n  " << statement;
    }
    message << "\nlast statements:" << inRecent.Lines();
    // ADD_FAILURE is not fatal: the test goes on after it, so the caller has to stop on the false.
    ADD_FAILURE() << message.str();
    return false;
}

}  // namespace ork::test
