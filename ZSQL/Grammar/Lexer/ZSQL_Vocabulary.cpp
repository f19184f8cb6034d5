#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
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

constexpr char ToLowerAscii(char inByte) {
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

/// Four or eight bytes of a text, from inText, in the machine's order whether or not the compiler runs it.
template <class Word>
constexpr Word Load(const char* inText) {
    if (!std::is_constant_evaluated()) {
        Word word;
        std::memcpy(&word, inText, sizeof word);
        return word;
    }
    Word word = 0;
    for (std::size_t i = 0; i < sizeof word; ++i) {
        const std::size_t place = std::endian::native == std::endian::little ? i : sizeof word - 1 - i;
        word |= static_cast<Word>(static_cast<unsigned char>(inText[i])) << (8 * place);
    }
    return word;
}

/// Each ASCII capital of the eight bytes made small; every other byte stays.
std::uint64_t ToLowerAscii8(std::uint64_t inBytes) {
    constexpr std::uint64_t kEach = 0x0101'0101'0101'0101;
    constexpr std::uint64_t kHighBits = kEach * 0x80;
    const std::uint64_t low = inBytes & ~kHighBits;
    const std::uint64_t fromA = low + kEach * (0x80 - 'A');
    const std::uint64_t pastZ = low + kEach * (0x80 - 'Z' - 1);
    const std::uint64_t isCapital = fromA & ~pastZ & ~inBytes & kHighBits;
    return inBytes | (isCapital >> 2);
}

struct KeywordSpelling {
    std::string_view word;
    int type;
};

// The vocabulary's keywords, as the grammar's generated files spell them.
constexpr KeywordSpelling kVocabularyKeywords[] = {
#include "ZSQLKeywords.inc"
};

// A misspelling that the lexer takes for the keyword too.
constexpr KeywordSpelling kAliases[] = {{"chararacter_length", Tok::LITERAL_character_length}};

constexpr bool IsReserved(const KeywordSpelling& inKeyword) {
    return std::ranges::count(kUnreservedWords, inKeyword.type) == 0;
}

constexpr std::size_t kKeywordCount =
    std::ranges::count_if(kVocabularyKeywords, IsReserved) + std::size(kAliases);

constexpr std::size_t SpellingBytes() {
    std::size_t bytes = 0;
    for (const KeywordSpelling& keyword : kVocabularyKeywords) {
        bytes += IsReserved(keyword) ? keyword.word.size() : 0;
    }
    for (const KeywordSpelling& keyword : kAliases) {
        bytes += keyword.word.size();
    }
    return bytes;
}

/// The keywords in an open-addressed hash table that is mostly empty, so a name is told from them at once.
/// A word is hashed by its length and its first and last four bytes, so that a long name costs no more
/// than a short one. The compiler makes the table, so that a process's first statement builds nothing.
class LexerKeyWords {
public:
    /// The words are the generated spellings made small.
    consteval LexerKeyWords() {
        for (const KeywordSpelling& keyword : kVocabularyKeywords) {
            if (IsReserved(keyword)) {
                Add(keyword);
            }
        }
        for (const KeywordSpelling& keyword : kAliases) {
            Add(keyword);
        }
    }

    std::optional<int> Find(std::string_view inWord) const {
        if (inWord.size() > mLongest) {
            return std::nullopt;
        }
        for (std::size_t slot = Home(inWord); mSlots[slot] != kFree; slot = Next(slot)) {
            const Keyword& keyword = mKeywords[mSlots[slot] - 1];
            if (keyword.length == inWord.size() && IsSpelledBy(keyword, inWord)) {
                return keyword.type;
            }
        }
        return std::nullopt;
    }

private:
    struct Keyword {
        std::uint32_t offset = 0;  ///< In mSpellings.
        std::uint16_t type = 0;
        std::uint8_t length = 0;
    };

    static constexpr int kSlotBits = 12;
    static constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;
    static constexpr std::uint16_t kFree = 0;

    static constexpr std::size_t Home(std::string_view inWord) {
        // Case does not count: the bit that tells a capital is set in every byte.
        constexpr std::uint32_t kLowerCaseBits = 0x2020'2020;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (inWord.size() >= sizeof first) {
            first = Load<std::uint32_t>(inWord.data());
            last = Load<std::uint32_t>(inWord.data() + inWord.size() - sizeof last);
        } else {
            for (const char byte : inWord) {
                first = first << 8 | static_cast<unsigned char>(byte);
            }
        }
        const std::uint64_t bytes = std::uint64_t{first | kLowerCaseBits} << 32 | (last | kLowerCaseBits);
        constexpr std::uint64_t kGoldenRatio = 0x9E37'79B9'7F4A'7C15;
        return ((bytes ^ inWord.size()) * kGoldenRatio) >> (64 - kSlotBits);
    }

    static constexpr std::size_t Next(std::size_t inSlot) { return (inSlot + 1) % kSlotCount; }

    /// The word is as long as the keyword.
    bool IsSpelledBy(const Keyword& inKeyword, std::string_view inWord) const {
        const char* const spelling = mSpellings.data() + inKeyword.offset;
        const char* const word = inWord.data();
        const std::size_t length = inWord.size();
        if (length < sizeof(std::uint32_t)) {
            return std::ranges::equal(inWord, std::string_view(spelling, length), {}, ToLowerAscii);
        }
        // Runs of eight bytes, or of four, the last of which may overlap the one before it.
        const auto isSpelledAt = [&]<class Word>(Word, std::size_t inOffset) {
            return static_cast<Word>(ToLowerAscii8(Load<Word>(word + inOffset))) ==
                   Load<Word>(spelling + inOffset);
        };
        if (length < sizeof(std::uint64_t)) {
            return isSpelledAt(std::uint32_t{}, 0) &&
                   isSpelledAt(std::uint32_t{}, length - sizeof(std::uint32_t));
        }
        for (std::size_t offset = 0; offset + sizeof(std::uint64_t) < length;
             offset += sizeof(std::uint64_t)) {
            if (!isSpelledAt(std::uint64_t{}, offset)) {
                return false;
            }
        }
        return isSpelledAt(std::uint64_t{}, length - sizeof(std::uint64_t));
    }

    consteval void Add(const KeywordSpelling& inKeyword) {
        const std::string_view word = inKeyword.word;
        mKeywords[mKeywordsUsed++] = {static_cast<std::uint32_t>(mSpellingsUsed),
                                      static_cast<std::uint16_t>(inKeyword.type),
                                      static_cast<std::uint8_t>(word.size())};
        std::ranges::transform(word, mSpellings.begin() + mSpellingsUsed, ToLowerAscii);
        mSpellingsUsed += word.size();
        mLongest = std::max(mLongest, word.size());

        std::size_t slot = Home(word);
        while (mSlots[slot] != kFree) {
            slot = Next(slot);
        }
        mSlots[slot] = static_cast<std::uint16_t>(mKeywordsUsed);
    }

    std::array<Keyword, kKeywordCount> mKeywords{};
    std::size_t mKeywordsUsed = 0;  ///< Filled as the compiler adds the words.
    std::array<char, SpellingBytes()> mSpellings{};
    std::size_t mSpellingsUsed = 0;
    std::size_t mLongest = 0;
    std::array<std::uint16_t, kSlotCount> mSlots{};  ///< Positions in mKeywords, from 1.
};

constexpr LexerKeyWords kKeywords;

}  // namespace

int TokenTypeCount() {
    return static_cast<int>(ZSQL_Parser::TokenNames().size());
}

std::string_view TokenName(int inType) {
    static const std::vector<std::string> sNames = MakeTokenNames();
    return inType >= 0 && inType < TokenTypeCount() ? sNames[inType] : std::string_view();
}

std::optional<int> FindKeyword(std::string_view inWord) {
    return kKeywords.Find(inWord);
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
