/*
 * Parses a test script into records of header words, SQL and expected lines, leaving out those
 * that its conditions exclude for this engine. A single reader is shared by the main loop and the
 * body parser, so each continues where the other stopped.
 */
#include "tests/sql/runner/CaseFile.h"

#include <iterator>
#include <sstream>
#include <utility>

namespace ork::test {
namespace {

constexpr std::string_view kEngineName = "quillfern";

class LineReader {
public:
    explicit LineReader(std::istream& ioFile) : mFile(ioFile) {}

    bool Next(std::string& outLine) {
        if (!std::getline(mFile, outLine)) {
            return false;
        }
        // Lets files with CRLF line ends parse alike; otherwise a blank line would not look empty.
        if (outLine.ends_with('\r')) {
            outLine.pop_back();
        }
        ++mNumber;
        return true;
    }

    int get_Number() const { return mNumber; }

private:
    std::istream& mFile;
    int mNumber = 0;
};

std::vector<std::string> SplitWords(const std::string& inLine) {
    std::istringstream words(inLine.substr(0, inLine.find('#')));
    return {std::istream_iterator<std::string>(words), {}};
}

void ReadBody(LineReader& ioLines, CaseRecord& ioRecord) {
    bool isInResult = false;
    // The blank line that ends the body is consumed too.
    for (std::string line; ioLines.Next(line) && !line.empty();) {
        if (isInResult) {
            ioRecord.expected.push_back(line);
        } else if (line == "----") {
            isInResult = true;
        } else {
            ioRecord.sql += ioRecord.sql.empty() ? line : '\n' + line;
        }
    }
}

}  // namespace

std::vector<CaseRecord> ReadCaseFile(std::istream& ioFile) {
    std::vector<CaseRecord> records;
    LineReader lines(ioFile);
    bool skipsNext = false;
    for (std::string line; lines.Next(line);) {
        CaseRecord record = {lines.get_Number(), SplitWords(line), {}, {}};
        const std::string_view kind = record.Word(0);
        if (kind == "skipif" || kind == "onlyif") {
            // Skips on "skipif" with this engine or "onlyif" with another; several conditions add
            // up.
            skipsNext |= (record.Word(1) == kEngineName) == (kind == "skipif");
            continue;
        }
        // Read even when skipped, or the body's lines would be taken for headers.
        if (kind == "statement" || kind == "query") {
            ReadBody(lines, record);
        }
        // The expected result shows by itself whether it is hashed.
        if (kind.empty() || std::exchange(skipsNext, false) || kind == "hash-threshold") {
            // Blank and comment lines leave a pending skip in force.
            continue;
        }
        if (kind == "halt") {
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace ork::test
