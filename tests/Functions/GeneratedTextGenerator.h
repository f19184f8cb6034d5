#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ork::test::text {

using Text = std::optional<std::u16string>;

/// A text column of the table src: its storage encoding, width (0 for TEXT), locale and strength.
struct Column {
    std::string name;
    std::string encoding;
    std::uint32_t width = 0;
    std::string locale = "en_US";
    bool primaryStrength = false;
    bool indexed = false;
};

/// A value bound to a marker: a text in UTF-16 or in UTF-8, or a number.
struct Bind {
    Text text;
    bool asUtf8 = false;
    std::optional<std::int64_t> number;
    bool isNumber = false;
};

/// A statement and what it must give: the values of the first column of its rows.
struct Check {
    std::u16string sql;
    std::vector<Bind> binds;
    std::vector<Text> rows;
    /// Whether the statement text is handed over as UTF-8.
    bool sqlAsUtf8 = false;
    /// What the model holds that the check reads, to tell in a failure.
    std::string note;
    /// Set for a statement that changes the table and gives no rows.
    bool isChange = false;
};

/// Draws the table src, its records, and calls of the text functions on them and on literals and bind
/// values, each with what a model of the dialect's guide says it gives. The model keeps what each column
/// stores, so that a check after a reopen holds the stored texts too.
class TextGenerator {
public:
    static constexpr int kRecords = 24;

    explicit TextGenerator(std::uint32_t inSeed);

    /// CREATE TABLE and the settings of its columns, then the indexes.
    std::vector<std::string> Schema() const;
    /// The inserts of every record.
    std::vector<Check> Records();

    Check NextCall();
    Check NextQuery();
    Check NextChange();

private:
    struct Argument {
        std::u16string sql;
        /// The text that the function sees, after the column stored it.
        Text value;
        const Column* column = nullptr;
    };

    bool OneIn(unsigned inCount) { return mRandom() % inCount == 0; }
    std::size_t Below(std::size_t inCount) { return inCount == 0 ? 0 : mRandom() % inCount; }
    template <class T>
    const T& Pick(const std::vector<T>& inFrom) {
        return inFrom[Below(inFrom.size())];
    }

    std::u16string DrawCharacter();
    std::u16string DrawText(std::size_t inMostUnits);
    Text DrawNullable(std::size_t inMostUnits);
    /// A text drawn, or part of a stored one, so that searches find something.
    std::u16string DrawNeedle(const Text& inHaystack);
    std::int64_t DrawCount(const Text& inAround);

    /// Passes a text as a literal, a bind value or a column of the record mRow.
    Argument Pass(Check& ioCheck, const Text& inText, bool inMayBeColumn = true);
    std::u16string PassNumber(Check& ioCheck, std::optional<std::int64_t> inNumber);
    std::u16string From() const;

    Text Stored(const Column& inColumn, Text inText) const;

    std::mt19937_64 mRandom;
    std::vector<Column> mColumns;
    /// The stored texts of each record, by column.
    std::vector<std::vector<Text>> mRecords;
    int mRow = 0;
    bool mUsesRow = false;
};

}  // namespace ork::test::text
