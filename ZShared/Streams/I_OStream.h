#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class String;

/// A sink for text with a level of indentation. Narrow text is UTF-8; a line ends with '\n'.
///
///     ioStream.WriteIndent() << "Table: " << name << ", records: " << count << '\n';
class I_OStream : public Interface<I_OStream, 1501> {
public:
    virtual void WriteText(std::u16string_view inText) = 0;
    virtual void Flush() = 0;

    void IndentRight() { ++mIndentLevel; }
    void IndentLeft();
    I_OStream& WriteIndent();

    /// A null pointer writes nothing.
    I_OStream& operator<<(const char* inText);
    I_OStream& operator<<(const char16_t* inText);
    I_OStream& operator<<(std::string_view inText);
    I_OStream& operator<<(std::u16string_view inText);
    I_OStream& operator<<(const std::string& inText) { return *this << std::string_view(inText); }
    I_OStream& operator<<(const String& inText);
    I_OStream& operator<<(char inCharacter);
    I_OStream& operator<<(char16_t inCharacter);
    I_OStream& operator<<(double inNumber);

    template <std::integral Integer>
    I_OStream& operator<<(Integer inNumber) {
        if constexpr (std::signed_integral<Integer>) {
            return WriteSigned(inNumber);
        } else {
            return WriteUnsigned(inNumber);
        }
    }

private:
    I_OStream& WriteSigned(std::int64_t inNumber);
    I_OStream& WriteUnsigned(std::uint64_t inNumber);

    unsigned mIndentLevel = 0;
};

/// Indents a stream by one level for its lifetime.
class StIndent : noncopyable {
public:
    explicit StIndent(I_OStream& ioStream) : mStream(ioStream) { mStream.IndentRight(); }
    ~StIndent() { mStream.IndentLeft(); }

private:
    I_OStream& mStream;
};

}  // namespace ork
