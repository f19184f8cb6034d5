/*
 * Finds a pattern in a text in one of two ways. Where the collator has plain ASCII and both
 * strings are printable ASCII, their units are compared directly, with case folded below tertiary
 * strength. Everything else goes to an ICU search handle, which is opened on first need and then
 * given each new text, and the pattern only when it differs.
 */
#include "ZShared/Unicode/CollatedSearch.h"

#include <algorithm>

#include "ZShared/Unicode/Collator_ICU.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {
namespace {

constexpr int kNotFound = -1;

constexpr char16_t FoldAscii(char16_t inUnit) {
    return inUnit >= u'A' && inUnit <= u'Z' ? inUnit - u'A' + u'a' : inUnit;
}

int FindAscii(std::u16string_view inText, std::u16string_view inPattern, bool inIgnoreCase) {
    // The fold is a projection on both sides, so neither string is copied: ignoring case, "AB" is
    // found in "xab" at 1.
    const auto found = inIgnoreCase ? std::ranges::search(inText, inPattern, {}, FoldAscii, FoldAscii)
                                    : std::ranges::search(inText, inPattern);
    return found.empty() ? kNotFound : static_cast<int>(found.begin() - inText.begin());
}

}  // namespace

struct CollatedSearch::IcuSearch {
    /// ICU keeps a pointer into it.
    String pattern;
    // Declared after the pattern and so closed before it, while ICU's pointer still holds.
    IcuI18nHandle<UStringSearch, &IcuI18nFunctions::usearch_close> handle;
};

// ICU's search pays no heed to the case level, so the strength alone tells whether case counts.
CollatedSearch::CollatedSearch(const I_Collator& inCollator)
    : mCollator(inCollator),
      mHasPlainAscii(static_cast<const Collator_ICU&>(inCollator).get_HasPlainAscii()),
      mIgnoresCase(inCollator.get_Attribute(EColAttribute::kStrength) < EColAttributeValue::kTertiary) {}

CollatedSearch::~CollatedSearch() = default;

int CollatedSearch::Find(std::u16string_view inText, std::u16string_view inPattern) {
    if (inPattern.empty() || inText.empty()) {
        return inPattern.empty() ? 0 : kNotFound;
    }
    if (mHasPlainAscii && IsPrintableAscii(inText) && IsPrintableAscii(inPattern)) {
        return FindAscii(inText, inPattern, mIgnoresCase);
    }
    return FindWithIcu(inText, inPattern);
}

int CollatedSearch::FindWithIcu(std::u16string_view inText, std::u16string_view inPattern) {
    if (!mIcuSearch) {
        mIcuSearch = std::make_unique<IcuSearch>();
    }
    auto& [pattern, handle] = *mIcuSearch;
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    if (!handle) {
        pattern = inPattern;
        handle.reset(icu.usearch_openFromCollator(IcuText(pattern), IcuLength(pattern), IcuText(inText),
                                                  IcuLength(inText), mCollator.get_Handle(), nullptr,
                                                  &status));
    } else {
        // Needed on every call, since the handle still points at the previous caller's text, which
        // may be gone.
        icu.usearch_setText(handle.get(), IcuText(inText), IcuLength(inText), &status);
    }
    if (pattern.view() != inPattern) {
        pattern = inPattern;
        icu.usearch_setPattern(handle.get(), IcuText(pattern), IcuLength(pattern), &status);
    }
    // ICU's own answer for no match is also -1, so it passes through as kNotFound.
    return U_SUCCESS(status) ? icu.usearch_first(handle.get(), &status) : kNotFound;
}

}  // namespace ork
