#pragma once

#include <antlr/config.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "ZSQLTokenTypes.hpp"

/// The token types and their spellings, generated from Rules/Vocabulary.g. A target that includes this
/// header calls quillfern_use_vocabulary in its CMakeLists.txt.
namespace ork::zsql {

/// Tok::IDENT, Tok::LITERAL_select, Tok::EOF_ and so on.
using Tok = ZSQLTokenTypes;

/// The types are the numbers below this count.
int TokenTypeCount();

/// A keyword in double quotes, punctuation in single quotes, any other type by its name.
std::string_view TokenName(int inType);

/// The keyword that the word spells, in any mix of ASCII upper and lower case.
std::optional<int> FindKeyword(std::string_view inWord);

struct Punctuator {
    std::string_view spelling;
    int type;
};

/// The longest punctuation that the text begins with, or null. The text is not empty.
const Punctuator* FindPunctuator(std::string_view inText);

/// Whether the text equals a word that is given in lower case, ignoring the case of ASCII letters.
bool StrCaseCompare(std::string_view inText, std::string_view inLowerCaseWord);

bool IsComparisonOperator(int inType);

/// The keywords of the predicates that may be written with NOT before them, such as IN and LIKE.
bool IsNegatablePredicate(int inType);

/// The keywords and image tokens with which nothing but a query begins.
bool StartsQuery(int inType);

}  // namespace ork::zsql
