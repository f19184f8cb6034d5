#pragma once

#include <cstdint>
#include <string_view>

namespace ork::zsql {

/// The type of a token that is no SQL: a stray byte, a malformed number, an unclosed quote or comment.
inline constexpr int kInvalidToken = 0;

/// What stands between a '(' and its ')', as far as the tokens at that level tell. A later kind
/// outweighs an earlier one: a query may hold lists, and a list conditions.
enum class EGroup : std::uint8_t {
    kValue,
    kCondition,
    kList,
    kQuery,
};

/// One token. Its texts point into the SQL text or into the lexer that made it.
struct ZToken {
    int type = kInvalidToken;       ///< See ZSQL_Vocabulary.h.
    EGroup group = EGroup::kValue;  ///< Only of '('.
    std::uint32_t groupLength = 0;  ///< Only of '(': the tokens from it through its ')'.
    std::string_view source;        ///< The bytes as written, with the quotes.
    std::string_view text;          ///< Without quotes and escapes; of an image token, its first word.
};

}  // namespace ork::zsql
