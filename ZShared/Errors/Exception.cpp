#include "ZShared/Errors/Exception.h"

#include <array>
#include <mutex>

#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Strings/String.h"

namespace ork {
namespace {

using Arguments = std::array<ErrorArgument, kMaxErrorArguments>;

/// Stands in for an absent or empty argument while a message is formatted. It is no Unicode character.
constexpr char16_t kAbsent[] = u"\uFDD0";

/// Throwers of one code differ in how much they tell. A message is written for the one that tells most,
/// and for the others loses the unused places together with the punctuation around them.
void DropAbsentArguments(String& ioMessage) {
    // Most messages are given every argument that they have a place for, and have nothing to lose.
    if (ioMessage.find(kAbsent[0]) == String::kNotFound) {
        return;
    }
    constexpr std::u16string_view kPlaces[] = {u", \uFDD0", u" \"\uFDD0\"", u" (\uFDD0)",
                                               u": \uFDD0", u" \uFDD0",     kAbsent};
    for (const std::u16string_view place : kPlaces) {
        ioMessage.replaceAll(place, {});
    }
}

/// The message as the catalogue formats it, with every place of an absent argument still marked; null
/// without a catalogue or a message for the code. It lies in room that the thread keeps until the next.
const char16_t* FormatMarked(ErrorCode inCode, const Arguments& inArguments) {
    std::array<const char16_t*, kMaxErrorArguments> texts;
    for (std::size_t i = 0; i < kMaxErrorArguments; ++i) {
        const char16_t* text = inArguments[i].c_str();
        texts[i] = text && *text ? text : kAbsent;
    }
    return gpFormatErrorMessage ? gpFormatErrorMessage(inCode, texts.data()) : nullptr;
}

std::optional<String> FormatLocalized(ErrorCode inCode, const Arguments& inArguments) {
    const char16_t* formatted = FormatMarked(inCode, inArguments);
    if (!formatted) {
        return std::nullopt;
    }
    String message(formatted);
    DropAbsentArguments(message);
    return message;
}

String FormatPlain(ErrorCode inCode, const Arguments& inArguments) {
    const ErrorCodeInfo* row = FindErrorByCode(inCode);
    String message = row ? String(row->name) : String("Error ").addHex(inCode);
    const char* separator = ": ";
    for (const ErrorArgument& argument : inArguments) {
        if (argument.c_str()) {
            message += separator;
            message += argument.c_str();
            separator = ", ";
        }
    }
    return message;
}

/// The UTF-8 text in UTF-16, made in one block where it is ASCII, as nearly every argument is.
std::u16string Widened(std::string_view inUtf8) {
    std::u16string text(inUtf8.size(), u'\0');
    if (!WidenAscii(inUtf8, text.data())) {
        text.assign(String(inUtf8).view());
    }
    return text;
}

}  // namespace

ErrorFormatter gpFormatErrorMessage = nullptr;

ErrorArgument::ErrorArgument(const char* inText) {
    if (inText) {
        mText.emplace(Widened(inText));
    }
}

ErrorArgument::ErrorArgument(const char16_t* inText) {
    if (inText) {
        mText.emplace(inText);
    }
}

ErrorArgument::ErrorArgument(std::string_view inText) : mText(Widened(inText)) {}
ErrorArgument::ErrorArgument(std::u16string_view inText) : mText(inText) {}
ErrorArgument::ErrorArgument(const std::string& inText) : mText(Widened(inText)) {}
ErrorArgument::ErrorArgument(const std::u16string& inText) : mText(inText) {}
ErrorArgument::ErrorArgument(const String& inText) : mText(inText.view()) {}

/// Shared by all copies of an exception, so that copying one cannot fail.
struct xException::Texts {
    Arguments arguments;
    std::once_flag utf8Once;
    std::string utf8;
};

xException::xException(ErrorCode inCode, const ErrorArgument& inFirst, const ErrorArgument& inSecond,
                       const ErrorArgument& inThird, const ErrorArgument& inFourth)
    : mCode(inCode), mTexts(std::make_shared<Texts>()) {
    mTexts->arguments = {inFirst, inSecond, inThird, inFourth};
}

xException::~xException() = default;

const char16_t* xException::get_Argument(std::size_t inPosition) const {
    return inPosition >= 1 && inPosition <= kMaxErrorArguments ? mTexts->arguments[inPosition - 1].c_str()
                                                               : nullptr;
}

String xException::get_ErrorString() const {
    // Moved out, not copied: a failed statement asks for its message at least twice.
    if (std::optional<String> localized = FormatLocalized(mCode, mTexts->arguments)) {
        return std::move(*localized);
    }
    return FormatPlain(mCode, mTexts->arguments);
}

const char* xException::what() const noexcept {
    try {
        std::call_once(mTexts->utf8Once, [this] {
            // A message with no place left to drop goes to UTF-8 straight from where it was formatted.
            const char16_t* formatted = FormatMarked(mCode, mTexts->arguments);
            const bool isWhole =
                formatted && std::u16string_view(formatted).find(kAbsent[0]) == std::u16string_view::npos;
            mTexts->utf8 = isWhole ? ToUtf8(formatted) : get_ErrorString().toUtf8();
        });
        return mTexts->utf8.c_str();
    } catch (const std::exception&) {
        const ErrorCodeInfo* row = FindErrorByCode(mCode);
        return row ? row->name : "Unknown error";
    }
}

std::unique_ptr<xException> xException::Clone() const {
    return std::make_unique<xException>(*this);
}

void xException::Rethrow() const {
    throw *this;
}

void ThrowInternalError(ErrorCode inCode, const ErrorArgument& inDetail, SourcePlace inPlace) {
    // A damaged file throws these by the hundred: the text is made in one block, not in a copy for each part.
    const std::string_view path(inPlace.file);
    const std::u16string_view detail =
        inDetail.c_str() ? std::u16string_view(inDetail.c_str()) : std::u16string_view();
    const std::string_view function(inPlace.function);
    const std::string_view file = path.substr(path.rfind('/') + 1);
    constexpr std::size_t kPunctuationAndLine = 16;
    String text;
    text.reserve(static_cast<int>(detail.size() + function.size() + file.size() + kPunctuationAndLine));
    text += detail;
    if (!text.isEmpty()) {
        text += u' ';
    }
    text += u'[';
    text.appendUtf8(function);
    text += u", ";
    text.appendUtf8(file);
    text += u':';
    text.addLLong(inPlace.line);
    text += u']';
    throw xInternalError(inCode, text);
}

}  // namespace ork
