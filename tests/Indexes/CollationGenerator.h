#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ork::test {

/// Draws from a seed a collation, a locale and some of its attributes as SET PROPERTY names them, and texts
/// that put it to the test: letters that differ by case or accent, ligatures and the letters that expand or
/// join, combining marks in both orders, characters of every plane of Unicode, digits, punctuation, spaces,
/// empty texts and long texts that share their beginning. Many texts are another's characters drawn again in
/// other forms, so that texts equal under the collation and different in their units are common.
class CollationGenerator {
public:
    /// Where the collation is set: on the database before its tables are made, on the database once they
    /// hold records, which reindexes them, or on each table.
    enum class EWhere { kNewDatabase, kChangedDatabase, kTables };

    struct Attribute {
        std::string name;   ///< As SET PROPERTY names it, such as "Strength".
        std::string value;  ///< Such as "Primary".
    };

    explicit CollationGenerator(std::uint32_t inSeed);

    /// Empty for the database's own default.
    const std::string& get_Locale() const { return mLocale; }
    const std::vector<Attribute>& get_Attributes() const { return mAttributes; }
    EWhere get_Where() const { return mWhere; }
    /// One line that tells the collation, for the messages of a failure.
    std::string Describe() const;
    /// The SET PROPERTY statement that gives inObject ("DATABASE", "TABLE t") the collation, or an empty
    /// text when the collation is the default one.
    std::string MakeSetting(const std::string& inObject) const;

    std::u16string MakeText();
    /// A text, or NULL one time in inNullShare.
    std::optional<std::u16string> MakeValue(std::uint32_t inNullShare);
    /// A LIKE pattern that often matches inText: a beginning, an end or a middle of it between "%", with "_"
    /// in the place of some units that stand alone.
    std::u16string MakePattern(const std::u16string& inText);

    std::uint32_t Below(std::uint32_t inBound) { return static_cast<std::uint32_t>(mRandom() % inBound); }
    bool OneIn(std::uint32_t inCount) { return Below(inCount) == 0; }

private:
    /// A text as the groups of related pieces that it was drawn from and the piece of each.
    using Shape = std::vector<std::pair<std::size_t, std::size_t>>;

    std::u16string Render(const Shape& inShape) const;
    Shape DrawShape();
    /// The same groups, with another piece of each now and then.
    Shape Redraw(const Shape& inShape);

    std::mt19937 mRandom;
    std::string mLocale;
    std::vector<Attribute> mAttributes;
    EWhere mWhere;
    /// Beginnings longer than what an index's key keeps of a text.
    std::vector<std::u16string> mLongBeginnings;
    std::vector<Shape> mShapes;
};

}  // namespace ork::test
