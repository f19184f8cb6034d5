/*
 * Gives dump writers UTF-16 text for numbers, ASCII strings and indentation.
 */
#include "ORK/publ/Dump/ORK_Dumper.h"

#include <charconv>

namespace ork {

Dumper::Dumper(TextSink* inSink, bool inIndent, OS_Type inStyle)
    : mSink(inSink), mIndent(inIndent), mStyle(inStyle), mLineEnd(GetLineEnd(inStyle)) {}

void Dumper::AppendAscii(std::string_view inText) {
    for (const char c : inText) {
        mText.append(static_cast<char16_t>(c));
    }
}

void Dumper::WriteUnsigned(std::uint64_t inNumber) {
    // The longest value, 18446744073709551615, has 20 digits, so to_chars has room enough; it adds
    // no terminator, hence the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, std::end(digits), inNumber).ptr;
    WriteAscii({digits, end});
}

void Dumper::WriteSigned(std::int64_t inNumber) {
    char digits[24];
    const auto end = std::to_chars(digits, std::end(digits), inNumber).ptr;
    WriteAscii({digits, end});
}

void Dumper::WriteTabs() {
    static constexpr std::u16string_view kTabs = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // A level deeper than the constant goes out in several pieces, and level 0 writes nothing.
    for (std::uint16_t left = mLevel; left > 0;) {
        const std::uint16_t count = std::min<std::uint16_t>(left, kTabs.size());
        Write(kTabs.substr(0, count));
        left -= count;
    }
}

}  // namespace ork
