#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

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
    for (const ZToken& token : tokens.first(tokens.size() - 1)) {
        list += list.empty() ? "" : " ";
        list += token.type == kInvalidToken ? "invalid" : TokenName(token.type);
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
    const std::string plain(40, 'a');
    for (std::size_t place = 0; place < plain.size(); ++place) {
        std::string text = plain;
        text[place] = '\'';
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), place) << place;
        EXPECT_EQ(FindClosingQuote(text, 0, '"', false), std::string_view::npos) << place;
        text.insert(place, "\\");
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), std::string_view::npos) << place;
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', false), place + 1) << place;
        text = plain + "'";
        text[place] = '\0';
        EXPECT_EQ(FindClosingQuote(text, 0, '\'', true), std::string_view::npos) << place;
        text = plain + "'";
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
        if (!name.starts_with('"') || FindKeyword(spelling) != type) {
            continue;
        }
        std::string capitals = spelling;
        for (std::size_t i = 0; i < capitals.size(); i += 2) {
            capitals[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitals[i])));
        }
        EXPECT_EQ(FindKeyword(capitals), type) << capitals;
        for (std::size_t place = 0; place < spelling.size(); ++place) {
            // The byte that differs from a small letter, a digit or '_' only where case would.
            std::string other = spelling;
            other[place] = static_cast<char>(other[place] ^ 0x20);
            const bool isLetter = std::isalpha(static_cast<unsigned char>(spelling[place])) != 0;
            EXPECT_EQ(FindKeyword(other), isLetter ? std::optional(type) : std::nullopt) << other;
            other = spelling;
            other[place] = '\xC3';
            EXPECT_EQ(FindKeyword(other), std::nullopt) << other;
        }
        const std::optional<int> longer = FindKeyword(spelling + "s");
        EXPECT_TRUE(!longer || TokenName(*longer) == "\"" + spelling + "s\"") << spelling;
        const std::optional<int> shorter = FindKeyword(spelling.substr(1));
        EXPECT_TRUE(!shorter || TokenName(*shorter) == "\"" + spelling.substr(1) + "\"") << spelling;
    }
    EXPECT_EQ(FindKeyword(""), std::nullopt);
}

/// What a whole scan of the text gives, by places in the text, with the texts as they read.
using TokenList =
    std::vector<std::tuple<int, EGroup, std::uint32_t, std::ptrdiff_t, std::size_t, std::string>>;

TokenList ListTokens(std::span<const ZToken> inTokens, std::string_view inText) {
    TokenList list;
    for (const ZToken& token : inTokens) {
        list.emplace_back(token.type, token.group, token.groupLength, token.source.data() - inText.data(),
                          token.source.size(), std::string(token.text));
    }
    return list;
}

// A lexer that is given text after text takes what the last scan found where the next text differs from the
// last only inside a token: held against a lexer that scans each text afresh, over texts changed a run of
// bytes at a time, mostly inside a token, with bytes that begin or end tokens, quotes, escapes, comments,
// numbers and non-ASCII among them.
TEST(Lexer, GivesTextAfterTextTheTokensOfAWholeScan) {
    const std::string_view starts[] = {
        "SET PROPERTY note OF TABLE t00001 TO 'x'",
        "GET PROPERTY FieldCount, IndexCount OF TABLE t00001",
        "INSERT INTO notes VALUES ('t00001', 'x', 12, 1.5e3, x'0A', \"q\"\"r\", `c`)",
        "SELECT a$b, @@v, #t, 1e+ x, 0x1F, 23000, 2300A FROM t WHERE s = 'It''s' -- note\n AND u = 'C:\\d'",
        "SHOW statistics; show status; CASE WHEN (a) THEN [b] END /* c */ selecté",
        "UPDATE t SET a = 5 WHERE id = 17;BEGIN IF x THEN LEAVE l; END IF; END",
        // Tokens that touch, where one token's scan looks at the next one's first byte.
        "SELECT ab#cd,x.y,n'q',1e+a,7.e,a'b'#c FROM t",
    };
    const std::string_view bytes[] = {"a", "x", "X",  "0", "9",  "e", "E",  "+", "-",
                                      ".", "'", "\"", "`", "\\", " ", "\n", "#", "@",
                                      "$", "/", "*",  "(", ")",  "_", ";",  "é", std::string_view("\0", 1)};
    // Runs of texts that take the last one's tokens from the third on: a folding that reads a word, a
    // number's first digit, literals that change their length and escapes, and tokens that touch.
    const std::vector<std::vector<std::string_view>> runs = {
        {"SHOW statisticz", "SHOW statisticy", "SHOW statistics", "SHOW statisticq", "SHOW statisticr"},
        {"SELECT 5 FROM t", "SELECT 6 FROM t", "SELECT 17 FROM t", "SELECT 7 FROM t", "SELECT .7 FROM t"},
        {"SELECT 'ab' x", "SELECT 'ac' x", "SELECT 'a''c' x", "SELECT 'abcd' x", "SELECT '' x",
         "SELECT 'q' x"},
        {"SELECT ab#cd, 1", "SELECT ab#ce, 1", "SELECT abzce, 1", "SELECT ab#ce, 1", "SELECT ab#ce, 1e"},
    };
    for (const std::vector<std::string_view>& run : runs) {
        ZLexerWithAllocator kept;
        for (const std::string_view text : run) {
            const std::string copy(text);
            ZLexerWithAllocator fresh;
            EXPECT_EQ(ListTokens(kept.GetAllTokens(copy), copy), ListTokens(fresh.GetAllTokens(text), text))
                << text;
        }
    }
    std::mt19937 random(30);
    ZLexerWithAllocator kept;
    std::string text(starts[0]);
    for (int round = 0; round < 20000; ++round) {
        if (round % 500 == 0) {
            text = starts[round / 500 % std::size(starts)];
        }
        // Mostly inside a token of the text as it is, else anywhere.
        std::size_t begin = random() % (text.size() + 1);
        std::size_t end = begin + random() % 3;
        if (random() % 4 != 0) {
            ZLexerWithAllocator fresh;
            const auto tokens = fresh.GetAllTokens(text);
            const ZToken& token = tokens[random() % tokens.size()];
            const std::size_t from = static_cast<std::size_t>(token.source.data() - text.data());
            // Its first byte too, where an earlier token's scan looks.
            begin = random() % 3 == 0 ? from : from + random() % (token.source.size() + 1);
            end = begin + random() % (from + token.source.size() - begin + 1);
        }
        std::string replacement;
        for (std::size_t count = random() % 4; count > 0; --count) {
            // Digits and small letters most of all, as names and numbers change.
            replacement += random() % 2 == 0 ? std::string_view(&"0123456789abcdefgxyz"[random() % 20], 1)
                                             : bytes[random() % std::size(bytes)];
        }
        text.replace(std::min(begin, text.size()), std::min(end, text.size()) - std::min(begin, text.size()),
                     replacement);
        // The kept scan must not lean on where the last text lay.
        const std::string copy = text;
        ZLexerWithAllocator fresh;
        ASSERT_EQ(ListTokens(kept.GetAllTokens(copy), copy), ListTokens(fresh.GetAllTokens(text), text))
            << round << ": " << text;
        if (text.size() > 300) {
            text = starts[random() % std::size(starts)];
        }
    }
}

}  // namespace
}  // namespace ork::zsql
