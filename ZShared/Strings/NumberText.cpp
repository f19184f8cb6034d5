#include "ZShared/Strings/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/String.h"

namespace ork {

namespace {

constexpr double kSmallestPlain = 1e-5;
constexpr double kSmallestWithExponent = 1e16;
constexpr double kTwoTo63 = 0x1p63;
constexpr double kTwoTo64 = 0x1p64;
constexpr std::uint64_t kMaxULLong = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMaxLLong = std::numeric_limits<std::int64_t>::max();

// Sizes from 1e-4 to 1e9 keep a double's gap to its neighbours below a ten-thousandth.
constexpr double kSmallestShortDecimal = 1e-4;
constexpr double kShortDecimalLimit = 1e9;
constexpr int kMaxShortDecimals = 4;

/// The powers of ten that a double holds exactly, for the short readers.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

/// Writes a number of that size with at most four decimals, such as an amount, from its integer and its
/// decimals, and answers the end of what it wrote, or nullptr when it is no such number. When n / 10^k,
/// rounded as a double, gives the number back, the text of n with k decimals reads back as it; and since the
/// gap between two such texts is wider than a double's gap there, no other text of as few decimals does:
/// with the fewest k, it is the shortest text, the one that to_chars would write.
///
/// Only the ten-thousandths are tried: below 1e13 a product is off its integer by far less than a half, so
/// whenever some n / 10^k gives the number back, the nearest count of ten-thousandths is n * 10^(4 - k), and
/// its quotient is the same correctly rounded division. Its trailing zeros then give the fewest decimals.
char16_t* WriteShortDecimal(double inNumber, char16_t* outUnits) {
    const double size = std::fabs(inNumber);
    if (!(size >= kSmallestShortDecimal && size < kShortDecimalLimit)) {
        return nullptr;
    }
    constexpr double kScale = 1e4;
    // Rounds to the nearest integer, as the processor's default mode does, without a call: below 2^52
    // adding 2^52 leaves no bit below the point. A product that lies on a half is no such number anyway.
    constexpr double kNoFraction = 0x1p52;
    const auto scaled = static_cast<std::uint64_t>((size * kScale + kNoFraction) - kNoFraction);
    if (static_cast<double>(scaled) / kScale != size) {
        return nullptr;
    }
    std::uint64_t digits = scaled;
    int decimals = kMaxShortDecimals;
    for (; decimals > 0 && digits % 10 == 0; --decimals) {
        digits /= 10;
    }
    char16_t* out = outUnits;
    if (inNumber < 0) {
        *out++ = u'-';
    }
    if (decimals == 0) {
        return WritePadded(digits, 1, out);
    }
    const auto divisor = static_cast<std::uint64_t>(kPowersOfTen[decimals]);
    out = WritePadded(digits / divisor, 1, out);
    *out++ = u'.';
    return WritePadded(digits % divisor, decimals, out);
}

template <class Real>
char16_t* WriteReal(Real inNumber, char16_t* outUnits) {
    if constexpr (std::is_same_v<Real, double>) {
        if (char16_t* end = WriteShortDecimal(inNumber, outUnits)) {
            return end;
        }
    }
    if (std::isnan(inNumber)) {
        constexpr std::u16string_view kNaN = u"nan";
        return std::copy(kNaN.begin(), kNaN.end(), outUnits);
    }
    const double size = std::fabs(inNumber);
    const bool isPlain = size == 0 || (size >= kSmallestPlain && size < kSmallestWithExponent);
    char digits[kMaxDoubleTextLength];
    char* end = std::to_chars(digits, std::end(digits), inNumber == 0 ? Real(0) : inNumber,
                              isPlain ? std::chars_format::fixed : std::chars_format::scientific)
                    .ptr;
    return std::copy(digits, end, outUnits);
}

/// The sign and digits that a text begins with.
struct LeadingInteger {
    bool isNegative = false;
    bool overflows = false;
    std::uint64_t magnitude = 0;
    /// The units read; 0 when there was no digit.
    std::size_t length = 0;

    bool FitsLLong() const { return !overflows && magnitude <= kMaxLLong + (isNegative ? 1 : 0); }
    std::uint64_t GetBits() const { return isNegative ? 0 - magnitude : magnitude; }
};

LeadingInteger ScanInteger(std::u16string_view inText) {
    LeadingInteger number;
    number.isNegative = inText.starts_with(u'-');
    const std::size_t start = number.isNegative || inText.starts_with(u'+') ? 1 : 0;
    for (std::size_t i = start; i < inText.size() && IsAsciiDigit(inText[i]); ++i) {
        const unsigned digit = inText[i] - u'0';
        number.overflows = number.overflows || number.magnitude > (kMaxULLong - digit) / 10;
        number.magnitude = number.overflows ? kMaxULLong : number.magnitude * 10 + digit;
        number.length = i + 1;
    }
    return number;
}

/// What a well-formed number that no double can hold comes to: infinity, or 0 when it is tiny.
double GetOutOfRangeResult(std::string_view inNumber) {
    const std::size_t exponent = inNumber.find_first_of("eE");
    const bool isTiny = exponent != inNumber.npos ? inNumber[exponent + 1] == '-'
                                                  : inNumber.find('.') < inNumber.find_first_of("123456789");
    const double size = isTiny ? 0 : std::numeric_limits<double>::infinity();
    return inNumber.front() == '-' ? -size : size;
}

/// A number of at most fifteen digits, with or without a fraction and a '-' but no exponent, read exactly:
/// its digits and the power of ten that divides them are both doubles without rounding, so their quotient
/// is the double nearest to the number, which the library's reader gives too. False for any other part.
bool ReadShortDecimal(std::u16string_view inPart, double& outNumber) {
    constexpr int kMostDigits = 15;
    const bool isNegative = inPart.starts_with(u'-');
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1;  ///< The digits after the point, once there is one.
    for (std::size_t at = isNegative ? 1 : 0; at < inPart.size(); ++at) {
        const char16_t unit = inPart[at];
        if (unit == u'.' && fraction < 0) {
            fraction = 0;
        } else if (IsAsciiDigit(unit) && count < kMostDigits) {
            digits = digits * 10 + (unit - u'0');
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else {
            return false;
        }
    }
    if (count == 0) {
        return false;
    }
    const double number = static_cast<double>(digits) / kPowersOfTen[std::max(fraction, 0)];
    outNumber = isNegative ? -number : number;
    return true;
}

/// A number in the shapes that data mostly hold, read in one pass: a sign or none, then at most eighteen
/// digits, or at most fifteen with one point among or after them. Nothing else, blanks neither: any other
/// text is for the full reader. The integer is the one that ScanInteger reads, the real the quotient that
/// ReadShortDecimal makes of the same digits, so that the answer is the full reader's.
std::optional<Number> ReadPlainNumber(std::u16string_view inText) {
    constexpr std::size_t kMostIntegerDigits = 18;
    constexpr std::size_t kMostRealDigits = 15;
    const char16_t* at = inText.data();
    const char16_t* const end = at + inText.size();
    const bool isNegative = at != end && *at == u'-';
    at += at != end && (*at == u'-' || *at == u'+') ? 1 : 0;
    const char16_t* const digitsStart = at;
    const char16_t* const digitsLimit = at + std::min<std::size_t>(end - at, kMostIntegerDigits);
    std::uint64_t digits = 0;
    for (; at != digitsLimit && IsAsciiDigit(*at); ++at) {
        digits = digits * 10 + (*at - u'0');
    }
    if (at != end && IsAsciiDigit(*at)) {
        return std::nullopt;
    }
    std::size_t count = static_cast<std::size_t>(at - digitsStart);
    if (at == end) {
        if (count == 0) {
            return std::nullopt;
        }
        const auto magnitude = static_cast<std::int64_t>(digits);
        return isNegative ? -magnitude : magnitude;
    }
    if (*at != u'.' || count > kMostRealDigits) {
        return std::nullopt;
    }
    const char16_t* const fractionStart = ++at;
    for (; at != end && IsAsciiDigit(*at); ++at) {
        digits = digits * 10 + (*at - u'0');
    }
    const auto fraction = static_cast<std::size_t>(at - fractionStart);
    count += fraction;
    if (at != end || count == 0 || count > kMostRealDigits) {
        return std::nullopt;
    }
    const double number = static_cast<double>(digits) / kPowersOfTen[fraction];
    return isNegative ? -number : number;
}

/// Reads the real number that the text begins with, and answers the units read.
std::size_t ScanDouble(std::u16string_view inText, double& outNumber) {
    const std::size_t start = inText.starts_with(u'+') && !inText.starts_with(u"+-") ? 1 : 0;
    const auto isNoPart = [](char16_t inUnit) { return inUnit <= u' ' || inUnit > u'z'; };
    const auto partEnd = std::find_if(inText.begin() + start, inText.end(), isNoPart);
    const auto partLength = static_cast<std::size_t>(partEnd - (inText.begin() + start));
    if (ReadShortDecimal(inText.substr(start, partLength), outNumber)) {
        return start + partLength;
    }

    // Numbers are read for every record, and most of them fit the buffer on the stack.
    char buffer[kMaxDoubleTextLength * 2];
    std::string longPart;
    char* narrow = buffer;
    if (partLength > sizeof buffer) {
        longPart.resize(partLength);
        narrow = longPart.data();
    }
    std::copy(inText.begin() + start, partEnd, narrow);

    outNumber = 0;
    const auto [end, error] = std::from_chars(narrow, narrow + partLength, outNumber);
    if (error == std::errc::invalid_argument) {
        return 0;
    }
    if (error == std::errc::result_out_of_range) {
        outNumber = GetOutOfRangeResult({narrow, end});
    }
    return start + (end - narrow);
}

}  // namespace

void AppendDouble(double inNumber, String& ioText) {
    char16_t units[kMaxDoubleTextLength];
    ioText.append({units, WriteDouble(inNumber, units)});
}

void AppendFloat(float inNumber, String& ioText) {
    char16_t units[kMaxDoubleTextLength];
    ioText.append({units, WriteFloat(inNumber, units)});
}

char16_t* WriteDouble(double inNumber, char16_t* outUnits) {
    return WriteReal(inNumber, outUnits);
}

char16_t* WriteFloat(float inNumber, char16_t* outUnits) {
    return WriteReal(inNumber, outUnits);
}

char16_t* WriteSigned(std::int64_t inNumber, char16_t* outUnits) {
    if (inNumber >= 0) {
        return WritePadded(static_cast<std::uint64_t>(inNumber), 1, outUnits);
    }
    *outUnits = u'-';
    return WritePadded(0 - static_cast<std::uint64_t>(inNumber), 1, outUnits + 1);
}

void AppendPadded(std::uint64_t inNumber, int inMinDigits, String& ioText) {
    char16_t digits[kMaxIntegerTextLength];
    const int minDigits = std::min(inMinDigits, kMaxIntegerTextLength);
    ioText.append({digits, WritePadded(inNumber, minDigits, digits)});
}

char16_t* WritePadded(std::uint64_t inNumber, int inMinDigits, char16_t* outUnits) {
    // Two digits at a step: the numbers of every record's date and RecID pass here.
    static constexpr auto kPairs = [] {
        std::array<char16_t, 200> pairs{};
        for (int pair = 0; pair < 100; ++pair) {
            pairs[2 * pair] = static_cast<char16_t>(u'0' + pair / 10);
            pairs[2 * pair + 1] = static_cast<char16_t>(u'0' + pair % 10);
        }
        return pairs;
    }();
    // The months, days, hours and minutes of dates and times.
    if (inNumber < 100 && inMinDigits <= 2) {
        if (inNumber < 10 && inMinDigits < 2) {
            *outUnits = static_cast<char16_t>(u'0' + inNumber);
            return outUnits + 1;
        }
        outUnits[0] = kPairs[2 * inNumber];
        outUnits[1] = kPairs[2 * inNumber + 1];
        return outUnits + 2;
    }
    // The digits of a number of b bits are b * log10(2), or one more; 1233 / 4096 is log10(2) from below.
    static constexpr auto kBounds = [] {
        std::array<std::uint64_t, kMaxIntegerTextLength> bounds{};
        std::uint64_t bound = 1;
        for (std::uint64_t& each : bounds) {
            each = bound;
            bound *= 10;
        }
        return bounds;
    }();
    const auto bits = static_cast<std::size_t>(std::bit_width(inNumber | 1));
    const std::size_t fewer = bits * 1233 >> 12;
    const int count =
        std::max(static_cast<int>(fewer) + ((inNumber | 1) >= kBounds[fewer] ? 1 : 0), inMinDigits);
    char16_t* const end = outUnits + count;
    char16_t* digit = end;
    for (; inNumber >= 100; inNumber /= 100) {
        const auto pair = static_cast<std::size_t>(inNumber % 100);
        *--digit = kPairs[2 * pair + 1];
        *--digit = kPairs[2 * pair];
    }
    if (inNumber >= 10) {
        *--digit = kPairs[2 * inNumber + 1];
        *--digit = kPairs[2 * inNumber];
    } else {
        *--digit = static_cast<char16_t>(u'0' + inNumber);
    }
    std::fill(outUnits, digit, u'0');
    return end;
}

std::optional<Number> ParseNumber(std::u16string_view inText) {
    if (const std::optional<Number> plain = ReadPlainNumber(inText)) {
        return plain;
    }
    const std::u16string_view text = Trimmed(inText);
    if (text.empty()) {
        return std::nullopt;
    }
    const LeadingInteger integer = ScanInteger(text);
    if (integer.length == text.size() && integer.FitsLLong()) {
        return static_cast<std::int64_t>(integer.GetBits());
    }
    if (integer.length == text.size() && !integer.overflows && !integer.isNegative) {
        return integer.magnitude;
    }
    double real = 0;
    if (ScanDouble(text, real) == text.size()) {
        return real;
    }
    return std::nullopt;
}

std::int64_t ParseLeadingLLong(std::u16string_view inText) {
    // Most texts read as numbers are one digit, or a word, which begins with a visible character that no
    // number begins with: they need no scan.
    if (inText.empty()) {
        return 0;
    }
    const char16_t first = inText.front();
    if (IsAsciiDigit(first) && inText.size() == 1) {
        return first - u'0';
    }
    if (first > u' ' && first < 0x80 && !IsAsciiDigit(first) && first != u'-' && first != u'+') {
        return 0;
    }
    // Only the blanks before the digits count.
    const LeadingInteger integer = ScanInteger(TrimmedStart(inText));
    if (integer.FitsLLong()) {
        return static_cast<std::int64_t>(integer.GetBits());
    }
    return integer.isNegative ? INT64_MIN : INT64_MAX;
}

std::uint64_t ParseLeadingULLong(std::u16string_view inText) {
    return ScanInteger(TrimmedStart(inText)).GetBits();
}

std::optional<std::int64_t> ParseLeadingLLongInRange(std::u16string_view inText) {
    const LeadingInteger integer = ScanInteger(TrimmedStart(inText));
    if (!integer.FitsLLong()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(integer.GetBits());
}

std::optional<std::uint64_t> ParseLeadingULLongInRange(std::u16string_view inText) {
    const LeadingInteger integer = ScanInteger(TrimmedStart(inText));
    if (integer.overflows || (integer.isNegative && integer.magnitude != 0)) {
        return std::nullopt;
    }
    return integer.magnitude;
}

std::optional<std::uint64_t> ParseLeadingULLongBits(std::u16string_view inText) {
    const LeadingInteger integer = ScanInteger(TrimmedStart(inText));
    if (integer.overflows) {
        return std::nullopt;
    }
    return integer.GetBits();
}

double ParseLeadingDouble(std::u16string_view inText) {
    const std::u16string_view text = Trimmed(inText);
    double number = 0;
    const std::size_t length = ScanDouble(text, number);
    // "nancy" and "information" are words, not numbers followed by letters.
    const bool isWord = length != 0 && length < text.size() && IsAlphabetic(text[length - 1]);
    return isWord ? 0 : number;
}

std::int64_t TruncateToLLong(double inNumber) {
    if (inNumber >= -kTwoTo63 && inNumber < kTwoTo63) {
        return static_cast<std::int64_t>(inNumber);
    }
    if (std::isnan(inNumber)) {
        return 0;
    }
    return inNumber < 0 ? INT64_MIN : INT64_MAX;
}

std::uint64_t TruncateToULLong(double inNumber) {
    if (inNumber >= kTwoTo64) {
        return kMaxULLong;
    }
    return inNumber > 0 ? static_cast<std::uint64_t>(inNumber) : 0;
}

}  // namespace ork
