#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct URegularExpression;

namespace ork {

class String;

/// One compiled regular expression in ICU's syntax, used by one thread at a time. The matcher's work for
/// each search is bounded: a search that would take longer throws xException, ERR_INTERRUPT_QUERY, naming
/// the pattern.
class RegExp_ICU {
public:
    /// Compiles the pattern in place of the previous one; false when it is invalid. The flags are ICU's.
    bool Open(std::u16string_view inPattern, std::uint32_t inFlags = 0);
    bool get_IsOpen() const { return mHandle != nullptr; }

    /// Whether the expression matches anywhere in the text. False when none is open.
    bool Find(std::u16string_view inText);

    /// Gives the text with every match replaced, cut to inMaxLength units unless that is negative.
    /// Answers false, and leaves the result alone, when no expression is open or the replacement is invalid.
    bool Replace(std::u16string_view inText, std::u16string_view inReplacement, String& outResult,
                 int inMaxLength = -1);

private:
    /// inStatus is ICU's status of the last search.
    void ThrowIfTimedOut(int inStatus) const;

    struct Closer {
        void operator()(URegularExpression* inHandle) const;
    };

    std::unique_ptr<URegularExpression, Closer> mHandle;
    std::u16string mPattern;
};

}  // namespace ork
