/*
 * Turns the rows under a cursor into text, so that results can be sorted, hashed and compared as
 * plain strings. The constructor reads the cursor to its end and formats each field by its type
 * letter. Sort changes the stored rows in place, so it has to come before Matches, Hash or
 * RowLines if their answers are to reflect the sort mode.
 */
#include "tests/sql/runner/ResultText.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Codecs/Digests.h"

namespace ork::test {
namespace {

std::string Format(const I_Value& inValue, char inType) {
    if (inValue.get_IsNull()) {
        return "NULL";
    }
    if (inType == 'I') {
        // Values above the signed 64-bit maximum need the unsigned getter.
        const bool isUnsigned = inValue.get_Type() == EValueType::kULLong;
        return isUnsigned ? std::to_string(inValue.get_ULLong()) : std::to_string(inValue.get_LLong());
    }
    if (inType == 'R') {
        std::ostringstream text;
        text << std::fixed << std::setprecision(3) << inValue.get_Double();
        return text.str();
    }
    std::string text = inValue.get_String().toUtf8();
    // Taken as unsigned, the bytes of non-ASCII UTF-8 characters are above ' ' and stay; as
    // negative signed values they would be replaced.
    std::ranges::replace_if(
        text, [](unsigned char inByte) { return inByte < ' '; }, '@');
    return text.empty() ? "(empty)" : text;
}

}  // namespace

ResultText::ResultText(zsql::I_Cursor& ioCursor, std::string_view inTypes) {
    while (ioCursor.NextRecord()) {
        std::vector<std::string>& row = mRows.emplace_back();
        for (std::uint16_t index = 0; index < inTypes.size(); ++index) {
            row.push_back(Format(*ReadFieldContent(*ioCursor.get_Field(index + 1)), inTypes[index]));
        }
    }
}

bool ResultText::Sort(std::string_view inMode) {
    if (inMode == "valuesort") {
        const std::vector<std::string> values = Values();
        mRows.clear();
        for (const std::string& value : values) {
            mRows.push_back({value});
        }
    } else if (inMode != "rowsort") {
        return inMode.empty() || inMode == "nosort";
    }
    // Order is by text, not by number: "10" comes before "9".
    std::ranges::sort(mRows);
    return true;
}

bool ResultText::Matches(const std::vector<std::string>& inLines) const {
    return inLines == Values() || inLines == RowLines(' ') || inLines == RowLines('\t') ||
           inLines == std::vector{Hash()};
}

std::string ResultText::Hash() const {
    const std::vector<std::string> values = Values();
    std::string text;
    for (const std::string& value : values) {
        // The newline keeps "ab", "c" apart from "a", "bc". Row breaks leave no trace: two rows of
        // three can hash like three rows of two.
        text += value + '\n';
    }
    return std::to_string(values.size()) + " values hashing to " + GetMD5(text).toUtf8();
}

std::vector<std::string> ResultText::RowLines(char inSeparator) const {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& row : mRows) {
        std::string& line = lines.emplace_back();
        for (const std::string& value : row) {
            // Format never returns an empty string, so the line is empty only before its first
            // value.
            line += line.empty() ? value : inSeparator + value;
        }
    }
    return lines;
}

std::vector<std::string> ResultText::Values() const {
    std::vector<std::string> values;
    for (const std::vector<std::string>& row : mRows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

}  // namespace ork::test
