#pragma once

#include <memory>
#include <string_view>

namespace ork {

class I_Collator;

/// Looks for patterns in texts under one collator, which outlives it and does not change meanwhile. What ICU
/// works out from a pattern is kept until the pattern changes, and plain ASCII needs no ICU at all.
/// One thread uses it at a time. A copy shares nothing but the collator.
class CollatedSearch {
public:
    explicit CollatedSearch(const I_Collator& inCollator);
    CollatedSearch(const CollatedSearch& inOther) : CollatedSearch(inOther.mCollator) {}
    ~CollatedSearch();

    /// The position of the first piece of the text that collates as the pattern, or -1.
    /// An empty pattern is found at 0.
    int Find(std::u16string_view inText, std::u16string_view inPattern);

private:
    struct IcuSearch;

    int FindWithIcu(std::u16string_view inText, std::u16string_view inPattern);

    const I_Collator& mCollator;
    bool mHasPlainAscii;
    bool mIgnoresCase;
    std::unique_ptr<IcuSearch> mIcuSearch;
};

}  // namespace ork
