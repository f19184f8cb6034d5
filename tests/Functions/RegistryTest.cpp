/*
 * Compares the registry of SQL functions with a table of signatures written out by hand, and
 * checks when a function map gets filled. The first test goes both ways: from each listed name to
 * the registry, then from each registered name back to the list, so adding, removing or changing a
 * function calls for an edit of the table. The second test works on maps of its own and leaves
 * gFunctionMap alone; its filler counts its runs in a shared counter, which shows when filling
 * happens and how often.
 */
#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Startup/ORK_StandardFunctions.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using enum EFuncCategory;

// One row covers all functions that share a category and both argument limits, so a function whose
// limits change has to move to another row.
struct Signature {
    EFuncCategory category;
    std::uint32_t minArgs;
    // The largest count accepted, or kAnyArgCount where there is no upper limit.
    std::uint32_t maxArgs;
    // Names in small letters, parted by spaces. Adjacent literals are joined as they stand, so a
    // line that is continued must end in a space: without it, "second" and "sec_to_time" would
    // become one unknown name.
    const char* names;
};

constexpr Signature kSignatures[] = {
    {kBitwise, 1, 1, "bit_not bit_count"},
    {kBitwise, 2, 2, "bit_and bit_or bit_xor"},
    {kDateTime, 0, 0, "now curdate current_date curtime current_time"},
    {kDateTime, 0, 1, "getdate"},
    {kDateTime, 1, 1,
     "day dayofmonth month quarter year dayofweek weekday dayofyear to_days from_days hour minute second "
     "sec_to_time time_to_sec dayname monthname gettime unix_timestamp from_unix_timestamp to_utc from_utc "
     "currdateval nextdateval currtimeval nexttimeval currdatetimeval nextdatetimeval"},
    {kDateTime, 1, 3, "week"},
    {kDateTime, 2, 2,
     "dateround datetrunc datetrunc2 datepart datename rand_date next_date_rand rand_time next_time_rand "
     "rand_datetime next_datetime_rand setdateval settimeval setdatetimeval"},
    {kDateTime, 3, 3, "dateadd datediff"},
    {kFlowControl, 2, 2, "ifnull isnull"},
    {kLink, 2, 3, "count_linked"},
    {kLink, 3, 4, "sum_linked avg_linked min_linked max_linked"},
    {kList, 0, kAnyArgCount, "get_fields_as_string get_fields_as_string_include"},
    {kList, 1, 2, "list_itemcount enum_list"},
    {kList, 2, 3, "list_nthitem"},
    {kList, 4, kAnyArgCount, "get_fields_as_string_exclude"},
    {kNumeric, 0, 0, "pi"},
    {kNumeric, 0, 1, "rand"},
    {kNumeric, 1, 1,
     "value_type abs sign sqrt square ceil ceiling floor exp ln log2 log10 radians length value_size "
     "isnormalized murmurhash binary_length currval nextval currdoubleval nextdoubleval"},
    {kNumeric, 1, 2, "round trunc truncate log"},
    {kNumeric, 2, 2,
     "rand_int next_int_rand pow power rand_double next_double_rand strspn strcspn setval setdoubleval"},
    {kNumeric, 2, kAnyArgCount, "mod"},
    {kPredicates, 1, 1, "not"},
    {kService, 0, 0, "current_user_id current_user_name version databaseversion schemaversion uuid"},
    {kService, 0, 1, "last_recid diagnose_db"},
    {kService, 1, 1, "sleep"},
    {kService, 1, 2, "last_recid_of_table"},
    {kString, 1, 1,
     "value_type_str reverse upper lower space normalize chr initcap rawtohex hex md5 tobin frombin "
     "rand_string next_string_rand rand_binary next_binary_rand currstringval nextstringval"},
    {kString, 1, 2, "ltrim rtrim btrim rand_regexp"},
    {kString, 1, 4, "format"},
    {kString, 1, kAnyArgCount, "concat greatest"},
    {kString, 2, 2, "left right repeat head tail str_encode str_decode binary_left setstringval"},
    {kString, 2, 3, "substr locate convert_enum_value_to convert_enum_value_from"},
    {kString, 3, 3, "replace regex_replace lpad rpad"},
    {kString, 4, 4, "insert insert_str"},
    {kTrigonometry, 1, 1, "sin cos tan asin acos atan sinh cosh tanh"},
    {kJson, 0, kAnyArgCount, "json_build_object json_build_array"},
    {kJson, 1, 1, "json_length json_typeof json_format"},
    {kJson, 1, 2, "json_object"},
    {kJson, 2, 3, "json_extract_path"},
    {kJson, 3, 4, "json_insert"},
    {kJson, 3, 5, "json_set"},
    {kArray, 1, 1, "array_length json_to_array"},
    {kArray, 1, 2, "array_to_json"},
    {kArray, 2, 2,
     "array_append array_concat array_prepend array_positions array_contains array_overlap array_remove "
     "array_fill"},
    {kArray, 2, 3, "array_position array_to_string"},
    {kArray, 3, 3, "array_replace array_set"},
};

using RegistryTest = KernelTest;

// Each argument is a node of its own. Only their number matters here, since the functions are
// created but not evaluated; a count of 0 gives an empty list.
Children<ENode> NullArguments(std::size_t inCount) {
    Children<ENode> arguments;
    for (std::size_t i = 0; i < inCount; ++i) {
        arguments.emplace_back(MakeRef<ENode_Const>(nullptr));
    }
    return arguments;
}

// Each name is found in any case, makes a node of its category, takes its least and its most arguments, and
// refuses one fewer and one more. The registry holds no name beyond the table.
TEST_F(RegistryTest, KnowsEveryFunctionWithItsCategoryAndArguments) {
    // Gathers the names for two checks: a name listed twice fails at its second insert, and a
    // registered name missing from the set fails in the closing loop.
    std::set<std::string> listed;
    for (const Signature& signature : kSignatures) {
        std::istringstream names(signature.names);
        for (std::string name; names >> name;) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(listed.insert(name).second);
            const auto function = gFunctionMap.CreateFunctionByName(name);
            // This has to be an ASSERT, as the lines below dereference the function.
            ASSERT_TRUE(function);
            EXPECT_EQ(function->get_Descriptor().category, signature.category);
            EXPECT_EQ(function->get_Descriptor().minArgs, signature.minArgs);
            EXPECT_EQ(function->get_Descriptor().maxArgs, signature.maxArgs);

            std::string upperCase = name;
            std::ranges::transform(upperCase, upperCase.begin(), [](char c) { return std::toupper(c); });
            // The capitals go with the least number of arguments and the plain name with the most,
            // so two calls cover both spellings and both limits. For week, with 1 to 3 arguments,
            // 1 and 3 are accepted while 0 and 4 are refused.
            EXPECT_TRUE(CreateFunctionNode(upperCase, NullArguments(signature.minArgs)));
            // Where there is no upper limit, nine more than the least stands in for many: mod,
            // which needs 2, is tried with 11.
            const std::uint32_t most =
                signature.maxArgs == kAnyArgCount ? signature.minArgs + 9 : signature.maxArgs;
            EXPECT_TRUE(CreateFunctionNode(name, NullArguments(most)));
            // The count is unsigned, so 0 - 1 would wrap round to a huge number; a function that
            // may go without arguments has no "one fewer" to try.
            if (signature.minArgs > 0) {
                EXPECT_ERROR(ERR_METHOD_PARAMS_TOO_FEW,
                             CreateFunctionNode(name, NullArguments(signature.minArgs - 1)));
            }
            // Without an upper limit no count is one too many.
            if (signature.maxArgs != kAnyArgCount) {
                EXPECT_ERROR(ERR_METHOD_PARAMS_TOO_MUCH,
                             CreateFunctionNode(name, NullArguments(signature.maxArgs + 1)));
            }
        }
    }
    for (const auto& [name, creator] : gFunctionMap) {
        EXPECT_TRUE(listed.contains(std::string(name))) << name << " is registered but not listed";
    }
    // CreateFunctionNode reports an unknown name as an error, whereas CreateFunctionByName on a
    // map returns an empty pointer, as the cleared map below shows.
    EXPECT_ERROR(ERR_METHOD_BAD_NAME, CreateFunctionNode("no_such_function", {}));
}

// Atomic, since the filler may run on any of the threads. It adds up the fillings of all maps in
// the test, which is why a second map brings it to 2.
std::atomic<int> gFillings = 0;

void CountAndRegisterStandardFunctions(FunctionMap& ioMap) {
    ++gFillings;
    RegisterStandardFunctions(ioMap);
}

// The standard functions are made known once, by whichever thread first reads the map, and before anything
// else is added: a standard name stays taken.
TEST(FunctionMapTest, IsFilledOnceAtItsFirstUse) {
    // The counter outlives the test, so a repeated run in the same process must start it again
    // from 0.
    gFillings = 0;
    FunctionMap map;
    map.FillAtFirstUse(CountAndRegisterStandardFunctions);
    // Handing over the filler does not run it yet.
    EXPECT_EQ(gFillings, 0);
    std::vector<std::thread> threads;
    std::atomic<int> found = 0;
    for (int i = 0; i < 8; ++i) {
        // Eight threads race for the first read. One that saw the map before "upper" was in it
        // would add 0 and leave the sum below 8.
        threads.emplace_back([&] { found += map.CreateFunctionByName("upper") != nullptr; });
    }
    // The threads hold references to map and found, so they must end before the results are read
    // and before those go out of scope.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(found, 8);
    EXPECT_EQ(gFillings, 1);

    FunctionMap other;
    other.FillAtFirstUse(CountAndRegisterStandardFunctions);
    // Here the first use is a registration, not a lookup. The filling still comes first, so
    // "upper" is already taken and the new creator is refused.
    EXPECT_FALSE(other.RegisterFunction("upper", [] { return smart_ptr<ENode_Func>(); }));
    EXPECT_TRUE(other.RegisterFunction("no_such_standard_function", [] { return smart_ptr<ENode_Func>(); }));
    EXPECT_EQ(gFillings, 2);
    // Exactly one entry more than the standard set: the refused name added nothing.
    EXPECT_EQ(std::distance(other.begin(), other.end()), std::distance(map.begin(), map.end()) + 1);

    // Clearing does not arm the filler again: the map stays empty at the next reads and the
    // counter remains at 2.
    map.Clear();
    EXPECT_FALSE(map.CreateFunctionByName("upper"));
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(gFillings, 2);
}

}  // namespace
}  // namespace ork::test
