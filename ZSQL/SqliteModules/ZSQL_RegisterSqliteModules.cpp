// The entry point of the library of SQLite's extension modules, which the bridge loads at its first open.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" {

// Built with SQLITE_CORE, the modules call SQLite directly and take no API table.
int sqlite3_amatch_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_closure_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_fuzzer_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_ieee_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_nextchar_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_rot_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_spellfix_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_wholenumber_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_percentile_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3_totype_init(sqlite3*, char**, const sqlite3_api_routines*);
int sqlite3IcuInit(sqlite3*);
void QuillfernIcuLike(sqlite3_context*, int, sqlite3_value**);
}

namespace {

/// ICU's longest LIKE pattern, in bytes.
constexpr int kMaxLikePatternBytes = 50000;

/// Whether the bytes are ASCII without a zero byte, so that ICU's LIKE, which stops at the first zero byte,
/// reads them all as characters of one byte.
bool IsPlainAscii(const unsigned char* inText, int inBytes) {
    constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101;
    constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080;
    const auto count = static_cast<std::size_t>(inBytes);
    std::uint64_t seen = 0;
    std::size_t index = 0;
    for (std::uint64_t word = 0; index + sizeof word <= count; index += sizeof word) {
        std::memcpy(&word, inText + index, sizeof word);
        // The second term has the high bit of each zero byte.
        seen |= word | ((word - kOnes) & ~word);
    }
    for (; index < count; ++index) {
        seen |= inText[index] == 0 ? 0x80 : inText[index];
    }
    return (seen & kHighBits) == 0;
}

/// Whether the text matches the pattern as ICU's LIKE without ESCAPE matches them: "%" any run of
/// characters, "_" any one, the others each itself after case folding, which for ASCII folds A to Z alone.
bool MatchesAsciiLike(std::string_view inPattern, std::string_view inText) {
    static constexpr auto kFolded = [] {
        std::array<unsigned char, 128> folded{};
        for (int unit = 0; unit < 128; ++unit) {
            folded[unit] = static_cast<unsigned char>(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
        }
        return folded;
    }();
    const auto fold = [](char inUnit) { return kFolded[static_cast<unsigned char>(inUnit)]; };
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t pattern = 0;
    std::size_t text = 0;
    // The part of the pattern after its last "%" so far, and the place in the text where it was last tried:
    // only that "%" need ever take more, since any match of the earlier ones leaves it the most to take.
    std::size_t afterAny = kNone;
    std::size_t tried = 0;
    // Moves the try on to the next place where the part can start, and answers whether there is one.
    const auto seek = [&] {
        const char first = inPattern[afterAny];
        if (first == '%' || first == '_') {
            return first == '%' || tried < inText.size();
        }
        if (fold(first) == first && (first < 'a' || first > 'z')) {
            // A character without case, found by the library's fastest search.
            const void* found = std::memchr(inText.data() + tried, first, inText.size() - tried);
            tried = found ? static_cast<std::size_t>(static_cast<const char*>(found) - inText.data())
                          : inText.size();
        }
        while (tried < inText.size() && fold(inText[tried]) != fold(first)) {
            ++tried;
        }
        return tried < inText.size();
    };
    while (text < inText.size()) {
        if (pattern < inPattern.size()) {
            const char unit = inPattern[pattern];
            if (unit == '%') {
                afterAny = ++pattern;
                if (afterAny == inPattern.size()) {
                    return true;
                }
                tried = text;
                if (!seek()) {
                    return false;
                }
                text = tried;
                continue;
            }
            if (unit == '_' || fold(unit) == fold(inText[text])) {
                ++pattern;
                ++text;
                continue;
            }
        }
        if (afterAny == kNone) {
            return false;
        }
        ++tried;
        if (!seek()) {
            return false;
        }
        pattern = afterAny;
        text = tried;
    }
    while (pattern < inPattern.size() && inPattern[pattern] == '%') {
        ++pattern;
    }
    return pattern == inPattern.size();
}

/// LIKE without ESCAPE on ASCII texts, nearly every call, in place of ICU's, which folds the case of each
/// character through ICU; every other call goes to ICU's.
void Like(sqlite3_context* inContext, int inCount, sqlite3_value** inValues) {
    const unsigned char* pattern = sqlite3_value_text(inValues[0]);
    const unsigned char* text = sqlite3_value_text(inValues[1]);
    if (pattern && text) {
        const int patternBytes = sqlite3_value_bytes(inValues[0]);
        const int textBytes = sqlite3_value_bytes(inValues[1]);
        if (patternBytes <= kMaxLikePatternBytes && IsPlainAscii(pattern, patternBytes) &&
            IsPlainAscii(text, textBytes)) {
            sqlite3_result_int(
                inContext,
                MatchesAsciiLike(std::string_view(reinterpret_cast<const char*>(pattern), patternBytes),
                                 std::string_view(reinterpret_cast<const char*>(text), textBytes)));
            return;
        }
    }
    QuillfernIcuLike(inContext, inCount, inValues);
}

}  // namespace

extern "C" {

/// Registers every module, then ICU's functions, on the connection. A module that fails leaves the others.
__attribute__((visibility("default"))) void QuillfernRegisterSqliteModules(sqlite3* inConnection) {
    using Init = int (*)(sqlite3*, char**, const sqlite3_api_routines*);
    constexpr Init kModules[] = {
        sqlite3_amatch_init,     sqlite3_closure_init, sqlite3_fuzzer_init,   sqlite3_ieee_init,
        sqlite3_nextchar_init,   sqlite3_rot_init,     sqlite3_spellfix_init, sqlite3_wholenumber_init,
        sqlite3_percentile_init, sqlite3_totype_init,
    };
    for (const Init init : kModules) {
        init(inConnection, nullptr, nullptr);
    }
    sqlite3IcuInit(inConnection);
    sqlite3_create_function(inConnection, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                            nullptr, Like, nullptr, nullptr);
}
}
