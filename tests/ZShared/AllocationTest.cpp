/*
 * These tests hold strings, values and bit sets to making no heap allocation in work that is
 * repeated often. Each prepares its objects and buffers first, then runs the work through
 * CountAllocations and expects 0. Checks inside the counted work are counted too, so they must not
 * allocate when they pass.
 */
#include <gtest/gtest.h>

#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/AllocationCounter.h"

namespace ork {
namespace {

/// The number of allocations made by inWork.
template <class Work>
std::size_t CountAllocations(Work inWork) {
    // Counting lasts as long as this object lives, so whatever the work refers to must be built
    // before the call to stay out of the count.
    const test::StAllocations allocations;
    inWork();
    return allocations.get_Count();
}

class Allocations : public ::testing::Test {
protected:
    void SetUp() override {
        // Else a count of 0 would prove nothing: the library's allocations must reach the counter too.
        ASSERT_GT(CountAllocations([] { CreateValue(EValueType::kLong); }), 0u);
    }
};

TEST_F(Allocations, NoneForAnEmptyString) {
    EXPECT_EQ(CountAllocations([] {
                  String empty;
                  String copy = String::sEmpty;
                  copy = empty;
                  copy.clear();
                  copy.append(u"");
                  // Even an empty string must give a pointer to a terminator, and without taking
                  // memory for it.
                  EXPECT_TRUE(copy.isEmpty() && empty.c_str() != nullptr);
              }),
              0u);
}

TEST_F(Allocations, NoneForNumberValues) {
    using enum EValueType;
    const std::pair<EValueType, std::u16string_view> kSamples[] = {
        {kBoolean, u"1"},
        {kByte, u"1"},
        {kShort, u"-1"},
        {kUShort, u"1"},
        {kMedium, u"-1"},
        {kLong, u"-1"},
        {kULong, u"1"},
        {kLLong, u"-1"},
        {kULLong, u"1"},
        {kFloat, u"0.5"},
        {kDouble, u"-1.7976931348623157e+308"},
        {kMoney, u"12.3456"},
        {kRecID, u"1"},
        {kOID, u"1"},
        {kObjectPtr, u"1"},
        {kDate, u"2024-03-15"},
        {kTime, u"13:45:00"},
        {kDateTime, u"2024-03-15 13:45:00.125"},
    };
    for (const auto& [type, sample] : kSamples) {
        const smart_ptr<I_Value> value = CreateValue(type);
        // Both values are made out here because creating one allocates, as SetUp shows.
        const smart_ptr<I_Value> other = CreateValue(type);
        other->put_String(sample);
        std::uint8_t key[16];
        String text;
        // Room for the longest sample is taken beforehand; clear keeps it, so AppendString has no
        // need to grow the text.
        text.reserve(64);
        EXPECT_EQ(CountAllocations([&] {
                      value->put_LLong(0);
                      value->put_Double(0);
                      value->put_String(sample);
                      value->Assign(*other);
                      value->put_IsNull(true);
                      // This ends the null state set just before and brings back the other's
                      // value, without which the two comparisons below would not give 0.
                      value->put_Data(other->get_Data());
                      text.clear();
                      value->AppendString(text);
                      value->CopyToIndex(key, true);
                      EXPECT_EQ(value->CompareToIndexValue(key, 0, true), 0);
                      EXPECT_EQ(value->Compare(*other), 0);
                  }),
                  0u)
            << Type2String(type);
    }
}

TEST_F(Allocations, AStringValueReusesItsBuffer) {
    const smart_ptr<I_Value> value = CreateValue(EValueType::kString);
    const smart_ptr<I_Value> other = CreateValue(EValueType::kString);
    const String longest(300, u'x');
    // The longest text comes first and sizes the buffer. The loop's texts of 0 to 99 characters,
    // the other value's text and the numbers must then fit in it, also after the value was null in
    // between.
    value->put_String(longest);
    other->put_String(u"a text of some length, longer than a short one");
    std::uint8_t key[1 + 2 * I_Value::kMaxIndexChars];
    EXPECT_EQ(CountAllocations([&] {
                  for (int record = 0; record < 100; ++record) {
                      value->put_String(std::u16string_view(longest).substr(0, record));
                      value->put_IsNull(true);
                      value->Assign(*other);
                      value->put_LLong(record);
                      value->CopyToIndex(key, false);
                      value->CopyFromIndex(key, false);
                  }
              }),
              0u);
}

TEST_F(Allocations, NoneForBitSetsOfOneSize) {
    BitSet left(10'000);
    BitSet right(10'000);
    left.SetItemsInRange(1, 5000);
    right.SetItemsInRange(2500, 10'000);
    EXPECT_EQ(CountAllocations([&] {
                  left.UnionInPlace(right);
                  left.IntersectionInPlace(right);
                  left.DifferenceInPlace(right);
                  // The union holds 1 to 10,000, its intersection with right is right itself, and
                  // taking right away leaves nothing. The count of 0 thus shows that all three
                  // operations did their work.
                  EXPECT_EQ(left.get_Count(), 0U);
              }),
              0u);
}

}  // namespace
}  // namespace ork
