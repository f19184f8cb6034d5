#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ZSQL_Parser.hpp"

namespace ork::zsql {
namespace {

// The most frequent come first, and each before those that are its prefixes.
constexpr Punctuator kPunctuators[] = {
    {",", Tok::COMMA},       {"(", Tok::LPAREN},         {")", Tok::RPAREN},
    {"=*", Tok::EQUAL_STAR}, {"=", Tok::EQUAL},          {".", Tok::DOT},
    {"?", Tok::QUESTION},    {";", Tok::SEMI},           {"*=*", Tok::STAR_EQUAL_STAR},
    {"*=", Tok::STAR_EQUAL}, {"**", Tok::DOUBLE_STAR},   {"*", Tok::STAR},
    {"<>", Tok::NOT_EQUAL},  {"<=", Tok::LESS_EQUAL},    {"<<", Tok::SHIFT_LEFT},
    {"<", Tok::LESS},        {">=", Tok::GREATER_EQUAL}, {">>", Tok::SHIFT_RIGHT},
    {">", Tok::GREATER},     {"+", Tok::PLUS},           {"->", Tok::ARROW},
    {"-", Tok::MINUS},       {"/", Tok::SLASH},          {"%", Tok::PERCENT},
    {"||", Tok::CONCAT},     {"::", Tok::DOUBLE_COLON},  {":", Tok::COLON},
    {"[", Tok::LBRACKET},    {"]", Tok::RBRACKET},       {"$", Tok::DOLLAR},
    {"!=", Tok::NOT_EQUAL},  {"!", Tok::LITERAL_not},    {"&&", Tok::LITERAL_and},
};

// Words of the vocabulary that stay free for use as names.
constexpr int kUnreservedWords[] = {Tok::LITERAL_asymmetric, Tok::LITERAL_attribute, Tok::LITERAL_hour,
                                    Tok::LITERAL_routine,    Tok::LITERAL_simple,    Tok::LITERAL_x};

char ToLowerAscii(char inByte) {
    return inByte >= 'A' && inByte <= 'Z' ? static_cast<char>(inByte - 'A' + 'a') : inByte;
}

std::vector<std::string> MakeTokenNames() {
    const auto generated = ZSQL_Parser::TokenNames();
    std::vector<std::string> names(generated.begin(), generated.end());
    names[Tok::IDENT] = "identifier";
    for (const Punctuator& punctuator : kPunctuators) {
        std::string& name = names[punctuator.type];
        const bool hasSpelling = name.starts_with('"') || name.starts_with('\'');
        if (!hasSpelling) {
            name = "'" + std::string(punctuator.spelling) + "'";
        }
    }
    return names;
}

/// The keywords in an open-addressed hash table that is mostly empty, so a name is told from them at once.
class LexerKeyWords {
public:
    /// The words are views of the generated spellings, which may hold capitals.
    LexerKeyWords() {
        const auto names = ZSQL_Parser::TokenNames();
        mKeywords.reserve(names.size());
        for (int type = 0; type < static_cast<int>(names.size()); ++type) {
            const std::string_view name = names[type];
            if (name.starts_with('"') && std::ranges::count(kUnreservedWords, type) == 0) {
                Add(name.substr(1, name.size() - 2), type);
            }
        }
        Add("chararacter_length", Tok::LITERAL_character_length);
    }

    std::optional<int> Find(std::string_view inWord) const {
        for (std::size_t slot = Home(inWord); mSlots[slot] != kFree; slot = Next(slot)) {
            const Keyword& keyword = mKeywords[mSlots[slot] - 1];
            if (std::ranges::equal(inWord, keyword.word, {}, ToLowerAscii, ToLowerAscii)) {
                return keyword.type;
            }
        }
        return std::nullopt;
    }

private:
    struct Keyword {
        std::string_view word;
        int type;
    };

    static constexpr std::size_t kSlotCount = 4096;
    static constexpr std::uint16_t kFree = 0;

    static std::size_t Home(std::string_view inWord) {
        constexpr unsigned kLowerCaseBit = 0x20;
        std::size_t hash = 0;
        for (const unsigned char byte : inWord) {
            hash = hash * 31 + (byte | kLowerCaseBit);
        }
        return hash % kSlotCount;
    }

    static std::size_t Next(std::size_t inSlot) { return (inSlot + 1) % kSlotCount; }

    void Add(std::string_view inWord, int inType) {
        mKeywords.push_back({inWord, inType});

        std::size_t slot = Home(inWord);
        while (mSlots[slot] != kFree) {
            slot = Next(slot);
        }
        mSlots[slot] = static_cast<std::uint16_t>(mKeywords.size());
    }

    std::vector<Keyword> mKeywords;
    std::array<std::uint16_t, kSlotCount> mSlots{};  ///< Positions in mKeywords, from 1.
};

}  // namespace

int TokenTypeCount() {
    return static_cast<int>(ZSQL_Parser::TokenNames().size());
}

std::string_view TokenName(int inType) {
    static const std::vector<std::string> sNames = MakeTokenNames();
    return inType >= 0 && inType < TokenTypeCount() ? sNames[inType] : std::string_view();
}

std::optional<int> FindKeyword(std::string_view inWord) {
    static const LexerKeyWords sKeywords;
    return sKeywords.Find(inWord);
}

const Punctuator* FindPunctuator(std::string_view inText) {
    for (const Punctuator& punctuator : kPunctuators) {
        if (punctuator.spelling.front() == inText.front() && inText.starts_with(punctuator.spelling)) {
            return &punctuator;
        }
    }
    return nullptr;
}

bool StrCaseCompare(std::string_view inText, std::string_view inLowerCaseWord) {
    return std::ranges::equal(inText, inLowerCaseWord, {}, ToLowerAscii);
}

bool IsComparisonOperator(int inType) {
    return inType >= Tok::EQUAL && inType <= Tok::STAR_EQUAL_STAR;
}

bool IsNegatablePredicate(int inType) {
    switch (inType) {
        case Tok::LITERAL_between:
        case Tok::LITERAL_in:
        case Tok::LITERAL_like:
        case Tok::LITERAL_ilike:
        case Tok::LITERAL_regex:
        case Tok::LITERAL_regexp:
        case Tok::LITERAL_like_regex:
        case Tok::LITERAL_similar:
        case Tok::LITERAL_member:
        case Tok::LITERAL_submultiset: return true;
        default: return false;
    }
}

bool StartsQuery(int inType) {
    switch (inType) {
        case Tok::LITERAL_select:
        case Tok::LITERAL_values:
        case Tok::LITERAL_table:
        case Tok::LITERAL_link:
        case Tok::LITERAL_call:
        case Tok::LITERAL_descendants:
        case Tok::LITERAL_ascendants:
        case Tok::LITERAL_ancestors:
        case Tok::LITERAL_brothers:
        case Tok::IMG_GET_PROPERTY: return true;
        default: return inType >= Tok::IMG_SHOW_BACKUPS && inType <= Tok::IMG_SHOW_ZKEYWORDS;
    }
}

}  // namespace ork::zsql
