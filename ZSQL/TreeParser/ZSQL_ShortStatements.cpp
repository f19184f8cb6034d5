#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZSQL/Grammar/ZSQL_NodeBuilder.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_Node_Property.h"

namespace ork::zsql {
namespace {

constexpr std::uint8_t kSpace = 1 << 0;
constexpr std::uint8_t kNameStart = 1 << 1;
constexpr std::uint8_t kNamePart = 1 << 2;
constexpr std::size_t kAscii = 128;

/// The classes of the ASCII units that a short statement may hold.
constexpr std::array<std::uint8_t, kAscii> kUnitClasses = [] {
    std::array<std::uint8_t, kAscii> classes{};
    for (const char unit : std::string_view(" \t\n\r\f")) {
        classes[static_cast<std::size_t>(unit)] = kSpace;
    }
    for (const char unit : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_")) {
        classes[static_cast<std::size_t>(unit)] = kNameStart | kNamePart;
    }
    for (const char unit : std::string_view("0123456789")) {
        classes[static_cast<std::size_t>(unit)] = kNamePart;
    }
    return classes;
}();

/// Reads the words of a short statement. It knows less than the lexer on purpose: plain ASCII names that
/// are no keyword, texts of printable ASCII without quotes or backslashes, and white space without comments.
/// Whatever else it meets, it gives up on, and the lexer decides.
class ShortReader {
public:
    explicit ShortReader(std::u16string_view inText) : mText(inText) {}

    /// Whether the unit at the place is of one of the classes; false at the end.
    bool IsAt(std::size_t inPosition, std::uint8_t inClasses) const {
        return inPosition < mText.size() && mText[inPosition] < kAscii &&
               (kUnitClasses[mText[inPosition]] & inClasses) != 0;
    }

    void SkipSpace() {
        while (IsAt(mPosition, kSpace)) {
            ++mPosition;
        }
    }

    /// A word of ASCII letters, digits and underscores that ends in white space or at the end. Empty when
    /// none stands here.
    std::u16string_view Word() {
        const std::size_t begin = mPosition;
        if (!IsAt(begin, kNameStart)) {
            return {};
        }
        std::size_t end = begin + 1;
        while (IsAt(end, kNamePart)) {
            ++end;
        }
        if (end < mText.size() && !IsAt(end, kSpace)) {
            return {};
        }
        mPosition = end;
        return mText.substr(begin, end - begin);
    }

    /// The keyword, given in lower case, followed by white space.
    bool Keyword(std::string_view inLowerCase) {
        const std::u16string_view word = Word();
        SkipSpace();
        // A word holds letters, digits and underscores alone, which a letter's small form tells apart.
        return word.size() == inLowerCase.size() &&
               std::ranges::equal(word, inLowerCase, [](char16_t inUnit, char inLower) {
                   return (inUnit | 0x20) == static_cast<char16_t>(inLower);
               });
    }

    /// A name that the lexer takes as an IDENT, followed by white space. A name of more than kLongestName
    /// units is left to the lexer.
    std::u16string_view Name() {
        const std::u16string_view word = Word();
        SkipSpace();
        std::array<char, kLongestName> ascii;
        if (word.empty() || word.size() > ascii.size()) {
            return {};
        }
        std::ranges::copy(word, ascii.begin());
        return FindKeyword(std::string_view(ascii.data(), word.size())) ? std::u16string_view() : word;
    }

    /// The contents of a quoted text, which reads as written.
    bool Text(std::u16string_view& outText) {
        if (mPosition == mText.size() || mText[mPosition] != u'\'') {
            return false;
        }
        const std::size_t begin = mPosition + 1;
        for (std::size_t end = begin; end < mText.size(); ++end) {
            const char16_t unit = mText[end];
            if (unit == u'\'') {
                outText = mText.substr(begin, end - begin);
                mPosition = end + 1;
                return true;
            }
            if (unit < u' ' || unit > u'~' || unit == u'\\') {
                return false;
            }
        }
        return false;
    }

    /// Past a ';' and the white space around it, or what is left of the text; false where something else
    /// follows. The statement's piece ends at the ';' where there is one, or else where the reader stood.
    bool End(std::size_t& outPieceEnd) {
        outPieceEnd = mPosition;
        SkipSpace();
        if (mPosition < mText.size() && mText[mPosition] == u';') {
            outPieceEnd = ++mPosition;
            SkipSpace();
        }
        return mPosition == mText.size();
    }

    std::size_t get_Position() const { return mPosition; }

private:
    static constexpr std::size_t kLongestName = 64;

    std::u16string_view mText;
    std::size_t mPosition = 0;
};

}  // namespace

std::optional<ShortStatement> BuildShortStatement(std::u16string_view inText) {
    ShortReader reader(inText);
    reader.SkipSpace();
    const std::size_t begin = reader.get_Position();
    if (!reader.Keyword("set") || !reader.Keyword("property")) {
        return std::nullopt;
    }
    const std::u16string_view name = reader.Name();
    if (name.empty() || !reader.Keyword("of") || !reader.Keyword("table")) {
        return std::nullopt;
    }
    const std::u16string_view table = reader.Name();
    std::u16string_view value;
    // A comma and another value, or anything else after the text, is more than this shape.
    if (table.empty() || !reader.Keyword("to") || !reader.Text(value)) {
        return std::nullopt;
    }
    std::size_t end = 0;
    if (!reader.End(end)) {
        return std::nullopt;
    }
    PropertyTargetNames target;
    target.names.emplace_back(table);
    std::vector<String> names;
    names.emplace_back(name);
    Children<ENode> values;
    values.emplace_back(MakeRef<ENode_Str>(String(value)));
    return ShortStatement{
        inText.substr(begin, end - begin),
        MakeSetProperty(EPropertyKind::kTable, std::move(target), std::move(names), std::move(values))};
}

}  // namespace ork::zsql
