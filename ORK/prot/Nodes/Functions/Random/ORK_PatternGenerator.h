#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace ork {

class String;

/// Makes texts that follow a pattern. One value makes every choice, so a pattern and a value always give the
/// same text, and a repeated part repeats one choice.
class I_Generator {
public:
    virtual ~I_Generator() = default;

    /// Appends the text for the value. Throws when it is too long to build.
    virtual void Generate(String& ioText, std::uint32_t inValue) const = 0;
};

/// Reads a pattern of plain runs, classes `[a-z]`, groups `(a|b)`, escapes `\(` and counts `{2}` or `{2,5}`,
/// which apply to the whole run, class or group before them. Of a pattern that is cut short only the last
/// part counts. Null when there is no such part, for a `)` or a count that follows nothing, and for a pattern
/// with over a thousand groups and counts.
std::unique_ptr<I_Generator> ParsePattern(std::u16string_view inPattern);

}  // namespace ork
