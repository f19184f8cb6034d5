/*
 * Checks the text layer mostly by holding a fast path against a slower answer that can be relied
 * on. Collator comparisons and leading weights are measured against ICU sort keys, a collator that
 * opens late against one opened at once, and the text searches and LIKE against naive matchers
 * written here. The random texts come from fixed seeds, and a failure prints the texts it failed
 * on. The other tests pin worked examples for conversion, word breaks, regular expressions and
 * formatting. Objects that are kept per thread are changed only on a thread of their own, so that
 * one test does not disturb the next.
 */
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "ZShared/Unicode/CollatedSearch.h"
#include "ZShared/Unicode/Collator_ICU.h"
#include "ZShared/Unicode/I_BreakIterator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/I_ValueFormater.h"
#include "ZShared/Unicode/RegExp_ICU.h"
#include "ZShared/Unicode/TextMatching.h"
#include "tests/Support/ExpectError.h"

namespace ork {
namespace {

// Without an attribute the call puts kDefault on the strength, so one path serves both uses. A
// refused attribute is reported with EXPECT rather than ASSERT, because ASSERT returns without a
// value and cannot stand in a function that returns one.
std::unique_ptr<I_Collator> MakeCollator(const char* inLocale,
                                         EColAttribute inAttribute = EColAttribute::kStrength,
                                         EColAttributeValue inValue = EColAttributeValue::kDefault) {
    auto collator = CreateLocale(inLocale)->CreateCollator();
    EXPECT_TRUE(collator->put_Attribute(inAttribute, inValue));
    return collator;
}

// The keys are appended, so each text needs an empty vector of its own. Vectors of unsigned bytes
// order lexicographically, as sort keys are meant to be compared. The result is exactly -1, 0 or
// 1, and the tests that compare it for equality thereby hold Compare to these three values too.
int CompareBySortKeys(const I_Collator& inCollator, std::u16string_view inLeft, std::u16string_view inRight) {
    std::vector<std::uint8_t> left;
    std::vector<std::uint8_t> right;
    inCollator.AppendSortKey(inLeft, left);
    inCollator.AppendSortKey(inRight, right);
    return (left > right) - (left < right);
}

/// Collators of several locales and attributes, en_US first, that the shortcuts are held against.
std::vector<std::unique_ptr<I_Collator>> MakeSortKeyCollators() {
    // The order matters at the front only: the ASCII sweep takes the first collator by its index.
    // Czech sorts "ch" as one letter and Danish sorts "aa" as "å", so a shortcut that weighs ASCII
    // unit by unit would go wrong there. Primary strength drops case and accents, numeric
    // collation reads digits as numbers, and shifting takes punctuation out of the first levels.
    std::vector<std::unique_ptr<I_Collator>> collators;
    collators.push_back(MakeCollator("en_US"));
    collators.push_back(MakeCollator("cs"));
    collators.push_back(MakeCollator("da"));
    collators.push_back(MakeCollator("en", EColAttribute::kStrength, EColAttributeValue::kPrimary));
    collators.push_back(MakeCollator("en", EColAttribute::kNumericCollation, EColAttributeValue::kOn));
    collators.push_back(MakeCollator("en", EColAttribute::kAlternateHandling, EColAttributeValue::kShifted));
    return collators;
}

// Sort keys come from ICU alone, so they check the shortcut that Compare takes for ASCII.
TEST(Collator, CompareAgreesWithSortKeys) {
    std::vector<std::unique_ptr<I_Collator>> collators = MakeSortKeyCollators();
    collators.push_back(MakeCollator("ru"));
    // The fixed seed gives the same sequence of numbers on each run, so a failing pair can be met
    // again.
    std::mt19937 random(7);
    const auto makeText = [&] {
        // Each unit is there to upset a shortcut: "c" and "h" join in Czech, the combining acute
        // changes the letter before it, U+0001 is ignored in collation and "ß" weighs like two
        // letters. With at most four units a text, empty and equal texts also turn up.
        constexpr std::u16string_view kUnits = u"aAchHlL019 _-.é\u0301\u00B7\u0001ß";
        String text;
        for (auto count = random() % 5; count > 0; --count) {
            text.append(kUnits[random() % kUnits.size()]);
        }
        return text;
    };
    for (const auto& collator : collators) {
        for (int i = 0; i < 10'000; ++i) {
            const String left = makeText();
            const String right = makeText();
            ASSERT_EQ(collator->Compare(left, right), CompareBySortKeys(*collator, left, right))
                << left << " | " << right;
        }
    }
    // All 16,384 pairs of single ASCII units, the zero included. The views are built from a
    // pointer and a length of 1, since a zero unit taken as a terminator would make the text
    // empty.
    for (char16_t left = 0; left < 128; ++left) {
        for (char16_t right = 0; right < 128; ++right) {
            ASSERT_EQ(collators[0]->Compare({&left, 1}, {&right, 1}),
                      CompareBySortKeys(*collators[0], {&left, 1}, {&right, 1}));
        }
    }
}

// Where punctuation is shifted or accents weigh from the end, ICU's own comparison weighs the marks after a
// completely ignorable character otherwise than its sort keys, and is not transitive on the first three
// texts: an index searched by it let in a text equal to one that its unique key held.
TEST(Collator, CompareAgreesWithSortKeysAfterIgnorableCharacters) {
    struct Case {
        const char* locale;
        std::vector<std::pair<EColAttribute, EColAttributeValue>> attributes;
        std::u16string_view left;
        std::u16string_view right;
    };
    using enum EColAttribute;
    using enum EColAttributeValue;
    // The first three rows pair the same three texts in each way, under the same attributes, which
    // is what a break in transitivity needs to show. The fr_CA row sets no attribute because that
    // locale weighs accents from the end by its own rules.
    const Case kCases[] = {
        {"de_DE",
         {{kStrength, kSecondary}, {kAlternateHandling, kShifted}, {kFrenchCollation, kOn}},
         u".\u00C9",
         u".\u200B\u0308\u0323\u00E9"},
        {"de_DE",
         {{kStrength, kSecondary}, {kAlternateHandling, kShifted}, {kFrenchCollation, kOn}},
         u"\u00E9",
         u".\u200B\u0308\u0323\u00E9"},
        {"de_DE",
         {{kStrength, kSecondary}, {kAlternateHandling, kShifted}, {kFrenchCollation, kOn}},
         u".\u00C9",
         u"\u00E9"},
        {"de_DE", {{kStrength, kSecondary}, {kAlternateHandling, kShifted}}, u".\u00AD\u0323", u"."},
        {"en", {{kAlternateHandling, kShifted}}, u"-\u200B\u0323\u00AD-", u"-"},
        {"fr_CA", {}, u"\u0308\u00AD\u0301", u"\u0308"},
        {"de_DE", {{kFrenchCollation, kOn}}, u"\u0323\u200B\u0301", u"\u0323"},
    };
    for (const Case& test : kCases) {
        const std::unique_ptr<I_Collator> collator = MakeCollator(test.locale);
        for (const auto& [attribute, value] : test.attributes) {
            // An assertion stops the test here, since a comparison under half of the attributes
            // would prove nothing about the case.
            ASSERT_TRUE(collator->put_Attribute(attribute, value));
        }
        EXPECT_EQ(collator->Compare(test.left, test.right),
                  CompareBySortKeys(*collator, test.left, test.right))
            << test.locale << ": " << String(test.left) << " | " << String(test.right);
    }
}

// Where two texts' leading weights differ, they order as ICU's sort keys do; texts of up to twelve units,
// most of them names, reach past the characters that the weights take.
TEST(Collator, LeadingWeightsAgreeWithSortKeys) {
    const std::vector<std::unique_ptr<I_Collator>> collators = MakeSortKeyCollators();
    std::mt19937 random(8);
    const auto makeText = [&] {
        // Three times in four a unit comes from the first ten, "tT0019._aA", so many texts share a
        // beginning and differ late. The fourth time it may be any unit, among them the accents
        // that are not ASCII.
        constexpr std::u16string_view kUnits = u"tT0019._aAchHzZ -~é\u0301";
        String text;
        for (auto count = random() % 13; count > 0; --count) {
            text.append(kUnits[random() % (random() % 4 == 0 ? kUnits.size() : 10)]);
        }
        return text;
    };
    int decided = 0;
    for (const auto& collator : collators) {
        for (int i = 0; i < 10'000; ++i) {
            const String left = makeText();
            const String right = makeText();
            const std::uint64_t leftWeights = collator->GetLeadingWeights(left);
            const std::uint64_t rightWeights = collator->GetLeadingWeights(right);
            // A weight of zero gives no answer and equal weights leave the order open, so neither
            // is checked. Only two different weights that are both nonzero claim an order, and
            // that claim must be the one the full sort keys give.
            if (leftWeights != 0 && rightWeights != 0 && leftWeights != rightWeights) {
                ++decided;
                ASSERT_EQ(leftWeights < rightWeights ? -1 : 1, CompareBySortKeys(*collator, left, right))
                    << left << " | " << right;
            }
        }
    }
    // Guards against a test that passes by checking nothing: if GetLeadingWeights returned zero
    // for nearly every text, no assertion above would fail. Six collators with 10,000 pairs each
    // make 60,000 pairs, of which more than a sixth must be decided.
    EXPECT_GT(decided, 10'000);
}

// A clone starts equal to its source but is independent of it: the strength set on the copy
// changes what the copy finds and leaves the original as it was.
TEST(Collator, FindsAndKnowsItsEquals) {
    const auto collator = MakeCollator("en");
    const auto copy = collator->Clone();
    EXPECT_TRUE(collator->IsEqual(copy.get()));
    EXPECT_FALSE(collator->IsEqual(MakeCollator("cs").get()));
    // kOn is a value for switches and no strength, so it is refused with false.
    EXPECT_FALSE(copy->put_Attribute(EColAttribute::kStrength, EColAttributeValue::kOn));
    copy->put_Attribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    EXPECT_FALSE(collator->IsEqual(copy.get()));
    // At primary strength "É" and "e" are the same letter, so the match is at unit 1. The original
    // still tells them apart and finds nothing.
    EXPECT_EQ(copy->Find(u"aÉc", u"e"), 1);
    EXPECT_EQ(collator->Find(u"aÉc", u"e"), -1);
}

/// A collator opened in ICU at once, which a collator of the root's order must answer as.
Collator_ICU OpenedCollator(const char* inLocale) {
    // ICU reports a fallback to another locale's data as a warning, which U_SUCCESS accepts. Names
    // that ICU has no collation data for can therefore be opened here too.
    UErrorCode status = U_ZERO_ERROR;
    Collator_ICU::Handle handle(IcuI18n().ucol_open(inLocale, &status));
    EXPECT_TRUE(U_SUCCESS(status)) << inLocale;
    return Collator_ICU(std::move(handle));
}

// Every locale that is taken to sort as the root does in ICU: the same order, attributes and rules.
TEST(Collator, ALocaleTakenToSortAsTheRootDoesSoInIcu) {
    // Names that ICU does not list itself: unknown languages and regions, odd case, a hyphen for
    // the underscore, a keyword. They are only candidates; the ones that must or must not be taken
    // are asserted after the loop.
    std::vector<std::string> names = {"",
                                      "root",
                                      "en",
                                      "en_US",
                                      "EN_us",
                                      "en_XX",
                                      "xx",
                                      "xx_YY",
                                      "de",
                                      "en-US",
                                      "en@collation=phonebook",
                                      "en_US_POSIX",
                                      "sr_Latn",
                                      "sh"};
    for (std::int32_t i = 0; i < uloc_countAvailable(); ++i) {
        names.emplace_back(uloc_getAvailable(i));
    }
    int sortingAsRoot = 0;
    for (const std::string& name : names) {
        // A locale that is not taken for the root is passed over, even if ICU would sort it the
        // same. Missing one costs only speed, while taking one wrongly would change the order of
        // texts.
        if (!SortsAsRootCollation(name.c_str())) {
            continue;
        }
        ++sortingAsRoot;
        SCOPED_TRACE(name);
        const Collator_ICU opened = OpenedCollator(name.c_str());
        // The same attributes and no rules, no tailored characters and no reordering.
        EXPECT_TRUE(OpenedCollator("").IsEqual(&opened));
        EXPECT_TRUE(opened.get_HasPlainAscii());
    }
    // The loop would pass if no name were taken at all, so a fair number of them must have gone
    // through it.
    EXPECT_GT(sortingAsRoot, 100);
    for (const char* name : {"en_US", "", "en_XX"}) {
        EXPECT_TRUE(SortsAsRootCollation(name)) << name;
    }
    for (const char* name : {"da", "en_US_POSIX", "xx_YY", "en-US", "en@collation=phonebook", "uz_Cyrl"}) {
        EXPECT_FALSE(SortsAsRootCollation(name)) << name;
    }
}

// A collator of the root's order keeps its attributes without ICU, and opens when a text needs ICU: what it
// answers on the way is what an opened collator answers.
TEST(Collator, OfTheRootsOrderAnswersAsOneOpenedAtOnce) {
    // Each attribute is tried with each value from -1 up, also with values it does not accept. The
    // collator that has not opened must then refuse exactly what ICU refuses, as the comparison of
    // the two put_Attribute results demands.
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        for (int value = -1; value <= static_cast<int>(EColAttributeValue::kUpperFirst); ++value) {
            SCOPED_TRACE(testing::Message() << "attribute " << number << ", value " << value);
            Collator_ICU waiting("en_US");
            Collator_ICU opened = OpenedCollator("en_US");
            ASSERT_TRUE(waiting.get_SortsAsRoot());
            const auto put = static_cast<EColAttributeValue>(value);
            ASSERT_EQ(waiting.put_Attribute(attribute, put), opened.put_Attribute(attribute, put));
            // Cloned after the attribute is put and before anything opens, so the copy has to take
            // over attributes that are not yet in an ICU collator.
            const auto copy = waiting.Clone();
            for (int other = 0; other < kColAttributeCount; ++other) {
                const auto asked = static_cast<EColAttribute>(other);
                ASSERT_EQ(waiting.get_Attribute(asked), opened.get_Attribute(asked));
                ASSERT_EQ(copy->get_Attribute(asked), opened.get_Attribute(asked));
            }
            EXPECT_TRUE(waiting.IsEqual(&opened));
            EXPECT_TRUE(opened.IsEqual(copy.get()));
            EXPECT_EQ(waiting.get_HasPlainAscii(), opened.get_HasPlainAscii());
            // Must stand before the first Compare. It shows that putting and reading attributes,
            // cloning and testing for equality have all been answered without opening ICU's
            // collator.
            EXPECT_FALSE(waiting.get_IsOpen());
            // The pairs are chosen so that attributes show in the answer: case, accents, digits of
            // another script, punctuation, and "x10" against "x9", which changes sides when
            // numbers are compared by value.
            for (const auto& [left, right] :
                 {std::pair(u"a", u"B"), std::pair(u"é", u"e"), std::pair(u"1", u"١"),
                  std::pair(u"ab", u"a-b"), std::pair(u"x10", u"x9")}) {
                ASSERT_EQ(waiting.Compare(left, right), opened.Compare(left, right)) << String(left);
                ASSERT_EQ(copy->Compare(left, right), opened.Compare(left, right)) << String(left);
            }
            // At least one of the pairs has needed ICU by now, so the attributes kept until then
            // have been handed over, and the equal answers above show that none was lost.
            EXPECT_TRUE(waiting.get_IsOpen());
            // Once open, a change reaches ICU's collator as well.
            waiting.put_Attribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
            // At primary strength "a" and "á" are equal whatever the attribute under test was set
            // to, so a zero proves that the change has taken effect.
            opened.put_Attribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
            EXPECT_EQ(waiting.Compare(u"a", u"á"), 0);
            EXPECT_EQ(opened.Compare(u"a", u"á"), 0);
        }
    }
    // The reverse case: Danish has an order of its own and must neither count as the root's nor
    // equal a collator that does.
    EXPECT_FALSE(Collator_ICU("en_US").IsEqual(CreateLocale("da")->CreateCollator().get()));
    EXPECT_FALSE(Collator_ICU("da").get_SortsAsRoot());
}

// Compare is const and yet opens the collator on first use, so several threads may arrive at that
// step together. No comparison is made before the threads start, as it would open the collator
// early and leave nothing to race for.
TEST(Collator, OfTheRootsOrderOpensOnceForThreadsThatCompareAtOnce) {
    const Collator_ICU waiting("en");
    const Collator_ICU opened = OpenedCollator("en");
    std::vector<int> orders(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of a vector that no longer grows, so the results need no lock; they
        // are read after the joins.
        threads.emplace_back([&, i] { orders[i] = waiting.Compare(u"é", i % 2 ? u"f" : u"e"); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i], opened.Compare(u"é", i % 2 ? u"f" : u"e"));
    }
}

TEST(CollatedSearch, AsciiShortcutAgreesWithIcu) {
    using enum EColAttributeValue;
    // Short texts that serve both as pattern and as text. They differ in case, hold spaces and
    // hyphens, and contain one another, as "xABc" does "abc" when case is ignored, so matches and
    // misses both occur at the various strengths.
    constexpr std::u16string_view kTexts[] = {u"abc", u"xABc", u"a b-c", u"B", u"bC",
                                              u" ",   u"-",    u"12",    u"2"};
    const auto collator = MakeCollator("en");
    for (const auto strength : {kPrimary, kSecondary, kTertiary, kIdentical}) {
        for (const auto caseLevel : {kOff, kOn}) {
            collator->put_Attribute(EColAttribute::kStrength, strength);
            collator->put_Attribute(EColAttribute::kCaseLevel, caseLevel);
            // Made anew for each setting, after the attributes are put, so that no search is left
            // over from the setting before.
            CollatedSearch search(*collator);
            for (const auto pattern : kTexts) {
                for (const auto text : kTexts) {
                    // A letter that no pattern has sends the same search through ICU.
                    EXPECT_EQ(search.Find(text, pattern), search.Find(String(text) + u"ж", pattern));
                }
            }
        }
    }
}

TEST(CollatedSearch, AnEmptyTextAfterAMatchContainsOnlyTheEmptyPattern) {
    const auto collator = MakeCollator("en");
    // One search object serves all four calls, because the point is what it keeps from one text to
    // the next.
    CollatedSearch search(*collator);
    // ICU refuses an empty text and would go on searching the one before.
    EXPECT_EQ(search.Find(u"жa", u"ж"), 0);
    EXPECT_EQ(search.Find(u"", u"ж"), -1);
    EXPECT_EQ(search.Find(u"", u""), 0);
    // After the empty text the search must take up a new text properly: the match is at unit 1,
    // and not at 0 as in the first text.
    EXPECT_EQ(search.Find(u"bж", u"ж"), 1);
}

TEST(Locale, MapsCaseByItsLanguageAndIsNeverPosix) {
    // Turkish has a dotted capital for "i", where other languages give "I".
    EXPECT_EQ(CreateLocale("tr")->ToUpper(u"i"), u"İ");
    // Title case also lowers the rest of each word, so "WORDS" becomes "Words".
    EXPECT_EQ(CreateLocale("en")->ToTitle(u"two WORDS"), "Two Words");
    // With no collator given, "a" still sorts before "B". An order by code units, as POSIX has it,
    // would put "B" (0x42) before "a" (0x61).
    EXPECT_LT(CollateText(u"a", u"B", nullptr), 0);
}

TEST(SystemLocalizable, EachThreadHasItsOwn) {
    smart_ptr<I_Localizable> otherExclusive;
    smart_ptr<I_Localizable> otherShared;
    // The pointers live outside the thread, so both objects can be compared with this thread's
    // after the other has ended. The join comes first, as the lambda writes to them.
    std::thread([&] {
        otherExclusive = GetLocalizableSys_Exclusive();
        otherShared = GetLocalizableSys_Shared();
    }).join();
    // The exclusive object belongs to one thread, while the shared one is the same object for
    // both.
    EXPECT_NE(otherExclusive.get(), GetLocalizableSys_Exclusive().get());
    EXPECT_EQ(otherShared.get(), GetLocalizableSys_Shared().get());
}

TEST(Localizable, ConvertsIntoCallersBuffersWithTheRightConverter) {
    const auto latin1 = CreateConverter("ISO-8859-1");
    struct Case {
        const char* bytes;
        std::ptrdiff_t length;
        I_Converter* converter;
        std::ptrdiff_t capacity;
        std::u16string_view written;
        bool terminated;
    };
    // The length is -1 for bytes that end at a zero, and a null converter means the default. The
    // capacity counts char16_t units and includes the closing zero, which is written only if there
    // is room left for it.
    const Case cases[] = {
        {"a\xC3\xA9", -1, nullptr, 8, u"a\u00E9", true},   // UTF-8 by default, up to the zero
        {"a\xC3\xA9x", 3, nullptr, 8, u"a\u00E9", true},   // a given length
        {"a\xC3\xA9", -1, nullptr, 2, u"a\u00E9", false},  // fits exactly: no room for the zero
        {"a\xC3\xA9", -1, nullptr, 1, u"a", false},        // too long: the buffer is full
        {"\xE9", -1, latin1.get(), 4, u"\u00E9", true},    // the converter given
        {"", 0, nullptr, 4, u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        char16_t text[8];
        // The filler shows what was not written: a "#" right after the text means that no zero was
        // put there.
        std::fill(std::begin(text), std::end(text), u'#');
        const char16_t* end =
            GetLocalizableSys_Exclusive()->ConvertToUTF16(c.bytes, c.length, text, c.capacity, c.converter);
        // The returned pointer is the end of the text and does not take in the closing zero, so
        // the difference is the number of units written.
        EXPECT_EQ(std::u16string_view(text, end - text), c.written);
        EXPECT_EQ(text[c.written.size()], c.terminated ? u'\0' : u'#');
    }

    char bytes[4];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    const smart_ptr<I_Localizable> system = GetLocalizableSys_Exclusive();
    // "é" takes two bytes in UTF-8 and fills the two allowed exactly. The third byte must keep its
    // filler, since a closing zero there would lie beyond the capacity.
    EXPECT_EQ(std::string_view(bytes, system->ConvertFromUTF16(u"\u00E9", -1, bytes, 2)), "\xC3\xA9");
    EXPECT_EQ(bytes[2], '#');
    // Two units become three bytes, which leaves the fourth for the zero; the next check relies on
    // it when it reads the buffer as a terminated string.
    EXPECT_EQ(system->ConvertFromUTF16(u"\u00E9x", 2, bytes, 4) - bytes, 3);
    EXPECT_EQ(std::string_view(bytes), "\xC3\xA9x");
    // With room for one byte of the two, the buffer is reported as full.
    EXPECT_EQ(system->ConvertFromUTF16(u"\u00E9", 1, bytes, 1) - bytes, 1);
    EXPECT_EQ(std::string_view(bytes, system->ConvertFromUTF16(u"\u00E9", 1, bytes, 4, latin1.get())),
              "\xE9");

    // The object's own I/O encoding comes before the system's.
    std::thread([] {
        // Done on a thread of its own because the encoding stays with that thread's object; set on
        // the test's thread it would change the default for the tests that follow. The byte E9
        // alone is not valid UTF-8, so "é" can only come from the encoding put here.
        const smart_ptr<I_Localizable> own = GetLocalizableSys_Exclusive();
        own->put_IOEncoding("ISO-8859-1");
        char16_t text[4];
        EXPECT_EQ(std::u16string_view(text, own->ConvertToUTF16("\xE9", 1, text, 4)), u"\u00E9");
    }).join();
}

TEST(Converter, CutsAtCharactersAndWritesNoByteOrderMark) {
    char bytes[6];
    // The three characters take 1, 2 and 4 bytes, seven in all for a buffer of six. The emoji is
    // left out whole, so the count is 3 and not 6.
    EXPECT_EQ(CreateConverter()->FromUnicode(u"aé😀", std::span(bytes)), 3U);
    std::string encoded;
    CreateConverter("UTF-16")->FromUnicode(u"a", encoded);
    // The length is given because the second byte is a zero, at which a plain literal would end.
    EXPECT_EQ(encoded, std::string("a\0", 2));
    // UTF-16 is how the text already lies in memory, so its bytes can be used as they are.
    EXPECT_FALSE(CreateConverter("UTF-16")->get_NeedsConversion());
    EXPECT_EQ(DetectUnicodeSignature("\xEF\xBB\xBFx")->length, 3U);
}

TEST(Converter, CarriesAnUnfinishedCharacterToTheNextPiece) {
    const auto converter = CreateConverter("utf8");
    String text;
    // The bytes E2 82 begin a character of three bytes. As false says that more will follow, the
    // converter keeps them and gives only "a"; AC then completes the "€", and true marks the last
    // piece.
    converter->ToUnicodePiece("a\xE2\x82", false, text);
    converter->ToUnicodePiece("\xAC", true, text);
    EXPECT_EQ(text, u"a€");
}

TEST(Converter, OfAnUnknownEncodingConvertsNothing) {
    // An unknown name still gives a converter that can be called, so a caller learns of it from
    // the type and not from a null pointer. Both conversions leave their output empty.
    const auto converter = CreateConverter("no such encoding");
    EXPECT_EQ(converter->get_Type(), EConverterType::kUnsupported);
    String text;
    std::string bytes;
    converter->ToUnicode("abc", text);
    converter->FromUnicode(u"abc", bytes);
    EXPECT_TRUE(text.isEmpty() && bytes.empty());
    EXPECT_FALSE(GetAvailableEncodings("MIME").empty());
}

TEST(BreakIterator, GivesWordBoundaries) {
    const auto words = CreateBreakIterator(nullptr);
    // The first text has other boundaries than the second, so any that survived the change of text
    // would show in the result.
    words->put_Text(u"an earlier text");
    words->put_Text(u"two words");
    std::vector<int> boundaries;
    for (int at = words->First(); at != I_BreakIterator::kDone; at = words->Next()) {
        boundaries.push_back(at);
    }
    // "two" spans 0 to 3, the space 3 to 4 and "words" 4 to 9. The start and the end count as
    // boundaries, and kDone ends the walk without being one.
    EXPECT_EQ(boundaries, (std::vector{0, 3, 4, 9}));
}

TEST(RegExp, FindsAndReplaces) {
    RegExp_ICU expression;
    String result;
    // A pattern that does not compile is reported by false. The object then has no expression, and
    // Find and Replace answer false as well instead of failing.
    EXPECT_FALSE(expression.Open(u"("));
    EXPECT_FALSE(expression.Find(u"("));
    EXPECT_FALSE(expression.Replace(u"a", u"b", result));

    ASSERT_TRUE(expression.Open(u"(\\d)"));
    EXPECT_TRUE(expression.Find(u"a1"));
    EXPECT_FALSE(expression.Find(u""));
    EXPECT_TRUE(expression.Replace(u"1234", u"<$1>", result));
    EXPECT_EQ(result, "<1><2><3><4>");
    // The last argument bounds the length of the result and not the number of replacements: 3
    // leaves the first three units, "<1>". The result also replaces what the string held from the
    // call before.
    EXPECT_TRUE(expression.Replace(u"1234", u"<$1>", result, 3));
    EXPECT_EQ(result, "<1>");
}

TEST(RegExp, GivesUpOnEndlessBacktracking) {
    RegExp_ICU expression;
    // The nested repeats can divide forty "a" in about 2^39 ways, and without a "b" at the end
    // each of them fails. The search has to be broken off by a limit, as it would not end in
    // useful time.
    ASSERT_TRUE(expression.Open(u"(a+)+b"));
    const std::u16string text(40, u'a');
    String result;
    EXPECT_ERROR(ERR_INTERRUPT_QUERY, expression.Replace(text, u"x", result));
    // Caught by hand because the error's argument is examined as well as its code: it has to name
    // the pattern, so that a user can tell which expression ran away.
    try {
        expression.Find(text);
        ADD_FAILURE() << "the search ended";
    } catch (const xException& error) {
        EXPECT_EQ(error.get_ErrorCode(), ERR_INTERRUPT_QUERY);
        EXPECT_NE(std::u16string_view(error.get_Argument(1)).find(u"(a+)+b"), std::u16string_view::npos);
    }
    // The same expression must still work after a search was broken off. With the "b" in place it
    // matches.
    EXPECT_TRUE(expression.Find(text + u"b"));
}

TEST(Like, MatchesWildcardsAndEscapes) {
    // Some rows fix less obvious rules. "_" stands for one UTF-16 unit, so the emoji needs two of
    // them. An escape at the end of a pattern matches nothing, not even a backslash in the text.
    // "%" may stand for no units at all, also in an empty text.
    const std::tuple<const char16_t*, const char16_t*, bool> kCases[] = {
        {u"", u"%%", true},       {u"a", u"", false},         {u"abc", u"a_c", true},
        {u"abbc", u"a_c", false}, {u"ba", u"%b", false},      {u"xab", u"%_b", true},
        {u"aab", u"%ab", true},   {u"100%", u"100\\%", true}, {u"1000", u"100\\%", false},
        {u"ab%", u"%\\%", true},  {u"a", u"a\\", false},      {u"a\\", u"a\\", false},
        {u"😀", u"__", true},      {u"abcbd", u"a%b%d", true}, {u"Abc", u"a%", false},
    };
    for (const auto& [text, pattern, matches] : kCases) {
        EXPECT_EQ(MatchLike(text, pattern, u'\\'), matches) << String(text) << " LIKE " << String(pattern);
    }
    // Five thousand "%a" and then a "b" that the text lacks. A matcher that tried all the ways to
    // spread the "a" would never end, and one that recursed for each "%" would go thousands of
    // calls deep.
    String pattern;
    for (int i = 0; i < 5000; ++i) {
        pattern += u"%a";
    }
    EXPECT_FALSE(MatchLike(String(10'000, u'a'), pattern + u"b", u'\\'));
}

// The plain rule that the fast search is measured by. The sum in the loop's condition avoids
// subtracting the sizes, which would wrap around to a huge number when the part is longer than the
// text. An empty part is contained in any text.
bool PlainContains(std::u16string_view inText, std::u16string_view inPart) {
    for (std::size_t at = 0; at + inPart.size() <= inText.size(); ++at) {
        if (std::equal(inPart.begin(), inPart.end(), inText.begin() + static_cast<std::ptrdiff_t>(at))) {
            return true;
        }
    }
    return inPart.empty();
}

// The rule of LIKE written as plainly as possible, with the backslash fixed as the escape. Each
// call settles the front of the pattern and leaves the rest to itself. Several "%" multiply the
// work, so it suits short texts and patterns only.
bool PlainLike(std::u16string_view inText, std::u16string_view inPattern) {
    if (inPattern.empty()) {
        return inText.empty();
    }
    // Stands before the test for an empty text, because "%" also matches nothing: "%" against ""
    // succeeds at once with the empty rest. The loop includes the text's end for the same reason.
    if (inPattern.front() == u'%') {
        for (std::size_t at = 0; at <= inText.size(); ++at) {
            if (PlainLike(inText.substr(at), inPattern.substr(1))) {
                return true;
            }
        }
        return false;
    }
    if (inText.empty()) {
        return false;
    }
    // Stands before the comparison of plain units, where a backslash would match itself. The size
    // is tested first, so a lone escape at the end gives false before the unit after it is read.
    // For example, "\%" matches "%" but not "a".
    if (inPattern.front() == u'\\') {
        return inPattern.size() > 1 && inText.front() == inPattern[1] &&
               PlainLike(inText.substr(1), inPattern.substr(2));
    }
    return (inPattern.front() == u'_' || inText.front() == inPattern.front()) &&
           PlainLike(inText.substr(1), inPattern.substr(1));
}

// The searches test several units a step, so texts are built around that width: parts at both ends of a
// step and across two, lengths on either side of it, and texts that begin off any boundary. U+0737 shares
// its low byte with "7", so a search that compared bytes would take one for the other.
TEST(TextSearch, AgreesWithAPlainSearch) {
    const std::u16string_view kParts[] = {u"7",        u"77",       u"777",       u"7a7",
                                          u"a\u07377", u"7777777a", u"aaaaaaa7a", u"7aaaaaaaaaaaaaaaa7"};
    // U+FF37 has the low byte of "7" too, but with its high byte full, so a search that narrows
    // units to bytes is tried from both sides.
    const char16_t kUnits[] = {u'a', u'7', u'\u0737', u'\uFF37'};
    std::mt19937 random(15);
    const std::u16string buffer(200, u'a');
    for (int round = 0; round < 3000; ++round) {
        std::u16string text(random() % 41, u'a');
        for (char16_t& unit : text) {
            // Even rounds use only "a" and "7", which makes matches and near misses frequent; odd
            // rounds add the two units that resemble "7".
            unit = kUnits[random() % (round % 2 == 0 ? 2 : std::size(kUnits))];
        }
        const std::u16string_view part = kParts[random() % std::size(kParts)];
        // Every third round plants the part, since the longer ones would hardly arise by chance.
        // The added 1 lets it also end exactly at the text's end, and the size test keeps the
        // subtraction from wrapping.
        if (round % 3 == 0 && part.size() <= text.size()) {
            text.replace(random() % (text.size() - part.size() + 1), part.size(), part);
        }
        // Off a step's boundary by 0 to 7 units, and ending where its memory does, so that a sanitizer sees a
        // read past the end.
        const std::u16string ahead = buffer.substr(0, round % 8) + text;
        // A vector ends with its last unit, while a string keeps a zero behind it that would hide
        // a read one unit too far.
        const std::vector<char16_t> placed(ahead.begin(), ahead.end());
        const std::u16string_view view = std::u16string_view(placed.data(), placed.size()).substr(round % 8);
        EXPECT_EQ(TextContains(view, part), PlainContains(view, part))
            << String(view) << " / " << String(part);
        // The start may equal the text's length, where nothing is left to find.
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        EXPECT_EQ(FindUnit(view, part.back(), from), view.find(part.back(), from))
            << String(view) << " from " << from;
        // The second unit may be the same as the first, which has to work like a search for one.
        const char16_t either[] = {part.front(), kUnits[random() % std::size(kUnits)]};
        EXPECT_EQ(FindEitherUnit(view, either[0], either[1], from),
                  view.find_first_of(std::u16string_view(either, 2), from))
            << String(view) << " from " << from;
        EXPECT_EQ(CountUnit(view, part.back()),
                  static_cast<std::size_t>(std::ranges::count(view, part.back())))
            << String(view);
    }
    EXPECT_TRUE(TextContains(u"", u""));
    EXPECT_FALSE(TextContains(u"aaaaaaaa", u"aaaaaaaaa"));
    // A start beyond the end, 9 in a text of 8, gives npos and must not be used to form an
    // address.
    EXPECT_EQ(FindUnit(u"aaaaaaaa", u'a', 9), std::u16string_view::npos);
    EXPECT_EQ(FindEitherUnit(u"aaaaaaaa", u'a', u'b', 9), std::u16string_view::npos);
}

// A plain unit after "%" is looked for by the same search; the answers must stay those of the plain rule.
TEST(Like, AgreesWithAPlainMatcher) {
    // The texts are drawn from the same units as the patterns, so wildcards and backslashes also
    // occur in them as plain characters.
    const char16_t kPatternUnits[] = {u'%', u'_', u'7', u'a', u'\\', u'\u0737'};
    std::mt19937 random(16);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text(random() % 30, u'a');
        for (char16_t& unit : text) {
            unit = kPatternUnits[random() % std::size(kPatternUnits)];
        }
        // From one to seven units: never empty, and short enough for the plain matcher, whose work
        // grows quickly with each "%".
        std::u16string pattern(1 + random() % 7, u'%');
        for (char16_t& unit : pattern) {
            unit = kPatternUnits[random() % std::size(kPatternUnits)];
        }
        const std::vector<char16_t> placed(text.begin(), text.end());
        const std::u16string_view view(placed.data(), placed.size());
        EXPECT_EQ(MatchLike(view, pattern, u'\\'), PlainLike(view, pattern))
            << String(view) << " LIKE " << String(pattern);
    }
}

TEST(Like, FollowsTheCollator) {
    const auto blind = MakeCollator("en", EColAttribute::kStrength, EColAttributeValue::kPrimary);
    // Primary strength ignores case and accents, so "EB" takes "éb".
    EXPECT_TRUE(MatchLike(u"ébc", u"EB%", u'\\', blind.get()));
    EXPECT_TRUE(MatchLike(u"a", u"\\A", u'\\', MakeCollator("en").get()));
    EXPECT_TRUE(TextStartsWith(u"ébc", u"EB", blind.get()));
    EXPECT_FALSE(TextEndsWith(u"bc", u"abc", blind.get()));
    // As LIKE takes a prefix: any beginning that equals it under the collator, of whatever length, that
    // leaves no mark without its letter and no surrogate without its partner.
    const auto exact = MakeCollator("en");
    // "ß" equals "ss" at primary strength, so the beginning that matches may be shorter or longer
    // than the part: one unit for "ss" here, and two units of "ssa" for "ß" further down.
    EXPECT_TRUE(TextStartsWith(u"\u00DF", u"ss", blind.get()));
    EXPECT_TRUE(TextStartsWith(u"\u00DFa", u"SS", blind.get()));
    EXPECT_TRUE(TextStartsWith(u"ssa", u"\u00DF", blind.get()));
    // The length is given because the text holds a zero unit. The collator ignores that unit, so
    // the three units "s", zero, "s" equal "ss".
    EXPECT_TRUE(TextStartsWith(std::u16string_view(u"s\u0000sa", 4), u"ss", blind.get()));
    EXPECT_FALSE(TextStartsWith(u"\u00DFa", u"ss", exact.get()));
    // Taking only the "e" would cut the accent from its letter, and with the accent it differs
    // from "e" at this strength. The blind collator accepts the same text because there the whole
    // "é" equals "e".
    EXPECT_FALSE(TextStartsWith(u"e\u0301x", u"e", exact.get()));
    EXPECT_TRUE(TextStartsWith(u"e\u0301x", u"e", blind.get()));
    EXPECT_TRUE(TextStartsWith(u"e\u0301x", u"\u00E9", exact.get()));
    // U+1F600 is stored as D83D DE00. A match on the first half alone would split the character.
    EXPECT_FALSE(TextStartsWith(u"\U0001F600", std::u16string(1, char16_t{0xD83D}), exact.get()));
    EXPECT_FALSE(TextStartsWith(u"ab", u"abc", exact.get()));
    EXPECT_FALSE(TextStartsWith(u"abd", u"abc", exact.get()));
    EXPECT_FALSE(TextStartsWith(u"ac\u00E9", u"ab", exact.get()));
    EXPECT_FALSE(TextStartsWith(u"ab\u00E9", u"abc", blind.get()));
    EXPECT_TRUE(TextStartsWith(u"AB\u00E9", u"ab", blind.get()));
    // A shorter text that equals the part under the collator, as LEFT and RIGHT compare it.
    EXPECT_TRUE(TextStartsWith(u"\u00DF", u"ss", blind.get(), true));
    // With the last argument true a longer text is not accepted here, though its beginning equals
    // the part: "ßa" fails where it passed without the argument.
    EXPECT_FALSE(TextStartsWith(u"\u00DFa", u"ss", blind.get(), true));
    EXPECT_TRUE(TextEndsWith(u"\u00DF", u"SS", blind.get(), true));
    // The part is longer than the text, but U+001A is ignored in collation, so both come down to
    // "x". In the next check "s" is shorter than "ss" and differs from it, so being short is not
    // enough.
    EXPECT_TRUE(TextEndsWith(u"x\u001A", u"\u001A\u001Ax", MakeCollator("en").get(), true));
    EXPECT_FALSE(TextStartsWith(u"s", u"ss", blind.get(), true));
}

TEST(ValueFormater, FormatsByKindAndLocale) {
    const String german = "de_DE";
    const String pattern = "yyyy/MM/dd HH:mm:ss.SSS";
    const auto numbers = CreateValueFormater(nullptr, *String2Format(u"kNumberFormat"), &german);
    const auto dates = CreateValueFormater(&pattern, EFormat::kDateFormat_Pattern, &german);
    // German groups thousands with a point and sets off decimals with a comma.
    EXPECT_EQ(numbers->FormatDouble(1234.5), "1.234,5");
    // A pattern given by the caller fixes the order of the fields, so the German locale does not
    // change it. A date alone gets a time of midnight, and a time alone is shown on the first day
    // of 1970.
    EXPECT_EQ(dates->FormatDate(EncodeDate({2024, 2, 29})), "2024/02/29 00:00:00.000");
    EXPECT_EQ(dates->FormatTime(EncodeTime({13, 45, 7, 0})), "1970/01/01 13:45:07.000");

    // A formatter serves the kind of value it was created for and raises an error for the others,
    // rather than printing a date as a number or a number as a date.
    EXPECT_ERROR(ERR_QUILLFERN_FORMAT_ERROR, numbers->FormatDate(0));
    EXPECT_ERROR(ERR_QUILLFERN_FORMAT_ERROR, dates->FormatInt64(1));
    // Here the refusal comes at creation, before there is a formatter to use.
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, CreateValueFormater(nullptr, EFormat::kDateFormat, nullptr));
}

}  // namespace
}  // namespace ork
