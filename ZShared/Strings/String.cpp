/*
 * Keeps text as UTF-16 units in mText and builds comparison, search, editing and conversion on it.
 * Callers' int positions are mostly clamped into the text, and offsets found go back through
 * ToPosition. Comparison, folding and conversion first try a quick path for ASCII and turn to ICU,
 * or to a slower loop, once another character is seen. The appending converters first grow their
 * target and write into it, then cut it back to what was really produced, or to its old length on
 * failure.
 */
#include "ZShared/Strings/String.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZShared/Strings/CaseFolding.h"
#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Unicode/I_Locale.h"
#include "ZShared/Unicode/IcuSupport.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {

namespace {

constexpr UChar32 kReplacementChar = 0xFFFD;
// A unit outside the surrogates takes at most three bytes, and a surrogate pair takes four for its
// two units, so three bytes per unit is enough for any text.
constexpr std::size_t kMaxUtf8BytesPerUnit = 3;

int ToPosition(std::size_t inOffset) {
    return inOffset == std::u16string::npos ? String::kNotFound : static_cast<int>(inOffset);
}

/// Moves surrogates above the other units, so that units order as their code points do.
int CodePointRank(char16_t inUnit) {
    // U+FF5E is the unit 0xFF5E and U+10000 begins with 0xD800, which would sort first as a plain
    // number. Ranked as 0x1D800 it sorts after, as its code point does.
    return IsHighSurrogate(inUnit) || IsLowSurrogate(inUnit) ? inUnit + 0x10000 : inUnit;
}

int CompareExactly(std::u16string_view inLeft, std::u16string_view inRight) {
    const auto [left, right] = std::ranges::mismatch(inLeft, inRight);
    if (left == inLeft.end() || right == inRight.end()) {
        // At least one text has ended here, and the one that ended first is the lesser: "ab"
        // against "abc" gives 0 - 1 = -1, and equal texts give 0 - 0.
        return (left != inLeft.end()) - (right != inRight.end());
    }
    return CodePointRank(*left) < CodePointRank(*right) ? -1 : 1;
}

constexpr char16_t FoldAscii(char16_t inUnit) {
    return inUnit >= u'A' && inUnit <= u'Z' ? inUnit + (u'a' - u'A') : inUnit;
}

int CompareFolded(std::u16string_view inLeft, std::u16string_view inRight) {
    // An ASCII letter folds to one ASCII letter, so the common prefix of ASCII needs no ICU; what follows the
    // first other unit compares as the whole texts would.
    const std::size_t common = std::min(inLeft.size(), inRight.size());
    std::size_t place = 0;
    // The OR of two units is below 0x80 only when both are, so one test covers both texts.
    for (; place < common && (inLeft[place] | inRight[place]) < 0x80; ++place) {
        const char16_t left = FoldAscii(inLeft[place]);
        const char16_t right = FoldAscii(inRight[place]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (place == common) {
        // One text, folded, begins the other, so length alone decides.
        return inLeft.size() == inRight.size() ? 0 : (inLeft.size() < inRight.size() ? -1 : 1);
    }
    inLeft.remove_prefix(place);
    inRight.remove_prefix(place);
    UErrorCode status = U_ZERO_ERROR;
    // With the default option ICU orders by code unit, so surrogates sort below U+E000 to U+FFFF
    // here, unlike in CompareExactly. Only the sign of the result has a meaning.
    return u_strCaseCompare(IcuText(inLeft), IcuLength(inLeft), IcuText(inRight), IcuLength(inRight),
                            U_FOLD_CASE_DEFAULT, &status);
}

// Visible ASCII is answered without a call to ICU. Control characters such as tab and line feed
// count as white space, but the no-break space U+00A0 does not, so trimming keeps it.
bool IsTrimmed(char16_t inUnit) {
    const bool isVisibleAscii = inUnit > u' ' && inUnit < 0x80;
    return !isVisibleAscii && u_isWhitespace(inUnit);
}

}  // namespace

// Zero-extends every byte into a unit of its own and answers whether all were ASCII. outUnits
// needs room for as many units as there are bytes. The units are written even when the answer is
// false, which FromLatin1 relies on.
bool WidenAscii(std::string_view inBytes, char16_t* outUnits) {
    constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080;
    std::uint64_t seen = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a step: the compiler does not vectorise the loop below at this optimisation level.
    __m128i seenHigh = _mm_setzero_si128();
    for (; inBytes.size() >= 16; inBytes.remove_prefix(16)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inBytes.data()));
        seenHigh = _mm_or_si128(seenHigh, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outUnits), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outUnits + 8),
                         _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
        outUnits += 16;
    }
    // The mask gathers the top bit of each of the sixteen byte lanes. One bit set anywhere means
    // that a byte of 0x80 or more went by, and it is carried into seen for the test at the end.
    if (_mm_movemask_epi8(seenHigh) != 0) {
        seen = kHighBits;
    }
#endif
    // A block of fixed size that cannot overlap the result is widened by a few vector instructions.
    std::array<unsigned char, 8> block;
    for (; inBytes.size() >= block.size(); inBytes.remove_prefix(block.size())) {
        std::memcpy(block.data(), inBytes.data(), block.size());
        seen |= std::bit_cast<std::uint64_t>(block);
        outUnits = std::ranges::copy(block, outUnits).out;
    }
    for (const char byte : inBytes) {
        // A single byte lands in the lowest byte of seen, whose top bit is one of those in
        // kHighBits.
        seen |= static_cast<unsigned char>(byte);
        *outUnits++ = static_cast<unsigned char>(byte);
    }
    return (seen & kHighBits) == 0;
}

const String String::sEmpty;

String String::FromLatin1(std::string_view inBytes) {
    String text;
    // Latin-1 bytes equal their code points, 0xE9 being U+00E9, so widening is the whole
    // conversion and the answer about ASCII does not matter. getBuffer has already set the length.
    WidenAscii(inBytes, text.getBuffer(static_cast<int>(inBytes.size())));
    return text;
}

// A negative position becomes 0 and one past the end becomes the length. Callers can hand the
// result to substr, which throws for a start beyond the end.
std::size_t String::ClampPosition(int inPosition) const {
    return std::clamp(inPosition, 0, length());
}

char16_t String::charAt(int inPosition) const {
    return inPosition >= 0 && inPosition < length() ? mText[inPosition] : kNoChar;
}

std::string String::toUtf8() const {
    return ToUtf8(mText);
}

std::string String::toLatin1() const {
    // Keeps the low byte of each unit, so only units up to 0xFF survive: U+0141 comes out as 0x41.
    return std::string(mText.begin(), mText.end());
}

String String::mid(int inStart, int inCount) const {
    // A negative count takes everything from the start position on; a count that is too large is
    // cut at the end by substr.
    return view().substr(ClampPosition(inStart), inCount < 0 ? mText.size() : inCount);
}

String String::left(int inCount) const {
    return view().substr(0, ClampPosition(inCount));
}

String String::right(int inCount) const {
    // Of five units, a count of 2 starts at 3, and a count of 9 is clamped to 5 and starts at 0.
    return view().substr(mText.size() - ClampPosition(inCount));
}

int String::compare(std::u16string_view inOther) const {
    return CompareExactly(mText, inOther);
}

int String::caseCompare(std::u16string_view inOther) const {
    return CompareFolded(mText, inOther);
}

String CaseFolded(std::u16string_view inText) {
    const auto size = static_cast<int>(inText.size());
    String folded;
    if (std::ranges::all_of(inText, [](char16_t inUnit) { return inUnit < 0x80; })) {
        char16_t* units = folded.getBuffer(size);
        std::ranges::transform(inText, units, FoldAscii);
        folded.releaseBuffer(size);
        return folded;
    }
    // Folding can lengthen a text, as ß becomes "ss", so the source's size need not be enough.
    // u_strFoldCase returns the full length needed even when the capacity is smaller.
    AppendFromIcu(folded, size, [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        return u_strFoldCase(outUnits, inCapacity, IcuText(inText), size, U_FOLD_CASE_DEFAULT, outStatus);
    });
    return folded;
}

bool String::startsWith(std::u16string_view inPrefix) const {
    // The prefix must be shorter than the text: a text does not start with itself here, while
    // CaseStartWith accepts equal lengths. endsWith follows the same rule.
    return inPrefix.size() < mText.size() && mText.starts_with(inPrefix);
}

bool String::endsWith(std::u16string_view inSuffix) const {
    return inSuffix.size() < mText.size() && mText.ends_with(inSuffix);
}

int String::find(std::u16string_view inText, int inStart) const {
    // An empty text is not found anywhere. replaceAll depends on this, since an empty match would
    // never move its position forward.
    return inText.empty() ? kNotFound : ToPosition(mText.find(inText, ClampPosition(inStart)));
}

int String::find(char16_t inChar, int inStart) const {
    return ToPosition(FindUnit(mText, inChar, ClampPosition(inStart)));
}

int String::reverseFind(char16_t inChar) const {
    return ToPosition(mText.rfind(inChar));
}

int String::findOneOf(std::u16string_view inSet, int inStart) const {
    return ToPosition(mText.find_first_of(inSet, ClampPosition(inStart)));
}

String& String::appendUtf8(std::string_view inUtf8) {
    // Nearly every text is ASCII, which is widened in the same pass that finds that out.
    const std::size_t start = mText.size();
    mText.append(inUtf8.size(), u'\0');
    if (WidenAscii(inUtf8, mText.data() + start)) {
        return *this;
    }
    // The widened bytes are no valid text once one of them is not ASCII, so they go before ICU
    // converts the input from its beginning. No UTF-8 sequence yields more units than it has
    // bytes, so the byte count is capacity enough.
    mText.resize(start);
    const auto size = static_cast<std::int32_t>(inUtf8.size());
    AppendFromIcu(*this, size, [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        std::int32_t written = 0;
        u_strFromUTF8WithSub(outUnits, inCapacity, &written, inUtf8.data(), size, kReplacementChar, nullptr,
                             outStatus);
        return written;
    });
    return *this;
}

String& String::replace(int inStart, int inCount, std::u16string_view inText) {
    mText.replace(ClampPosition(inStart), inCount < 0 ? mText.size() : inCount, IcuText(inText),
                  inText.size());
    return *this;
}

String& String::replaceAll(std::u16string_view inOld, std::u16string_view inNew) {
    int found = find(inOld);
    if (found == kNotFound) {
        return *this;
    }
    std::u16string result;
    int copied = 0;
    // The search resumes behind the match, in the old text, so inserted text is not searched
    // again: replacing "aa" by "b" in "aaa" gives "ba". mText stays unchanged until the result is
    // complete, so both arguments may be views into it.
    for (; found != kNotFound; found = find(inOld, copied)) {
        result.append(mText, copied, found - copied).append(inNew);
        copied = found + static_cast<int>(inOld.size());
    }
    mText = std::move(result.append(mText, copied));
    return *this;
}

void String::setCharAt(int inPosition, char16_t inChar) {
    if (!isEmpty()) {
        // A position outside the text changes the nearest end, rather than being ignored.
        mText[std::clamp(inPosition, 0, length() - 1)] = inChar;
    }
}

// Only shortens, and answers whether it did: a negative length, or one not below the present
// length, leaves the text alone.
bool String::truncate(int inLength) {
    if (inLength < 0 || inLength >= length()) {
        return false;
    }
    mText.resize(inLength);
    return true;
}

char16_t* String::getBuffer(int inLength) {
    // The length changes at once, with zeros in any added units. The pointer holds only until the
    // text is next resized or replaced.
    mText.resize(std::max(inLength, 0));
    return mText.data();
}

void String::releaseBuffer(int inLength) {
    // A negative length asks for the text up to its first NUL. The text cannot grow here, so a
    // caller must ask getBuffer for enough.
    truncate(inLength < 0 ? find(u'\0') : inLength);
}

String& String::trim() {
    return setTo(Trimmed(mText));
}

String& String::reverse() {
    std::ranges::reverse(mText);
    // Plain reversal leaves each surrogate pair low before high: D83D DE00 has become DE00 D83D.
    // Swapping restores the pair, and the extra step keeps its units from being looked at again.
    for (std::size_t i = 0; i + 1 < mText.size(); ++i) {
        if (IsLowSurrogate(mText[i]) && IsHighSurrogate(mText[i + 1])) {
            std::swap(mText[i], mText[i + 1]);
            ++i;
        }
    }
    return *this;
}

String& String::toUpper() {
    return *this = MapToUpper(mText, GetDefaultLocaleName());
}

String& String::toLower() {
    return *this = MapToLower(mText, GetDefaultLocaleName());
}

String& String::addLLong(std::int64_t inNumber) {
    const auto bits = static_cast<std::uint64_t>(inNumber);
    // Negating as unsigned also works for INT64_MIN, whose size of 2^63 does not fit the signed
    // type.
    return inNumber < 0 ? append(u'-').addULLong(0 - bits) : addULLong(bits);
}

String& String::addULLong(std::uint64_t inNumber) {
    AppendPadded(inNumber, 1, *this);
    return *this;
}

String& String::addDouble(double inNumber) {
    AppendDouble(inNumber, *this);
    return *this;
}

String& String::addHex(std::uint64_t inNumber) {
    const int start = append(u"0x").length();
    // Digits come out lowest first and are reversed behind the "0x". The body runs once even for
    // 0, which gives "0x0".
    do {
        mText.push_back(u"0123456789ABCDEF"[inNumber % 16]);
    } while ((inNumber /= 16) != 0);
    std::reverse(mText.begin() + start, mText.end());
    return *this;
}

std::int64_t String::parseLLong() const {
    return ParseLeadingLLong(mText);
}

std::uint64_t String::parseULLong() const {
    return ParseLeadingULLong(mText);
}

double String::parseDouble() const {
    return ParseLeadingDouble(mText);
}

std::ostream& operator<<(std::ostream& ioStream, const String& inText) {
    return ioStream << inText.toUtf8();
}

int StringCompare(std::u16string_view inLeft, std::u16string_view inRight, bool inCaseSensitive) {
    return inCaseSensitive ? CompareExactly(inLeft, inRight) : CompareFolded(inLeft, inRight);
}

bool CaseStartWith(std::u16string_view inText, std::u16string_view inPrefix) {
    // Cuts by units before folding, so a match must have the prefix's own length: "ss" does not
    // begin "ßa", whose first two units fold to "ssa".
    return inPrefix.size() <= inText.size() &&
           CompareFolded(inText.substr(0, inPrefix.size()), inPrefix) == 0;
}

std::string ToUtf8(std::u16string_view inText) {
    std::string utf8;
    AppendUtf8(inText, utf8);
    return utf8;
}

void AppendUtf8(std::u16string_view inText, std::string& ioUtf8) {
    const std::size_t start = ioUtf8.size();
    // Most text is ASCII: one pass narrows it and learns whether it was, in a loop that the compiler
    // vectorises.
    ioUtf8.resize(start + inText.size());
    char* narrow = ioUtf8.data() + start;
    char16_t bits = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen units at a step: the compiler does not vectorise the loop below at this optimisation level.
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= inText.size(); i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + i + 8));
        seen = _mm_or_si128(seen, _mm_or_si128(low, high));
        // The packing is exact for ASCII. Other units saturate to wrong bytes, which the
        // conversion below overwrites.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), _mm_packus_epi16(low, high));
    }
    // As a 16-bit value -0x80 is 0xFF80, the bits that no ASCII unit has. All lanes must be zero
    // under it for the mask to be 0xFFFF.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(seen, _mm_set1_epi16(-0x80)), _mm_setzero_si128())) !=
        0xFFFF) {
        bits = 0x80;
    }
#endif
    for (; i < inText.size(); ++i) {
        bits |= inText[i];
        narrow[i] = static_cast<char>(inText[i]);
    }
    if (bits < 0x80) {
        return;
    }
    // ICU takes its capacity as a signed 32-bit number, hence the cap.
    const std::size_t capacity = std::min<std::size_t>(inText.size() * kMaxUtf8BytesPerUnit, INT32_MAX);
    ioUtf8.resize(start + capacity);
    std::int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(ioUtf8.data() + start, static_cast<std::int32_t>(capacity), &written, inText.data(),
                       IcuLength(inText), kReplacementChar, nullptr, &status);
    // On failure, such as a result beyond the capacity, the target returns to its old length and
    // nothing is appended.
    ioUtf8.resize(U_SUCCESS(status) ? start + written : start);
}

// Appends only if the bytes are whole units and all are ASCII; otherwise it answers false and
// leaves ioUtf8 with the content it had, so the caller can try another conversion.
bool AppendAsciiOfUtf16LE(std::string_view inBytes, std::string& ioUtf8) {
    if (inBytes.size() % 2 != 0) {
        return false;
    }
    const std::size_t start = ioUtf8.size();
    const std::size_t count = inBytes.size() / 2;
    ioUtf8.resize(start + count);
    char* narrow = ioUtf8.data() + start;
    // Unsigned bytes keep values from 0x80 up from being sign-extended when a unit is put
    // together.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(inBytes.data());
    std::size_t i = 0;
    bool isAscii = true;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i + 16));
        seen = _mm_or_si128(seen, _mm_or_si128(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), _mm_packus_epi16(low, high));
    }
    isAscii = _mm_movemask_epi8(
                  _mm_cmpeq_epi16(_mm_and_si128(seen, _mm_set1_epi16(-0x80)), _mm_setzero_si128())) == 0xFFFF;
#endif
    for (; i < count; ++i) {
        // Joins the bytes in little-endian order whatever the machine's own order or the address:
        // 0x41 0x00 is 0x0041.
        const unsigned unit = bytes[2 * i] | unsigned{bytes[2 * i + 1]} << 8;
        isAscii = isAscii && unit < 0x80;
        narrow[i] = static_cast<char>(unit);
    }
    if (!isAscii) {
        ioUtf8.resize(start);
    }
    return isAscii;
}

// Unlike AppendUtf8, this refuses an unpaired surrogate instead of replacing it, and then leaves
// ioUtf8 as it was.
bool AppendWellFormedUtf8(std::u16string_view inText, std::string& ioUtf8) {
    const std::size_t start = ioUtf8.size();
    // Room for the worst case is made first, so the loop can write without checking for space.
    ioUtf8.resize(start + inText.size() * kMaxUtf8BytesPerUnit);
    char* out = ioUtf8.data() + start;
    const char16_t* in = inText.data();
    const char16_t* const end = in + inText.size();
    while (in != end) {
#if defined(__SSE2__)
        // Eight ASCII units at a time, which is what most of a dump or an export is.
        while (end - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(-0x80)),
                                                  _mm_setzero_si128())) != 0xFFFF) {
                // The loop below then handles one unit, and the next round tries eight again.
                break;
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            in += 8;
            out += 8;
        }
        // The block loop may have used up the text, and the read below would go past its end.
        if (in == end) {
            break;
        }
#endif
        const char32_t unit = *in++;
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | unit >> 6);
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (!IsHighSurrogate(static_cast<char16_t>(unit)) &&
                   !IsLowSurrogate(static_cast<char16_t>(unit))) {
            *out++ = static_cast<char>(0xE0 | unit >> 12);
            *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (IsHighSurrogate(static_cast<char16_t>(unit)) && in != end && IsLowSurrogate(*in)) {
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (*in++ - 0xDC00);
            *out++ = static_cast<char>(0xF0 | code >> 18);
            *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            ioUtf8.resize(start);
            return false;
        }
    }
    ioUtf8.resize(static_cast<std::size_t>(out - ioUtf8.data()));
    return true;
}

std::u16string_view Trimmed(std::u16string_view inText) {
    while (!inText.empty() && IsTrimmed(inText.back())) {
        inText.remove_suffix(1);
    }
    return TrimmedStart(inText);
}

std::u16string_view TrimmedStart(std::u16string_view inText) {
    while (!inText.empty() && IsTrimmed(inText.front())) {
        inText.remove_prefix(1);
    }
    return inText;
}

std::u16string_view CutText(std::u16string_view inText, std::size_t inMaxUnits) {
    if (inText.size() <= inMaxUnits) {
        return inText;
    }
    // Cutting "a" followed by D83D DE00 to two units would leave half a pair, so one unit is kept.
    // The size check above makes the index inMaxUnits valid, and the test for 0 guards the index
    // before it.
    const bool splitsPair =
        inMaxUnits > 0 && IsHighSurrogate(inText[inMaxUnits - 1]) && IsLowSurrogate(inText[inMaxUnits]);
    return inText.substr(0, splitsPair ? inMaxUnits - 1 : inMaxUnits);
}

String ToString(double inNumber) {
    String text;
    text.addDouble(inNumber);
    return text;
}

}  // namespace ork
