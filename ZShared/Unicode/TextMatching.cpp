#include "ZShared/Unicode/TextMatching.h"

#include <algorithm>
#include <vector>

#include "ZShared/Strings/Characters.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {

namespace {

constexpr char16_t kAnyRun = u'%';
constexpr char16_t kAnyUnit = u'_';

struct ExactUnits {
    bool Match(char16_t inUnit, char16_t inWanted) const { return inUnit == inWanted; }
    bool MatchEscaped(char16_t inUnit, char16_t inWanted) const { return inUnit == inWanted; }

    /// The first place from inFrom on that can hold the unit, or the text's end.
    std::size_t NextPossible(std::u16string_view inText, std::size_t inFrom, char16_t inWanted) const {
        return std::min(FindUnit(inText, inWanted, inFrom), inText.size());
    }
};

struct CollatedUnits {
    bool Match(char16_t inUnit, char16_t inWanted) const {
        return inUnit == inWanted || collator.Compare({&inUnit, 1}, {&inWanted, 1}) == 0;
    }
    bool MatchEscaped(char16_t inUnit, char16_t inWanted) const {
        return ToLower(inUnit) == ToLower(inWanted);
    }
    /// Units that differ can still be equal under the collator, so every place is possible.
    std::size_t NextPossible(std::u16string_view, std::size_t inFrom, char16_t) const { return inFrom; }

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
/// When a plain unit follows that "%", the run goes straight on to the next place that can hold it.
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
            ++runEnd;
            if (const char16_t next = inPattern[afterRun]; next != kAnyUnit && next != inEscape) {
                runEnd = inUnits.NextPossible(inText, runEnd, next);
            }
            textAt = runEnd;
        } else {
            return false;
        }
    }
    return inPattern.find_first_not_of(kAnyRun, patternAt) == std::u16string_view::npos;
}

/// Whether a cut before inAt parts no surrogate pair and no character from the marks that follow it. Any unit
/// below the first mark is a character of its own.
bool IsCharacterBoundary(std::u16string_view inText, std::size_t inAt) {
    constexpr char16_t kFirstMark = 0x300;
    if (inAt == 0 || inAt >= inText.size() || inText[inAt] < kFirstMark) {
        return true;
    }
    if (IsLowSurrogate(inText[inAt]) && IsHighSurrogate(inText[inAt - 1])) {
        return false;
    }
    char32_t character = inText[inAt];
    if (IsHighSurrogate(inText[inAt]) && inAt + 1 < inText.size() && IsLowSurrogate(inText[inAt + 1])) {
        character = 0x10000 + ((character - 0xD800) << 10) + (inText[inAt + 1] - 0xDC00);
    }
    return !IsCombiningMark(character);
}

/// Whether no beginning of the text but its first inPrefix.size() units can equal the prefix of printable
/// ASCII, where each such character weighs alone at the first level and is never ignored. A beginning of them
/// equals the prefix only with as many characters, a printable ASCII character after them adds weight, and a
/// difference of weight among them outweighs whatever follows.
bool IsDecidedByASCII(std::u16string_view inText, std::u16string_view inPrefix,
                      const I_Collator& inCollator) {
    const std::int8_t* ranks = inCollator.get_AsciiRanks();
    if (!ranks || !IsPrintableAscii(inPrefix)) {
        return false;
    }
    const auto isPrintable = [&](std::size_t inAt) { return IsPrintableAscii(inText.substr(inAt, 1)); };
    for (std::size_t at = 0; at < inPrefix.size(); ++at) {
        if (at == inText.size()) {
            return true;
        }
        if (!isPrintable(at)) {
            return false;
        }
        if (ranks[inText[at]] != ranks[inPrefix[at]]) {
            return true;
        }
    }
    return inText.size() == inPrefix.size() || isPrintable(inPrefix.size());
}

/// The size of the primary weights at the front of a sort key, which ends them with a level separator or
/// its end.
std::size_t PrimaryKeySize(std::u16string_view inText, const I_Collator& inCollator,
                           std::vector<std::uint8_t>& ioKey) {
    constexpr std::uint8_t kLevelSeparator = 1;
    ioKey.clear();
    inCollator.AppendSortKey(inText, ioKey);
    const auto end =
        std::ranges::find_if(ioKey, [](std::uint8_t inByte) { return inByte <= kLevelSeparator; });
    return static_cast<std::size_t>(end - ioKey.begin());
}

/// Whether the text begins, at a character boundary, with a part that the collator takes for the prefix, as
/// "ß" is "ss" at the primary strength. A beginning must weigh as much as the prefix at the first level, and
/// a longer beginning never weighs less, but where its last characters join into one unit of sorting with
/// the next: so once its weights pass the prefix's by more than such a unit can take back, no longer one
/// can equal it.
bool HasEqualBeginning(std::u16string_view inText, std::u16string_view inPrefix,
                       const I_Collator& inCollator) {
    constexpr std::size_t kMostTakenBack = 16;
    thread_local std::vector<std::uint8_t> tKey;
    const std::size_t prefixWeights = PrimaryKeySize(inPrefix, inCollator, tKey);
    for (std::size_t end = 0; end <= inText.size(); ++end) {
        if (!IsCharacterBoundary(inText, end)) {
            continue;
        }
        const std::u16string_view beginning = inText.substr(0, end);
        if (inCollator.Compare(beginning, inPrefix) == 0) {
            return true;
        }
        if (PrimaryKeySize(beginning, inCollator, tKey) > prefixWeights + kMostTakenBack) {
            return false;
        }
    }
    return false;
}

}  // namespace

std::size_t CountUnit(std::u16string_view inText, char16_t inUnit) {
    std::size_t count = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    using text_search::kBlockUnits;
    const __m128i wanted = text_search::Spread(inUnit);
    for (; at + kBlockUnits <= inText.size(); at += kBlockUnits) {
        // Most blocks hold none.
        if (const unsigned found = text_search::UnitsEqual(inText.data() + at, wanted)) {
            count += static_cast<std::size_t>(std::popcount(found));
        }
    }
#endif
    for (; at < inText.size(); ++at) {
        count += inText[at] == inUnit ? 1 : 0;
    }
    return count;
}

std::size_t FindUnit(std::u16string_view inText, char16_t inUnit, std::size_t inFrom) {
#if defined(__SSE2__)
    using text_search::kBlockUnits;
    if (inFrom < inText.size() && inText.size() - inFrom >= kBlockUnits) {
        const __m128i wanted = text_search::Spread(inUnit);
        const std::size_t finalBlock = inText.size() - kBlockUnits;
        // The last block is moved back to end with the text; the places it tests again hold no such unit.
        for (std::size_t at = inFrom;; at += kBlockUnits) {
            at = std::min(at, finalBlock);
            if (const unsigned found = text_search::UnitsEqual(inText.data() + at, wanted)) {
                return at + static_cast<std::size_t>(std::countr_zero(found)) / 2;
            }
            if (at == finalBlock) {
                return std::u16string_view::npos;
            }
        }
    }
#endif
    return inText.find(inUnit, inFrom);
}

bool MatchLike(std::u16string_view inText, std::u16string_view inPattern, char16_t inEscape,
               const I_Collator* inCollator) {
    if (inPattern.size() == 1 && inPattern.front() == kAnyRun) {
        return true;
    }
    return inCollator ? Match(inText, inPattern, inEscape, CollatedUnits{*inCollator})
                      : Match(inText, inPattern, inEscape, ExactUnits{});
}

bool TextStartsWith(std::u16string_view inText, std::u16string_view inPrefix, const I_Collator* inCollator,
                    bool inWholeIfShorter) {
    if (inWholeIfShorter) {
        return CollateText(inText.substr(0, inPrefix.size()), inPrefix, inCollator) == 0;
    }
    const I_Collator& collator = inCollator ? *inCollator : GetDefaultCollator();
    if (inPrefix.size() <= inText.size() && IsCharacterBoundary(inText, inPrefix.size()) &&
        collator.Compare(inText.substr(0, inPrefix.size()), inPrefix) == 0) {
        return true;
    }
    if (IsDecidedByASCII(inText, inPrefix, collator)) {
        return false;
    }
    return HasEqualBeginning(inText, inPrefix, collator);
}

bool TextEndsWith(std::u16string_view inText, std::u16string_view inSuffix, const I_Collator* inCollator,
                  bool inWholeIfShorter) {
    const std::size_t kept = std::min(inSuffix.size(), inText.size());
    return (inWholeIfShorter || inSuffix.size() <= inText.size()) &&
           CollateText(inText.substr(inText.size() - kept), inSuffix, inCollator) == 0;
}

}  // namespace ork
