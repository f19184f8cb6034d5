#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ork::test {

/// One record of a case file; tests/sql/README.md describes the format.
struct CaseRecord {
    int line = 0;
    std::vector<std::string> words;  ///< Of the first line; never empty.
    std::string sql;
    std::vector<std::string> expected;  ///< The lines after "----".

    /// Empty beyond the last word.
    std::string_view Word(std::size_t inIndex) const {
        return inIndex < words.size() ? std::string_view(words[inIndex]) : std::string_view();
    }
};

/// The records that apply to this engine, up to any "halt".
std::vector<CaseRecord> ReadCaseFile(std::istream& ioFile);

}  // namespace ork::test
