#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

/// Numbers as text and back. No locale plays a part: the decimal mark is a dot and digits are not grouped.
namespace ork {

class String;

inline constexpr int kMaxIntegerTextLength = 20;
inline constexpr int kMaxDoubleTextLength = 30;

/// Appends the shortest text that reads back as the same number. Whole numbers have no dot; very large
/// and very small ones have an exponent; the others are "inf", "-inf" and "nan".
void AppendDouble(double inNumber, String& ioText);
void AppendFloat(float inNumber, String& ioText);
/// Write what those append at outUnits, which has room for kMaxDoubleTextLength units, and answer the end
/// of what they wrote.
char16_t* WriteDouble(double inNumber, char16_t* outUnits);
char16_t* WriteFloat(float inNumber, char16_t* outUnits);

/// Writes the decimal digits, after a minus for a negative number, at outUnits, which has room for
/// kMaxIntegerTextLength units, and answers the end of what it wrote.
char16_t* WriteSigned(std::int64_t inNumber, char16_t* outUnits);

/// Appends the decimal digits, with leading zeros up to inMinDigits.
void AppendPadded(std::uint64_t inNumber, int inMinDigits, String& ioText);
/// Writes what AppendPadded appends at outUnits, which has room for kMaxIntegerTextLength units and
/// inMinDigits, and answers the end of what it wrote.
char16_t* WritePadded(std::uint64_t inNumber, int inMinDigits, char16_t* outUnits);

/// A number in the first of these forms that holds it exactly.
using Number = std::variant<std::int64_t, std::uint64_t, double>;

/// Reads a text that is one number and nothing else, white space at its ends aside.
std::optional<Number> ParseNumber(std::u16string_view inText);

/// These read the number that the text begins with, after any white space, and give 0 when there is none.
/// The integer forms stop at a dot and saturate; a negative number read as unsigned wraps around.
std::int64_t ParseLeadingLLong(std::u16string_view inText);
std::uint64_t ParseLeadingULLong(std::u16string_view inText);
/// Read the same number as ParseLeadingLLong, and give nothing where it lies beyond the range of their type
/// rather than saturate; a negative number other than 0 lies beyond that of the unsigned form.
std::optional<std::int64_t> ParseLeadingLLongInRange(std::u16string_view inText);
std::optional<std::uint64_t> ParseLeadingULLongInRange(std::u16string_view inText);
/// The bits that ParseLeadingULLong gives, a negative number's wrapped around, or nothing where the number
/// lies beyond 64 bits, at whose end ParseLeadingULLong saturates.
std::optional<std::uint64_t> ParseLeadingULLongBits(std::u16string_view inText);
double ParseLeadingDouble(std::u16string_view inText);

/// Truncation toward zero that is defined for every double: it saturates, and NaN gives 0.
std::int64_t TruncateToLLong(double inNumber);
std::uint64_t TruncateToULLong(double inNumber);

}  // namespace ork
