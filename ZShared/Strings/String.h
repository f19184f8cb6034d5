#pragma once

#include <algorithm>
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ork {

/// The text type of the whole system: counted UTF-16 units, zero units and lone surrogates included.
///
/// Narrow text is always UTF-8. Positions and lengths count units from 0; those out of range are clamped.
/// A String converts to std::u16string_view, which is how read-only text is passed on hot paths.
class String {
public:
    static constexpr int kNotFound = -1;
    /// As a count: everything up to the end.
    static constexpr int kAll = -1;
    /// What charAt answers outside the text.
    static constexpr char16_t kNoChar = 0xFFFF;

    static const String sEmpty;

    String() = default;
    String(std::u16string_view inText) : mText(inText) {}
    explicit String(std::u16string&& inText) : mText(std::move(inText)) {}
    /// A null pointer gives the empty text.
    String(const char16_t* inText) : mText(inText ? inText : u"") {}
    String(const char* inUtf8) : String(std::string_view(inUtf8 ? inUtf8 : "")) {}
    /// Malformed sequences become U+FFFD.
    String(std::string_view inUtf8) { appendUtf8(inUtf8); }
    String(const std::string& inUtf8) { appendUtf8(inUtf8); }
    String(int inCount, char16_t inFill) : mText(inCount > 0 ? inCount : 0, inFill) {}

    /// One unit for each byte.
    static String FromLatin1(std::string_view inBytes);

    // Reading

    int length() const { return static_cast<int>(mText.size()); }
    bool isEmpty() const { return mText.empty(); }
    /// Zero-terminated and never null.
    const char16_t* c_str() const { return mText.c_str(); }
    std::u16string_view view() const { return mText; }
    operator std::u16string_view() const { return mText; }
    const char16_t* begin() const { return mText.data(); }
    const char16_t* end() const { return mText.data() + mText.size(); }
    char16_t operator[](int inPosition) const { return mText[inPosition]; }
    char16_t charAt(int inPosition) const;

    std::string toUtf8() const;
    /// The low byte of each unit.
    std::string toLatin1() const;

    String mid(int inStart, int inCount = kAll) const;
    String left(int inCount) const;
    String right(int inCount) const;

    // Comparing and searching

    /// Exact, in code point order: negative, 0 or positive.
    int compare(std::u16string_view inOther) const;
    /// The same after case folding.
    int caseCompare(std::u16string_view inOther) const;

    /// True only for a *proper* prefix or suffix: "abc" does not start with "abc". Use view().starts_with
    /// where the whole text counts too.
    bool startsWith(std::u16string_view inPrefix) const;
    bool endsWith(std::u16string_view inSuffix) const;

    /// The searches answer a position or kNotFound. An empty text is never found.
    int find(std::u16string_view inText, int inStart = 0) const;
    int find(char16_t inChar, int inStart = 0) const;
    int reverseFind(char16_t inChar) const;
    int findOneOf(std::u16string_view inSet, int inStart = 0) const;

    bool operator==(const String& inOther) const = default;
    bool operator==(std::u16string_view inOther) const { return view() == inOther; }
    bool operator==(const char16_t* inOther) const { return view() == inOther; }
    bool operator==(const char* inUtf8) const { return *this == String(inUtf8); }
    std::strong_ordering operator<=>(const String& inOther) const { return compare(inOther) <=> 0; }

    // Changing. The buffer is kept whenever it is large enough, and the source may lie inside it.

    String& setTo(std::u16string_view inText);
    String& append(std::u16string_view inText);
    String& append(char16_t inChar);
    String& appendUtf8(std::string_view inUtf8);
    String& insert(int inPosition, std::u16string_view inText) { return replace(inPosition, 0, inText); }
    String& remove(int inStart, int inCount = kAll) { return replace(inStart, inCount, {}); }
    String& replace(int inStart, int inCount, std::u16string_view inText);
    String& replaceAll(std::u16string_view inOld, std::u16string_view inNew);
    void setCharAt(int inPosition, char16_t inChar);
    void clear() { mText.clear(); }
    void reserve(int inCapacity) { mText.reserve(inCapacity > 0 ? inCapacity : 0); }
    /// Cuts the text to inLength units and says whether it was longer. A negative length cuts nothing.
    bool truncate(int inLength);

    String& operator+=(const String& inText) { return append(inText); }
    String& operator+=(std::u16string_view inText) { return append(inText); }
    String& operator+=(const char16_t* inText) { return append(inText); }
    String& operator+=(const char* inUtf8) { return appendUtf8(inUtf8); }
    String& operator+=(char16_t inChar) { return append(inChar); }

    /// Makes the text inLength units long, keeping its beginning, and hands the units out for writing.
    char16_t* getBuffer(int inLength);
    /// Ends such writing: the text keeps inLength units, or those before the first zero for kAll.
    void releaseBuffer(int inLength = kAll);

    /// Removes white space at both ends.
    String& trim();
    /// Reverses the characters; surrogate pairs stay whole.
    String& reverse();
    /// Case mapping under the default locale; the length may change.
    String& toUpper();
    String& toLower();

    // Numbers: plain decimal, whatever the locale (see NumberText.h).

    String& addLLong(std::int64_t inNumber);
    String& addULLong(std::uint64_t inNumber);
    String& addDouble(double inNumber);
    /// Appends "0x" and upper-case digits.
    String& addHex(std::uint64_t inNumber);

    /// These read the number that the text begins with, give 0 when there is none, and never throw. The
    /// 32-bit forms keep the low bits, so that either reads back a number of either signedness.
    std::int32_t parseInt() const { return static_cast<std::int32_t>(parseLLong()); }
    std::uint32_t parseUInt() const { return static_cast<std::uint32_t>(parseULLong()); }
    std::int64_t parseLLong() const;
    std::uint64_t parseULLong() const;
    double parseDouble() const;

    // Escaping, in place

    /// Puts a backslash before every inChar.
    String& escape(char16_t inChar);
    /// Escapes the text for a JSON string; adds no quotation marks.
    String& addJsonEncoding();
    /// Escapes the text for XML content or a double-quoted attribute.
    String& addXmlEncoding();
    String& removeXmlEncoding() { return removeXmlEncoding(0); }
    /// The same for the text from a position on, in place: no reference is shorter than what it stands for.
    String& removeXmlEncoding(std::size_t inFrom);

private:
    std::size_t ClampPosition(int inPosition) const;

    std::u16string mText;
};

inline String& String::setTo(std::u16string_view inText) {
    mText.assign(inText);
    return *this;
}

inline String& String::append(std::u16string_view inText) {
    mText.append(inText);
    return *this;
}

inline String& String::append(char16_t inChar) {
    mText.push_back(inChar);
    return *this;
}

inline String operator+(String inLeft, const String& inRight) {
    inLeft += inRight;
    return inLeft;
}

/// Writes the text as UTF-8.
std::ostream& operator<<(std::ostream& ioStream, const String& inText);

/// Compares exactly or after case folding: negative, 0 or positive.
int StringCompare(std::u16string_view inLeft, std::u16string_view inRight, bool inCaseSensitive = true);

/// Whether the text begins with the prefix (or equals it) when case is ignored.
bool CaseStartWith(std::u16string_view inText, std::u16string_view inPrefix);

/// Makes one unit of each byte, and answers whether all of them were ASCII: only then do the units hold the
/// text that the bytes spell in UTF-8.
bool WidenAscii(std::string_view inBytes, char16_t* outUnits);

/// Appends the text of UTF-16LE bytes as UTF-8 when every unit is ASCII, and answers whether it did: else
/// it appends nothing, and the bytes are for a converter.
bool AppendAsciiOfUtf16LE(std::string_view inBytes, std::string& ioUtf8);

/// Lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view inText);
void AppendUtf8(std::u16string_view inText, std::string& ioUtf8);
/// Appends the UTF-8 of text that has no lone surrogate, at the pace of a copy where it is ASCII. At a lone
/// surrogate it appends nothing and answers false, for the caller to say what becomes of it.
bool AppendWellFormedUtf8(std::u16string_view inText, std::string& ioUtf8);

/// The text without the white space at its ends.
std::u16string_view Trimmed(std::u16string_view inText);
/// The text without the white space at its start: for a reader of what a text begins with.
std::u16string_view TrimmedStart(std::u16string_view inText);

/// The first inMaxUnits units, less one where the cut would split a surrogate pair.
std::u16string_view CutText(std::u16string_view inText, std::size_t inMaxUnits);

/// How many units the texts have in common at their start, found four at a step: for comparisons of many
/// texts, which are mostly short.
inline std::size_t CountCommonUnits(std::u16string_view inLeft, std::u16string_view inRight) {
    const std::size_t shorter = std::min(inLeft.size(), inRight.size());
    constexpr std::size_t kStep = sizeof(std::uint64_t) / sizeof(char16_t);
    std::size_t common = 0;
    for (; common + kStep <= shorter; common += kStep) {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        std::memcpy(&left, inLeft.data() + common, sizeof(left));
        std::memcpy(&right, inRight.data() + common, sizeof(right));
        if (const std::uint64_t differs = left ^ right) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                       : std::countl_zero(differs);
            return common + static_cast<std::size_t>(bit) / (8 * sizeof(char16_t));
        }
    }
    while (common < shorter && inLeft[common] == inRight[common]) {
        ++common;
    }
    return common;
}

/// The text as it must stand between single quotes in SQL: quotes and backslashes get a backslash.
String EscapeString(std::u16string_view inText);

/// Appends the text as it stands between the quotation marks of a JSON string: quotation marks, reverse and
/// plain solidi get a reverse solidus, control characters are written as \u00XX.
void AppendJsonEscaped(std::u16string_view inText, String& ioText);

/// Whether the text holds a character that XML cannot carry even as a reference.
bool ContainInvalidXMLChar(std::u16string_view inText);

/// The decimal text of a number.
String ToString(double inNumber);

template <std::integral T>
String ToString(T inNumber) {
    String text;
    if constexpr (std::is_signed_v<T>) {
        text.addLLong(inNumber);
    } else {
        text.addULLong(inNumber);
    }
    return text;
}

}  // namespace ork

template <>
struct std::hash<ork::String> {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view inText) const noexcept {
        return std::hash<std::u16string_view>{}(inText);
    }
};
