#pragma once

#include <string>
#include <vector>

#include "ORK/publ/Sql/ORK_I_Cursor.h"

namespace ork::test {

/// The rows of a query as a case file writes them.
class ResultText {
public:
    /// inTypes has a letter for each column.
    ResultText(zsql::I_Cursor& ioCursor, std::string_view inTypes);

    /// False for a mode that is none of "nosort", "rowsort" and "valuesort".
    bool Sort(std::string_view inMode);

    /// Whether the lines give this result in any of the forms that a file may use.
    bool Matches(const std::vector<std::string>& inLines) const;

    /// "N values hashing to MD5".
    std::string Hash() const;
    std::vector<std::string> RowLines(char inSeparator) const;

private:
    std::vector<std::string> Values() const;

    std::vector<std::vector<std::string>> mRows;
};

}  // namespace ork::test
