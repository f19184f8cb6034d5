/*
 * Checks the UTF-16 String class, caseless search and the conversions between numbers and text.
 * Small cases pin exact results; the fast roads for ASCII, short decimals and plain integers are
 * compared with a slower reference, such as std::to_chars, std::from_chars, std::ranges::search or
 * ICU, many of them on seeded random input. Parsed doubles are compared by their bits where the
 * sign of zero matters. Functions that append are given a target that already holds "kept", so
 * that a lost or changed beginning shows.
 */
#include "ZShared/Strings/CaselessSearch.h"
#include "ZShared/Strings/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ZShared/Strings/CaseFolding.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {
namespace {

TEST(String, ConvertsToAndFromUtf8) {
    // The length 11 is given because the text has a NUL inside: 1 + 1 + 2 + 3 + 4 bytes. In UTF-16
    // it is 6 units, as the emoji takes a surrogate pair.
    const std::string utf8("a\0é€😀", 11);
    const String text(utf8);
    EXPECT_EQ(text.length(), 6);
    EXPECT_EQ(text.toUtf8(), utf8);
    EXPECT_EQ(String("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(String(u"é").appendUtf8("nothing but ASCII here"), u"énothing but ASCII here");
    EXPECT_EQ(String("one é among many others"), u"one é among many others");
    EXPECT_EQ(String(u"é").appendUtf8(" and one more é at the end"), u"é and one more é at the end");
    EXPECT_EQ(String(1, 0xD800).toUtf8(), "\uFFFD");
    EXPECT_EQ(String::FromLatin1("\xE9\xFF").toLatin1(), "\xE9\xFF");
}

TEST(String, ClampsPositions) {
    String text = "abc";
    EXPECT_EQ(text.mid(5, 2), "");
    EXPECT_EQ(text.mid(1), "bc");
    EXPECT_EQ(text.left(10), "abc");
    EXPECT_EQ(text.right(2), "bc");
    EXPECT_EQ(text.charAt(3), String::kNoChar);
    // An empty text is found nowhere, unlike with std::u16string::find, which would give 0.
    EXPECT_EQ(text.find(u""), String::kNotFound);
    EXPECT_EQ(text.find(u"c", -4), 2);
    // Position 7 is clamped to the last character, so abc becomes abx. The insertion at 9 then
    // lands at the end, giving abx!, and removing one unit at 0 leaves bx!.
    text.setCharAt(7, u'x');
    EXPECT_EQ(text.insert(9, u"!").remove(0, 1), "bx!");
}

TEST(String, ComparesByCodePointOrByFoldedCase) {
    // By plain units the emoji would come first, since its lead surrogate 0xD83D is below 0xFFFD;
    // by code point 0x1F600 is above it.
    EXPECT_LT(String(u"\uFFFD"), String(u"😀"));
    EXPECT_LT(String(), String("a"));
    EXPECT_EQ(String("STRASSE").caseCompare(u"straße"), 0);
    // Folding goes to lower case: _ is 0x5F, below a at 0x61 but above A at 0x41, so folding to
    // upper case would turn the order round.
    EXPECT_LT(String("_").caseCompare(u"A"), 0);
    EXPECT_TRUE(String("abc").startsWith(u"ab"));
    // A text does not count as its own start: something must follow the prefix.
    EXPECT_FALSE(String("abc").startsWith(u"abc"));
    EXPECT_TRUE(CaseStartWith(u"SELECT * FROM t", u"select"));
}

TEST(String, FindsALowerCaseWordInAnyCaseAsAPlainSearchDoes) {
    const auto plainSearch = [](std::string_view inText, std::string_view inWord) {
        const auto lower = [](char inByte) {
            return inByte >= 'A' && inByte <= 'Z' ? inByte - 'A' + 'a' : inByte;
        };
        // std::ranges::search gives an empty range both when nothing matches and when the word is
        // empty, so an empty word counts as not found, and ContainsCaseless must agree.
        return !std::ranges::search(inText, inWord, {}, lower).empty();
    };
    // Few letters, so that words begin often and break off late; a capital in a word is never found.
    constexpr std::string_view kBytes("pPrRoO@ \0\xC3", 10);
    std::mt19937 random(31);
    const auto make = [&](std::size_t inLongest) {
        std::string text(random() % inLongest, ' ');
        for (char& byte : text) {
            byte = kBytes[random() % kBytes.size()];
        }
        return text;
    };
    for (int run = 0; run < 20'000; ++run) {
        const std::string text = make(12);
        const std::string word = make(4);
        EXPECT_EQ(ContainsCaseless(text, word), plainSearch(text, word)) << text << " / " << word;
        // The same over UTF-16, where '@' and the lead byte stand for units whose low byte is a letter of
        // the word, which a search that narrowed the units would find.
        if (word.find('\xC3') != std::string::npos) {
            // The text gets U+0170 for this byte, while a plain widening of the word would give
            // some other unit, so the two sides could not be compared.
            continue;
        }
        std::u16string units;
        for (const char byte : text) {
            // 0x150 has the low byte of P and 0x170 that of p, both letters that the words here
            // are made of.
            units += byte == '@' ? u'\u0150' : byte == '\xC3' ? u'\u0170' : static_cast<char16_t>(byte);
        }
        const std::u16string wordUnits(word.begin(), word.end());
        const auto lowerUnit = [](char16_t inUnit) {
            return inUnit >= u'A' && inUnit <= u'Z' ? static_cast<char16_t>(inUnit - u'A' + u'a') : inUnit;
        };
        EXPECT_EQ(ContainsCaseless(std::u16string_view(units), word),
                  !word.empty() && !std::ranges::search(units, wordUnits, {}, lowerUnit).empty())
            << text << " / " << word;
    }
    EXPECT_TRUE(ContainsCaseless("SET PROPERTY x", "propert"));
    EXPECT_TRUE(ContainsCaseless(std::u16string_view(u"SET PROPERTY x"), "propert"));
    EXPECT_FALSE(ContainsCaseless("SET PROPERT", "property"));
}

TEST(String, ComparesAsciiByFoldedCaseAsIcuDoes) {
    // Texts mostly of ASCII, with letters that fold to more than one unit or from outside ASCII.
    constexpr std::u16string_view kUnits = u"aAzZ_09[`{ßSsİié";
    std::mt19937 random(29);
    const auto makeText = [&] {
        std::u16string text(random() % 6, u' ');
        for (char16_t& unit : text) {
            // Among these units, [ follows Z, the backtick comes before a and { follows z, so a
            // range check that is off by one shows up. ß folds to ss, two units from one.
            unit = kUnits[random() % kUnits.size()];
        }
        return text;
    };
    const auto sign = [](int inNumber) { return (inNumber > 0) - (inNumber < 0); };
    for (int run = 0; run < 20'000; ++run) {
        const std::u16string left = makeText();
        const std::u16string right = makeText();
        // A first unit outside ASCII has the whole texts compared by ICU.
        const int expected = String(u"é" + left).caseCompare(u"é" + right);
        // Only the signs are compared, as the size of the result is not part of what the two ways
        // must share. The é put before both texts is equal on both sides and does not change their
        // order.
        ASSERT_EQ(sign(String(left).caseCompare(right)), sign(expected))
            << String(left).toUtf8() << " " << String(right).toUtf8();
        // Names found by their folded form are found exactly when the comparison would find them.
        ASSERT_EQ(CaseFolded(left) == CaseFolded(right), expected == 0)
            << String(left).toUtf8() << " " << String(right).toUtf8();
    }
}

TEST(String, EditsInPlace) {
    String text = "0123456789";
    // The argument is the text itself, so append must still read the old units when the buffer
    // grows under it.
    EXPECT_EQ(text.append(text), "01234567890123456789");
    EXPECT_EQ(text.replaceAll(u"345678", u"-"), "012-9012-9");
    EXPECT_EQ(String(u" \t\u00A0a b\r\n").trim(), u"\u00A0a b");
    EXPECT_EQ(String(u"😀😁a").reverse(), u"a😁😀");
    EXPECT_EQ(String(u"ßa").toUpper(), "SSA");
    EXPECT_EQ(String().addHex(0xABC), "0xABC");
}

TEST(String, Escapes) {
    EXPECT_EQ(String("\"/\té").addJsonEncoding(), "\\\"\\/\\u0009é");
    EXPECT_EQ(EscapeString(u"a'\\"), "a\\'\\\\");

    const String plain = "<a b=\"&amp;\">'\n";
    String encoded = plain;
    EXPECT_EQ(encoded.addXmlEncoding(), "&lt;a b=&quot;&amp;amp;&quot;&gt;'&#10;");
    // The plain text already holds an entity, whose ampersand was encoded once more. Decoding must
    // undo just one layer, or a bare ampersand would come back instead.
    EXPECT_EQ(encoded.removeXmlEncoding(), plain);
    EXPECT_EQ(String("&#x1F600;&#;&bad;&").removeXmlEncoding(), "😀&#;&bad;&");
    // From a place on, in place: what stands before stays as it is.
    EXPECT_EQ(String("&amp;|&amp;&lt;x&#65536;y&#x1F600;&#38;").removeXmlEncoding(6),
              "&amp;|&<x\U00010000y😀&");
    EXPECT_EQ(String("&amp;").removeXmlEncoding(5), "&amp;");
    EXPECT_TRUE(ContainInvalidXMLChar(u"a\u0001"));
    EXPECT_FALSE(ContainInvalidXMLChar(u"\t😀"));
}

TEST(NumberText, WritesTheShortestPlainText) {
    const std::pair<double, const char*> kCases[] = {
        {100000, "100000"}, {0.1, "0.1"}, {-0.0, "0"}, {-2.5, "-2.5"}, {1e20, "1e+20"}, {1e-7, "1e-07"},
    };
    for (const auto& [number, text] : kCases) {
        EXPECT_EQ(ToString(number), text);
    }
    EXPECT_EQ(ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(ToString(UINT64_MAX), "18446744073709551615");
}

TEST(NumberText, EveryDoubleReadsBack) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 20'000; ++i) {
        // Taking random bits as a double spreads the numbers over the whole range of exponents.
        // About one in 2,048 is a NaN or an infinity, and as NaN differs from itself, the check
        // below lets it through.
        const auto number = std::bit_cast<double>(random());
        const String text = ToString(number);
        ASSERT_LE(text.length(), kMaxDoubleTextLength);
        ASSERT_TRUE(std::isnan(number) || text.parseDouble() == number) << text;
    }
}

// Numbers of few decimals, such as amounts, are written from their digits: the same text as the general way.
TEST(NumberText, FewDecimalsGiveTheShortestText) {
    std::mt19937_64 random(2);
    char expected[kMaxDoubleTextLength];
    for (int i = 0; i < 200'000; ++i) {
        const std::uint64_t bits = random();
        // The divisor runs from 1 to 100,000, so up to five decimals come up. With five, as in
        // 0.00005, the number has too many for the road by digits and must take the general one.
        const double scale = std::pow(10.0, static_cast<double>(bits % 6));
        double number =
            static_cast<double>(static_cast<std::int64_t>(bits >> 20) % 2'000'000'000'000) / scale;
        // Every few, a neighbour, which has no short text.
        if (i % 5 == 0) {
            number = std::nextafter(number, 0.0);
        }
        const double size = std::fabs(number);
        const bool isPlain = size == 0 || (size >= 1e-5 && size < 1e16);
        // A zero is written as 0.0 so that the library does not put a minus before a negative
        // zero, which ToString leaves out.
        const char* end = std::to_chars(expected, std::end(expected), number == 0 ? 0.0 : number,
                                        isPlain ? std::chars_format::fixed : std::chars_format::scientific)
                              .ptr;
        ASSERT_EQ(ToString(number), std::string_view(expected, end)) << number;
    }
    for (const double number : {1e9, 999999999.9999, 0.0001, -0.00015, 1e-4 * 0.5, 0.1 + 0.2, 5e-324}) {
        EXPECT_EQ(ToString(number).parseDouble(), number);
    }
}

TEST(NumberText, LenientReadersTakeTheLeadingNumber) {
    EXPECT_EQ(String(" -12.9abc").parseLLong(), -12);
    EXPECT_EQ(String("99999999999999999999").parseLLong(), INT64_MAX);
    // One digit, a word, and what a number may begin with.
    const struct {
        const char16_t* text;
        std::int64_t number;
    } cases[] = {{u"", 0},    {u"7", 7},  {u"x12", 0},     {u"_1", 0},
                 {u"/3", 0},  {u"~", 0},  {u"+5", 5},      {u"-7x", -7},
                 {u"-", 0},   {u" 8", 8}, {u"\t\n42", 42}, {u"\u3000-3", -3},
                 {u"12", 12}, {u"0", 0},  {u"\u00e97", 0}, {u"9\u00e9", 9}};
    for (const auto& test : cases) {
        EXPECT_EQ(String(test.text).parseLLong(), test.number) << String(test.text).toUtf8();
    }
    EXPECT_EQ(String("").parseInt(), 0);
    EXPECT_EQ(String("+1.5e2x").parseDouble(), 150);
    EXPECT_EQ(String("nancy").parseDouble(), 0);
    EXPECT_EQ(String("1e-999").parseDouble(), 0);
}

TEST(NumberText, TheStrictReaderKeepsIntegersExact) {
    EXPECT_EQ(ParseNumber(u" -9223372036854775808 "), Number(INT64_MIN));
    EXPECT_EQ(ParseNumber(u"18446744073709551615"), Number(UINT64_MAX));
    // One above UINT64_MAX no longer fits an integer and becomes a double, which holds 2 to the
    // 64th exactly.
    EXPECT_EQ(ParseNumber(u"18446744073709551616"), Number(0x1p64));
    for (const auto* text : {u"", u"-", u"1x", u"1 2", u"+-1", u"0x10"}) {
        EXPECT_FALSE(ParseNumber(text)) << String(text);
    }
}

// Two digits are written at a step; the text must be the library's digits with the zeros asked for ahead.
TEST(NumberText, PaddedNumbersAreTheDigitsWithLeadingZeros) {
    const auto padded = [](std::uint64_t inNumber, int inMinDigits) {
        char16_t units[kMaxIntegerTextLength + 4];
        return String(std::u16string_view(units, WritePadded(inNumber, inMinDigits, units)));
    };
    const std::tuple<std::uint64_t, int, const char*> kCases[] = {
        {0, 1, "0"},
        {7, 2, "07"},
        {10, 2, "10"},
        {99, 4, "0099"},
        {100, 1, "100"},
        {2024, 4, "2024"},
        {12345, 0, "12345"},
        {5, -3, "5"},
        {UINT64_MAX, 1, "18446744073709551615"},
        {10'000'000'000'000'000'000U, 20, "10000000000000000000"},
    };
    for (const auto& [number, digits, text] : kCases) {
        EXPECT_EQ(padded(number, digits), text) << number;
    }
    std::mt19937_64 random(3);
    for (int round = 0; round < 10'000; ++round) {
        // Without the shift nearly all numbers would have 19 or 20 digits; shifting by 0 to 63
        // bits brings up the short ones too.
        const std::uint64_t number = random() >> (random() % 64);
        const std::string digits = std::to_string(number);
        const int wanted = static_cast<int>(random() % 21);
        // Taking the larger of the two lengths before subtracting keeps the unsigned difference
        // from going below zero: 3 digits with 5 wanted give 2 zeros, 5 digits with 2 wanted give
        // none.
        const std::string expected =
            std::string(
                std::max<std::size_t>(digits.size(), static_cast<std::size_t>(wanted)) - digits.size(), '0') +
            digits;
        ASSERT_EQ(padded(number, wanted), expected.c_str()) << number << " " << wanted;
    }
}

// Doubles are written without the library's writer where they have at most four decimals; every text must be
// the library's shortest one, fixed from 1e-5 to 1e16 and with an exponent beyond, and "nan" for NaN.
TEST(NumberText, DoublesAreWrittenAsTheLibraryWritesThem) {
    // The type is left open so that a float gets the shortest text for a float: 0.1f is written
    // 0.1, while the same value as a double would need 0.10000000149011612. NaN is answered first
    // because the library may write a sign before it.
    const auto expected = [](auto inNumber) {
        if (std::isnan(inNumber)) {
            return std::string("nan");
        }
        const double size = std::fabs(inNumber);
        const bool isPlain = size == 0 || (size >= 1e-5 && size < 1e16);
        char digits[64];
        char* const end =
            std::to_chars(digits, std::end(digits), inNumber == 0 ? decltype(inNumber)(0) : inNumber,
                          isPlain ? std::chars_format::fixed : std::chars_format::scientific)
                .ptr;
        return std::string(digits, end);
    };
    // Writes the number into a bare buffer, behind a kept text and narrowed to float, against the
    // library's text for each. A failed ASSERT leaves only this lambda, so the loops that call it
    // go on.
    const auto check = [&](double inNumber) {
        char16_t units[kMaxDoubleTextLength];
        const std::string wanted = expected(inNumber);
        ASSERT_EQ(String(std::u16string_view(units, WriteDouble(inNumber, units))), wanted.c_str()) << wanted;
        String appended("kept");
        AppendDouble(inNumber, appended);
        ASSERT_EQ(appended, ("kept" + wanted).c_str());
        const auto single = static_cast<float>(inNumber);
        ASSERT_EQ(String(std::u16string_view(units, WriteFloat(single, units))), expected(single).c_str());
    };
    using Limits = std::numeric_limits<double>;
    // The ends of the fixed form matter here: 1e16 is written 1e+16, while its lower neighbour is
    // 9999999999999998. From 0x1p52 on a double has no fraction, and 0.99995 lies halfway between
    // two numbers of four decimals.
    for (const double edge : {0.0,
                              1e-5,
                              1e-4,
                              0.5,
                              1.0,
                              2.5,
                              0.1,
                              1.0 / 3,
                              99.995,
                              0.99995,
                              1e9 - 1e-4,
                              1e9,
                              1e16,
                              0x1p52,
                              0x1p53 + 2,
                              Limits::min(),
                              Limits::denorm_min(),
                              Limits::max(),
                              Limits::infinity(),
                              Limits::quiet_NaN()}) {
        for (const double near :
             {edge, std::nextafter(edge, 0.0), std::nextafter(edge, Limits::infinity())}) {
            check(near);
            check(-near);
        }
    }
    std::mt19937_64 random(11);
    for (int round = 0; round < 300'000; ++round) {
        const auto digits = static_cast<std::int64_t>(random() % 10'000'000'000'000);
        // Up to six decimals come up, so both the road for at most four and the library's writer
        // behind it are reached.
        const double decimal =
            static_cast<double>(digits) / std::pow(10.0, static_cast<double>(random() % 7));
        double number = 0;
        switch (round % 4) {
            case 0: number = std::bit_cast<double>(random()); break;
            case 1: number = decimal; break;
            // Beside a short decimal, and on a half of its last ten-thousandth.
            case 2: number = std::nextafter(decimal, random() % 2 == 0 ? 0.0 : Limits::infinity()); break;
            default: number = (static_cast<double>(digits % 100'000'000'000) + 0.5) / 1e4; break;
        }
        check(random() % 2 == 0 ? number : -number);
    }
}

TEST(NumberText, SignedNumbersAreTheLibrarysDigits) {
    const auto written = [](std::int64_t inNumber) {
        char16_t units[kMaxIntegerTextLength];
        return String(std::u16string_view(units, WriteSigned(inNumber, units)));
    };
    std::mt19937_64 random(5);
    for (int round = 0; round < 10'000; ++round) {
        const auto number = static_cast<std::int64_t>(random()) >> (random() % 64);
        ASSERT_EQ(written(number), std::to_string(number).c_str());
    }
    // INT64_MIN has no positive counterpart in 64 bits, so a writer that just negates the number
    // would overflow.
    for (const std::int64_t edge : {INT64_MIN, INT64_MIN + 1, std::int64_t{-1}, std::int64_t{0}, INT64_MAX}) {
        EXPECT_EQ(written(edge), std::to_string(edge).c_str());
    }
}

// Short decimals are read without the library's reader; the double must be the one it gives, bit for bit.
TEST(NumberText, ShortDecimalsReadAsTheLibraryReadsThem) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 20'000; ++round) {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int digit = 0; digit < digits; ++digit) {
            text += static_cast<char>('0' + random() % 10);
        }
        // The point goes 0 to digits places from the end, so it can come first or last among the
        // digits but not before the minus: in -123 the farthest is -.123. With a point in it, even
        // a whole number must be read as a double.
        text.insert(text.size() - static_cast<std::size_t>(random() % (digits + 1)), ".");
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<Number> number = ParseNumber(String(text).view());
        ASSERT_TRUE(number) << text;
        ASSERT_TRUE(std::holds_alternative<double>(*number)) << text;
        // Comparing bits tells -0.0 from 0.0, which == would not, and catches a result that is off
        // in the last place.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(*number)),
                  std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

// Integers and decimals without an exponent are read by a shorter road: what it gives must be the library's
// reading, in the form that holds it, and a text it refuses must go on to the full reader.
TEST(NumberText, PlainNumbersReadAsTheLibraryReadsThem) {
    std::mt19937_64 random(13);
    for (int round = 0; round < 40'000; ++round) {
        const int digits = static_cast<int>(random() % 22);
        std::string text = random() % 4 == 0 ? "-" : random() % 8 == 0 ? "+" : "";
        for (int digit = 0; digit < digits; ++digit) {
            text += static_cast<char>('0' + random() % 10);
        }
        const bool hasPoint = random() % 2 == 0;
        if (hasPoint) {
            text.insert(text.size() - static_cast<std::size_t>(random() % (digits + 1)), ".");
        }
        const std::optional<Number> number = ParseNumber(String(text).view());
        // std::from_chars refuses a leading plus, which ParseNumber takes, so the reference reads
        // the text without it.
        const std::string bare = text.starts_with('+') ? text.substr(1) : text;
        const char* const first = bare.data();
        const char* const last = first + bare.size();
        std::int64_t integer = 0;
        std::uint64_t large = 0;
        double real = 0;
        if (digits == 0) {
            EXPECT_FALSE(number) << text;
        } else if (!hasPoint && std::from_chars(first, last, integer).ec == std::errc()) {
            ASSERT_TRUE(number && std::holds_alternative<std::int64_t>(*number)) << text;
            EXPECT_EQ(std::get<std::int64_t>(*number), integer) << text;
        } else if (!hasPoint && !bare.starts_with('-') &&
                   std::from_chars(first, last, large).ec == std::errc()) {
            ASSERT_TRUE(number && std::holds_alternative<std::uint64_t>(*number)) << text;
            EXPECT_EQ(std::get<std::uint64_t>(*number), large) << text;
        } else {
            // What is left has a point or fits neither integer type: above UINT64_MAX, or below
            // INT64_MIN, as the unsigned reading is not tried after a minus.
            std::from_chars(first, last, real);
            ASSERT_TRUE(number && std::holds_alternative<double>(*number)) << text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(*number)),
                      std::bit_cast<std::uint64_t>(real))
                << text;
        }
    }
    for (const std::u16string_view refused : {u".", u"-", u"+-1", u"1.2.3", u"1e", u"12x", u"1 2"}) {
        EXPECT_FALSE(ParseNumber(refused)) << std::string(refused.begin(), refused.end());
    }
    EXPECT_EQ(ParseNumber(u" -12 "), Number(std::int64_t{-12}));
    EXPECT_EQ(ParseNumber(u"1e3"), Number(1000.0));
}

TEST(StringTest, WellFormedTextGoesToUtf8AsTheLibraryWritesIt) {
    for (const std::u16string_view text :
         {u"", u"ascii only", u"exactly8", u"sixteen units ok", u"caf\u00e9 and more than eight units",
          u"\u4e2d\u6587 twelve, \u00fc", u"pair \U0001F600 at nine", u"12345678\U0001F600"}) {
        std::string utf8 = "kept";
        EXPECT_TRUE(AppendWellFormedUtf8(text, utf8));
        EXPECT_EQ(utf8, "kept" + ToUtf8(text));
    }
    for (const std::u16string_view lone : {u"lone \xD800 high", u"lone low \xDC00", u"ends high \xD83D"}) {
        // A lone surrogate is refused and must leave the target as it was, even where well-formed
        // units stood before it.
        std::string utf8 = "kept";
        EXPECT_FALSE(AppendWellFormedUtf8(lone, utf8));
        EXPECT_EQ(utf8, "kept");
    }
}

// The ASCII roads go sixteen at a step; a unit that is not ASCII must be seen wherever it lies.
TEST(StringTest, AsciiRoadsSeeAUnitBeyondAsciiAtEveryPlace) {
    // 40 characters make two steps of sixteen and a rest of eight, so the loop over places below
    // reaches both the steps and the tail.
    const std::string ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    std::vector<char16_t> units(ascii.begin(), ascii.end());
    std::vector<char16_t> widened(ascii.size());
    EXPECT_TRUE(WidenAscii(ascii, widened.data()));
    EXPECT_EQ(widened, units);
    std::string utf8 = "kept";
    // The units are handed over as raw bytes, which is UTF-16LE only on a little-endian machine.
    // Below, three bytes are refused, as they end in half a unit.
    EXPECT_TRUE(AppendAsciiOfUtf16LE({reinterpret_cast<const char*>(units.data()), units.size() * 2}, utf8));
    EXPECT_EQ(utf8, "kept" + ascii);
    EXPECT_FALSE(AppendAsciiOfUtf16LE("odd", utf8));
    for (std::size_t place = 0; place < ascii.size(); ++place) {
        std::string bytes = ascii;
        bytes[place] = '\xC3';
        EXPECT_FALSE(WidenAscii(bytes, widened.data())) << place;
        // 0x80 is the first unit beyond ASCII. 0x100 and 0x4E2D have the low bytes 0x00 and 0x2D,
        // which look like ASCII on their own, so the high byte must be looked at too.
        for (const char16_t unit : {u'\u0080', u'\u00e9', u'\u0100', u'\u4e2d'}) {
            std::u16string text(units.begin(), units.end());
            text[place] = unit;
            std::string narrow = "kept";
            EXPECT_FALSE(
                AppendAsciiOfUtf16LE({reinterpret_cast<const char*>(text.data()), text.size() * 2}, narrow));
            EXPECT_EQ(narrow, "kept");
            std::string expected;
            ASSERT_TRUE(AppendWellFormedUtf8(text, expected));
            EXPECT_EQ(ToUtf8(text), expected) << place;
            // The unit stands once in the text, so a search from the next place on finds nothing;
            // at place 39 that start is the end of the text.
            EXPECT_EQ(String(text).find(unit), static_cast<int>(place));
            EXPECT_EQ(String(text).find(unit, static_cast<int>(place) + 1), String::kNotFound);
        }
    }
}

}  // namespace
}  // namespace ork
