#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Values/ValueFactory.h"

// Counts the allocations of the calling thread while a StCountAllocations lives. The sanitizers bring their
// own allocator, which must not be replaced, so there the tests are skipped.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLFERN_COUNTS_ALLOCATIONS 0
#else
#define QUILLFERN_COUNTS_ALLOCATIONS 1

namespace {

thread_local bool gIsCounting = false;
thread_local int gAllocations = 0;

void* Allocate(std::size_t inSize) {
    if (gIsCounting) {
        ++gAllocations;
    }
    if (void* memory = std::malloc(inSize == 0 ? 1 : inSize)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t inSize) {
    return Allocate(inSize);
}
void* operator new[](std::size_t inSize) {
    return Allocate(inSize);
}
void* operator new(std::size_t inSize, const std::nothrow_t&) noexcept {
    return std::malloc(inSize == 0 ? 1 : inSize);
}
void* operator new[](std::size_t inSize, const std::nothrow_t&) noexcept {
    return std::malloc(inSize == 0 ? 1 : inSize);
}
void operator delete(void* inMemory) noexcept {
    std::free(inMemory);
}
void operator delete[](void* inMemory) noexcept {
    std::free(inMemory);
}
void operator delete(void* inMemory, std::size_t) noexcept {
    std::free(inMemory);
}
void operator delete[](void* inMemory, std::size_t) noexcept {
    std::free(inMemory);
}
void operator delete(void* inMemory, const std::nothrow_t&) noexcept {
    std::free(inMemory);
}
void operator delete[](void* inMemory, const std::nothrow_t&) noexcept {
    std::free(inMemory);
}
#endif

namespace ork {
namespace {

/// The number of allocations made by inWork.
template <class Work>
int CountAllocations(Work inWork) {
#if QUILLFERN_COUNTS_ALLOCATIONS
    gAllocations = 0;
    gIsCounting = true;
    inWork();
    gIsCounting = false;
    return gAllocations;
#else
    inWork();
    return 0;
#endif
}

class Allocations : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QUILLFERN_COUNTS_ALLOCATIONS) {
            GTEST_SKIP() << "the sanitizers own the allocator";
        }
        // Else a count of 0 would prove nothing: the library's allocations must reach the counter too.
        ASSERT_GT(CountAllocations([] { CreateValue(EValueType::kLong); }), 0);
    }
};

TEST_F(Allocations, NoneForAnEmptyString) {
    EXPECT_EQ(CountAllocations([] {
                  String empty;
                  String copy = String::sEmpty;
                  copy = empty;
                  copy.clear();
                  copy.append(u"");
                  EXPECT_TRUE(copy.isEmpty() && empty.c_str() != nullptr);
              }),
              0);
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
        const smart_ptr<I_Value> other = CreateValue(type);
        other->put_String(sample);
        std::uint8_t key[16];
        String text;
        text.reserve(64);
        EXPECT_EQ(CountAllocations([&] {
                      value->put_LLong(0);
                      value->put_Double(0);
                      value->put_String(sample);
                      value->Assign(*other);
                      value->put_IsNull(true);
                      value->put_Data(other->get_Data());
                      text.clear();
                      value->AppendString(text);
                      value->CopyToIndex(key, true);
                      EXPECT_EQ(value->CompareToIndexValue(key, 0, true), 0);
                      EXPECT_EQ(value->Compare(*other), 0);
                  }),
                  0)
            << Type2String(type);
    }
}

TEST_F(Allocations, AStringValueReusesItsBuffer) {
    const smart_ptr<I_Value> value = CreateValue(EValueType::kString);
    const smart_ptr<I_Value> other = CreateValue(EValueType::kString);
    const String longest(300, u'x');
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
              0);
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
                  EXPECT_EQ(left.get_Count(), 0U);
              }),
              0);
}

}  // namespace
}  // namespace ork
