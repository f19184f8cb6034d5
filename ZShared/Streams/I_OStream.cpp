/*
 * Brings text, characters and numbers to UTF-16 and hands them to WriteText, through which all
 * output passes.
 */
#include "ZShared/Streams/I_OStream.h"

#include "ZShared/Strings/String.h"

namespace ork {
namespace {

constexpr unsigned kSpacesPerLevel = 4;

}  // namespace

void I_OStream::IndentLeft() {
    // The level is unsigned, so a surplus call at 0 must not wrap it round.
    if (mIndentLevel > 0) {
        --mIndentLevel;
    }
}

I_OStream& I_OStream::WriteIndent() {
    // Level 2 gives 2 * 4 = 8 spaces.
    return *this << String(static_cast<int>(mIndentLevel * kSpacesPerLevel), u' ');
}

I_OStream& I_OStream::operator<<(std::u16string_view inText) {
    WriteText(inText);
    return *this;
}

I_OStream& I_OStream::operator<<(const String& inText) {
    return *this << inText.view();
}

I_OStream& I_OStream::operator<<(const char* inText) {
    return *this << String(inText);
}

I_OStream& I_OStream::operator<<(const char16_t* inText) {
    // A view built from null would read through it in search of the terminator.
    return inText ? *this << std::u16string_view(inText) : *this;
}

I_OStream& I_OStream::operator<<(std::string_view inText) {
    return *this << String(inText);
}

// A byte above 0x7F is only part of a UTF-8 character, so such text must come as a whole string.
I_OStream& I_OStream::operator<<(char inCharacter) {
    return *this << std::string_view(&inCharacter, 1);
}

I_OStream& I_OStream::operator<<(char16_t inCharacter) {
    return *this << std::u16string_view(&inCharacter, 1);
}

I_OStream& I_OStream::operator<<(double inNumber) {
    return *this << ToString(inNumber);
}

I_OStream& I_OStream::WriteSigned(std::int64_t inNumber) {
    return *this << ToString(inNumber);
}

// A bool lands here too, not being a signed integral: true arrives as 1.
I_OStream& I_OStream::WriteUnsigned(std::uint64_t inNumber) {
    return *this << ToString(inNumber);
}

}  // namespace ork
