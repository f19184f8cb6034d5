/*
 * Checks that JSON text survives parsing and printing, that values can be found, inserted and set
 * at paths, and that arrays and single values turn into JSON and back. Most tests run a table of
 * inputs through the same few calls and compare the printed text exactly, so the spelling of
 * numbers and the order of members count too.
 */
#include <gtest/gtest.h>

#include "ZShared/Json/JsonValues.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::test {
namespace {

using Steps = std::vector<std::u16string_view>;

TEST(JsonTest, KeepsOrderNumbersAndText) {
    const String text =
        R"({"z":[1.50,-2,1e3,123456789012345678901234567890],"a":{"é😀":"\"\n"},"b":[true,null,{}]})";
    // The text comes back unchanged: 1.50 keeps its last zero, 1e3 its exponent, the long integer
    // all its digits, and the members stay in the order z, a, b.
    EXPECT_EQ(Json::Parse(text)->PrintUnformatted(), text);
    EXPECT_EQ(Json::Parse(Json::Parse(text)->Print())->PrintUnformatted(), text);
    // Positions in an array count from 1, so step 2 finds -2. A further step into that number
    // leads nowhere and gives null.
    EXPECT_EQ(Json::Parse(text)->Find(Steps{u"z", u"2"})->get_Text(), "-2");
    EXPECT_EQ(Json::Parse(text)->Find(Steps{u"z", u"2", u"1"}), nullptr);
}

TEST(JsonTest, RefusesWhatIsNotOneValue) {
    for (const String& text :
         {String(), String("{"), String("[1,]"), String("1 2"), String("'a'"), String(std::string("1\0x", 3)),
          String(100'000, u'[') + String(100'000, u']')}) {
        EXPECT_FALSE(Json::Parse(text)) << text.left(10);
    }
}

TEST(JsonTest, InsertsAndSetsAtPaths) {
    const String original = R"({"a":[1,2]})";
    const struct {
        // With the path a, 2, inserting puts true before the 2, and setting replaces the 2.
        // Position 9 lies past the end, so inserting and creating append there. Position 0 does
        // not exist and changes nothing.
        Steps path;
        String inserted, replaced, created;
    } cases[] = {
        {{u"a"}, original, R"({"a":true})", R"({"a":true})"},
        {{u"a", u"2"}, R"({"a":[1,true,2]})", R"({"a":[1,true]})", R"({"a":[1,true]})"},
        {{u"a", u"9"}, R"({"a":[1,2,true]})", original, R"({"a":[1,2,true]})"},
        {{u"b"}, R"({"a":[1,2],"b":true})", original, R"({"a":[1,2],"b":true})"},
        {{u"b", u"c"}, original, original, R"({"a":[1,2],"b":{"c":true}})"},
        {{u"a", u"0"}, original, original, original},
        {{u"a", u"1", u"x"}, original, original, original},
        {Steps(100'000, u"x"), original, original, original},
    };
    for (const auto& [path, inserted, replaced, created] : cases) {
        // Each call changes its document, so each gets its own copy; copies that shared their
        // content would show one another's changes.
        std::vector<Json> documents(3, *Json::Parse(original));
        EXPECT_EQ(documents[0].InsertValue(Json::FromBoolean(true), path), inserted != original);
        // With false, just a value that is already there is replaced. With true, missing members
        // are added too, along with the objects on the way to them, as the path b, c shows.
        documents[1].SetValue(Json::FromBoolean(true), path, false);
        documents[2].SetValue(Json::FromBoolean(true), path, true);
        EXPECT_EQ(documents[0].PrintUnformatted(), inserted);
        EXPECT_EQ(documents[1].PrintUnformatted(), replaced);
        EXPECT_EQ(documents[2].PrintUnformatted(), created);
    }
}

TEST(JsonTest, ArraysGoToValuesAndBack) {
    // Nulls leave the type of the other items as it is. Whole numbers join fractions as doubles if
    // a double holds them exactly: 9007199254740992 is 2 to the power of 53 and fits, while one
    // more does not, so that array keeps items of differing types.
    const std::pair<String, EValueType> cases[] = {
        {"[]", EValueType::kVariant},
        {"[1,null,-3]", EValueType::kLLong},
        {"[1,2.5]", EValueType::kDouble},
        {R"(["a",""])", EValueType::kText},
        {"[true,false]", EValueType::kBoolean},
        {R"([1,"a",true,[2,[3]]])", EValueType::kVariant},
        {"[1.5,-9007199254740993]", EValueType::kVariant},
        {"[9007199254740992,0.5]", EValueType::kDouble},
    };
    for (const auto& [text, itemsType] : cases) {
        const smart_ptr<I_Value> array = JSON2Array(text);
        EXPECT_EQ(QueryAs<I_ValueArray>(array)->get_ItemsType(), itemsType) << text;
        EXPECT_EQ(Array2JSON(*array), text);
    }
    // An object is no array and gives a null pointer.
    EXPECT_FALSE(JSON2Array(u"{}"));
}

TEST(JsonTest, ValuesOfResultsAreOneJsonValueEach) {
    // A JSON document holds its own text, written as it stands or as the value it means, and the blank one
    // no value.
    const struct {
        EValueType type;
        std::u16string_view text;
        std::u16string_view written;
        std::u16string_view meant;
    } cases[] = {{EValueType::kJSON, u" [1, 2] ", u" [1, 2] ", u"[1,2]"},
                 {EValueType::kJSON, u"", u"null", u"null"},
                 {EValueType::kJSON, u" \t\r\n ", u"null", u"null"},
                 {EValueType::kLLong, u"-7", u"-7", u"-7"},
                 {EValueType::kText, u"  ", u"\"  \"", u"\"  \""}};
    // The two ways differ for a JSON document: appending keeps its spaces, while ValueToJson
    // parses it and prints [1,2]. A text of two spaces is not blank in this sense and stays a
    // quoted string.
    for (const auto& [type, text, written, meant] : cases) {
        const smart_ptr<I_Value> value = CreateValue(type);
        value->put_String(text);
        String json;
        AppendJsonValue(json, value.get());
        EXPECT_EQ(json.view(), written) << String(text).toUtf8();
        EXPECT_EQ(ValueToJson(*value).PrintUnformatted().view(), meant) << String(text).toUtf8();
    }
}

TEST(JsonTest, StringsEscapeWhateverTheirLength) {
    // Each unit that must be escaped, at every place in texts longer and shorter than a step of the search.
    const struct {
        char16_t unit;
        std::u16string_view escaped;
    } cases[] = {
        {u'"', u"\\\""}, {u'\\', u"\\\\"}, {u'/', u"\\/"}, {u'\n', u"\\u000a"}, {u'\x1f', u"\\u001f"}};
    for (const auto& [unit, escaped] : cases) {
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t place = 0; place < length; ++place) {
                std::u16string text(length, u'a');
                text[place] = unit;
                String json;
                AppendJsonString(json, text);
                // For a quote at place 1 of 3, this is a quoted a, the escaped quote and another
                // a. The slash is escaped as well, and control characters take the form of four
                // hex digits.
                const std::u16string expected = u"\"" + std::u16string(place, u'a') +
                                                std::u16string(escaped) +
                                                std::u16string(length - place - 1, u'a') + u"\"";
                EXPECT_EQ(json.view(), expected) << length << " " << place;
            }
        }
    }
    // Nothing here needs escaping, so letters beyond ASCII and the surrogate pair must pass
    // through unchanged.
    String json;
    AppendJsonString(json, u"plain text \u00e9 \U0001F600 beyond the space");
    EXPECT_EQ(json.view(), u"\"plain text \u00e9 \U0001F600 beyond the space\"");
}

}  // namespace
}  // namespace ork::test
