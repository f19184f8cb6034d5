/*
 * Draws the values that the generated runs bind or write into SQL, and holds the comparison and
 * printing of the cells read back. Value picks a kind and fills it from Integer, Real, Text or
 * Blob; ValueFor narrows that for the columns whose constraints should fail now and then; Literal
 * turns a bound value into SQL text. All of these draw from the one engine mRandom, so a seed
 * stands for a sequence of draws: adding, removing or reordering a single draw changes what comes
 * after it for each seed. Describe shortens long contents, so two different values can print
 * alike.
 */
#include "tests/Sqlite/GeneratedBridgeGenerator.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/Support/UnicodeUnits.h"

namespace ork::test::bridge {
namespace {

// The numbers that sqlite3_column_type returns, which Cell::mType holds, written out because
// sqlite3.h is not included here. The BLOB class, 4, has no constant: the switches below take it
// in their default branch.
constexpr int kNull = 5;
constexpr int kInteger = 1;
constexpr int kFloat = 2;
constexpr int kText = 3;

}  // namespace

// The type decides which one member is compared, so what stands in the others does not matter. An
// integer 1 and a real 1.0 are different cells, since the storage class is part of what the bridge
// must get right.
bool Cell::operator==(const Cell& inOther) const {
    if (mType != inOther.mType) {
        return false;
    }
    switch (mType) {
        case kInteger: return mInteger == inOther.mInteger;
        // The engine's values keep one zero: SQLite's -0.0 reads as 0.
        case kFloat:
            // Zero is settled by value first, as 0.0 and -0.0 differ in their bits. The rest goes
            // by bits, so that a NaN equals a NaN of the same payload, which a plain comparison of
            // doubles would deny.
            return mReal == 0
                       ? inOther.mReal == 0
                       : std::bit_cast<std::uint64_t>(mReal) == std::bit_cast<std::uint64_t>(inOther.mReal);
        case kText: return mText == inOther.mText;
        case kNull: return true;
        default: return mBytes == inOther.mBytes;
    }
}

// Expects each high surrogate to be followed by its low half, as Text() writes them. For D83D DE00
// the sum is 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. A high surrogate that ends the text
// is passed on as it is.
std::string ToUtf8(std::u16string_view inText) {
    std::string text;
    for (std::size_t position = 0; position < inText.size(); ++position) {
        char32_t character = inText[position];
        if (character >= 0xD800 && character < 0xDC00 && position + 1 < inText.size()) {
            character = 0x10000 + ((character - 0xD800) << 10) + (inText[++position] - 0xDC00);
        }
        AppendUtf8(text, character);
    }
    return text;
}

// Two capital digits for each byte, the high half first: 0xAF gives "AF". No bytes give an empty
// string, which Literal then writes as x'', an empty BLOB and not NULL.
std::string Hex(const std::vector<std::uint8_t>& inBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : inBytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

namespace {

std::string Shown(std::u16string_view inText) {
    std::string text;
    char unit[8];
    for (const char16_t c : inText.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
            text += unit;
        }
    }
    return inText.size() > 40 ? text + "... (" + std::to_string(inText.size()) + " units)" : text;
}

std::string ShownBytes(const std::vector<std::uint8_t>& inBytes) {
    if (inBytes.size() <= 24) {
        return "x'" + Hex(inBytes) + "'";
    }
    return "x'" + Hex({inBytes.begin(), inBytes.begin() + 24}) + "...' (" + std::to_string(inBytes.size()) +
           " bytes)";
}

std::string ShownReal(double inReal) {
    // 17 significant digits are enough to tell any two finite doubles apart, so a difference in
    // the last bit is visible in the message: 0.1 prints as 0.10000000000000001.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", inReal);
    return text;
}

}  // namespace

std::string Describe(const Cell& inCell) {
    switch (inCell.mType) {
        case kInteger: return "integer " + std::to_string(inCell.mInteger);
        case kFloat: return "real " + ShownReal(inCell.mReal);
        case kText: return "text '" + Shown(inCell.mText) + "'";
        case kNull: return "NULL";
        // Cells with the negative marker types of the test's CellOf come here too, so "blob x''"
        // in a failure message can also stand for a value object that was not there.
        default: return "blob " + ShownBytes(inCell.mBytes);
    }
}

std::string Describe(const Bound& inBound) {
    switch (inBound.mKind) {
        case Bound::EKind::kNull: return "null";
        case Bound::EKind::kInt: return "int " + std::to_string(inBound.mInteger);
        case Bound::EKind::kInt64: return "int64 " + std::to_string(inBound.mInteger);
        case Bound::EKind::kDouble: return "double " + ShownReal(inBound.mReal);
        case Bound::EKind::kText: return "text '" + Shown(inBound.mText) + "'";
        case Bound::EKind::kBlob: return "blob " + ShownBytes(inBound.mBytes);
    }
    return "?";
}

// Four ways are equally likely: a small number, a power of two with its neighbours, a fixed
// extreme, or any 64 bits.
std::int64_t BridgeGenerator::Integer() {
    static constexpr int kWidths[] = {7, 8, 15, 16, 31, 32, 53, 63};
    switch (Below(4)) {
        case 0: return Between(-1000, 1000);
        case 1: {
            // Wrapping round at 64 bits, so that the edge of 63 bits lands on either end.
            const std::uint64_t edge = std::uint64_t{1} << kWidths[Below(std::size(kWidths))];
            // The sum is taken unsigned, where overflow is defined. Width 7 gives 126 to 129 or
            // -130 to -127. For width 63 the edge and its negation are the same bits: adding -1
            // gives the largest integer, adding 0 the smallest.
            return static_cast<std::int64_t>((Chance(50) ? edge : 0 - edge) +
                                             static_cast<std::uint64_t>(Between(-2, 1)));
        }
        case 2: {
            constexpr std::int64_t kEdges[] = {std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::min() + 1,
                                               std::numeric_limits<std::int64_t>::max(),
                                               std::numeric_limits<std::int64_t>::max() - 1,
                                               0,
                                               -1,
                                               1};
            return kEdges[Below(std::size(kEdges))];
        }
        default: return static_cast<std::int64_t>(mRandom());
    }
}

double BridgeGenerator::Real() {
    using Limits = std::numeric_limits<double>;
    switch (Below(4)) {
        // Division by 64 is exact in binary, and the numerator has at most 17 bits, so these
        // values also survive as a float and can take the test's Value_float path.
        case 0: return static_cast<double>(Between(-100000, 100000)) / 64.0;
        case 1: {
            // 9007199254740993 is 2^53 + 1, which no double holds: it rounds to 9007199254740992.
            // 9.2233720368547758e18 is 2^63, one more than the largest 64-bit integer, while its
            // negative is exactly the smallest.
            const double kEdges[] = {Limits::max(),
                                     -Limits::max(),
                                     Limits::min(),
                                     Limits::denorm_min(),
                                     -Limits::denorm_min(),
                                     Limits::infinity(),
                                     -Limits::infinity(),
                                     Limits::quiet_NaN(),
                                     0.0,
                                     -0.0,
                                     9007199254740993.0,
                                     1e308,
                                     0.1,
                                     9.2233720368547758e18,
                                     -9.2233720368547758e18};
            return kEdges[Below(std::size(kEdges))];
        }
        case 2:
            // The shift leaves 53 bits, which a double holds exactly. The exponents run past both
            // ends on purpose of range: 2^53 * 2^980 overflows to infinity, and 2^53 * 2^-1100 is
            // subnormal, with small factors rounding to zero.
            return std::ldexp(static_cast<double>(mRandom() >> 11), static_cast<int>(Between(-1100, 980)));
        default: {
            // Any bit pattern, NaNs of every payload included.
            return std::bit_cast<double>(static_cast<std::uint64_t>(mRandom()));
        }
    }
}

std::u16string BridgeGenerator::Text() {
    std::u16string text;
    if (Chance(10)) {
        return text;
    }
    // The length counts characters, not UTF-16 units: a character beyond U+FFFF adds two.
    std::uint64_t length = Chance(5) ? Below(3000) : Below(12);
    // With mLargeChance at 0 the test stops before Chance, so no draw is spent on it. A large text
    // has 1048576 to 2097151 characters.
    if (mLargeChance && Chance(mLargeChance)) {
        length = (1 << 20) + Below(1 << 20);
    }
    for (std::uint64_t i = 0; i < length; ++i) {
        char32_t character = 0;
        switch (Below(6)) {
            case 0:
            case 1: character = static_cast<char32_t>(Between(0x20, 0x7E)); break;
            case 2: character = Chance(30) ? 0 : static_cast<char32_t>(Between(1, 0x1F)); break;
            case 3: {
                // Now and then one of the characters that have no place in XML or in a name.
                static constexpr char32_t kAwkward[] = {0xD7,   0xF7,   0x37E, 0x2000, 0x200B,
                                                        0xFFFE, 0xFFFF, 0x7F,  0x85};
                character = Chance(5) ? kAwkward[Below(std::size(kAwkward))]
                                      : static_cast<char32_t>(Between(0x80, 0xFFFF));
                break;
            }
            default: character = static_cast<char32_t>(Between(1, 16) * 0x10000 + Between(0, 0xFFFF)); break;
        }
        // Between(0x80, 0xFFFF) can hit the surrogate range. Replacing those here keeps the text
        // well-formed UTF-16, which ToUtf8 and a comparison with SQLite's own conversion need.
        if (character >= 0xD800 && character < 0xE000) {
            character = 0xFFFD;
        }
        if (character >= 0x10000) {
            // The reverse of ToUtf8: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
            // D83D and whose lower ten bits 0x200 give DE00.
            text += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(character);
        }
    }
    // Texts that read as numbers, which the numeric affinities turn into numbers.
    if (Chance(15)) {
        // These replace the text built above. 9223372036854775808 is one too many for an integer
        // and becomes a real, while 0x10 stays text, as affinity does not read hexadecimal.
        static constexpr const char16_t* kNumbers[] = {
            u"12", u" 12 ", u"-0", u"1e3", u"0x10", u"9223372036854775808", u"1.5", u"-9223372036854775808"};
        return kNumbers[Below(std::size(kNumbers))];
    }
    return text;
}

std::vector<std::uint8_t> BridgeGenerator::Blob() {
    std::size_t size = Below(40);
    if (Chance(10)) {
        size = 0;
    } else if (Chance(10)) {
        size = 1000 + Below(70000);
    } else if (mLargeChance && Chance(mLargeChance)) {
        size = (1 << 20) + Below(2 << 20);
    }
    std::vector<std::uint8_t> bytes(size);
    const std::uint8_t start = static_cast<std::uint8_t>(mRandom());
    for (std::size_t i = 0; i < size; ++i) {
        // Only the first 64 bytes cost a draw each; the rest follow from start, which keeps
        // megabytes cheap. The term i * 7 repeats every 256 bytes, and i >> 9 shifts the pattern
        // from one 512-byte block to the next, so that a piece taken from the wrong block differs.
        bytes[i] = static_cast<std::uint8_t>(i < 64 ? mRandom() : start + i * 7 + (i >> 9));
    }
    return bytes;
}

Bound BridgeGenerator::Value() {
    Bound bound;
    switch (Below(6)) {
        case 0: bound.mKind = Bound::EKind::kNull; break;
        case 1:
            bound.mKind = Bound::EKind::kInt;
            // The value goes to 32-bit bind functions, so it is cut to its low 32 bits here: 2^32
            // + 1 becomes 1. Message and binding then agree on the number.
            bound.mInteger = static_cast<std::int32_t>(Chance(50) ? Integer() : Between(-1000, 1000));
            break;
        case 2:
            bound.mKind = Bound::EKind::kInt64;
            bound.mInteger = Integer();
            break;
        case 3:
            bound.mKind = Bound::EKind::kDouble;
            bound.mReal = Real();
            break;
        case 4:
            bound.mKind = Bound::EKind::kText;
            bound.mText = Text();
            break;
        default:
            bound.mKind = Bound::EKind::kBlob;
            bound.mBytes = Blob();
            break;
    }
    return bound;
}

// inColumn is an index into kColumns, 0 to 7. One time in five the columns u and c also get any
// value at all.
Bound BridgeGenerator::ValueFor(int inColumn) {
    const std::string_view column = kColumns[inColumn];
    if (column == "u" && Chance(80)) {
        if (Chance(30)) {
            // A default Bound is NULL, which a UNIQUE column takes any number of times.
            return {};
        }
        Bound bound;
        bound.mKind = Bound::EKind::kText;
        // Just 40 keys, "u0" to "u39", so that rows soon collide in the UNIQUE column.
        const std::string key = "u" + std::to_string(Below(40));
        bound.mText.assign(key.begin(), key.end());
        return bound;
    }
    if (column == "c" && Chance(80)) {
        Bound bound;
        bound.mKind = Bound::EKind::kInt64;
        // Of these 63 numbers two, -2 and -1, break the CHECK, so about three rows in a hundred
        // fail by it.
        bound.mInteger = Between(-2, 60);
        return bound;
    }
    return Value();
}

std::string BridgeGenerator::Literal(const Bound& inBound) {
    switch (inBound.mKind) {
        case Bound::EKind::kNull: return "NULL";
        case Bound::EKind::kInt:
        case Bound::EKind::kInt64:
            // The smallest integer has no literal of its own: its magnitude is read as a real.
            if (inBound.mInteger == std::numeric_limits<std::int64_t>::min()) {
                return "(-9223372036854775807 - 1)";
            }
            return std::to_string(inBound.mInteger);
        case Bound::EKind::kDouble: {
            if (std::isnan(inBound.mReal)) {
                // SQLite turns a bound NaN into NULL, so the literal does the same.
                return "NULL";
            }
            if (std::isinf(inBound.mReal)) {
                // SQLite reads a literal beyond the range of doubles as infinity.
                return inBound.mReal > 0 ? "1e999" : "-1e999";
            }
            char text[40];
            // The exponent is always written, so that a whole number is read as a real too: 1
            // gives 1.00000000000000000e+00. The longest result is 25 characters.
            std::snprintf(text, sizeof text, "%.17e", inBound.mReal);
            return std::string("(") + text + ")";
        }
        case Bound::EKind::kText: {
            // As it stands, its quotes doubled, or as its bytes. A zero byte ends the text of the whole
            // statement where it stands.
            if (Chance(50)) {
                std::string quoted = "'";
                for (const char c : ToUtf8(inBound.mText)) {
                    quoted += c == '\'' ? std::string("''") : std::string(1, c);
                }
                return quoted + "'";
            }
            std::vector<std::uint8_t> bytes;
            for (const char c : ToUtf8(inBound.mText)) {
                bytes.push_back(static_cast<std::uint8_t>(c));
            }
            return "CAST(x'" + Hex(bytes) + "' AS TEXT)";
        }
        case Bound::EKind::kBlob: return "x'" + Hex(inBound.mBytes) + "'";
    }
    return "NULL";
}

}  // namespace ork::test::bridge
