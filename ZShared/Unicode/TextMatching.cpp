#include "ZShared/Unicode/TextMatching.h"

#include "ZShared/Strings/Characters.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {

namespace {

constexpr char16_t kAnyRun = u'%';
constexpr char16_t kAnyUnit = u'_';

struct ExactUnits {
    bool Match(char16_t inUnit, char16_t inWanted) const { return inUnit == inWanted; }
    bool MatchEscaped(char16_t inUnit, char16_t inWanted) const { return inUnit == inWanted; }
};

struct CollatedUnits {
    bool Match(char16_t inUnit, char16_t inWanted) const {
        return inUnit == inWanted || collator.Compare({&inUnit, 1}, {&inWanted, 1}) == 0;
    }
    bool MatchEscaped(char16_t inUnit, char16_t inWanted) const {
        return ToLower(inUnit) == ToLower(inWanted);
    }

    const I_Collator& collator;
};

/// The number of pattern units, from inPosition on, that accept one unit of the text; 0 when they refuse it.
template <class Units>
std::size_t MatchOne(char16_t inUnit, std::u16string_view inPattern, std::size_t inPosition,
                     char16_t inEscape, const Units& inUnits) {
    if (inPosition == inPattern.size()) {
        return 0;
    }
    const char16_t wanted = inPattern[inPosition];
    if (wanted == inEscape) {
        const bool hasNext = inPosition + 1 < inPattern.size();
        return hasNext && inUnits.MatchEscaped(inUnit, inPattern[inPosition + 1]) ? 2 : 0;
    }
    return wanted == kAnyUnit || inUnits.Match(inUnit, wanted) ? 1 : 0;
}

/// After a mismatch only the latest "%" takes one more unit: an earlier one could gain nothing by it.
template <class Units>
bool Match(std::u16string_view inText, std::u16string_view inPattern, char16_t inEscape,
           const Units& inUnits) {
    constexpr std::size_t kNoRun = std::u16string_view::npos;
    std::size_t afterRun = kNoRun;
    std::size_t runEnd = 0;

    std::size_t patternAt = 0;
    for (std::size_t textAt = 0; textAt < inText.size();) {
        if (patternAt < inPattern.size() && inPattern[patternAt] == kAnyRun && inEscape != kAnyRun) {
            if (++patternAt == inPattern.size()) {
                return true;
            }
            afterRun = patternAt;
            runEnd = textAt;
        } else if (const std::size_t used =
                       MatchOne(inText[textAt], inPattern, patternAt, inEscape, inUnits)) {
            patternAt += used;
            ++textAt;
        } else if (afterRun != kNoRun) {
            patternAt = afterRun;
            textAt = ++runEnd;
        } else {
            return false;
        }
    }
    return inPattern.find_first_not_of(kAnyRun, patternAt) == std::u16string_view::npos;
}

}  // namespace

bool MatchLike(std::u16string_view inText, std::u16string_view inPattern, char16_t inEscape,
               const I_Collator* inCollator) {
    if (inPattern.size() == 1 && inPattern.front() == kAnyRun) {
        return true;
    }
    return inCollator ? Match(inText, inPattern, inEscape, CollatedUnits{*inCollator})
                      : Match(inText, inPattern, inEscape, ExactUnits{});
}

bool TextStartsWith(std::u16string_view inText, std::u16string_view inPrefix, const I_Collator* inCollator) {
    return inPrefix.size() <= inText.size() &&
           CollateText(inText.substr(0, inPrefix.size()), inPrefix, inCollator) == 0;
}

bool TextEndsWith(std::u16string_view inText, std::u16string_view inSuffix, const I_Collator* inCollator) {
    return inSuffix.size() <= inText.size() &&
           CollateText(inText.substr(inText.size() - inSuffix.size()), inSuffix, inCollator) == 0;
}

}  // namespace ork
