/*
 * Checks the value classes by sending the same content through the forms a value can take: text,
 * raw data, index key and stored slot. Values are built from text, and the shared helpers then
 * demand that a form reads back to identical bytes and that comparisons agree with the position in
 * a list. One table of sample texts per type drives both the round-trip test and the reset test.
 * The remaining tests pin conversions, refusals, cuts, compound keys, arrays, damaged images and
 * ranges with literal cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Array.h"
#include "tests/Support/ExpectError.h"

namespace ork {
namespace {

using enum EValueType;
using ValuePtr = smart_ptr<I_Value>;
using ByteVector = std::vector<std::uint8_t>;

// The text is parsed inside this call, so an error check can wrap it whole and see what put_String
// throws.
ValuePtr Make(EValueType inType, const String& inText, std::uint32_t inMaxLength = 0) {
    ValuePtr value = CreateValue(inType, {.maxLength = inMaxLength});
    value->put_String(inText);
    return value;
}

// The two iterators come from separate calls, so get_Data() has to return a view of the same
// buffer while the value is unchanged.
ByteVector BytesOf(const I_Value& inValue) {
    return {inValue.get_Data().begin(), inValue.get_Data().end()};
}

/// The key begins at an odd address, as it may in a page.
struct Key {
    // One spare byte in front shifts the key off the aligned start of the vector. The length that
    // the value announces, the length it writes and the length it measures from the finished key
    // must agree. A key has to be read with the same inSwap it was written with.
    Key(const I_Value& inValue, bool inSwap) : storage(1 + inValue.get_ByteLengthForIndex()) {
        EXPECT_EQ(inValue.CopyToIndex(storage.data() + 1, inSwap), storage.size() - 1);
        EXPECT_EQ(inValue.MeasureIndexValue(get(), inSwap), storage.size() - 1);
    }
    // Points into storage, so it is valid only while the Key lives. A temporary Key inside a call
    // lasts until the full expression ends, which is enough for the comparisons here.
    const std::uint8_t* get() const { return storage.data() + 1; }

    ByteVector storage;
};

// The list must be strictly ascending, because two equal neighbours would be expected to differ.
// Every pair is tested in both directions, and each value also against itself.
void ExpectAscendingInEveryForm(const std::vector<ValuePtr>& inValues) {
    for (std::size_t i = 0; i < inValues.size(); ++i) {
        for (std::size_t j = 0; j < inValues.size(); ++j) {
            const I_Value& left = *inValues[i];
            const I_Value& right = *inValues[j];
            // The sign of the index difference: i = 2, j = 0 gives 1 - 0 = 1, the reverse gives 0
            // - 1 = -1, and equal indexes give 0. Comparisons must return exactly these numbers,
            // not just the right sign.
            const int order = (i > j) - (i < j);
            // Neighbours use swapped keys, while a value against itself uses unswapped ones, so a
            // list of two already covers both byte orders.
            const bool swap = (i + j) % 2 == 1;
            SCOPED_TRACE(left.get_String() + " | " + right.get_String());
            EXPECT_EQ(left.Compare(right), order);
            EXPECT_EQ(SmartCompare(left, right), order);
            // The 0 asks for the whole key to be compared; a positive number would limit the
            // comparison to a prefix.
            EXPECT_EQ(left.CompareToIndexValue(Key(right, swap).get(), 0, swap), order);
            EXPECT_EQ(left.CompareIndexValues(Key(left, swap).get(), Key(right, swap).get(), swap), order);
        }
    }
}

// Copies the value by each route into a fresh blank clone and compares the bytes. The value must
// be nullable and not null, since the clone has to start as null and end as not null. Its index
// key must hold the full content, or the route through the index could not restore it.
void ExpectEveryFormReadsBack(const I_Value& inValue) {
    const auto expectCopy = [&](const std::function<void(I_Value&)>& inFill) {
        const ValuePtr copy = inValue.Clone(false);
        EXPECT_TRUE(copy->get_IsNull());
        inFill(*copy);
        EXPECT_EQ(BytesOf(*copy), BytesOf(inValue));
        EXPECT_FALSE(copy->get_IsNull());
    };
    // Clone() without an argument keeps the content, whereas Clone(false) above yields only the
    // blank shape.
    expectCopy([&](I_Value& outCopy) { outCopy.Assign(*inValue.Clone()); });
    expectCopy([&](I_Value& outCopy) { outCopy.put_Data(inValue.get_Data()); });
    expectCopy([&](I_Value& outCopy) { outCopy.CopyFromIndex(Key(inValue, true).get(), true); });
    // A value that reports a storage size of 0 has no slot to write, so this route is left out for
    // it.
    if (inValue.get_StorageSize() != 0) {
        // The filler is not zero, so a byte that WriteStored leaves untouched does not pass for a
        // zero it should have written.
        ByteVector slot(inValue.get_StorageSize(), 0xEE);
        inValue.WriteStored(slot.data(), true);
        expectCopy([&](I_Value& outCopy) { outCopy.ReadStored(slot.data(), true); });
    }
}

struct TypeSamples {
    EValueType type;
    /// In ascending order, as the values write them.
    std::vector<const char*> texts;
};

// Each text must be exactly what get_String() returns, must fit into 12 characters and must stand
// after its predecessor in the type's order; each list needs at least one entry. The order is not
// always that of the characters: "A" sorts before "ab" and "B" after it, nan follows inf, and a
// binary value follows its own prefix. "twelve units" fills the limit exactly.
const TypeSamples kSamples[] = {
    {kBoolean, {"0", "1"}},
    {kByte, {"0", "255"}},
    {kShort, {"-32768", "-1", "32767"}},
    {kUShort, {"1", "256", "65535"}},
    {kMedium, {"-8388608", "8388607"}},
    {kUMedium, {"0", "16777215"}},
    {kLong, {"-2147483648", "0", "2147483647"}},
    {kULong, {"1", "4294967295"}},
    {kRecID, {"1", "4294967295"}},
    {kObjectPtr, {"0", "4294967295"}},
    {kOID, {"-1", "9223372036854775807"}},
    {kLLong, {"-9223372036854775808", "9223372036854775806", "9223372036854775807"}},
    {kULLong, {"0", "9223372036854775808", "18446744073709551615"}},
    {kFloat, {"-3.4028235e+38", "-1.5", "1.1754944e-38", "0.1", "3e+38", "nan"}},
    {kDouble,
     {"-inf", "-1.7976931348623157e+308", "0", "5e-324", "0.30000000000000004", "1e+300", "inf", "nan"}},
    {kMoney, {"-0.05", "0.0001", "12.50", "19.999", "999999999999999.00"}},
    {kDate, {"-0044-03-15", "0000-00-00", "0001-01-01", "2024-02-29", "9999-12-31"}},
    {kTime, {"00:00:00", "00:00:00.001", "12:00:00.500", "23:59:59", "23:59:59.999"}},
    {kDateTime, {"1999-12-31 23:59:59.999", "2000-01-01 00:00:00"}},
    {kString, {"", "a", "A", "ä", "ab", "B", "twelve units"}},
    {kText, {"", "line\nnext", "x"}},
    {kFixedBinary, {"", "00", "0000", "7F", "FF"}},
    {kVarBinary, {"", "00", "00FF", "01"}},
    {kBLOB, {"", "FF"}},
    {kVariant, {"", "a", "b"}},
    {kArray, {"[]", "[NULL]", "[1,2.5]", "[2,[3,NULL]]", "['it\\'s, \\\\',x'00FF']"}},
};

TEST(Values, EveryTypeKeepsItsContentAndOrderInEveryForm) {
    for (const auto& [type, texts] : kSamples) {
        SCOPED_TRACE(Type2String(type));
        EXPECT_EQ(String2Type(String(Type2String(type))), type);
        std::vector<ValuePtr> values;
        for (const char* text : texts) {
            // The reference points into the vector and is good only until the next emplace_back,
            // so it is not used beyond this pass.
            const ValuePtr& value = values.emplace_back(Make(type, text, 12));
            EXPECT_EQ(value->get_String(), text);
            EXPECT_EQ(value->get_Category(), GetTypeCategory(type));
            // The blank clone is null, and null sorts below any content, even an empty string or
            // zero.
            EXPECT_EQ(value->Compare(*value->Clone(false)), 1);
            ExpectEveryFormReadsBack(*value);
            // The same content must survive the same routes when a variant wraps it.
            ExpectEveryFormReadsBack(*ConvertValue(*value, kVariant));
        }
        ExpectAscendingInEveryForm(values);
    }
}

/// What a host can see of a value's shape, with its content.
std::string Describe(const I_Value& inValue) {
    // Puts the properties into one string, so that a single comparison covers them all and a
    // failure prints both sides in full.
    std::ostringstream text;
    text << Type2String(inValue.get_Type()) << " null " << inValue.get_IsNull() << " nullable "
         << inValue.get_IsNullable() << " max " << inValue.get_MaxChars() << " allocated "
         << inValue.get_Allocated() << " collator " << inValue.get_Collator() << " format "
         << inValue.get_DTFormat() << " enumeration " << inValue.get_EnumType() << " text '"
         << inValue.get_String().toUtf8() << "'";
    // Precision and scale exist only on classes that implement this interface; for the others the
    // text ends earlier.
    if (const auto* approximate = dynamic_cast<const I_ValueApproximate*>(&inValue)) {
        text << " precision " << approximate->get_Precision() << " scale " << approximate->get_Scale();
    }
    return text.str();
}

// ResetLike has two permitted outcomes: it returns false and changes nothing, or it returns true
// and the value matches a blank clone of the model in everything Describe shows.
TEST(Values, ResetLikeAModelBecomeWhatItsBlankCloneIs) {
    for (const auto& [type, texts] : kSamples) {
        SCOPED_TRACE(Type2String(type));
        for (const bool isNullable : {true, false}) {
            const ValuePtr model = CreateValue(type, {.nullable = isNullable, .maxLength = 12});
            // The model takes the last sample and the used value the first, with limits of 12 and
            // 40, so leftovers of the old state show up in the description.
            model->put_String(String(texts.back()));
            // Everything that a holder of the value could have changed.
            const ValuePtr used = Make(type, texts.front(), 40);
            // Set to the opposite of the model in both passes, so a reset that forgets this flag
            // fails.
            used->put_IsNullable(!isNullable);
            if (auto* approximate = dynamic_cast<I_ValueApproximate*>(used.get())) {
                approximate->put_Precision(3);
                approximate->put_Scale(1);
            }
            used->put_Allocated(8);
            const std::string before = Describe(*used);
            if (!used->ResetLike(*model)) {
                EXPECT_EQ(Describe(*used), before);
                continue;
            }
            EXPECT_EQ(Describe(*used), Describe(*model->Clone(false)));
            // After the reset an assignment must be enough to reach the model's full clone,
            // content included.
            used->Assign(*model);
            EXPECT_EQ(Describe(*used), Describe(*model->Clone()));
        }
    }
    // A model of another class leaves the value as it was.
    const ValuePtr number = Make(kLong, "7");
    EXPECT_FALSE(number->ResetLike(*Make(kShort, "1")));
    EXPECT_FALSE(number->ResetLike(*Make(kString, "1")));
    EXPECT_FALSE(Make(kString, "a")->ResetLike(*Make(kLong, "1")));
    EXPECT_EQ(number->get_Long(), 7);
}

// Setting null on such a value clears it to 0 instead. Once it is made nullable, assigning a
// freshly created value, which is null, does make it null.
TEST(Values, OneThatIsNotNullableTurnsBlank) {
    const ValuePtr value = CreateValue(kLong, {.nullable = false});
    value->put_Long(7);
    value->put_IsNull(true);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(value->get_Long(), 0);
    value->put_IsNullable(true);
    value->Assign(*CreateValue(kString));
    EXPECT_TRUE(value->get_IsNull());
}

// Many samples lie just past a limit: 256 for a byte, 8388608 for kMedium, 18446744073709551616
// for kULLong. 1e39 would fit a double but not a float, and nan has no integer counterpart.
TEST(Values, RefuseWhatTheyCannotHold) {
    // Digits beyond 64 bits among them, which a double would round into the range.
    const std::pair<EValueType, const char*> kTooLarge[] = {
        {kByte, "256"},
        {kULong, "-1"},
        {kULLong, "-1"},
        {kMedium, "8388608"},
        {kLong, "nan"},
        {kFloat, "1e39"},
        {kMoney, "1e15"},
        {kLLong, "9223372036854775808"},
        {kDouble, "1e400"},
        {kFloat, "-1e400"},
        {kLLong, "-9223372036854775809"},
        {kLLong, " -99999999999999999999"},
        {kLong, "-9223372036854775809"},
        {kULLong, "18446744073709551616"},
    };
    for (const auto& sample : kTooLarge) {
        EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, Make(sample.first, sample.second)) << sample.second;
    }
    // A conversion between numbers keeps the same limits as parsing text does.
    EXPECT_ERROR(ERR_NUMERIC_VALUE_OUT_OF_RANGE, ConvertValue(*CreateValueLLong(-1), kULLong));
    EXPECT_ERROR(ERR_VALUE_INVALID, Make(kLong, "12abc"));
    EXPECT_ERROR(ERR_VALUE_INVALID, Make(kVarBinary, "ABC"));
    EXPECT_ERROR(ERR_VALUE_INVALID, Make(kJSON, "{'a':1}"));
    EXPECT_ERROR(ERR_VALUE_INVALID, ConvertValue(*Make(kDate, "2024-03-15"), kJSON));
    // The text of a number is valid JSON as it stands, so this conversion succeeds where the date
    // fails.
    EXPECT_EQ(ConvertValue(*Make(kDouble, "2.5"), kJSON)->get_String(), "2.5");
    // JSON is checked but not rewritten: the outer blanks and the inner spacing stay.
    EXPECT_EQ(Make(kJSON, " [1, {}] ")->get_String(), " [1, {}] ");
    EXPECT_ERROR(ERR_ARRAY_VALUE_INVALID, Make(kArray, "[1,'open"));
    // Nesting this deep has to end in an ordinary error; recursion without a limit could exhaust
    // the stack.
    EXPECT_ERROR(ERR_ARRAY_VALUE_INVALID, Make(kArray, String(100'000, u'[')));
}

// The typed setters reinterpret the bits where text and ConvertValue refuse: -1 put as a signed
// number into kULLong becomes the largest unsigned one.
TEST(Values, TakeRawBitsWhereKeyPointsAndExpressionsNeedThem) {
    const ValuePtr signedValue = CreateValue(kLong);
    signedValue->put_ULong(0x80000000);
    EXPECT_EQ(signedValue->get_Long(), INT32_MIN);
    const ValuePtr unsignedValue = CreateValue(kULLong);
    unsignedValue->put_LLong(-1);
    EXPECT_EQ(unsignedValue->get_ULLong(), UINT64_MAX);
}

// Fractions are cut toward zero for integers (-1.9 gives -1) but rounded for money (0.123456 gives
// 0.1235). A float is written with its own shortest digits, not those of the double it widens to.
// Text and binary meet as UTF-8, so é is C3A9.
TEST(Values, AssignConverts) {
    const std::tuple<EValueType, const char*, EValueType, const char*> kCases[] = {
        {kDouble, "-1.9", kLong, "-1"},
        {kFloat, "0.1", kString, "0.1"},
        {kString, "TRUE", kBoolean, "1"},
        {kString, "", kLong, "0"},
        {kDouble, "0.123456", kMoney, "0.1235"},
        {kDateTime, "2024-03-15 13:45:00", kDate, "2024-03-15"},
        {kDateTime, "2024-03-15 13:45:00", kTime, "13:45:00"},
        {kDate, "2024-03-15", kDateTime, "2024-03-15 00:00:00"},
        {kString, "é", kVarBinary, "C3A9"},
        {kVarBinary, "C3A9", kString, "é"},
        {kVariant, "12", kShort, "12"},
    };
    for (const auto& [from, text, to, expected] : kCases) {
        EXPECT_EQ(ConvertValue(*Make(from, text), to)->get_String(), expected);
    }
}

TEST(Values, TryAssignTellsHowFaithfulItWas) {
    using enum EConversion;
    const std::tuple<EValueType, const char*, EValueType, EConversion> kCases[] = {
        {kDouble, "2", kByte, kExact},
        {kDouble, "1.5", kLong, kRoundedDown},
        {kString, "-1.5", kLong, kRoundedUp},
        {kLong, "300", kByte, kAboveRange},
        {kLong, "-1", kULLong, kBelowRange},
        {kLong, "-1", kBoolean, kBelowRange},
        {kLLong, "9007199254740993", kDouble, kRoundedDown},
        {kString, "abc", kLong, kImpossible},
        {kString, "2024-03-15 10:00", kDate, kRoundedDown},
        {kString, "abcd", kString, kRoundedDown},
        {kLong, "1234", kString, kRoundedDown},
        {kLLong, "-2147483648", kLong, kExact},
        {kLLong, "2147483648", kLong, kAboveRange},
        {kLLong, "-2147483649", kLong, kBelowRange},
        {kLong, "-32769", kShort, kBelowRange},
        {kShort, "-7", kLLong, kExact},
        {kLLong, "8388607", kMedium, kExact},
        {kLLong, "8388608", kMedium, kAboveRange},
        {kLLong, "-8388609", kMedium, kBelowRange},
    };
    for (const auto& [from, text, to, expected] : kCases) {
        // The limit of 3 cuts "abcd" and "1234" in the string rows; a cut text sorts before the
        // full one and therefore counts as rounded down.
        EXPECT_EQ(TryAssign(*CreateValue(to, {.maxLength = 3}), *Make(from, text)), expected) << text;
    }
}

// In variants, numbers come first, then dates, text, binary and arrays. Numbers of different types
// compare by exact value: turning 9007199254740993 into a double would make it equal to its
// neighbour 9007199254740992.
TEST(Values, CompareAcrossTypes) {
    std::vector<ValuePtr> variants;
    for (const ValuePtr& value : {Make(kShort, "-1"), Make(kDouble, "9007199254740992"),
                                  Make(kLLong, "9007199254740993"), Make(kULLong, "18446744073709551615"),
                                  Make(kDate, "2024-03-15"), Make(kDateTime, "2024-03-15 00:00:01"),
                                  Make(kText, "1"), Make(kVarBinary, "00"), Make(kArray, "[0]")}) {
        variants.push_back(ConvertValue(*value, kVariant));
    }
    ExpectAscendingInEveryForm(variants);
    // Converting the text to the long on the left would cut it to 10 and report equality; the
    // fraction has to count.
    EXPECT_EQ(Make(kLong, "10")->Compare(*Make(kString, "10.5")), -1);
    // Equal as dates, although the texts differ in the padding of the month.
    EXPECT_EQ(Make(kDate, "2024-03-15")->Compare(*Make(kString, "2024-3-15")), 0);
    // By code unit "a" (97) lies above "B" (66), the reverse of the default order in the samples.
    EXPECT_EQ(Make(kString, "a")->Compare(*Make(kString, "B"), ECompareType::kBinary), 1);
}

// A date looks its format up when it is written, so a later change to the format shows, in clones
// too. When the format is destroyed, the value must let go of it and fall back to the year-first
// form.
TEST(Values, OutliveTheFormatThatTheyFollow) {
    auto format = std::make_unique<DTFormat>();
    const ValuePtr date = CreateValue(kDate, {.format = format.get()});
    date->put_String(u"2024-03-15");
    format->dateFormat = EDateFormat::kDMY;
    EXPECT_EQ(date->Clone()->get_String(), "15-03-2024");
    format.reset();
    EXPECT_EQ(date->get_String(), "2024-03-15");
}

// The emoji takes two UTF-16 units. With a limit of 3, only one would fit after "ab", so the whole
// character is dropped.
TEST(StringValue, IsCutBetweenCharacters) {
    EXPECT_EQ(Make(kString, "ab😀", 3)->get_String(), "ab");
    const ValuePtr longText = Make(kText, String(126, u'a') + u"😀");
    EXPECT_TRUE(longText->get_IsIndexKeyCut());
    // One leading byte and 126 units of two bytes make 253; the emoji is left out of the key
    // entirely.
    EXPECT_EQ(longText->get_ByteLengthForIndex(), 1U + 2 * 126);
    // A value counts as equal to its own cut key, so equality here does not prove that the full
    // texts match.
    EXPECT_EQ(longText->CompareToIndexValue(Key(*longText, false).get(), 0, false), 0);
    // Only the first 2 characters are compared, and "ab" is common to both.
    EXPECT_EQ(Make(kString, "abc")->CompareToIndexValue(Key(*Make(kString, "abd"), false).get(), 2, false),
              0);
}

TEST(StringValue, TakesItsUnitsFromAnyBytes) {
    // At an odd address, from its own units, cut to its length, and longer than the room it had.
    const std::u16string units = u"xhello world";
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(units.data()),
                                            units.size() * 2);
    ByteVector odd(1 + all.size());
    std::memcpy(odd.data() + 1, all.data(), all.size());
    const ValuePtr text = Make(kString, "", 5);
    // Lengths are in bytes, so 4 bytes are the two units "xh".
    text->put_Data({odd.data() + 1, 4});
    EXPECT_EQ(text->get_String(), "xh");
    // Here and in the next call the source is the value's own buffer, so it must not be released
    // or overwritten before it has been read. Skipping 2 bytes drops one unit and leaves "h".
    text->put_Data(text->get_Data());
    EXPECT_EQ(text->get_String(), "xh");
    text->put_Data(text->get_Data().subspan(2));
    EXPECT_EQ(text->get_String(), "h");
    text->put_Data(all);
    EXPECT_EQ(text->get_String(), "xhell");
    const ValuePtr unbounded = Make(kText, "ab");
    // Twelve units go into a value that held two, so its buffer has to grow.
    unbounded->put_Data(all);
    EXPECT_EQ(unbounded->get_String(), "xhello world");
}

// An empty part in the text stands for null and sorts before any content: ",5" precedes "-1,9",
// and "1," precedes "1,2". 256 after 1 catches a comparison of raw little-endian bytes, where 256
// starts with a zero byte.
TEST(CompoundValue, OrdersPartByPartWithNullFirst) {
    for (const EValueType secondType : {kLong, kString}) {
        const ValuePtr model = CreateValueCompound({CreateValue(kShort), CreateValue(secondType)});
        // Parts of fixed width add up to a fixed key size; one string part makes the size vary,
        // which is reported as 0.
        EXPECT_EQ(model->get_FixedIndexSize(), secondType == kLong ? 8U : 0U);
        std::vector<ValuePtr> keys;
        for (const char* text : {",5", "-1,9", "1,", "1,2", "1,3", "256,0"}) {
            keys.emplace_back(model->Clone(false))->put_Utf8(text);
            EXPECT_EQ(keys.back()->get_String(), text);
            ExpectEveryFormReadsBack(*keys.back());
        }
        ExpectAscendingInEveryForm(keys);
        // Only the first part is compared, so "1," equals "1,3".
        EXPECT_EQ(keys[2]->CompareToIndexValue(Key(*keys[4], false).get(), 1, false), 0);
    }
}

// With the item type and size fixed, incoming items are converted and missing ones filled up: '1'
// becomes 1, 2.5 becomes 2 and the third is NULL.
TEST(ArrayValue, KeepsAFixedShape) {
    Value_Array array;
    array.put_ItemsType(kLong);
    array.put_DimSize(3);
    array.Assign(*Make(kArray, "['1',2.5]"));
    EXPECT_EQ(Array2String_Bare(array), "1,2,NULL");
    // The 7 is convertible and the 'x' is not; the failure must leave the earlier content whole,
    // not half replaced.
    EXPECT_ERROR(ERR_VALUE_INVALID, array.put_String(u"[7,'x']"));
    EXPECT_EQ(array.get_String(), "[1,2,NULL]");
    EXPECT_ERROR(ERR_ARRAY_VALUE_BOUNDARY, array.get_ValueAt(4));
    // Pins the exact byte image, so a change to the layout fails here even if writing and reading
    // still agree with each other.
    EXPECT_EQ(BytesOf(array), (ByteVector{39, 8, 3, 5, 1, 0, 0, 0, 5, 2, 0, 0, 0, 0}));
}

// An image may still be valid after the damage, so no single one has to be refused. What matters
// is that reading ends normally or with xValueError; another exception fails the test.
TEST(ValueImages, ThatAreDamagedAreRefusedOrReadSafely) {
    const ByteVector image = BytesOf(*Make(kArray, "[1,'ab',[2.5,NULL],x'00']"));
    // The fixed seed makes each run try the same damage, so a failure can be repeated.
    std::mt19937 random(3);
    const ValuePtr variant = CreateValue(kVariant);
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        ByteVector damaged = image;
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        // Drops the last byte in about half of the passes, to cover images that end too early.
        damaged.resize(damaged.size() - random() % 2);
        try {
            // The same variant is used throughout, so it must stay usable after a refused image.
            variant->put_Data(damaged);
            variant->get_String();
        } catch (const xValueError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// The flags say whether the left and right bounds are included. A rounded bound may need a
// different flag: for bytes, 1.5 becomes 1 and the range opens to "(1", while for longs, the
// excluded 2.5 becomes the included 2. An upper bound of 300 exceeds every byte and turns into
// +inf.
TEST(Range, ConvertsItsBoundsWithoutChangingWhatItHolds) {
    const auto convert = [](const char* inLeft, const char* inRight, EValueType inType) -> String {
        const Range range(true, Make(kString, inLeft), Make(kString, inRight), false);
        const smart_ptr<Range> converted = range.ConvertToType(*CreateValue(inType, {.maxLength = 2}));
        return converted ? converted->get_String() : "none";
    };
    EXPECT_EQ(convert("1.5", "300", kByte), "(1, +inf)");
    EXPECT_EQ(convert("-1.5", "2.5", kLong), "[-1, 2]");
    // No byte reaches the lower bound of 300, so there is no range to return.
    EXPECT_EQ(convert("300", "400", kByte), "none");
    // The target's limit of 2 does not shorten the bounds; cut to "ab", both would coincide.
    EXPECT_EQ(convert("abc", "abd", kString), "[abc, abd)");

    const ValuePtr five = CreateValueLLong(5);
    // Equal bounds with one excluded leave nothing, while with both included they hold exactly
    // that value. A null bound means no limit on that side.
    EXPECT_TRUE(Range(true, five, five, false).get_IsEmpty());
    EXPECT_TRUE(Range(true, five, five, true).Contains(*CreateValueDouble(5)));
    EXPECT_FALSE(Range(false, five, nullptr, false).Contains(*five));
}

}  // namespace
}  // namespace ork
