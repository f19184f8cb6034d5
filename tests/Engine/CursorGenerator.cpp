/*
 * Draws random values to bind, lists the statements that take them, and works out what a column
 * stores for a value and what SQLite must be given in its place. An entry of CursorStatements
 * names a column for each bind value, or a negative code where there is none, and
 * CursorGenerator::ValueFor turns that number into a BoundValue. StoredAs and ComparedAs then
 * follow that value into the column and into a comparison, and both read texts through
 * LeadingNumber. The generator's only state is its random engine, so one draw more or less changes
 * the values that follow for the same seed.
 */
#include "tests/Engine/CursorGenerator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ZShared/Values/ValueConversion.h"

// The texts hold lower-case letters, digits, blanks, signs and points. The collation orders the signs unlike
// SQLite, so texts are only ever compared for equality and with LIKE, which compare alike. A real number that
// stands alone where its text is compared is one whose shortest text both dialects write alike.

namespace ork::test {
namespace {

using EType = BoundValue::EType;
using EKind = CursorColumn::EKind;

BoundValue Null() {
    return {};
}

BoundValue LLong(std::int64_t inNumber) {
    return {.type = EType::kLLong, .integer = inNumber};
}

// Shares the field integer with LLong, so only the type tells the two apart; RealOf and StoredAs
// treat them alike.
BoundValue Long(std::int32_t inNumber) {
    return {.type = EType::kLong, .integer = inNumber};
}

BoundValue ULLong(std::uint64_t inNumber) {
    return {.type = EType::kULLong, .unsignedInteger = inNumber};
}

BoundValue Double(double inNumber) {
    return {.type = EType::kDouble, .real = inNumber};
}

BoundValue TextValue(std::string inText) {
    return {.type = EType::kString, .text = std::move(inText)};
}

std::string ShortestText(double inNumber) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, inNumber);
    return {buffer, result.ptr};
}

/// The same for an integer: the digits after an optional sign, which end at the first other character.
/// Empty beyond the integers, which a column refuses.
std::optional<std::int64_t> LeadingInteger(const std::string& inText) {
    // An empty text and one of blanks alone read as 0 and are not refused. Only a number too large
    // gives nullopt.
    std::size_t at = inText.find_first_not_of(' ');
    if (at == std::string::npos) {
        return 0;
    }
    const bool isNegative = inText[at] == '-';
    // Steps over one sign at most. A second one, as in "+-5", is no digit, so the loop ends at
    // once and the result is 0.
    at += inText[at] == '-' || inText[at] == '+';
    std::uint64_t magnitude = 0;
    // The negative side reaches one further: 9223372036854775808 is allowed after a minus, and
    // 9223372036854775807 otherwise.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + isNegative;
    for (; at < inText.size() && inText[at] >= '0' && inText[at] <= '9'; ++at) {
        const auto digit = static_cast<std::uint64_t>(inText[at] - '0');
        // Tests before multiplying, so that magnitude never passes limit. With 922337203685477580
        // read so far and no minus, a 7 still fits, but an 8 makes the right side
        // 922337203685477579 and the text is refused.
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done unsigned because the magnitude may be 2^63, which has no positive
    // signed counterpart; it becomes INT64_MIN.
    return isNegative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Hands on a refusal from LeadingInteger and adds the column's own bounds, both inclusive:
// 2147483648 is refused for i but kept for n.
std::optional<Cell> Integer(std::optional<std::int64_t> inNumber, const CursorColumn& inColumn) {
    if (!inNumber || *inNumber < inColumn.least || *inNumber > inColumn.most) {
        return std::nullopt;
    }
    return Cell(*inNumber);
}

// Counts bytes, which are characters here because the texts are ASCII. A text of exactly the width
// stays whole.
std::optional<Cell> Cut(std::string inText, const CursorColumn& inColumn) {
    if (inColumn.width != 0 && inText.size() > inColumn.width) {
        inText.resize(inColumn.width);
    }
    return Cell(std::move(inText));
}

/// A text column compared with a number is read as the number that it begins with, which SQLite's own
/// function leading_number reads as ours does.
std::string TextCompared(const std::string& inMarker) {
    // The marker appears here and again in the comparison that follows, so it must be a numbered
    // one such as "?1". A bare "?" would count as a new parameter each time.
    return "(CASE WHEN typeof(" + inMarker + ") IN ('integer', 'real') THEN leading_number(s) ELSE s END)";
}

// None is longer than the 20 characters of column s, so PlainValueFor can give any of them to s
// without a cut; two have exactly 20. The long numbers lie at the limits: 9223372036854775807 fits
// n, while -9223372036854775809 is one too low and is refused.
constexpr const char* kTexts[] = {"",
                                  "a",
                                  "ab",
                                  "abc",
                                  "b",
                                  "ba",
                                  "q",
                                  "zyx",
                                  "12",
                                  "-7",
                                  " 12 ",
                                  "1e3",
                                  "2.5x",
                                  "-0",
                                  "a b",
                                  "abcdefghijklmnopqrst",
                                  "0",
                                  "99",
                                  "b12",
                                  "12abc",
                                  "x y z",
                                  "99999999999",
                                  "9223372036854775807",
                                  "-9223372036854775809",
                                  "+5",
                                  "0x10"};

}  // namespace

// Trims blanks at both ends, so that "inf " still counts as the whole word, then lets strtod read
// as far as it can: "2.5x" gives 2.5 and "1e3" gives 1000, where LeadingInteger stops at 1.
double LeadingNumber(const std::string& inText) {
    const std::size_t first = inText.find_first_not_of(' ');
    const std::string text = first == std::string::npos
                                 ? std::string()
                                 : inText.substr(first, inText.find_last_not_of(' ') + 1 - first);
    const char* start = text.c_str();
    // Looks past the signs, so that "-0x10" is caught as well. strtod by itself would read it as
    // -16.
    const std::size_t digits = text.find_first_not_of("+-");
    // Hexadecimal digits are none: "0x10" is 0.
    if (digits != std::string::npos && text.compare(digits, 2, "0x") == 0) {
        return 0;
    }
    char* end = nullptr;
    // Where strtod finds no number it leaves end at start. That must be tested before end[-1] is
    // read, which would otherwise lie before the text.
    const double number = std::strtod(start, &end);
    // Nor is "nan" a number, and "information" is a word rather than "inf" followed by letters.
    const bool isWord = end != start && *end != '\0' && std::isalpha(static_cast<unsigned char>(end[-1]));
    // The whole chain of || is the condition of the ?:, so any one of the three gives 0. The long
    // texts of random letters can begin with "nan" or "inf", and these count as 0 too.
    return end == start || std::isnan(number) || isWord ? 0 : number;
}

// Shortens a long text but adds its full size: 45 letters show as the first 30 and "...(45)".
std::string BoundValue::Describe() const {
    switch (type) {
        case EType::kNull: return "NULL";
        case EType::kLong: return "LONG " + std::to_string(integer);
        case EType::kLLong: return "LLONG " + std::to_string(integer);
        case EType::kULLong: return "ULLONG " + std::to_string(unsignedInteger);
        case EType::kDouble: return "DOUBLE " + ShortestText(real);
        case EType::kString:
            return "STRING '" +
                   (text.size() > 30 ? text.substr(0, 30) + "...(" + std::to_string(text.size()) + ")"
                                     : text) +
                   "'";
    }
    return "?";
}

/// The value as a real number.
double RealOf(const BoundValue& inValue) {
    // NULL comes out as 0, the same as a real zero, so StoredAs and ComparedAs test for NULL
    // before they call this.
    switch (inValue.type) {
        case EType::kLong:
        case EType::kLLong: return static_cast<double>(inValue.integer);
        case EType::kULLong: return static_cast<double>(inValue.unsignedInteger);
        case EType::kDouble: return inValue.real;
        case EType::kString: return LeadingNumber(inValue.text);
        case EType::kNull: break;
    }
    return 0;
}

// The two levels of optional differ: nullopt means that the column refuses the value, while an
// empty Cell means that it stores NULL. BOOLEAN and FLOAT must come before the switch on the kind,
// since b is also of kind integer and f of kind real, and would be converted by those rules.
std::optional<Cell> StoredAs(const BoundValue& inValue, const CursorColumn& inColumn) {
    if (inValue.type == EType::kNull) {
        return Cell();
    }
    if (inColumn.isBoolean) {
        // Nothing is truncated first, so 0.5 stores 1, where an integer column would store 0. The
        // text "-7" stores 1 and "abc" stores 0.
        return Cell(std::int64_t{RealOf(inValue) != 0});
    }
    if (inColumn.isFloat) {
        const double real = RealOf(inValue);
        // Refuses finite numbers beyond the float range, such as 1e300, before the cast. An
        // infinity passes and stays one, and 1e-300 becomes 0.
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        return Cell(static_cast<double>(static_cast<float>(real)));
    }
    switch (inColumn.kind) {
        case EKind::kInteger:
            switch (inValue.type) {
                case EType::kLong:
                case EType::kLLong: return Integer(inValue.integer, inColumn);
                case EType::kULLong:
                    // Must come before the cast, which would turn UINT64_MAX into -1, a number
                    // that the bounds of i and n accept.
                    if (inValue.unsignedInteger > static_cast<std::uint64_t>(INT64_MAX)) {
                        return std::nullopt;
                    }
                    return Integer(static_cast<std::int64_t>(inValue.unsignedInteger), inColumn);
                case EType::kDouble: {
                    const double whole = std::trunc(inValue.real);
                    // The upper bound is exclusive, as 2^63 itself does not fit, and the lower one
                    // inclusive. 9.2e18 passes, while -9.3e18 and the infinities are refused.
                    // Truncating first lets 2147483647.9 into i as 2147483647.
                    if (!(whole >= -0x1p63 && whole < 0x1p63)) {
                        return std::nullopt;
                    }
                    return Integer(static_cast<std::int64_t>(whole), inColumn);
                }
                case EType::kString: return Integer(LeadingInteger(inValue.text), inColumn);
                case EType::kNull: break;
            }
            break;
        case EKind::kReal:
            switch (inValue.type) {
                case EType::kLong:
                case EType::kLLong: return Cell(static_cast<double>(inValue.integer));
                case EType::kULLong: return Cell(static_cast<double>(inValue.unsignedInteger));
                case EType::kDouble: return Cell(inValue.real);
                case EType::kString: return Cell(LeadingNumber(inValue.text));
                case EType::kNull: break;
            }
            break;
        case EKind::kText:
            switch (inValue.type) {
                case EType::kLong:
                case EType::kLLong: return Cut(std::to_string(inValue.integer), inColumn);
                case EType::kULLong: return Cut(std::to_string(inValue.unsignedInteger), inColumn);
                // A zero loses its sign.
                case EType::kDouble: return Cut(ShortestText(inValue.real == 0 ? 0 : inValue.real), inColumn);
                case EType::kString: return Cut(inValue.text, inColumn);
                case EType::kNull: break;
            }
            break;
    }
    return Cell();
}

// Answers NULL unchanged. A number that meets a text column also stays as it is, because there the
// SQLite statement converts the column through TextCompared instead.
BoundValue ComparedAs(const BoundValue& inValue, const CursorColumn& inColumn) {
    if (inColumn.isFloat && inValue.type != EType::kNull) {
        // A number that no float holds even roughly, as 1e-300, compares as itself and finds no 0.
        const double real = RealOf(inValue);
        // Where NearestFloat has no answer, the number itself is compared.
        return Double(NearestFloat(real).value_or(real));
    }
    if (inColumn.kind != EKind::kText && inValue.type == EType::kString) {
        return Double(LeadingNumber(inValue.text));
    }
    return inValue;
}

const std::vector<CursorStatement>& CursorStatements() {
    using enum CursorStatement::EAction;
    // Starts with the id and yields one row a record, which isWalkable requires of the queries
    // built on it.
    constexpr char kAll[] = "SELECT id, i, n, r, s, x, u, h, f, b FROM t WHERE ";
    // Built once, on the first call. The numbers in columns index kCursorColumns, and the negative
    // ones select the special cases of ValueFor: {-1, -2, 0} binds any plain value, a small number
    // to add to i, and a key. Where ours names its markers, markerValues maps them: {0, 0, 1}
    // gives the first value to two markers and the second to the third. Statements that change the
    // table have no text for SQLite.
    static const std::vector<CursorStatement> statements = {
        {std::string(kAll) + "id >= ? ORDER BY id",
         std::string(kAll) + "id >= ? ORDER BY id",
         kQuery,
         {0},
         true,
         true},
        // A bound NULL that a column is compared with finds the records where the column is NULL, as a
        // search of the column's values does.
        {std::string(kAll) + "i = ? ORDER BY id",
         std::string(kAll) + "i IS ? ORDER BY id",
         kQuery,
         {1},
         true,
         true},
        {std::string(kAll) + "n > ? AND n <= ? ORDER BY r DESC, id",
         std::string(kAll) + "n > ? AND n <= ? ORDER BY r DESC, id",
         kQuery,
         {2, 2},
         true,
         true},
        {"SELECT id, ?, i + ? FROM t WHERE id < ? ORDER BY id",
         "SELECT id, ?, i + ? FROM t WHERE id < ? ORDER BY id",
         kQuery,
         {-1, -2, 0}},
        {std::string(kAll) + "i IN (?, ?, ?) ORDER BY id",
         std::string(kAll) + "i IN (?, ?, ?) ORDER BY id",
         kQuery,
         {1, 1, 1},
         true,
         true},
        {std::string(kAll) + "s LIKE ? ORDER BY id",
         std::string(kAll) + "s LIKE ? ORDER BY id",
         kQuery,
         {-3},
         true,
         true},
        {"SELECT id, LENGTH(?), ABS(?), COALESCE(s, ?) FROM t WHERE id = ?",
         "SELECT id, LENGTH(?), ABS(?), COALESCE(s, ?) FROM t WHERE id = ?",
         kQuery,
         {-4, -2, -5, 0}},
        // The largest text would follow the collation, which orders signs unlike SQLite.
        {"SELECT COUNT(*), SUM(i), MAX(LENGTH(s)) FROM t WHERE r >= ?",
         "SELECT COUNT(*), TOTAL(i), MAX(LENGTH(s)) FROM t WHERE r >= ?",
         kQuery,
         {3}},
        {std::string(kAll) + "n = :1 OR i = :1 OR s = :2 ORDER BY id",
         std::string(kAll) + "n IS ?1 OR i IS ?1 OR " + TextCompared("?2") + " IS ?2 ORDER BY id",
         kQuery,
         {1, 4},
         true,
         true,
         {0, 0, 1}},
        {std::string(kAll) + "id BETWEEN ? AND ? ORDER BY id",
         std::string(kAll) + "id BETWEEN ? AND ? ORDER BY id",
         kQuery,
         {0, 0},
         true,
         true},
        {"SELECT id, s FROM t WHERE s = ? ORDER BY id",
         "SELECT id, s FROM t WHERE " + TextCompared("?1") + " IS ?1 ORDER BY id",
         kQuery,
         {4}},
        {std::string(kAll) + "r <> ? ORDER BY id",
         std::string(kAll) + "(r <> ?1 OR (?1 IS NULL AND r IS NOT NULL)) ORDER BY id",
         kQuery,
         {3},
         true,
         true},
        {"INSERT INTO t (id, i, n, r, s, x, u, h, f, b) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         "",
         kInsert,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"UPDATE t SET r = ?, s = ? WHERE id = ?", "", kUpdate, {3, 4, 0}},
        {"UPDATE t SET n = n + ? WHERE i = ?", "", kUpdate, {-6, 1}},
        {"DELETE FROM t WHERE id = ?", "", kDelete, {0}},
        {std::string(kAll) + "u < ? AND h >= ? ORDER BY f, id",
         std::string(kAll) + "u < ? AND h >= ? ORDER BY f, id",
         kQuery,
         {6, 7},
         true,
         true},
        {std::string(kAll) + "b = ? OR f = ? ORDER BY id",
         std::string(kAll) + "b IS ?1 OR f IS ?2 ORDER BY id",
         kQuery,
         {9, 8},
         true,
         true},
        {"UPDATE t SET u = ?, h = ?, f = ?, b = ? WHERE id = ?", "", kUpdate, {6, 7, 8, 9, 0}},
    };
    return statements;
}

BoundValue CursorGenerator::Integer() {
    // The 1LL makes the sums 64 bits wide; in int they would overflow.
    static constexpr std::int64_t kEdges[] = {
        0, 1, -1, INT32_MAX, INT32_MIN, INT32_MAX + 1LL, INT32_MIN - 1LL, INT64_MAX, INT64_MIN};
    switch (Below(6)) {
        case 0: return LLong(kEdges[Below(std::size(kEdges))]);
        // Either the largest unsigned number or one from 2^63 to 2^63 + 2, all beyond what
        // StoredAs lets into an integer column.
        case 1: return ULLong(OneIn(2) ? UINT64_MAX : static_cast<std::uint64_t>(INT64_MAX) + 1 + Below(3));
        case 2: return Long(static_cast<std::int32_t>(Below(40) - 10));
        default: return LLong(Below(40) - 10);
    }
}

BoundValue CursorGenerator::Real() {
    static constexpr double kEdges[] = {0.0,      -0.0,      0.5,          -2.5,          1e300,
                                        -1e300,   1e-300,    123456.789,   9.2e18,        -9.3e18,
                                        INFINITY, -INFINITY, 2147483647.9, -2147483648.9, 2147483648.0};
    // Three times in four a multiple of 0.25 from -10 to 29.75, which float and double both hold
    // exactly.
    return OneIn(4) ? Double(kEdges[Below(std::size(kEdges))]) : Double((Below(160) - 40) * 0.25);
}

BoundValue CursorGenerator::Text(bool inCanBeLong) {
    if (inCanBeLong && OneIn(6)) {
        std::string pattern;
        for (int at = 1 + Below(8); at > 0; --at) {
            pattern += static_cast<char>('a' + Below(26));
        }
        std::string text;
        // Starts at 21, one more than s holds, so a long text is always cut there. It reaches 80
        // characters, or 6020 one time in three.
        const std::size_t length = 21 + static_cast<std::size_t>(Below(OneIn(3) ? 6000 : 60));
        // Ends because the pattern has at least one letter. It may overshoot: "abc" grows to 24
        // for a length of 22, and substr trims the rest.
        while (text.size() < length) {
            text += pattern;
        }
        return TextValue(text.substr(0, length));
    }
    return TextValue(kTexts[Below(std::size(kTexts))]);
}

// The cases are indexes into kCursorColumns and must follow its order. The ranges respect the
// bounds there: u, whose least is 0, gets nothing negative.
BoundValue CursorGenerator::PlainValueFor(int inColumn) {
    if (OneIn(8)) {
        return Null();
    }
    switch (inColumn) {
        case 0: return LLong(Key());
        case 1: return OneIn(10) ? Long(OneIn(2) ? INT32_MAX : INT32_MIN) : LLong(Below(30) - 10);
        case 2: return OneIn(10) ? LLong(OneIn(2) ? INT64_MAX : INT64_MIN) : LLong(Below(60) - 20);
        case 3: return Real();
        case 6: return OneIn(10) ? LLong(OneIn(2) ? 0 : UINT32_MAX) : LLong(Below(100));
        case 7: return OneIn(10) ? Long(OneIn(2) ? INT16_MIN : INT16_MAX) : Long(Below(60) - 30);
        case 8: return Double((Below(160) - 40) * 0.25);
        case 9:
            return OneIn(3)   ? LLong(Below(2))
                   : OneIn(2) ? Double(Below(3) * 0.5)
                              : TextValue(kTexts[Below(std::size(kTexts))]);
        // Leaves s and x; only x, which has no width, may get a long text.
        default: return Text(inColumn == 5);
    }
}

// The negative codes all return in the first switch, so kCursorColumns is never indexed with one.
BoundValue CursorGenerator::ValueFor(int inColumn) {
    switch (inColumn) {
        case -1:  // alone: any value whose text both dialects write alike
            switch (Below(5)) {
                case 0: return Null();
                case 1: return Integer();
                case 2: return Double((Below(160) - 40) * 0.25);
                default: return Text(true);
            }
        case -2:
            // An addend for i, from -20 to 39 as an integer or from -5 to 4.75 as a real number.
            return OneIn(8) ? Null() : OneIn(2) ? LLong(Below(60) - 20) : Double((Below(40) - 20) * 0.25);
        case -3: return Pattern();
        case -4: return OneIn(8) ? Null() : OneIn(2) ? Integer() : Text(true);
        // COALESCE takes no NULL of another type than its column's.
        case -5: return Text(true);
        // An addend for n from -10 to 9. As n may hold INT64_MAX or INT64_MIN, the sum can leave
        // the 64-bit range.
        case -6: return OneIn(8) ? Null() : LLong(Below(20) - 10);
    }
    if (!OneIn(4)) {
        return PlainValueFor(inColumn);
    }
    // A value of another type, or at an edge of the column's own.
    switch (Below(4)) {
        case 0: {
            // SQLite has no integers beyond the signed ones, and compares them with real numbers as the real
            // number nearest.
            const BoundValue integer = Integer();
            // Columns r, s, x and f get INT64_MAX in place of a larger number; the integer
            // columns, b among them, keep the number as drawn.
            return integer.type == EType::kULLong && kCursorColumns[inColumn].kind != EKind::kInteger
                       ? LLong(INT64_MAX)
                       : integer;
        }
        case 1: return Real();
        case 2: return Text(true);
        default: return Null();
    }
}

BoundValue CursorGenerator::Pattern() {
    // Made to meet kTexts: "b_%" finds "ba" and "b12" but not "b", and "a_c" finds "abc". The
    // empty pattern matches only the empty text.
    static constexpr const char* kPatterns[] = {"%",  "",    "a%",  "%b",   "_",   "__",  "a_c", "%1%",
                                                "ab", "%a%", "b_%", "%z%y", "1e3", "a b", "_2%", "%_"};
    if (OneIn(10)) {
        return Null();
    }
    if (OneIn(10)) {
        return LLong(Below(20));
    }
    return TextValue(kPatterns[Below(std::size(kPatterns))]);
}

}  // namespace ork::test
