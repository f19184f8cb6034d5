// Every built-in function called with awkward arguments: it must answer or refuse with an error, never crash,
// and give the same answer over constants, over columns and nested in another function.

#include <regex>
#include <set>

#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// The arguments, written as literals. Each also lies in a table of its own, one record in a column `v`.
const std::vector<std::string> kArguments = {
    "NULL",
    "''",
    "'é😀'",
    "0",
    "-1",
    "9223372036854775807",
    "-1.5e18",
    "'2021-02-30'",
    "'[1,{\"a\":2}]'",
    "'" + std::string(20000, 'x') + "'",
};

/// Those whose answer changes by itself, and those that wait or need more than a value.
const std::set<std::string, std::less<>> kChanging = {
    "rand",
    "rand_int",
    "next_int_rand",
    "rand_double",
    "next_double_rand",
    "rand_date",
    "next_date_rand",
    "rand_time",
    "next_time_rand",
    "rand_datetime",
    "next_datetime_rand",
    "rand_string",
    "next_string_rand",
    "rand_binary",
    "next_binary_rand",
    "rand_regexp",
    "uuid",
    "now",
    "curdate",
    "current_date",
    "curtime",
    "current_time",
    "getdate",
};
const std::set<std::string, std::less<>> kSkipped = {"sleep", "diagnose_db"};
/// Those that tell about the column or the table they read rather than about a value, and an array, whose
/// text in another function lists its items without brackets.
const std::set<std::string, std::less<>> kAboutStorage = {
    "value_type",
    "value_type_str",
    "value_size",
    "get_fields_as_string",
    "get_fields_as_string_include",
    "get_fields_as_string_exclude",
    "json_to_array",
};

class ArgumentSweepTest : public SqlTest {
protected:
    /// The rows, or the error's text when the statement is refused.
    std::string Answer(const std::string& inSql) {
        try {
            std::string text;
            for (const Row& row : Query(String(inSql))) {
                for (const std::string& value : row) {
                    text += value + "|";
                }
            }
            return text;
        } catch (const xException&) {
            return "error";
        }
    }

    static std::string Call(std::string_view inName, const std::string& inArgument, std::uint32_t inCount) {
        std::string call = std::string(inName) + "(";
        for (std::uint32_t i = 0; i < inCount; ++i) {
            call += (i ? ", " : "") + inArgument;
        }
        return call + ")";
    }
};

TEST_F(ArgumentSweepTest, EveryFunctionAnswersAlikeHoweverItIsRead) {
    for (std::size_t kind = 0; kind < kArguments.size(); ++kind) {
        Execute(String("CREATE TABLE k" + std::to_string(kind) + " AS SELECT " + kArguments[kind] + " AS v"));
    }
    const std::regex wholeNumber(R"((0|-?[1-9]\d{0,14})\|)");
    std::size_t compared = 0;
    for (const auto& [name, creator] : gFunctionMap) {
        const FunctionDescriptor& descriptor = creator()->get_Descriptor();
        if (kSkipped.contains(name) || descriptor.category == EFuncCategory::kLink) {
            continue;
        }
        const std::uint32_t most = std::min<std::uint32_t>(descriptor.maxArgs, descriptor.minArgs + 2);
        for (std::uint32_t count = descriptor.minArgs; count <= most; ++count) {
            for (std::size_t kind = 0; kind < kArguments.size(); ++kind) {
                const std::string overConstants = Call(name, kArguments[kind], count);
                const std::string overColumns = Call(name, "v", count);
                const std::string from = " FROM k" + std::to_string(kind);
                SCOPED_TRACE(overConstants.substr(0, 200));

                const std::string plain = Answer("SELECT " + overConstants);
                const std::string columns = Answer("SELECT " + overColumns + from);
                const std::string nested = Answer("SELECT LEFT(" + overColumns + ", 100000000)" + from);
                const std::string asText = Answer("SELECT CONCAT(" + overConstants + ", '')");
                if (kChanging.contains(name) || kAboutStorage.contains(name) || plain == "error") {
                    continue;
                }
                ++compared;
                EXPECT_EQ(columns, plain);
                if (nested != "error") {
                    EXPECT_EQ(nested, plain);
                }
                if (asText != "error" && plain != "NULL|") {
                    EXPECT_EQ(asText, plain);
                }
                if (std::regex_match(plain, wholeNumber)) {
                    EXPECT_EQ(Answer("SELECT " + overColumns + " + 0" + from), plain);
                    EXPECT_EQ(Answer("SELECT " + overConstants + " + 0"), plain);
                }
            }
        }
    }
    EXPECT_GT(compared, 1000U);
}

}  // namespace
}  // namespace ork::test
