#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"
#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

constexpr int kCallsPerSeed = 400;
constexpr int kRowCount = 40;

// Integers and real numbers at the edges of each width, and texts of every plane of Unicode.
constexpr std::int64_t kIntegers[] = {0,
                                      1,
                                      -1,
                                      2,
                                      -7,
                                      10,
                                      127,
                                      -128,
                                      255,
                                      32767,
                                      -32768,
                                      65535,
                                      2147483647,
                                      -2147483648,
                                      4294967295,
                                      4294967296,
                                      9007199254740993,
                                      INT64_MAX - 1,
                                      INT64_MAX,
                                      INT64_MIN + 1,
                                      INT64_MIN};
constexpr const char* kReals[] = {"0.0",
                                  "-0.0",
                                  "0.1",
                                  "0.2",
                                  "0.30000000000000004",
                                  "0.5",
                                  "-0.5",
                                  "1.5",
                                  "2.5",
                                  "-2.5",
                                  "1234.5678",
                                  "-1234.5678",
                                  "1e15",
                                  "1e308",
                                  "-1e308",
                                  "1.7e308",
                                  "-1.7e308",
                                  "1e-310",
                                  "2.2250738585072014e-308",
                                  "4.9e-324",
                                  "2.675",
                                  "1.005",
                                  "1e20",
                                  "-3.75",
                                  "9.5e18",
                                  "123456789.987654321"};
constexpr const char* kTexts[] = {"",
                                  "a",
                                  "abc",
                                  "Hello World",
                                  "  padded  ",
                                  "xxhixx",
                                  "aXbXcX",
                                  "%_!",
                                  "a!%b_c",
                                  "\xC3\xA9t\xC3\xA9",
                                  "na\xC3\xAFve",
                                  "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                  "\xF0\x9F\x98\x80",
                                  "a\xF0\x9F\x98\x80"
                                  "b",
                                  "\xF0\x9D\x84\x9E\xF0\x9D\x84\xA2",
                                  "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\xA0\x80\x80\xF3\xA0\x80\x81z"};
constexpr const char* kNumberTexts[] = {" 12 ",
                                        "1e3",
                                        "0x10",
                                        "-0",
                                        "+5",
                                        "",
                                        "abc",
                                        "12abc",
                                        "1.9",
                                        "-1.9",
                                        " -0012 ",
                                        ".5",
                                        "5.",
                                        "1e400",
                                        "-1e400",
                                        "1e-400",
                                        "- 5",
                                        "1e3x",
                                        "9223372036854775807",
                                        "-9223372036854775808",
                                        "9223372036854775808",
                                        "-9223372036854775809",
                                        "99999999999999999999999",
                                        "4.9e-324",
                                        "2.2250738585072011e-308",
                                        "0.30000000000000004",
                                        "\t7"};

std::string IntegerLiteral(std::int64_t inNumber) {
    // Both parsers read 9223372036854775808 as a real number before its sign.
    return inNumber == INT64_MIN ? "(-9223372036854775807 - 1)" : std::to_string(inNumber);
}

std::string Quoted(const std::string& inText) {
    std::string quoted = "'";
    for (const char c : inText) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

/// Code points, a surrogate pair as one.
std::vector<std::u16string> CodePoints(std::u16string_view inUnits) {
    std::vector<std::u16string> points;
    for (std::size_t at = 0; at < inUnits.size(); ++at) {
        const bool isPair = inUnits[at] >= 0xD800 && inUnits[at] < 0xDC00 && at + 1 < inUnits.size();
        points.emplace_back(inUnits.substr(at, isPair ? 2 : 1));
        at += isPair ? 1 : 0;
    }
    return points;
}

std::optional<double> Number(const std::string& inText) {
    if (inText == "Inf" || inText == "inf") {
        return HUGE_VAL;
    }
    if (inText == "-Inf" || inText == "-inf") {
        return -HUGE_VAL;
    }
    char* end = nullptr;
    const double number = std::strtod(inText.c_str(), &end);
    return inText.empty() || *end != '\0' ? std::nullopt : std::optional(number);
}

/// Equal texts, or numbers that differ by no more than SQLite's fifteen digits can show.
bool SameAnswer(const std::string& inOurs, const std::string& inExpected) {
    if (inOurs == inExpected) {
        return true;
    }
    const bool isInteger = inExpected.find_first_not_of("-0123456789") == std::string::npos &&
                           inOurs.find_first_not_of("-0123456789") == std::string::npos;
    const auto ours = Number(inOurs);
    const auto expected = Number(inExpected);
    if (isInteger || !ours || !expected) {
        return false;
    }
    return *ours == *expected ||
           (std::isfinite(*ours) && std::isfinite(*expected) &&
            std::abs(*ours - *expected) <= 1e-14 * std::max(std::abs(*ours), std::abs(*expected)));
}

std::int64_t Wrapped(std::uint64_t inBits) {
    return static_cast<std::int64_t>(inBits);
}

/// Whether a number lies within the range of a signed integer of that many bits.
bool FitsBits(long double inNumber, int inBits) {
    const long double greatest = std::ldexp(1.0L, inBits - 1);
    return inNumber >= -greatest && inNumber < greatest;
}

/// The bits of a cast's target: INTEGER and INT are 32-bit, SMALLINT 16 and BIGINT 64.
int BitsOf(const std::string& inType) {
    return inType == "SMALLINT" ? 16 : inType == "BIGINT" ? 64 : 32;
}

/// The integer that a text begins with, after blanks and a sign, as a cast to an integer reads it.
long double LeadingInteger(const std::string& inText) {
    std::size_t at = inText.find_first_not_of(" \t");
    if (at == std::string::npos) {
        return 0;
    }
    const bool isNegative = inText[at] == '-';
    at += inText[at] == '-' || inText[at] == '+' ? 1 : 0;
    long double number = 0;
    for (; at < inText.size() && inText[at] >= '0' && inText[at] <= '9'; ++at) {
        number = number * 10 + (inText[at] - '0');
    }
    return isNegative ? -number : number;
}

/// A call in our dialect, and the answer that SQLite gives to its own text, or a plain model's where the
/// dialects differ, or that it is refused as out of range.
struct Call {
    std::string ours;
    std::string sqlite;
    std::optional<std::string> model;
    bool isOutOfRange = false;
};

/// Makes up calls of the built-in functions, operators and casts on values at their edges. SQLite's INSTR is
/// our POSITION, and its TRIM with a set of characters our LTRIM and RTRIM, which take spaces off as well.
class CallWriter {
public:
    explicit CallWriter(std::uint32_t inSeed) : mRandom(inSeed) {}

    Call Next() {
        switch (Below(22)) {
            case 0: return IntegerArithmetic();
            case 1: return RealArithmetic();
            case 2: return Absolute();
            case 3: return Round();
            case 4: return CastText();
            case 5: return CastNumber();
            case 6: return Length();
            case 7: return Substring();
            case 8: return Position();
            case 9: return Replace();
            case 10: return Trim();
            case 11: return Case();
            case 12: return Concatenation();
            case 13: return Like();
            case 14: return Choice();
            case 15: return Division();
            case 16: return Negation();
            case 17: return Date();
            case 18: return Column();
            case 19: return Greatest();
            case 20: return Shift();
            default: return Aggregate();
        }
    }

    int Below(int inBound) { return static_cast<int>(mRandom() % static_cast<unsigned>(inBound)); }
    template <typename T, std::size_t N>
    T Pick(const T (&inChoices)[N]) {
        return inChoices[Below(static_cast<int>(N))];
    }

    std::int64_t Integer() {
        return Below(4) == 0 ? Wrapped(mRandom() * 0x100000001ull + mRandom()) >> Below(64) : Pick(kIntegers);
    }

    std::string Text() {
        if (Below(12) != 0) {
            return Pick(kTexts);
        }
        // Long texts, some of them beyond what a 16-bit length holds.
        std::string text;
        const int count = 1 + Below(40000);
        for (int piece = 0; piece < count; ++piece) {
            text += Below(3) == 0 ? "\xF0\x9F\x98\x80" : Below(2) == 0 ? "ab" : "\xE6\x97\xA5";
        }
        return text;
    }

    /// The records of the table t, which Column and Aggregate read.
    std::string Records() {
        std::string text = "INSERT INTO t (k, i, j, r, s) VALUES ";
        for (int key = 0; key < kRowCount; ++key) {
            Record& record = mRecords.emplace_back();
            record.i = Below(6) == 0 ? std::nullopt : std::optional(Integer());
            record.j = Integer();
            record.r = Below(6) == 0 ? std::nullopt : std::optional(std::string(Pick(kReals)));
            record.s = Text();
            text += std::string(key == 0 ? "(" : ", (") + std::to_string(key) + ", " +
                    (record.i ? IntegerLiteral(*record.i) : "NULL") + ", " + IntegerLiteral(record.j) + ", " +
                    record.r.value_or("NULL") + ", " + Quoted(record.s) + ")";
        }
        return text;
    }

private:
    struct Record {
        std::optional<std::int64_t> i;
        std::int64_t j = 0;
        std::optional<std::string> r;
        std::string s;
    };

    static Call Same(const std::string& inText) { return {inText, inText, std::nullopt}; }
    static Call Modelled(const std::string& inText, std::string inAnswer) {
        return {inText, "", std::move(inAnswer)};
    }
    /// SQLite's answer where the number fits, else refused; a cast to an integer refuses what its type
    /// cannot hold, where SQLite's keeps the number or saturates at 64 bits.
    static Call SameIfFits(const std::string& inText, bool inFits) {
        return inFits ? Same(inText) : Call{inText, "", std::nullopt, true};
    }

    // Integer arithmetic wraps round at 64 bits, where SQLite turns to real numbers.
    Call IntegerArithmetic() {
        const std::int64_t left = Integer();
        const std::int64_t right = Integer();
        const auto a = static_cast<std::uint64_t>(left);
        const auto b = static_cast<std::uint64_t>(right);
        switch (Below(3)) {
            case 0:
                return Modelled(IntegerLiteral(left) + " + " + IntegerLiteral(right),
                                std::to_string(Wrapped(a + b)));
            case 1:
                return Modelled(IntegerLiteral(left) + " - " + IntegerLiteral(right),
                                std::to_string(Wrapped(a - b)));
            default:
                return Modelled(IntegerLiteral(left) + " * " + IntegerLiteral(right),
                                std::to_string(Wrapped(a * b)));
        }
    }

    // Our / divides integers as real numbers; % is SQLite's on integers.
    Call Division() {
        const std::int64_t left = Integer();
        const std::int64_t right = Below(4) == 0 ? Pick({0, -1, 1}) : Integer();
        if (Below(2) == 0) {
            return {IntegerLiteral(left) + " / " + IntegerLiteral(right),
                    "CAST(" + IntegerLiteral(left) + " AS REAL) / " + IntegerLiteral(right), std::nullopt};
        }
        return Same(IntegerLiteral(left) + " % " + IntegerLiteral(right));
    }

    Call RealArithmetic() {
        const std::string left = Below(4) == 0 ? IntegerLiteral(Integer()) : Pick(kReals);
        const std::string right = Pick(kReals);
        const char* op = Pick({" + ", " - ", " * ", " / "});
        const auto answer = Evaluate(*Number(left), op, *Number(right));
        // Division by zero is NULL in both; SQLite shows NaN as NULL too.
        if (std::isnan(answer) && !(std::string(op) == " / " && *Number(right) == 0)) {
            return Modelled(left + op + right, "nan");
        }
        return Same(left + op + right);
    }

    static double Evaluate(double inLeft, const std::string& inOperator, double inRight) {
        return inOperator == " + "   ? inLeft + inRight
               : inOperator == " - " ? inLeft - inRight
               : inOperator == " * " ? inLeft * inRight
                                     : inLeft / inRight;
    }

    // ABS and minus of the least integer give it back, as the arithmetic wraps.
    Call Absolute() {
        if (Below(2) == 0) {
            return Same(std::string("ABS(") + Pick(kReals) + ")");
        }
        const std::int64_t number = Integer();
        return Modelled(
            "ABS(" + IntegerLiteral(number) + ")",
            std::to_string(number < 0 ? Wrapped(0 - static_cast<std::uint64_t>(number)) : number));
    }

    // A shift takes the low eight bits of its count and an amount of 64 or more leaves 0 or the sign, where
    // SQLite's shifts the other way for a negative count.
    Call Shift() {
        const std::int64_t number = Integer();
        if (Below(4) == 0) {
            const std::string type = Pick({"SMALLINT", "INT", "BIGINT"});
            return SameIfFits("CAST(" + IntegerLiteral(number) + " AS " + type + ")",
                              FitsBits(static_cast<long double>(number), BitsOf(type)));
        }
        const std::int64_t by = Below(2) == 0 ? Below(140) - 70 : Integer();
        const auto amount = static_cast<unsigned>(by & 0xFF);
        const bool isLeft = Below(2) == 0;
        std::string answer;
        if (isLeft) {
            answer = std::to_string(amount >= 64 ? 0 : Wrapped(static_cast<std::uint64_t>(number) << amount));
        } else {
            answer = std::to_string(amount >= 64 ? (number < 0 ? -1 : 0) : number >> amount);
        }
        return Modelled(IntegerLiteral(number) + (isLeft ? " << " : " >> ") + IntegerLiteral(by), answer);
    }

    Call Negation() {
        const std::int64_t number = Integer();
        return Modelled("-(" + IntegerLiteral(number) + ")",
                        std::to_string(Wrapped(0 - static_cast<std::uint64_t>(number))));
    }

    // ROUND takes halves upwards, measured on the scaled number y = x * s, and divides by the scale again:
    // floor(y), or one more where y - floor(y) is at least a half. Where the scale is beyond the real
    // numbers, a number keeps all its digits or none; where only x * s is, it keeps all.
    Call Round() {
        const bool isInteger = Below(4) == 0;
        const std::int64_t integer = Integer();
        const std::string number = isInteger ? IntegerLiteral(integer) : Pick(kReals);
        const double x = isInteger ? static_cast<double>(integer) : *Number(number);
        const bool hasPlaces = Below(3) != 0;
        const std::int64_t places =
            hasPlaces ? Pick({-400, -308, -307, -20, -3, -2, -1, 0, 1, 2, 3, 10, 20, 308, 400}) : 0;
        const double scale = std::pow(10.0, static_cast<double>(places < 0 ? -places : places));
        const auto halfUp = [](double inNumber) {
            const double whole = std::floor(inNumber);
            return inNumber - whole >= 0.5 ? whole + 1 : whole;
        };
        double answer = places < 0 ? halfUp(x / scale) * scale : halfUp(x * scale) / scale;
        if (std::isinf(scale)) {
            answer = places < 0 ? 0 : x;
        } else if (places >= 0 && !std::isfinite(answer)) {
            answer = x;
        }
        char text[40];
        // Our rows show a negative zero as 0.
        std::snprintf(text, sizeof text, "%.17g", answer + 0.0);
        return Modelled("ROUND(" + number + (hasPlaces ? ", " + std::to_string(places) : "") + ")",
                        std::isinf(answer) ? (answer < 0 ? "-inf" : "inf") : text);
    }

    // The words inf and nan are numbers to us and not to SQLite, so they are left out.
    Call CastText() {
        const std::string number = Pick(kNumberTexts);
        const std::string text = Quoted(number);
        switch (Below(3)) {
            case 0: return SameIfFits("CAST(" + text + " AS INTEGER)", FitsBits(LeadingInteger(number), 32));
            case 1: return {"CAST(" + text + " AS DOUBLE)", "CAST(" + text + " AS REAL)", std::nullopt};
            default: return SameIfFits("CAST(" + text + " AS BIGINT)", FitsBits(LeadingInteger(number), 64));
        }
    }

    // A real number loses its fraction in a cast to an integer. A real number's text must read back as the
    // same number.
    Call CastNumber() {
        switch (Below(4)) {
            case 0: {
                const std::string real = Pick(kReals);
                return SameIfFits("CAST(" + real + " AS INTEGER)",
                                  FitsBits(std::trunc(static_cast<long double>(*Number(real))), 32));
            }
            case 1: {
                const std::string number = IntegerLiteral(Integer());
                return {"CAST(" + number + " AS DOUBLE)", "CAST(" + number + " AS REAL)", std::nullopt};
            }
            case 2: {
                const std::int64_t number = Integer();
                return Modelled("CAST(" + IntegerLiteral(number) + " AS VARCHAR(30))",
                                std::to_string(number));
            }
            default: {
                const std::string real = Pick(kReals);
                return Modelled("(CAST(CAST(" + real + " AS VARCHAR(40)) AS DOUBLE) = " + real + ")", "1");
            }
        }
    }

    // LENGTH counts UTF-16 units, SQLite characters. UPPER and LOWER follow the locale, and SQLite's only the
    // letters of ASCII, so they take only texts of ASCII.
    Call Length() {
        const std::string text = Text();
        if (Below(3) == 0) {
            const std::string ascii = Pick({"abc", "Hello World", "MiXeD 123", ""});
            return Same(std::string(Pick({"UPPER(", "LOWER("})) + Quoted(ascii) + ")");
        }
        return Modelled("LENGTH(" + Quoted(text) + ")", std::to_string(Utf16Of(text).size()));
    }

    std::int64_t Place(std::size_t inLength) {
        const auto length = static_cast<std::int64_t>(inLength);
        return Pick({std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, length - 1, length,
                     length + 1, std::int64_t{4294967297}, INT64_MAX, INT64_MIN, std::int64_t{Below(8)}});
    }

    // SUBSTR counts UTF-16 units from 1; a position below 1 or a negative length gives the empty text, and a
    // length of 0 runs to the end.
    Call Substring() {
        const std::string text = Text();
        const std::u16string units = Utf16Of(text);
        const std::int64_t start = Place(units.size());
        const bool hasLength = Below(3) != 0;
        const std::int64_t length = hasLength ? Place(units.size()) : 0;
        std::u16string answer;
        if (start >= 1 && length >= 0 && static_cast<std::uint64_t>(start) <= units.size()) {
            const auto from = static_cast<std::size_t>(start - 1);
            answer =
                units.substr(from, length == 0 ? std::u16string::npos : static_cast<std::size_t>(length));
        }
        const std::string call = Below(2) == 0 || !hasLength
                                     ? "SUBSTR(" + Quoted(text) + ", " + IntegerLiteral(start) +
                                           (hasLength ? ", " + IntegerLiteral(length) : "") + ")"
                                     : "SUBSTRING(" + Quoted(text) + " FROM " + IntegerLiteral(start) +
                                           " FOR " + IntegerLiteral(length) + ")";
        return Modelled(call, Utf8Of(answer));
    }

    std::string PartOf(const std::string& inText) {
        const std::vector<std::u16string> points = CodePoints(Utf16Of(inText));
        if (points.empty() || Below(5) == 0) {
            return Below(2) == 0 ? "" : Pick(kTexts);
        }
        const auto from = static_cast<std::size_t>(Below(static_cast<int>(points.size())));
        const auto count = 1 + static_cast<std::size_t>(
                                   Below(static_cast<int>(std::min<std::size_t>(points.size() - from, 4))));
        std::u16string part;
        for (std::size_t at = from; at < from + count; ++at) {
            part += points[at];
        }
        return Utf8Of(part);
    }

    // POSITION counts UTF-16 units. It follows the collation, to which a tag character such as U+E0001 is
    // nothing, so the texts that hold one are left out.
    Call Position() {
        std::string text = Text();
        while (text.find("\xF3\xA0\x80\x81") != std::string::npos) {
            text = Text();
        }
        const std::string part = PartOf(text);
        const std::size_t at = Utf16Of(text).find(Utf16Of(part));
        return Modelled("POSITION(" + Quoted(part) + " IN " + Quoted(text) + ")",
                        std::to_string(at == std::u16string::npos ? 0 : at + 1));
    }

    Call Replace() {
        const std::string text = Text();
        return Same("REPLACE(" + Quoted(text) + ", " + Quoted(PartOf(text)) + ", " + Quoted(Pick(kTexts)) +
                    ")");
    }

    // LTRIM and RTRIM take spaces off as well as the characters of the set.
    Call Trim() {
        const std::string text = std::string(Pick({"", " ", "  "})) + Text() + Pick({"", " ", "  "});
        if (Below(3) == 0) {
            return Same("TRIM(" + Quoted(text) + ")");
        }
        const std::string set = PartOf(text);
        std::vector<std::u16string> points = CodePoints(Utf16Of(text));
        std::vector<std::u16string> removed = CodePoints(Utf16Of(set));
        removed.emplace_back(u" ");
        const auto isRemoved = [&](const std::u16string& inPoint) {
            return std::find(removed.begin(), removed.end(), inPoint) != removed.end();
        };
        const bool isLeft = Below(2) == 0;
        std::size_t first = 0;
        std::size_t last = points.size();
        if (isLeft) {
            while (first < last && isRemoved(points[first])) {
                ++first;
            }
        } else {
            while (last > first && isRemoved(points[last - 1])) {
                --last;
            }
        }
        std::u16string answer;
        for (std::size_t at = first; at < last; ++at) {
            answer += points[at];
        }
        return Modelled((isLeft ? "LTRIM(" : "RTRIM(") + Quoted(text) + ", " + Quoted(set) + ")",
                        Utf8Of(answer));
    }

    Call Concatenation() {
        const std::string left = Below(5) == 0 ? "CAST(NULL AS VARCHAR(5))" : Quoted(Text());
        const std::string right = Below(5) == 0 ? "CAST(NULL AS VARCHAR(5))" : Quoted(Text());
        return Same(left + " || " + right);
    }

    // A pattern made from the text, some characters turned into _ or %, and some escaped. Our _ stands for a
    // UTF-16 unit and SQLite's for a character, so texts beyond the first plane are left out.
    Call Like() {
        std::string text = Pick(kTexts);
        while (Utf16Of(text).size() != CodePoints(Utf16Of(text)).size()) {
            text = Pick(kTexts);
        }
        std::string pattern;
        for (const std::u16string& point : CodePoints(Utf16Of(text))) {
            const int choice = Below(8);
            pattern += choice == 0                                         ? "_"
                       : choice == 1                                       ? "%"
                       : (point == u"%" || point == u"_" || point == u"!") ? "!" + Utf8Of(point)
                                                                           : Utf8Of(point);
        }
        if (Below(4) == 0) {
            pattern += Pick({"_", "%", "x", "!%"});
        }
        const std::string call = Quoted(text) + " LIKE " + Quoted(pattern) + " ESCAPE '!'";
        return Same(Below(2) == 0 ? call : "NOT (" + call + ")");
    }

    std::string NullOr(const std::string& inValue, const char* inType) {
        return Below(4) == 0 ? std::string("CAST(NULL AS ") + inType + ")" : inValue;
    }

    Call Case() {
        const std::string a = IntegerLiteral(Integer());
        const std::string b = IntegerLiteral(Integer());
        return Same("CASE WHEN " + a + " < " + b + " THEN " + NullOr(Quoted(Pick(kTexts)), "VARCHAR(5)") +
                    " WHEN " + a + " = " + b + " THEN 'same' ELSE " +
                    NullOr(Quoted(Pick(kTexts)), "VARCHAR(5)") + " END");
    }

    Call Choice() {
        if (Below(2) == 0) {
            const std::string a = Below(2) == 0 ? IntegerLiteral(Integer()) : Pick({"1", "0", "-1"});
            return Same("NULLIF(" + a + ", " + Pick({"1", "0", "-1"}) + ")");
        }
        return Same("COALESCE(" + NullOr(Quoted(Pick(kTexts)), "VARCHAR(5)") + ", " +
                    NullOr(Quoted(Pick(kTexts)), "VARCHAR(5)") + ", " + Quoted(Pick(kTexts)) + ")");
    }

    // GREATEST compares numbers by value when all its arguments are numbers, as SQLite's max does.
    Call Greatest() {
        std::string arguments;
        const int count = 2 + Below(3);
        for (int argument = 0; argument < count; ++argument) {
            arguments += (argument == 0 ? "" : ", ") +
                         (Below(3) == 0 ? std::string(Pick(kReals)) : IntegerLiteral(Integer()));
        }
        return {"GREATEST(" + arguments + ")", "max(" + arguments + ")", std::nullopt};
    }

    // Days of the proleptic Gregorian calendar from 0001-01-01 to 9999-12-31, many at the ends of months, of
    // years and of the range, checked against SQLite's own calendar.
    std::string Day() {
        const int year = Below(2) == 0
                             ? Pick({1, 4, 100, 1582, 1600, 1899, 1900, 1970, 1999, 2000, 2024, 2100, 9999})
                             : 1 + Below(9999);
        const int month = 1 + Below(12);
        const bool isLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthDays[] = {31, isLeap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int day = Below(2) == 0 ? monthDays[month - 1] - Below(2) : 1 + Below(monthDays[month - 1]);
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        return text;
    }

    Call Date() {
        const std::string day = Quoted(Day());
        switch (Below(6)) {
            case 0:
                return {"DAYOFWEEK(" + day + ")", "CAST(strftime('%w', " + day + ") AS INTEGER) + 1",
                        std::nullopt};
            case 1:
                return {"DAYOFYEAR(" + day + ")", "CAST(strftime('%j', " + day + ") AS INTEGER)",
                        std::nullopt};
            case 2:
                return {"TO_DAYS(" + day + ")", "CAST(julianday(" + day + ") - 1721059.5 AS INTEGER)",
                        std::nullopt};
            case 3: {
                const std::string other = Quoted(Day());
                return {"DATEDIFF(" + day + ", " + other + ", 'day')",
                        "CAST(julianday(" + day + ") - julianday(" + other + ") AS INTEGER)", std::nullopt};
            }
            case 4: {
                // Beyond the year 9999 we give NULL. Before the year 1 we count years down from 0, which the
                // dialect leaves unsaid, and those days are left out.
                int days = Below(2) == 0 ? Below(800) - 400 : Below(7300000) - 3650000;
                if (days < 0 && std::stoi(day.substr(1, 4)) * 365 + days < 800) {
                    days = -days;
                }
                const std::string sqlite = "strftime('%Y-%m-%d 00:00:00', " + day + ", '" +
                                           (days < 0 ? "" : "+") + std::to_string(days) + " days')";
                return {
                    "DATEADD(" + day + ", 'day', " + std::to_string(days) + ")",
                    "CASE WHEN julianday(" + day + ", '" + (days < 0 ? "" : "+") + std::to_string(days) +
                        " days') BETWEEN julianday('0001-01-01') AND julianday('9999-12-31 23:59:59') THEN " +
                        sqlite + " END",
                    std::nullopt};
            }
            default: {
                const std::string moment =
                    Quoted(Day().append(" ").append(std::to_string(10 + Below(14))).append(":07:59"));
                return {"UNIX_TIMESTAMP(" + moment + ")", "CAST(strftime('%s', " + moment + ") AS INTEGER)",
                        std::nullopt};
            }
        }
    }

    // The same arithmetic and text functions on the fields of a record.
    Call Column() {
        const int key = Below(kRowCount);
        const Record& record = mRecords[static_cast<std::size_t>(key)];
        const std::string where = " FROM t WHERE k = " + std::to_string(key);
        const auto j = static_cast<std::uint64_t>(record.j);
        const std::int64_t number = Integer();
        const auto n = static_cast<std::uint64_t>(number);
        const auto orNull = [&](std::int64_t inAnswer) {
            return record.i ? std::to_string(inAnswer) : std::string("NULL");
        };
        const auto i = static_cast<std::uint64_t>(record.i.value_or(0));
        switch (Below(6)) {
            case 0: return Modelled("i + j" + where, orNull(Wrapped(i + j)));
            case 1: return Modelled("j * " + IntegerLiteral(number) + where, std::to_string(Wrapped(j * n)));
            case 2: return Modelled("i - " + IntegerLiteral(number) + where, orNull(Wrapped(i - n)));
            case 3:
                return Modelled("ABS(j)" + where, std::to_string(record.j < 0 ? Wrapped(0 - j) : record.j));
            case 4: return Modelled("LENGTH(s)" + where, std::to_string(Utf16Of(record.s).size()));
            default: {
                const std::u16string units = Utf16Of(record.s);
                const std::int64_t start = 1 + Below(static_cast<int>(units.size()) + 2);
                const std::int64_t length = Below(8);
                std::u16string answer;
                if (static_cast<std::uint64_t>(start) <= units.size()) {
                    answer =
                        units.substr(static_cast<std::size_t>(start - 1),
                                     length == 0 ? std::u16string::npos : static_cast<std::size_t>(length));
                }
                return Modelled(
                    "SUBSTR(s, " + std::to_string(start) + ", " + std::to_string(length) + ")" + where,
                    Utf8Of(answer));
            }
        }
    }

    // SUM of integers wraps round as their arithmetic does, and is 0 over NULLs alone. Texts are left out of
    // MIN and MAX: we compare them by the collation, SQLite by their bytes.
    Call Aggregate() {
        const int below = 1 + Below(kRowCount);
        const std::string where = " FROM t WHERE k < " + std::to_string(below);
        std::uint64_t sum = 0;
        std::optional<std::int64_t> least;
        std::optional<std::int64_t> greatest;
        std::optional<double> leastReal;
        std::optional<double> greatestReal;
        for (int key = 0; key < below; ++key) {
            const Record& record = mRecords[static_cast<std::size_t>(key)];
            if (record.i) {
                sum += static_cast<std::uint64_t>(*record.i);
                least = std::min(least.value_or(*record.i), *record.i);
                greatest = std::max(greatest.value_or(*record.i), *record.i);
            }
            if (record.r) {
                const double real = *Number(*record.r);
                leastReal = std::min(leastReal.value_or(real), real);
                greatestReal = std::max(greatestReal.value_or(real), real);
            }
        }
        const auto shown = [](const auto& inValue) {
            if (!inValue) {
                return std::string("NULL");
            }
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", static_cast<double>(*inValue) + 0.0);
            return std::is_integral_v<std::remove_cvref_t<decltype(*inValue)>> ? std::to_string(*inValue)
                                                                               : std::string(text);
        };
        switch (Below(5)) {
            case 0: return Modelled("SUM(i)" + where, std::to_string(Wrapped(sum)));
            case 1: return Modelled("MIN(i)" + where, shown(least));
            case 2: return Modelled("MAX(i)" + where, shown(greatest));
            case 3: return Modelled("MIN(r)" + where, shown(leastReal));
            default: return Modelled("MAX(r)" + where, shown(greatestReal));
        }
    }

    std::mt19937 mRandom;
    std::vector<Record> mRecords;
};

/// The seeds to run: QUILLFERN_FUNCTION_SEEDS=FIRST:COUNT, a few otherwise.
std::vector<std::uint32_t> FunctionSeeds() {
    return Seeds("QUILLFERN_FUNCTION_SEEDS", 1, 4);
}

class GeneratedFunctionsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(GeneratedFunctionsTest, GiveTheAnswersOfSqliteOrOfTheDialect) {
    CallWriter writer(GetParam());
    SqliteOracle oracle;
    oracle.Run("PRAGMA case_sensitive_like = ON");
    Execute("CREATE TABLE t (k INTEGER, i BIGINT, j BIGINT, r DOUBLE, s TEXT);" + writer.Records());
    for (int count = 0; count < kCallsPerSeed; ++count) {
        const Call call = writer.Next();
        SCOPED_TRACE(call.ours.substr(0, 300));
        if (call.isOutOfRange) {
            EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, Query("SELECT " + call.ours));
            continue;
        }
        std::string expected;
        if (call.model) {
            expected = *call.model;
        } else {
            const Rows rows = oracle.Run("SELECT " + call.sqlite);
            expected = rows.empty() ? "" : rows[0][0];
        }
        try {
            const Rows rows = Query("SELECT " + call.ours);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_TRUE(SameAnswer(rows[0][0], expected))
                << "ours " << rows[0][0].substr(0, 300) << ", expected " << expected.substr(0, 300);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedFunctionsTest, testing::ValuesIn(FunctionSeeds()));

}  // namespace
}  // namespace ork::test
