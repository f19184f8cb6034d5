#pragma once

#include <optional>
#include <string_view>

namespace ork {

/// Finds the words and quoted texts of an SQL statement, passing over comments and everything else.
/// It is for the few places where the kernel, which cannot parse SQL, must look into a statement.
class SqlTextScanner {
public:
    enum class EKind { kWord, kStringLiteral, kQuotedName };

    struct Token {
        bool IsKeyword(std::u16string_view inKeyword) const;

        EKind mKind;
        std::size_t mOffset;
        /// With its quotes, if it has any.
        std::u16string_view mText;
    };

    /// inText outlives the scanner.
    explicit SqlTextScanner(std::u16string_view inText) : mText(inText) {}

    /// Nothing at the end of the text.
    std::optional<Token> Next();

private:
    void SkipPast(std::u16string_view inEnd);
    void SkipQuoted(char16_t inQuote);

    std::u16string_view mText;
    std::size_t mOffset = 0;
};

}  // namespace ork
