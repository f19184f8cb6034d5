/*
 * Tests the lexer on whole texts, and its two searches, for a closing quote and for a keyword, by
 * direct calls. Tokens turns a token sequence into one line that can be compared with an expected
 * string. The keyword tests draw their words from the vocabulary itself, where a keyword's name
 * stands in double quotes, so new keywords are covered without an edit unless the lookup is meant
 * to pass them over.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

/// The tokens before the end: keywords, punctuation and image tokens by name, the others with their texts.
std::string Tokens(std::string_view inText) {
    ZLexerWithAllocator lexer;
    const auto tokens = lexer.GetAllTokens(inText);
    std::string list;
    // The last token marks the end and is left out. This counts on there being at least that one,
    // even for an empty text.
    for (const ZToken& token : tokens.first(tokens.size() - 1)) {
        list += list.empty() ? "" : " ";
        list += token.type == kInvalidToken ? "invalid" : TokenName(token.type);
        // The range relies on the token types that carry a text being numbered in one run from
        // IDENT to SQLSTATE; one placed outside it would lose its text in the list.
        if (token.type == kInvalidToken || (token.type >= Tok::IDENT && token.type <= Tok::SQLSTATE)) {
            list.append(":").append(token.text);
        }
    }
    return list;
}

TEST(Lexer, CutsAndFoldsTokens) {
    const std::pair<const char*, const char*> cases[] = {
        {" \v-- a\r\n// b\n/*/ c */", ""},
        {"SeLeCt inde hour selecté", R"("select" identifier:inde identifier:hour identifier:selecté)"},
        {"a$b @@v #t#u $a", "identifier:a$b identifier:@@v identifier:#t identifier:#u '$' identifier:a"},
        {R"("a""b c" `date`)", "identifier:a identifier:b c identifier:date"},
        {R"('It''s' 'It\'s' 'C:\dir\\' '' x'0A')",
         R"(STRING_LITERAL:It's STRING_LITERAL:It's STRING_LITERAL:C:\dir\ STRING_LITERAL: )"
         "STRING_LITERAL_HEX:0A"},
        {"5. .5 1E+5 0xA", "NUM_FLOAT:5. NUM_FLOAT:.5 NUM_FLOAT:1E+5 NUM_HEX:0xA"},
        {"23000 2300A 12e10", "UINT:23000 SQLSTATE:2300A NUM_FLOAT:12e10"},
        {"1e 0X1F 42S02 & | ~", "invalid:1e invalid:0X1F invalid:42S02 invalid:& invalid:| invalid:~"},
        {"*=* *= ** =* != ! && := ->", R"('*=*' '*=' '**' '=*' '<>' "not" "and" ':' '=' '->')"},
        {"SHOW LOG show server log SHOW INDEX x",
         R"(IMG_SHOW_SERVER_LOG IMG_SHOW_SERVER_LOG "show" "index" identifier:x)"},
        {"INSERT t INSERT (", R"(IMG_INSERT_INTO identifier:t "insert" '(')"},
        {"CREATE ? ? ? ? ? ? TABLE", "IMG_CREATE_TABLE '?' '?' '?' '?' '?' '?'"},
        {"CREATE ? ? ? ? ? ? ? TABLE", R"("create" '?' '?' '?' '?' '?' '?' '?' "table")"},
        {"END IF CREATE", R"("end" "if" "create")"},
    };
    for (const auto& [text, tokens] : cases) {
        EXPECT_EQ(Tokens(text), tokens) << text;
    }
}

// A quoted run is searched sixteen bytes at a step: what ends it, or an escape pair, may lie anywhere.
TEST(Lexer, FindsTheQuoteThatClosesALongRunWhereverItLies) {
    // Forty bytes make two full steps of sixteen and a rest of eight, so the moving place falls in
    // each of them and on their borders.
    const std::string plain(40, 'a');
    for (std::size_t place = 0; place < plain.size(); ++place) {
        std::string text = plain;
        text[place] = '\'';
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), place) << place;
        EXPECT_EQ(FindClosingQuote(text, 0, '"', false), std::string_view::npos) << place;
        // The quote now lies at place + 1 behind a backslash. With escapes on, the pair is skipped
        // and nothing closes the run; with escapes off, the backslash is an ordinary byte.
        text.insert(place, "\\");
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), std::string_view::npos) << place;
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', false), place + 1) << place;
        text = plain + "'";
        // A zero byte stops the search, so the quote at the end is not reached.
        text[place] = '\0';
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), std::string_view::npos) << place;
        text = plain + "'";
        // The length stays 41. Up to place 38 the doubled quote is skipped and the one at 40
        // closes the run. At place 39 the pair takes in that last quote, and nothing is left to
        // close it.
        text.replace(place, 2, "''");
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true),
                  place + 2 < text.size() ? text.size() - 1 : std::string_view::npos)
            << place;
    }
}

TEST(Lexer, FindsEveryKeywordOfTheVocabulary) {
    std::string unreserved;
    for (int type = 0; type < TokenTypeCount(); ++type) {
        const std::string_view name = TokenName(type);
        // A vocabulary word that FindKeyword does not return is gathered here. Such words are cut
        // as identifiers, like hour in the first test, so the list below must change whenever a
        // word gains or loses that standing.
        if (name.starts_with('"') && FindKeyword(name.substr(1, name.size() - 2)) != type) {
            unreserved += name;
        }
    }
    EXPECT_EQ(unreserved, R"("hour""x""asymmetric""simple""routine""attribute")");
}

// A keyword is told by its length and its bytes made small in runs of four and eight, whatever its length.
TEST(Lexer, TellsKeywordsFromWordsThatDifferInOneByte) {
    for (int type = 0; type < TokenTypeCount(); ++type) {
        const std::string_view name = TokenName(type);
        const std::string spelling(name.substr(1, name.size() - 2));
        // Skips token names that are not keywords, and the words that the lookup passes over.
        if (!name.starts_with('"') || FindKeyword(spelling) != type) {
            continue;
        }
        std::string capitals = spelling;
        // Every other letter becomes a capital, as in SeLeCt, so each run of bytes mixes both
        // cases.
        for (std::size_t i = 0; i < capitals.size(); i += 2) {
            capitals[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitals[i])));
        }
        EXPECT_EQ(FindKeyword(capitals), type) << capitals;
        for (std::size_t place = 0; place < spelling.size(); ++place) {
            // The byte that differs from a small letter, a digit or '_' only where case would.
            std::string other = spelling;
            // Flipping this bit changes the case of a letter, and the word must still be found. It
            // turns the digit 2 (0x32) into 0x12, which a lookup that merely set the bit in every
            // byte would take for a 2 again.
            other[place] = static_cast<char>(other[place] ^ 0x20);
            const bool isLetter = std::isalpha(static_cast<unsigned char>(spelling[place])) != 0;
            EXPECT_EQ(FindKeyword(other), isLetter ? std::optional(type) : std::nullopt) << other;
            other = spelling;
            // A byte outside ASCII must not match in any place, whatever letter stood there.
            other[place] = '\xC3';
            EXPECT_EQ(FindKeyword(other), std::nullopt) << other;
        }
        // The longer or shorter word may be a keyword in its own right, so a find is allowed, but
        // only of a token spelled exactly like it.
        const std::optional<int> longer = FindKeyword(spelling + "s");
        EXPECT_TRUE(!longer || TokenName(*longer) == "\"" + spelling + "s\"") << spelling;
        const std::optional<int> shorter = FindKeyword(spelling.substr(1));
        EXPECT_TRUE(!shorter || TokenName(*shorter) == "\"" + spelling.substr(1) + "\"") << spelling;
    }
    EXPECT_EQ(FindKeyword(""), std::nullopt);
}

}  // namespace
}  // namespace ork::zsql
