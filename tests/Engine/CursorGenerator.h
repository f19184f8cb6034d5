#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace ork::test {

/// A value as a host binds it: by its own type, which the engine converts where a column or an operator
/// wants another.
struct BoundValue {
    enum class EType { kNull, kLong, kLLong, kULLong, kDouble, kString };

    EType type = EType::kNull;
    std::int64_t integer = 0;  ///< kLong and kLLong
    std::uint64_t unsignedInteger = 0;
    double real = 0;
    std::string text = {};  ///< ASCII, so that its length in UTF-16 units is its size

    std::string Describe() const;
};

/// What a cell of the model holds: NULL, an integer, a real number or a text, by the column's kind.
using Cell = std::optional<std::variant<std::int64_t, double, std::string>>;

/// The one table that the statements work on, its columns as our dialect and SQLite declare them, and what
/// each of them stores when given a value of some type.
struct CursorColumn {
    enum class EKind { kInteger, kReal, kText };

    const char* name;
    EKind kind;
    std::int64_t least = INT64_MIN;  ///< Integers outside these bounds are refused.
    std::int64_t most = INT64_MAX;
    std::size_t width = 0;   ///< A longer text is cut; 0 for no limit.
    bool isFloat = false;    ///< A real number that keeps the precision of a float.
    bool isBoolean = false;  ///< An integer that stores 1 for every number but 0.
};

// One column a line.
inline constexpr CursorColumn kCursorColumns[] = {
    {"id", CursorColumn::EKind::kInteger},
    {"i", CursorColumn::EKind::kInteger, INT32_MIN, INT32_MAX},
    {"n", CursorColumn::EKind::kInteger},
    {"r", CursorColumn::EKind::kReal},
    {"s", CursorColumn::EKind::kText, 0, 0, 20},
    {"x", CursorColumn::EKind::kText},
    {"u", CursorColumn::EKind::kInteger, 0, UINT32_MAX},
    {"h", CursorColumn::EKind::kInteger, INT16_MIN, INT16_MAX},
    {"f", CursorColumn::EKind::kReal, INT64_MIN, INT64_MAX, 0, true},
    {"b", CursorColumn::EKind::kInteger, 0, 1, 0, false, true},
};
inline constexpr char kCreateCursorTable[] =
    "CREATE TABLE t (id LLONG PRIMARY KEY, i INTEGER, n LLONG, r DOUBLE, s VARCHAR(20), x TEXT, u ULONG, "
    "h SHORT, f FLOAT, b BOOLEAN)";
inline constexpr char kCreateSqliteCursorTable[] =
    "CREATE TABLE t (id INTEGER PRIMARY KEY NOT NULL, i INTEGER, n INTEGER, r REAL, s TEXT, x TEXT, "
    "u INTEGER, h INTEGER, f REAL, b INTEGER)";

/// What the column stores for the value, or nothing where the value is refused: a number that does not
/// fit. A real number loses its fraction towards zero, a text gives the number that it begins with (0 for
/// none), a number gives its shortest text, and a text too long for the column is cut. A BOOLEAN holds
/// whether the number is other than 0, and a FLOAT the float nearest.
std::optional<Cell> StoredAs(const BoundValue& inValue, const CursorColumn& inColumn);

/// The number that a text begins with, after blanks, as ours reads it where a number meets it; 0 for none.
double LeadingNumber(const std::string& inText);

/// The value that SQLite must be given so that it compares as ours compares the value with a column of the
/// kind: a text with a number as the number that it begins with. A number compared with a text column is
/// compared with the number that the text begins with, and a FLOAT with a number as the float nearest.
BoundValue ComparedAs(const BoundValue& inValue, const CursorColumn& inColumn);

/// A statement with markers in every place that takes them, its text for SQLite, and the column that each
/// marker meets, which decides its values.
struct CursorStatement {
    enum class EAction { kQuery, kInsert, kUpdate, kDelete };

    std::string ours;
    std::string sqlite;
    EAction action;
    /// For each bind value: the column whose kind it meets, or -1 where it stands alone, as a result or an
    /// argument of a function, where its values stay plain.
    std::vector<int> columns;
    bool isOrdered = true;
    /// Whether the rows start with the id, one row a record, so that a cursor over them can be checked
    /// against the model.
    bool isWalkable = false;
    /// Which bind value each marker of ours takes, where markers name them, as ':2' does.
    std::vector<std::size_t> markerValues = {};
};

/// The statements of a run; the same for every seed, so that each is prepared once and run many times.
const std::vector<CursorStatement>& CursorStatements();

/// Makes up the values of a run, at their edges: NULL, the limits of the integers, texts empty, long and
/// holding numbers, real numbers of every size.
class CursorGenerator {
public:
    explicit CursorGenerator(std::uint32_t inSeed) : mRandom(inSeed) {}

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }

    /// A key, mostly of a record that exists among the few hundred that a run makes.
    std::int64_t Key() { return Below(300); }
    /// A value for a marker that meets a column of the kind: mostly of that kind, sometimes of another.
    BoundValue ValueFor(int inColumn);
    /// A value of the column's own kind that it stores as given.
    BoundValue PlainValueFor(int inColumn);
    /// A pattern for LIKE.
    BoundValue Pattern();

    std::mt19937& get_Random() { return mRandom; }

private:
    BoundValue Integer();
    BoundValue Real();
    BoundValue Text(bool inCanBeLong);

    std::mt19937 mRandom;
};

}  // namespace ork::test
