// Runs SQL case files: see tests/sql/README.md.

#include <fstream>
#include <iostream>

#include "tests/sql/runner/CaseRunner.h"

namespace {

using namespace ork::test;

/// Prints every mismatch and a count; false when there was any.
bool RunFile(const char* inPath, bool inKeepGoing) {
    std::ifstream file(inPath);
    const std::vector<CaseRecord> records = ReadCaseFile(file);
    if (records.empty()) {
        std::cout << inPath << ": no records\n";
        return false;
    }
    // One runner serves the whole file, so a record sees what earlier ones did to the database;
    // the next file gets a new runner.
    CaseRunner runner;
    std::size_t passed = 0;
    for (const CaseRecord& record : records) {
        const CaseRunner::Verdict verdict = runner.Run(record);
        if (!verdict) {
            ++passed;
            continue;
        }
        std::cout << inPath << ':' << record.line << ": " << *verdict << "\nin: " << record.sql << '\n'
                  << std::endl;
        if (!inKeepGoing) {
            break;
        }
    }
    std::cout << inPath << ": " << passed << " of " << records.size() << " records passed" << std::endl;
    // Stopping early also gives false: when the fourth of 10 records fails, only 3 of 10 have
    // passed.
    return passed == records.size();
}

}  // namespace

int main(int inCount, char** inWords) {
    // The option counts only as the first argument; anywhere else it is taken for a file name.
    const bool keepGoing = inCount > 1 && inWords[1] == std::string_view("--keep-going");
    const int firstFile = keepGoing ? 2 : 1;
    if (inCount <= firstFile) {
        std::cerr << "usage: sql_runner [--keep-going] FILE...\n";
        return 2;
    }
    bool allPassed = true;
    for (int index = firstFile; index < inCount; ++index) {
        // RunFile stands left of && so that it runs even after an earlier file has failed.
        allPassed = RunFile(inWords[index], keepGoing) && allPassed;
    }
    return allPassed ? EXIT_SUCCESS : EXIT_FAILURE;
}
