#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using enum EValueType;

constexpr ESearch kSearches[] = {ESearch::kPreferIndexed, ESearch::kPreferNotIndexed};

struct ColumnCase {
    EValueType type;
    FieldFlags flags;
    Row values;
};

void PrintTo(const ColumnCase& inCase, std::ostream* ioStream) {
    *ioStream << Type2String(inCase.type);
}

/// Fills a column at random and holds every search, by index and by scan, against a plain loop.
class SearchModelTest : public FieldTest, public ::testing::WithParamInterface<ColumnCase> {
protected:
    using Test = std::function<bool(const I_Value&)>;

    SearchModelTest() {
        const ColumnCase& column = GetParam();
        AddField(column.type, kFieldNullable | kFieldIndexed | column.flags, {MakeRef<Prop_MaxLen>(30)});
        for (const std::string& text : column.values) {
            mValues.push_back(Field().ConvertValue(*Text(text)));
        }
        std::mt19937 random(7);
        for (int i = 0; i < 1200; ++i) {
            // The last value stays absent.
            AddRow(T(), {random() % 8 == 0 ? "NULL" : column.values[random() % (column.values.size() - 1)]});
        }
        for (RecID recID = 3; recID < 1200; recID += 11) {
            T().DeleteRecord(recID);
        }

        const auto many = T().SelectAllRecords();
        many->DifferenceInPlace(ArraySet(RecIDs{1, 2, 64, 65, 700, 1200}));
        mSelections = {nullptr, many, MakeRef<ArraySet>(RecIDs{900, 5, 6, 7, 8, 1100, 9, 10})};
    }

    void Expect(const Test& inTest, const std::function<smart_ptr<I_RowSet>(I_RowSet*, ESearch)>& inSearch) {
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
                std::ranges::sort(found);
                ASSERT_EQ(found, expected) << "search " << static_cast<int>(search);
            }
        }
    }

    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<smart_ptr<I_RowSet>> mSelections;
};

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
        Expect([&](auto& v) { return !v.get_IsNull() && !isEqual(v); },
               [&](auto in, auto how) { return field.FindNotValue(*value, in, how); });

        for (const auto& selection : mSelections) {
            const RecIDs equal = ItemsOf(field.FindValueSet(*value, selection.get()));
            for (const ESearch search : kSearches) {
                std::uint32_t count = 0;
                EXPECT_EQ(field.ValueExists(*value, selection.get(), &count, search), !equal.empty());
                EXPECT_EQ(count, equal.size());
                EXPECT_EQ(field.FindSingle(*value, selection.get(), search), equal.empty() ? 0 : equal[0]);
            }
        }

        const smart_ptr<I_Value>& other = mValues[(i + 2) % mValues.size()];
        const std::vector ranges = {MakeRef<Range>(i % 2, value, other, i % 3),
                                    MakeRef<Range>(false, nullptr, value, i % 2),
                                    MakeRef<Range>(i % 2, value, nullptr, false)};
        for (const smart_ptr<Range>& range : ranges) {
            SCOPED_TRACE(range->get_String());
            const Test isInRange = [&](auto& v) { return !v.get_IsNull() && range->Contains(v); };
            Expect(isInRange, [&](auto in, auto how) { return field.FindRange(*range, in, how); });
            Expect(isInRange,
                   [&](auto in, auto how) { return field.FindRangeSet(*range, in, kNoRecordLimit, how); });
            Expect([&](auto& v) { return isInRange(v) || v.Compare(*other) == 0; },
                   [&](auto in, auto how) {
                       return field.FindValuesAndRanges({&other, 1}, {&range, 1}, in, how);
                   });
        }
    }
}

const Row kWords = {"", "a", "A", "ab", "äb", "b", "zebra", "aa"};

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
        for (const double absent : {1.5, 300.0, -255.0, 4294967297.0}) {
            ExpectFound({},
                        [&](auto how) { return field.FindValue(*CreateValueDouble(absent), nullptr, how); });
            ExpectFound({1, 2, 3}, [&](auto how) {
                return field.FindNotValue(*CreateValueDouble(absent), nullptr, how);
            });
        }
        const auto findBetween = [&](double inLow, double inHigh) {
            return [&field,
                    range = MakeRef<Range>(true, CreateValueDouble(inLow), CreateValueDouble(inHigh), true)](
                       auto how) { return field.FindRange(*range, nullptr, how); };
        };
        ExpectFound({1, 2, 3}, findBetween(-1, 1e12));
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
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("8"))), RecIDs{});
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("9"))), RecIDs{4});
    EXPECT_EQ(ItemsOf(fives), (RecIDs{1, 3}));
    EXPECT_EQ(ItemsOf(sevens), RecIDs{2});
}

TEST_F(SearchTest, AFloatIsFoundByTheDoubleThatItWasMadeFrom) {
    AddField(kFloat, kFieldIndexed);
    AddValues({"0.1", "0.2"});
    const auto tenth = CreateValueDouble(0.1);
    ExpectFound({1}, [&](auto how) { return Field().FindValue(*tenth, nullptr, how); });
    ExpectFound(
        {2}, [&](auto how) { return Field().FindRange(Range(false, tenth, nullptr, false), nullptr, how); });
}

TEST_F(SearchTest, PatternsFindTheSameByIndexAndByScan) {
    AddField(kVarChar, kFieldNullable | kFieldIndexed, {MakeRef<Prop_MaxLen>(10)});
    AddValues({"a%", "a!b", "Abc", "", "NULL", "cab"});
    I_FieldEx& field = Field();
    I_FldString& text = FaceOf<I_FldString>();

    ExpectFound({1}, [&](auto how) { return field.FindLike(*Text("a!%"), u'!', nullptr, how); });
    ExpectFound({1, 2}, [&](auto how) { return field.FindLike(*Text("a%"), 0, nullptr, how); });
    ExpectFound({1, 2, 3}, [&](auto how) { return field.FindILike(*Text("a%"), 0, nullptr, how); });
    ExpectFound({2, 3, 6}, [&](auto how) { return field.FindLike(*Text("%b%"), 0, nullptr, how); });
    ExpectFound({1, 2, 3, 4, 6}, [&](auto how) { return field.FindLike(*Text("%"), 0, nullptr, how); });
    ExpectFound({3, 6}, [&](auto how) { return field.FindRegEx(*Text("[Aa]b"), nullptr, how); });
    ExpectFound({2, 6}, [&](auto how) { return text.FindEndsWith(*Text("b"), nullptr, how); });
    ExpectFound({3, 6}, [&](auto how) { return text.FindContains(*Text("c"), nullptr, how); });

    // The length of the text decides, not the room in the value that carries it.
    const auto roomy = CreateValue(kString, {.maxLength = 500});
    roomy->put_String(u"cab");
    EXPECT_EQ(field.FindSingle(*roomy), 6u);
    EXPECT_FALSE(field.ValueExists(*Text("cab and much more")));

    // An index that takes "a" and "A" for one key cannot answer an exact pattern.
    AddValues({"abc"});
    FaceOf<I_Localizable>().put_CollationAttribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    ExpectFound({3, 7}, [&](auto how) { return field.FindValue(*Text("ABC"), nullptr, how); });
    ExpectFound({7}, [&](auto how) { return field.FindLike(*Text("a_c"), 0, nullptr, how); });
}

/// A scan remembers its answers only for the first few thousand different texts, and then asks about each
/// text: across that change, and for texts of every length, it finds what the index finds.
TEST_F(SearchTest, APatternFindsTheSameOverManyDifferentTexts) {
    AddField(kVarChar, kFieldNullable | kFieldIndexed, {MakeRef<Prop_MaxLen>(12)});
    Row values;
    for (int number = 1; number <= 6000; ++number) {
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
                expected.push_back(static_cast<RecID>(place + 1));
            }
        }
        ASSERT_FALSE(expected.empty()) << pattern;
        ExpectFound(expected, [&](auto how) { return Field().FindLike(*Text(pattern), 0, nullptr, how); });
    }
}

TEST_F(SearchTest, IndexingByWordsRebuildsTheIndexAndLasts) {
    AddField(kText, kFieldIndexed);
    AddValues({"red green", "green", "blue"});
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("green"))), RecIDs{2});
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
    EXPECT_EQ(ColumnAverage(Field())->get_LLong(), 1);
    EXPECT_FALSE(ColumnSum(Field(), MakeRef<ArraySet>(RecIDs{2}).get()));
    EXPECT_EQ(ItemsOf(Field().Sort()), (RecIDs{2, 3, 5, 1, 4}));
    EXPECT_EQ(ItemsOf(Field().InvertSelection(MakeRef<ArraySet>(RecIDs{1, 4}).get())), (RecIDs{3, 5}));
}

TEST_F(SearchTest, AFailedBulkAssignmentKeepsTheRecordAndItsKey) {
    AddField(kLong, kFieldUnique);
    AddValues({"1", "2", "3"});
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION,
                 AssignToRecords(Field(), *Text("9"), T().SelectAllRecords().get()));
    EXPECT_EQ(ReadValues(), (Row{"9", "2", "3"}));
    EXPECT_EQ(Field().FindSingle(*Text("2")), 2u);
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
