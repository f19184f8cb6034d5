/*
 * Holds the searches of a field against answers worked out without them: a loop over the stored
 * values, plain string functions, ICU sort keys or record lists written out by hand. The model
 * test fills one column per parameter in its constructor, and its Expect runs a search over three
 * selections and with both search preferences. SearchTest instead starts each test with an empty
 * fixture, adds a column and rows, and names the expected records by RecID, which counts the rows
 * from 1 in the order they were added. The later tests change collation or index settings after
 * rows are stored, so the order of those calls is part of what they check.
 */
#include <map>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Unicode/I_Collator.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using enum EValueType;

// Searches run once with each preference against a single expectation, so a difference between
// index and scan shows up as a failure of one of the two.
constexpr ESearch kSearches[] = {ESearch::kPreferIndexed, ESearch::kPreferNotIndexed};

// One column to test. The last of the values is searched for but never stored, so a value that
// must be stored may not stand only at the end: the boolean case lists "1" twice, as otherwise its
// rows would hold nothing but 0 and NULL.
struct ColumnCase {
    EValueType type;
    FieldFlags flags;
    Row values;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ColumnCase.
void PrintTo(const ColumnCase& inCase, std::ostream* ioStream) {
    *ioStream << Type2String(inCase.type);
}

/// Fills a column at random and holds every search, by index and by scan, against a plain loop.
class SearchModelTest : public FieldTest, public ::testing::WithParamInterface<ColumnCase> {
protected:
    using Test = std::function<bool(const I_Value&)>;

    // Builds the column, the values to search for, 1200 rows with gaps and the selections, in that
    // order: the values need the field to convert them, and the selections need the rows.
    SearchModelTest() {
        const ColumnCase& column = GetParam();
        AddField(column.type, kFieldNullable | kFieldIndexed | column.flags, {MakeRef<Prop_MaxLen>(30)});
        for (const std::string& text : column.values) {
            // The field converts every text, the absent last one included, so the tests also
            // search for a value that no row holds.
            mValues.push_back(Field().ConvertValue(*Text(text)));
        }
        // The seed is fixed and the standard defines the generator's sequence, so the rows are the
        // same in each run and a failure can be repeated.
        std::mt19937 random(7);
        for (int i = 0; i < 1200; ++i) {
            // The last value stays absent.
            AddRow(T(), {random() % 8 == 0 ? "NULL" : column.values[random() % (column.values.size() - 1)]});
        }
        // Deletes records 3, 14, 25 and so on up to 1191, which is 109 of the 1200. None of the
        // RecIDs listed in the selections below is among them.
        for (RecID recID = 3; recID < 1200; recID += 11) {
            T().DeleteRecord(recID);
        }

        const auto many = T().SelectAllRecords();
        // Takes out the first and the last record and a few between, leaving 1200 - 109 - 6 = 1085
        // of them.
        many->DifferenceInPlace(ArraySet(RecIDs{1, 2, 64, 65, 700, 1200}));
        // No restriction, a large selection and a small one whose RecIDs are not in ascending
        // order.
        mSelections = {nullptr, many, MakeRef<ArraySet>(RecIDs{900, 5, 6, 7, 8, 1100, 9, 10})};
    }

    // Works out the expected records by reading each live record and asking inTest, then runs
    // inSearch both ways for each selection. A null selection stands for all records.
    void Expect(const Test& inTest, const std::function<smart_ptr<I_RowSet>(I_RowSet*, ESearch)>& inSearch) {
        // A single value serves as the buffer for all reads; each ReadValue overwrites what the
        // record before left in it.
        const auto value = Field().get_Value()->Clone(false);
        for (const smart_ptr<I_RowSet>& selection : mSelections) {
            RecIDs expected;
            for (const RecID recID : ItemsOf(T().SelectAllRecords())) {
                Field().ReadValue(recID, *value);
                if ((!selection || selection->Include(recID)) && inTest(*value)) {
                    expected.push_back(recID);
                }
            }
            for (const ESearch search : kSearches) {
                RecIDs found = ItemsOf(inSearch(selection.get(), search));
                // The order of the results is not checked here, as a selection may have an order
                // of its own. Duplicates are kept by the sort, so a record found twice still fails
                // the comparison.
                std::ranges::sort(found);
                ASSERT_EQ(found, expected) << "search " << static_cast<int>(search);
            }
        }
    }

    // Holds the values in the order of the parameter, so the last one is the one that no row was
    // given, unless it is repeated earlier in the list.
    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<smart_ptr<I_RowSet>> mSelections;
};

// Runs each kind of search for each value, with ranges made from the value and one two places
// further on. The expectation comes from Compare and Range::Contains on values read back, not from
// any search.
TEST_P(SearchModelTest, IndexAndScanAgreeWithALoop) {
    I_FieldEx& field = Field();
    Expect([](auto& v) { return v.get_IsNull(); },
           [&](auto in, auto how) { return field.FindNulls(in, how); });
    Expect([](auto& v) { return !v.get_IsNull(); },
           [&](auto in, auto how) { return field.FindNotNulls(in, how); });

    for (std::size_t i = 0; i < mValues.size(); ++i) {
        const smart_ptr<I_Value>& value = mValues[i];
        SCOPED_TRACE(value->get_String());
        const Test isEqual = [&](auto& v) { return v.Compare(*value) == 0; };
        Expect(isEqual, [&](auto in, auto how) { return field.FindValue(*value, in, how); });
        // A null does not compare equal to the value, so it has to be ruled out explicitly; "not
        // this value" must leave nulls out.
        Expect([&](auto& v) { return !v.get_IsNull() && !isEqual(v); },
               [&](auto in, auto how) { return field.FindNotValue(*value, in, how); });

        for (const auto& selection : mSelections) {
            // The set found here is the yardstick for the existence test, its count and the single
            // find. It is not sorted, because FindSingle must give the set's own first record, or
            // 0 when the set is empty.
            const RecIDs equal = ItemsOf(field.FindValueSet(*value, selection.get()));
            for (const ESearch search : kSearches) {
                std::uint32_t count = 0;
                EXPECT_EQ(field.ValueExists(*value, selection.get(), &count, search), !equal.empty());
                EXPECT_EQ(count, equal.size());
                EXPECT_EQ(field.FindSingle(*value, selection.get(), search), equal.empty() ? 0 : equal[0]);
            }
        }

        // Wraps around at the end, so some ranges run downwards: for the byte column, i = 3 pairs
        // 255 with 0. The expectation still holds, as Range::Contains decides it.
        const smart_ptr<I_Value>& other = mValues[(i + 2) % mValues.size()];
        // The remainders turn the ends on and off: i = 0 excludes both, i = 1 includes both, i = 2
        // includes only the right one and i = 3 only the left one. The other two ranges are open
        // below and above.
        const std::vector ranges = {MakeRef<Range>(i % 2, value, other, i % 3),
                                    MakeRef<Range>(false, nullptr, value, i % 2),
                                    MakeRef<Range>(i % 2, value, nullptr, false)};
        for (const smart_ptr<Range>& range : ranges) {
            SCOPED_TRACE(range->get_String());
            const Test isInRange = [&](auto& v) { return !v.get_IsNull() && range->Contains(v); };
            Expect(isInRange, [&](auto in, auto how) { return field.FindRange(*range, in, how); });
            Expect(isInRange,
                   [&](auto in, auto how) { return field.FindRangeSet(*range, in, kNoRecordLimit, how); });
            // The listed value is also the right end of the first range. When that end is
            // included, as with bytes 1 to 255 at i = 1, a record matches twice and must still be
            // found once.
            Expect([&](auto& v) { return isInRange(v) || v.Compare(*other) == 0; },
                   [&](auto in, auto how) {
                       return field.FindValuesAndRanges({&other, 1}, {&range, 1}, in, how);
                   });
        }
    }
}

// The closing "aa" is the text that stays absent. The empty text is stored as a value of its own,
// apart from the nulls.
const Row kWords = {"", "a", "A", "ab", "äb", "b", "zebra", "aa"};

// The numeric cases reach the ends of their types where conversions go wrong: 9223372036854775808
// is one more than a signed 64-bit integer can hold, and 18446744073709551615 is the largest
// unsigned one.
INSTANTIATE_TEST_SUITE_P(
    Columns, SearchModelTest,
    ::testing::Values(ColumnCase{kBoolean, 0, {"0", "1", "1"}},
                      ColumnCase{kByte, 0, {"0", "1", "200", "255", "9"}},
                      ColumnCase{kShort, 0, {"-32768", "-1", "0", "32767", "9"}},
                      ColumnCase{kLong, 0, {"-2147483648", "-1", "0", "5", "2147483647", "9"}},
                      ColumnCase{kULLong, 0, {"0", "5", "9223372036854775808", "18446744073709551615", "9"}},
                      ColumnCase{kFloat, 0, {"-1.5", "0", "0.1", "3e38", "9"}},
                      ColumnCase{kDouble, 0, {"-1e300", "0", "0.1", "2", "9"}},
                      ColumnCase{kDate, 0, {"1900-01-01", "2024-02-29", "2024-03-01", "2000-01-01"}},
                      ColumnCase{kFixedBinary, 0, {"", "00", "0001", "FF", "01"}},
                      ColumnCase{kString, 0, kWords}, ColumnCase{kVarChar, kFieldIndexHashed, kWords},
                      ColumnCase{kText, 0, {"", "a", "ab", "b"}}));

class SearchTest : public FieldTest {
protected:
    // Compares without sorting, so the search has to return the records in exactly the order
    // listed. EXPECT rather than ASSERT lets the second preference run even if the first fails.
    template <class Search>
    void ExpectFound(const RecIDs& inExpected, Search&& inSearch, SourcePlace inPlace = {}) {
        for (const ESearch search : kSearches) {
            EXPECT_EQ(ItemsOf(inSearch(search)), inExpected) << "line " << inPlace.line;
        }
    }
};

TEST_F(SearchTest, NumbersAreComparedExactly) {
    AddField(kByte, kFieldIndexed);
    AddValues({"1", "2", "44"});
    for (const char* name : {"f", "RecID"}) {
        I_FieldEx& field = Field(name);
        // Each number would hit a stored value if it were narrowed first: 1.5 cut to an integer
        // gives 1, 300 modulo 256 gives 44, -255 modulo 256 gives 1, and 4294967297 modulo 2^32
        // gives 1. So the search must find nothing, and the negated search must find all three
        // records.
        for (const double absent : {1.5, 300.0, -255.0, 4294967297.0}) {
            ExpectFound({},
                        [&](auto how) { return field.FindValue(*CreateValueDouble(absent), nullptr, how); });
            ExpectFound({1, 2, 3}, [&](auto how) {
                return field.FindNotValue(*CreateValueDouble(absent), nullptr, how);
            });
        }
        // The returned function owns its range through the init capture, because it is called
        // after findBetween and its arguments are gone.
        const auto findBetween = [&](double inLow, double inHigh) {
            return [&field,
                    range = MakeRef<Range>(true, CreateValueDouble(inLow), CreateValueDouble(inHigh), true)](
                       auto how) { return field.FindRange(*range, nullptr, how); };
        };
        ExpectFound({1, 2, 3}, findBetween(-1, 1e12));
        // Rounding either bound would change the answer: only 2 lies between 1.5 and 2.5, both in
        // the column and among the RecIDs.
        ExpectFound({2}, findBetween(1.5, 2.5));
        ExpectFound({}, findBetween(-9, -1));
        ExpectFound({2}, [&](auto how) { return field.FindValue(*Text("2"), nullptr, how); });
    }
}

/// A field fills the set of its last search again, but only once the caller has let go of it.
TEST_F(SearchTest, ASetThatTheCallerHoldsKeepsItsRecordsThroughLaterSearches) {
    AddField(kLong, kFieldIndexed);
    AddValues({"5", "7", "5", "9"});
    const smart_ptr<I_RowSet> fives = Field().FindValue(*Text("5"));
    const smart_ptr<I_RowSet> sevens = Field().FindValue(*Text("7"));
    // This set and the next are let go at the end of their statements, unlike fives and sevens, so
    // the later searches have both held and released sets behind them when the held ones are read.
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("8"))), RecIDs{});
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("9"))), RecIDs{4});
    EXPECT_EQ(ItemsOf(fives), (RecIDs{1, 3}));
    EXPECT_EQ(ItemsOf(sevens), RecIDs{2});
}

/// A FLOAT is searched for the float nearest to the number, by its index and by a scan, as it stored that
/// number: 0.1 finds the 0.1 that it holds. A number that no float holds even roughly compares as a double:
/// 1e-50 is no 0, and 1e300 lies between the largest float and the infinity.
TEST_F(SearchTest, AFloatIsFoundByTheNearestFloatWhereAFloatHoldsTheNumber) {
    AddField(kFloat, kFieldIndexed);
    AddValues({"0.1", "0.2", "0", "inf", "1.5"});
    // As doubles, the float nearest to 0.1 is about 0.1000000015 and so lies above 0.1. Compared
    // that way, record 1 would be missed by the equality search.
    const auto tenth = CreateValueDouble(0.1);
    const auto tiny = CreateValueDouble(1e-50);
    const auto huge = CreateValueDouble(1e300);
    ExpectFound({1}, [&](auto how) { return Field().FindValue(*tenth, nullptr, how); });
    ExpectFound({}, [&](auto how) { return Field().FindValue(*tiny, nullptr, how); });
    ExpectFound({5}, [&](auto how) { return Field().FindValue(*CreateValueDouble(1.5), nullptr, how); });
    // The bound is taken as a float too: record 1 equals it and is left out because the end is
    // excluded. The next range includes the same end and therefore finds record 1.
    ExpectFound({2, 4, 5}, [&](auto how) {
        return Field().FindRange(Range(false, tenth, nullptr, false), nullptr, how);
    });
    ExpectFound({1, 3}, [&](auto how) {
        return Field().FindRange(Range(false, nullptr, tenth, true), nullptr, how);
    });
    // The smallest positive float is about 1.4e-45, so 1e-50 would round to 0. Kept as a double,
    // it lies above the 0 of record 3, which is thus below this bound and, in the next search,
    // outside a range that starts at it.
    ExpectFound(
        {3}, [&](auto how) { return Field().FindRange(Range(false, nullptr, tiny, false), nullptr, how); });
    ExpectFound({1, 2, 4, 5},
                [&](auto how) { return Field().FindRange(Range(true, tiny, nullptr, false), nullptr, how); });
    // Only the infinity of record 4 lies above 1e300, though 1e300 itself is beyond the largest
    // float, about 3.4e38.
    ExpectFound(
        {4}, [&](auto how) { return Field().FindRange(Range(false, huge, nullptr, false), nullptr, how); });
    ExpectFound({1, 2, 3, 5},
                [&](auto how) { return Field().FindRange(Range(false, nullptr, huge, true), nullptr, how); });
    // A list mixes both treatments: 0.1 and 1.5 are matched as floats, while 1e-50 must not bring
    // in the 0 of record 3.
    const std::vector<smart_ptr<I_Value>> listed = {tenth, tiny, CreateValueDouble(1.5)};
    ExpectFound({1, 5}, [&](auto how) { return Field().FindValues(listed, nullptr, how); });
}

TEST_F(SearchTest, PatternsFindTheSameByIndexAndByScan) {
    AddField(kVarChar, kFieldNullable | kFieldIndexed, {MakeRef<Prop_MaxLen>(10)});
    AddValues({"a%", "a!b", "Abc", "", "NULL", "cab"});
    I_FieldEx& field = Field();
    I_FldString& text = FaceOf<I_FldString>();

    // With '!' as the escape character the percent sign is literal, so only the text "a%" matches.
    // In the next search the escape is 0, the sign is a wildcard again, and "a!b" matches as well.
    ExpectFound({1}, [&](auto how) { return field.FindLike(*Text("a!%"), u'!', nullptr, how); });
    ExpectFound({1, 2}, [&](auto how) { return field.FindLike(*Text("a%"), 0, nullptr, how); });
    ExpectFound({1, 2, 3}, [&](auto how) { return field.FindILike(*Text("a%"), 0, nullptr, how); });
    ExpectFound({2, 3, 6}, [&](auto how) { return field.FindLike(*Text("%b%"), 0, nullptr, how); });
    // A lone wildcard matches the empty text of record 4 but not the null of record 5.
    ExpectFound({1, 2, 3, 4, 6}, [&](auto how) { return field.FindLike(*Text("%"), 0, nullptr, how); });
    // The expression may match anywhere in the text: at the start of "Abc" and inside "cab".
    ExpectFound({3, 6}, [&](auto how) { return field.FindRegEx(*Text("[Aa]b"), nullptr, how); });
    ExpectFound({2, 6}, [&](auto how) { return text.FindEndsWith(*Text("b"), nullptr, how); });
    ExpectFound({3, 6}, [&](auto how) { return text.FindContains(*Text("c"), nullptr, how); });

    // The length of the text decides, not the room in the value that carries it.
    const auto roomy = CreateValue(kString, {.maxLength = 500});
    // The value has room for 500 units while the column allows 10. The search for a text of 17
    // characters further down is the opposite case: it is longer than the column allows, and the
    // answer is simply that it does not exist.
    roomy->put_String(u"cab");
    EXPECT_EQ(field.FindSingle(*roomy), 6u);
    EXPECT_FALSE(field.ValueExists(*Text("cab and much more")));

    // An index that takes "a" and "A" for one key cannot answer an exact pattern.
    AddValues({"abc"});
    // The strength changes when seven rows are already stored, so searches by index must follow
    // the new collation for old rows too. "ABC" then equals both "Abc" and "abc", whereas the
    // pattern still tells them apart and finds only record 7.
    FaceOf<I_Localizable>().put_CollationAttribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    ExpectFound({3, 7}, [&](auto how) { return field.FindValue(*Text("ABC"), nullptr, how); });
    ExpectFound({7}, [&](auto how) { return field.FindLike(*Text("a_c"), 0, nullptr, how); });
}

/// A pattern whose only wildcard ends it finds the texts that begin with its text under the collation, of
/// whatever length, as LEFT finds those whose first units equal it: by a scan and through every kind of index
/// alike, though an index of words or of hashes holds no beginnings of the texts.
class PrefixSearchTest : public SearchTest, public ::testing::WithParamInterface<FieldFlags> {};

TEST_P(PrefixSearchTest, FindsTheBeginningsThatTheCollationEquals) {
    AddField(kVarChar, kFieldIndexed | GetParam(), {MakeRef<Prop_MaxLen>(10)});
    FaceOf<I_Localizable>().put_CollationAttribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    AddValues({"ß", "ßa", "ssa", "the ssa", "s", "SSb"});
    // At primary strength "ß" equals "ss", so records 1 and 2 begin with it. Record 4 has "ssa"
    // only as its second word, which an index of words must not take for a beginning, and record 5
    // is too short.
    ExpectFound({1, 2, 3, 6}, [&](auto how) { return Field().FindLike(*Text("ss%"), 0, nullptr, how); });
    ExpectFound({1, 2, 3, 6}, [&](auto how) { return Field().FindLike(*Text("ß%"), 0, nullptr, how); });
    // Here the first two units are compared, as many as "ss" has. For "ßa" these are the whole
    // "ßa", which is not equal to "ss", so record 2 drops out; "ß" has a single unit and is equal.
    ExpectFound({1, 3, 6},
                [&](auto how) { return FaceOf<I_FldString>().FindStartsWith(*Text("ss"), nullptr, how); });
}

// The same expectations have to hold with a plain index, one of words and one of hashes.
INSTANTIATE_TEST_SUITE_P(Indexes, PrefixSearchTest,
                         ::testing::Values(FieldFlags{0}, kFieldIndexByWords, kFieldIndexHashed));

/// A hash finds the texts of the same units, so where the collation takes others for equal too, the column is
/// scanned for them.
TEST_F(SearchTest, AHashedTextFindsWhatTheCollationEquals) {
    AddField(kVarChar, kFieldIndexed | kFieldIndexHashed, {MakeRef<Prop_MaxLen>(10)});
    FaceOf<I_Localizable>().put_CollationAttribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    AddValues({"ß", "ßa", "ssa", "s", "SSA"});
    I_FieldEx& field = Field();
    // No stored text has the very units of "Ssa", so a lookup by its hash alone would find none of
    // these three records, even with the index preferred.
    ExpectFound({2, 3, 5}, [&](auto how) { return field.FindValue(*Text("Ssa"), nullptr, how); });
    ExpectFound({1, 4}, [&](auto how) { return field.FindNotValue(*Text("Ssa"), nullptr, how); });
    for (const ESearch search : kSearches) {
        std::uint32_t count = 0;
        // Only the "ß" of record 1 equals "SS", again a text of other units.
        EXPECT_TRUE(field.ValueExists(*Text("SS"), nullptr, &count, search));
        EXPECT_EQ(count, 1U);
    }
}

/// A scan remembers its answers only for the first few thousand different texts, and then asks about each
/// text: across that change, and for texts of every length, it finds what the index finds.
TEST_F(SearchTest, APatternFindsTheSameOverManyDifferentTexts) {
    AddField(kVarChar, kFieldNullable | kFieldIndexed, {MakeRef<Prop_MaxLen>(12)});
    Row values;
    for (int number = 1; number <= 6000; ++number) {
        // All 6000 texts differ: numbers 5000 apart share their digits, but 5000 modulo 7 is 2, so
        // their counts of leading letters differ. The longest has 6 letters and 4 digits, within
        // the 12 that the column allows.
        values.push_back(std::string(number % 7, 'a') + std::to_string(number % 5000));
    }
    AddValues(values);
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> patterns = {
        {"%7%", [](const std::string& inValue) { return inValue.find('7') != std::string::npos; }},
        {"aaa1%", [](const std::string& inValue) { return inValue.starts_with("aaa1"); }},
        {"%99", [](const std::string& inValue) { return inValue.ends_with("99"); }},
    };
    for (const auto& [pattern, matches] : patterns) {
        RecIDs expected;
        for (std::size_t place = 0; place < values.size(); ++place) {
            if (matches(values[place])) {
                // Places count from 0 and RecIDs from 1. For example, number 10 gives "aaa10" at
                // place 9, which is record 10 and matches the second pattern.
                expected.push_back(static_cast<RecID>(place + 1));
            }
        }
        // Without this, a pattern that matches nothing would let a search that finds nothing pass.
        ASSERT_FALSE(expected.empty()) << pattern;
        ExpectFound(expected, [&](auto how) { return Field().FindLike(*Text(pattern), 0, nullptr, how); });
    }
}

/// A comparison of a text column with texts is decided in place where the collator answers without ICU, and
/// asked of ICU otherwise: under every kind of collation, on the workers' road over many records and on the
/// calling thread's over a few, in a column of few texts, whose answers are remembered, and in one of many,
/// it keeps what ICU's sort keys give.
TEST_F(SearchTest, TextComparisonsKeepWhatTheCollationKeeps) {
    using enum EColAttribute;
    using enum EColAttributeValue;
    // A locale and the attributes set on top of it; those not listed are reset before each
    // collation is tried.
    struct Collation {
        const char* locale;
        std::vector<std::pair<EColAttribute, EColAttributeValue>> attributes;
    };
    const Collation collations[] = {
        {"", {}},
        {"", {{kStrength, kPrimary}}},
        {"", {{kStrength, kSecondary}}},
        {"", {{kStrength, kIdentical}}},
        {"", {{kAlternateHandling, kShifted}}},
        {"", {{kNumericCollation, kOn}}},
        {"", {{kCaseFirst, kUpperFirst}}},
        {"cs", {}},
        {"da", {}},
        {"de", {{kStrength, kPrimary}}},
    };
    // Texts that differ by case, accents in either normal form, spaces, ignorable characters, digits and
    // the letters that some languages join.
    const Row texts = {"region 7",
                       "Region 7",
                       "REGION 7",
                       "region 7 ",
                       "region  7",
                       "region 07",
                       "region 70",
                       "region 17",
                       "r\u00e9gion 7",
                       "re\u0301gion 7",
                       "region\u00a07",
                       "region-7",
                       "region 7\x01",
                       "regi\u00adon 7",
                       "",
                       "ch",
                       "cz",
                       "hz",
                       "aa",
                       "\u00e5",
                       "a\u030a",
                       "Stra\u00dfe",
                       "strasse",
                       "NULL"};
    constexpr RecID kRecords = 70000;
    // The column f takes the texts in turn; g follows each with a number, which makes too many texts for
    // their answers to be remembered.
    const auto textOf = [&](const String& inField, RecID inRecID) {
        // The 24 texts repeat, so record 25 holds the same text in f as record 1. In g the round
        // is appended: record 1 has "region 70" and record 25 "region 71", up to 124, which gives
        // 23 * 125 = 2875 texts besides the null.
        const std::string& text = texts[(inRecID - 1) % texts.size()];
        return inField == "g" && text != "NULL" ? text + std::to_string((inRecID - 1) / texts.size() % 125)
                                                : text;
    };
    AddField(kVarChar, kFieldNullable, {MakeRef<Prop_MaxLen>(30)}, "f");
    AddField(kVarChar, kFieldNullable, {MakeRef<Prop_MaxLen>(30)}, "g");
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        AddRow(T(), {textOf("f", recID), textOf("g", recID)});
    }
    // All records, which the workers test, and a few, which the calling thread tests.
    const auto few = MakeRef<BitSet>(kRecords);
    // The records of each selection in ascending order, at the same index as in selections below;
    // the null selection stands for all of them.
    std::vector<RecIDs> selected(2);
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        selected[0].push_back(recID);
        // Takes records 1, 38, 75 and so on, 1892 in all. As 37 and 24 have no common factor, the
        // few still meet each of the texts.
        if (recID % 37 == 1) {
            few->Append(recID);
            selected[1].push_back(recID);
        }
    }
    const smart_ptr<I_RowSet> selections[] = {nullptr, few};
    // Two levels of sorting tasks, so that the workers share the tests however few cores the machine has.
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    // Without parallel sorting the large selection would not exercise the workers, and the test
    // would pass without checking them.
    ASSERT_TRUE(CanSortInParallel());

    for (const String field : {"f", "g"}) {
        I_FieldEx& column = Field(field);
        auto& localizable = FaceOf<I_Localizable>(field);
        // Each record's text as a number among the column's texts, and the texts sought.
        std::map<std::string, std::size_t> numbers;
        // Indexed by RecID, so place 0 is unused.
        std::vector<std::size_t> numberOf(kRecords + 1);
        for (RecID recID = 1; recID <= kRecords; ++recID) {
            // For a text already in the map, emplace changes nothing and returns the entry there,
            // so only new texts use up a number and the numbers run without gaps.
            numberOf[recID] = numbers.emplace(textOf(field, recID), numbers.size()).first->second;
        }
        std::vector<std::string> known(numbers.size());
        for (const auto& [text, number] : numbers) {
            known[number] = text;
        }
        std::vector<std::size_t> sought;
        // None of these records is null. Record 40 repeats the "ch" of record 16 in f, but in g
        // they are "ch1" and "ch0".
        for (const RecID recID : {1, 2, 4, 6, 9, 10, 13, 14, 15, 16, 19, 21, 22, 40}) {
            sought.push_back(numberOf[recID]);
        }
        for (const Collation& collation : collations) {
            localizable.put_LocaleName(collation.locale);
            // The attributes are cleared before the new ones are set, or a collation would inherit
            // those of the one before: the plain "cs" would still put upper case first.
            for (int number = 0; number < kColAttributeCount; ++number) {
                localizable.ResetCollationAttribute(static_cast<EColAttribute>(number));
            }
            for (const auto& [attribute, value] : collation.attributes) {
                localizable.put_CollationAttribute(attribute, value);
            }
            // The order of two texts by their sort keys, which ICU makes without the quick comparisons.
            const I_Collator* collator = column.get_Value()->get_Collator();
            // The collator is taken after the locale and attributes are set, so the keys made from
            // it follow the same collation as the searches.
            ASSERT_TRUE(collator);
            std::vector<std::vector<std::uint8_t>> keys(known.size());
            for (std::size_t k = 0; k < known.size(); ++k) {
                collator->AppendSortKey(String(known[k]).view(), keys[k]);
            }
            // Sort keys compare byte by byte as unsigned numbers, which is how vectors of
            // std::uint8_t compare.
            const auto order = [&](std::size_t inLeft, std::size_t inRight) {
                return keys[inLeft] < keys[inRight] ? -1 : (keys[inLeft] == keys[inRight] ? 0 : 1);
            };
            // Decides once for each different text whether it is kept, then looks the answer up
            // for each record of a selection.
            const auto expect = [&](const std::function<bool(std::size_t)>& inKeeps,
                                    const std::function<smart_ptr<I_RowSet>(I_RowSet*)>& inSearch) {
                std::vector<char> keeps;
                for (std::size_t k = 0; k < known.size(); ++k) {
                    // The text "NULL" stands for a null, so it is left out whatever its sort key
                    // says; no comparison keeps a null, not even "not equal".
                    keeps.push_back(known[k] != "NULL" && inKeeps(k) ? 1 : 0);
                }
                for (std::size_t which = 0; which < std::size(selections); ++which) {
                    RecIDs expected;
                    std::ranges::copy_if(selected[which], std::back_inserter(expected),
                                         [&](RecID inRecID) { return keeps[numberOf[inRecID]] != 0; });
                    // The found records are not sorted first, so the search must return them in
                    // ascending order, also where workers shared the test.
                    ASSERT_EQ(ItemsOf(inSearch(selections[which].get())), expected)
                        << (which ? "few" : "all");
                }
            };
            for (std::size_t at = 0; at < sought.size(); ++at) {
                const std::size_t i = sought[at];
                // The second text is five places further on, wrapping round. Under some collations
                // it equals the first: at place 0, primary strength ignores the accent of record
                // 10, so the list names one text twice and the range shrinks to a point.
                const std::size_t j = sought[(at + 5) % sought.size()];
                const smart_ptr<I_Value> value = column.ConvertValue(*Text(String(known[i])));
                const smart_ptr<I_Value> next = column.ConvertValue(*Text(String(known[j])));
                SCOPED_TRACE(field + " " + collation.locale + " " +
                             std::to_string(collation.attributes.size()) + " " + known[i]);
                expect([&](std::size_t inK) { return order(inK, i) == 0; },
                       [&](I_RowSet* inSelection) {
                           return column.FindValue(*value, inSelection, ESearch::kPreferNotIndexed);
                       });
                expect([&](std::size_t inK) { return order(inK, i) != 0; },
                       [&](I_RowSet* inSelection) {
                           return column.FindNotValue(*value, inSelection, ESearch::kPreferNotIndexed);
                       });
                const std::vector<smart_ptr<I_Value>> list = {value, next};
                expect([&](std::size_t inK) { return order(inK, i) == 0 || order(inK, j) == 0; },
                       [&](I_RowSet* inSelection) {
                           return column.FindValues(list, inSelection, ESearch::kPreferNotIndexed);
                       });
                // Places 0 to 3 already give all four combinations: both ends, neither, only the
                // left and only the right.
                const bool includesLeft = at % 2 == 0;
                const bool includesRight = at % 3 == 0;
                const auto range = MakeRef<Range>(includesLeft, value, next, includesRight);
                expect(
                    [&](std::size_t inK) {
                        // The ends may be in descending order, as from "region 07" to the empty
                        // text in f at place 3. No text is then above the left and below the
                        // right, and the search must find nothing.
                        const int toLeft = order(inK, i);
                        const int toRight = order(inK, j);
                        return (toLeft > 0 || (toLeft == 0 && includesLeft)) &&
                               (toRight < 0 || (toRight == 0 && includesRight));
                    },
                    [&](I_RowSet* inSelection) {
                        return column.FindRange(*range, inSelection, ESearch::kPreferNotIndexed);
                    });
            }
        }
    }
}

TEST_F(SearchTest, IndexingByWordsRebuildsTheIndexAndLasts) {
    AddField(kText, kFieldIndexed);
    AddValues({"red green", "green", "blue"});
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("green"))), RecIDs{2});
    // Rows are already stored, so the index of whole texts has to be replaced: "green" first
    // equals only record 2 and then also matches a word of record 1. The last search checks that
    // the setting survives Reopen.
    FaceOf<I_FldString>().put_IndexByWords(true);
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("green"))), (RecIDs{1, 2}));
    Reopen();
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("green"))), (RecIDs{1, 2}));
}

TEST_F(SearchTest, AggregatesSortingAndInversionSkipNulls) {
    AddField(kLong, kFieldNullable | kFieldIndexed);
    AddValues({"5", "NULL", "-8", "9", "1"});

    EXPECT_EQ(ColumnMinimum(Field())->get_LLong(), -8);
    EXPECT_EQ(ColumnMaximum(Field())->get_LLong(), 9);
    EXPECT_EQ(ColumnSum(Field())->get_LLong(), 7);
    // The sum 5 - 8 + 9 + 1 = 7 is divided by the four values that are not null, and 1.75 is cut
    // to 1. Counting the null would also give 1, so this line checks the cutting rather than the
    // count.
    EXPECT_EQ(ColumnAverage(Field())->get_LLong(), 1);
    // Record 2 is null, and a sum over no values is a null pointer, not 0.
    EXPECT_FALSE(ColumnSum(Field(), MakeRef<ArraySet>(RecIDs{2}).get()));
    // Sorting puts the null of record 2 first, whereas the inversion on the next line leaves that
    // record out altogether.
    EXPECT_EQ(ItemsOf(Field().Sort()), (RecIDs{2, 3, 5, 1, 4}));
    EXPECT_EQ(ItemsOf(Field().InvertSelection(MakeRef<ArraySet>(RecIDs{1, 4}).get())), (RecIDs{3, 5}));
}

TEST_F(SearchTest, AFailedBulkAssignmentKeepsTheRecordAndItsKey) {
    AddField(kLong, kFieldUnique);
    AddValues({"1", "2", "3"});
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION,
                 AssignToRecords(Field(), *Text("9"), T().SelectAllRecords().get()));
    // Record 1 took the 9 before record 2 failed on it, and it keeps it: the assignment is not
    // undone as a whole. The search for "2" then checks that the failed record still has its old
    // key in the index.
    EXPECT_EQ(ReadValues(), (Row{"9", "2", "3"}));
    EXPECT_EQ(Field().FindSingle(*Text("2")), 2u);
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
